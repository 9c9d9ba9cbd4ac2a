// Fuzz target: the four database files, a key script and a tables file
// (packed as in program_input.h), run headless through the whole program
// until F10, the fatal-error stop or the end of the keys, or refused at the
// start for its tables file. Any other end is a finding: a sanitizer report,
// a crash, an exception, a hang (libFuzzer's -timeout), an undocumented
// error code, a refusal that is not one printable line, or a change to one
// of the files.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "program_input.h"
#include "support/files.h"

namespace {

std::string g_dir;

[[noreturn]] void Finding(const std::string& what) {
  std::fprintf(stderr, "program_fuzz: %s\n", what.c_str());
  std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  // tmpfs when there is one: four small files are written per input.
  g_dir = vol::test::MemoryScratchDir("program_fuzz");
  return 0;
}

// Keys past this many are dropped: long scripts repeat the same paths and
// only slow the search down.
constexpr size_t kMaxArrivals = 600;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  auto in = vol::fuzz::ParseProgramInput({reinterpret_cast<const char*>(data), size});
  in.KeepArrivals(kMaxArrivals);
  const auto out = vol::fuzz::RunProgramInput(in, g_dir);
  if (!out.refused.empty()) {
    if (out.refused.rfind("VDB.TBL: ", 0) != 0)
      Finding("a refusal that names no file: " + out.refused);
    for (unsigned char c : out.refused) {
      if (c < 0x20 || c >= 0x7F) Finding("a refusal carries byte " + std::to_string(c));
    }
  } else if (!out.keys_ran_out) {
    if (out.status != 0 && out.status != 1) Finding("status " + std::to_string(out.status));
    if (out.status == 1 && !vol::fuzz::IsDocumentedCode(out.code)) {
      Finding("undocumented error code in the report:\n" + out.report);
    }
  }
  static const char* const kNames[] = {"VDB.CDB", "VDB.RP", "VDB.KP", "VDB.NP"};
  for (int i = 0; i < 4; ++i) {
    if (in.files[i] && vol::test::ReadFile(g_dir + "/" + kNames[i]) != *in.files[i]) {
      Finding(std::string(kNames[i]) + " changed during the run");
    }
  }
  if (in.tables_file && vol::test::ReadFile(g_dir + "/VDB.TBL") != *in.tables_file) {
    Finding("VDB.TBL changed during the run");
  }
  return 0;
}

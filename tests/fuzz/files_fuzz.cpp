// Fuzz target: `volantis-edition check` and `export` in every format over
// hostile edition files: the four files and the edition's tables file
// VDB.TBL, or the tables compiled into the tool where the input has none
// (check through the command line, the exports from the tool's reading of
// the files, so that each input costs two checks rather than four).
//
// The input is the packed form of program_input.h: the four files, the key
// script (which is not used here) and VDB.TBL, one after the other and
// separated by "\n~~\n", in the order of kFiles. A file whose section is
// missing does not exist; the tables file is the last section and needs no
// separator after it. So the inputs of program_fuzz serve here too.
//
// The tables file is read structure-aware: a mutation inside it would
// almost always break its checksum, so that the decoder refused it and the
// rows, sections and numbers behind the checksum went unread. A tables file
// whose magic ends in byte 0x1A gets its length and checksum made right
// before it is written; one that ends in 0x1B is written as it is, with
// 0x1A in that place (so the refusals of a wrong length or checksum are
// still reached).
//
// Findings: a sanitizer report, a crash, an exception, a hang, an exit
// status other than 0 or 1, check and export disagreeing on whether the
// edition is consistent, a control byte in anything written (but line ends),
// more faults listed than check keeps, JSON that does not parse, and a CSV
// cell whose text does not read back to bytes.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "base/checksum.h"
#include "base/format.h"
#include "edition/check.h"
#include "edition/cli.h"
#include "edition/edition_tables.h"
#include "edition/export.h"
#include "edition/formats.h"
#include "edition/text.h"
#include "support/csv.h"
#include "support/files.h"
#include "tables/compiled.h"

namespace {

// The sections of the packed form in order; the empty name is the key
// script's section, which is passed over.
const char* const kFiles[] = {"VDB.CDB", "VDB.RP", "VDB.KP", "VDB.NP", "", "VDB.TBL"};
constexpr std::string_view kTablesFile = "VDB.TBL";
constexpr std::string_view kSeparator = "\n~~\n";

std::string g_dir;

[[noreturn]] void Finding(const std::string& what) {
  std::fprintf(stderr, "files_fuzz: %s\n", what.c_str());
  std::abort();
}

void RemoveFiles() {
  for (const char* f : kFiles) {
    if (*f) ::unlink((g_dir + "/" + f).c_str());
  }
}

void NoControls(const std::string& what, const std::string& out, bool crlf) {
  for (size_t i = 0; i < out.size(); ++i) {
    auto c = static_cast<unsigned char>(out[i]);
    if (c == '\n' || (crlf && c == '\r' && i + 1 < out.size() && out[i + 1] == '\n')) continue;
    if (c < 0x20 || c == 0x7F) Finding(what + " writes control byte " + std::to_string(c));
  }
}

std::string TablesFileToWrite(std::string_view given) {
  std::string b(given);
  constexpr std::string_view kMagicStart = "VDB.TBL";
  if (b.size() < 20 || b.compare(0, kMagicStart.size(), kMagicStart) != 0) return b;
  if (b[7] == '\x1b') {
    b[7] = '\x1a';
    return b;
  }
  if (b[7] != '\x1a') return b;
  std::string field;
  vol::AppendU32(field, static_cast<uint32_t>(b.size()));
  b.replace(12, 4, field);
  field.clear();
  vol::AppendU32(field, vol::ContentHash(std::string_view(b).substr(20)));
  b.replace(16, 4, field);
  return b;
}

struct Outcome {
  int status;
  std::string out, err;
};

Outcome Run(std::vector<const char*> args) {
  args.insert(args.begin(), "volantis-edition");
  const auto tables = vol::CompiledTables();
  std::ostringstream out, err;
  Outcome o;
  o.status = vol::edition::RunTool(static_cast<int>(args.size()), args.data(), &tables, out, err);
  o.out = out.str();
  o.err = err.str();
  if (o.status != 0 && o.status != 1) Finding("exit status " + std::to_string(o.status));
  return o;
}

// The text cells of a CSV export read back: RFC 4180 fields, each a CSV
// cell of export characters.
void CsvReadsBack(const std::string& text) {
  const vol::test::CsvRead csv = vol::test::ReadCsv(text);
  if (!csv.faults.empty()) Finding("the CSV export breaks RFC 4180: " + csv.faults[0]);
  std::vector<std::string> fields;
  for (const auto& row : csv.rows) fields.insert(fields.end(), row.begin(), row.end());
  std::string bytes, error;
  for (const auto& f : fields) {
    for (size_t start = 0;;) {  // the lines cell: one text per line
      size_t nl = f.find('\n', start);
      std::string_view part = std::string_view(f).substr(start, nl - start);
      if (!vol::edition::FromGlyphs(vol::edition::CsvCellValue(part), bytes, error)) {
        Finding("a CSV cell does not read back: " + error);
      }
      if (nl == std::string::npos) break;
      start = nl + 1;
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  g_dir = vol::test::MemoryScratchDir("files_fuzz");
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view rest(reinterpret_cast<const char*>(data), size);
  RemoveFiles();
  for (const char* name : kFiles) {
    size_t sep = rest.find(kSeparator);
    if (sep == std::string_view::npos) {
      if (name == kTablesFile) vol::test::WriteFile(g_dir + "/" + name, TablesFileToWrite(rest));
      break;
    }
    if (*name) vol::test::WriteFile(g_dir + "/" + name, rest.substr(0, sep));
    rest.remove_prefix(sep + kSeparator.size());
  }
  const char* dir = g_dir.c_str();
  const Outcome check = Run({"check", dir});
  NoControls("check", check.out + check.err, false);
  size_t lines = 0;
  for (char c : check.out) lines += c == '\n';
  if (lines > vol::edition::kFaultsKept + 2)
    Finding("check lists " + std::to_string(lines) + " lines");
  // The exports, from the same reading of the files and tables as the
  // tool's: the edition's own VDB.TBL, or the compiled-in tables.
  const auto compiled = vol::CompiledTables();
  vol::edition::EditionFiles files;
  vol::edition::EditionTables tables;
  std::vector<vol::edition::ExportedItem> items;
  std::string error;
  bool ok = vol::edition::LoadEditionFiles(dir, files, error) &&
            vol::edition::LoadEditionTables(dir, files, &compiled, tables, error);
  if (ok && !tables.disagreements.empty()) {
    ok = false;
    error = tables.disagreements[0];
  }
  ok = ok && vol::edition::ExportItems(files, tables.view, items, error);
  if (ok != (check.status == 0)) {
    Finding(std::string("export ") + (ok ? "takes" : "refuses") + " what check " +
            (ok ? "refuses" : "passes") + ": " + error);
  }
  if (!ok) return 0;
  for (std::string_view f : {"text", "json", "csv", "ved"}) {
    std::ostringstream out;
    vol::edition::FormatNamed(f).write({items, tables.view}, out);
    const std::string what = "export format " + std::string(f);
    NoControls(what, out.str(), f == "csv");
    if (f == "json" && !nlohmann::json::accept(out.str())) {
      Finding("the JSON export does not parse");
    }
    if (f == "csv") CsvReadsBack(out.str());
  }
  return 0;
}

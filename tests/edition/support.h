// Shared helpers of the edition tests: paths, files, the sample edition.
#pragma once
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "base/rows.h"
#include "edition/check.h"
#include "edition/derive.h"
#include "edition/source.h"
#include "support/edition.h"
#include "support/run.h"
#include "support/sample.h"

namespace vol::edition::test {

inline std::string SourceDir() { return VOLANTIS_SOURCE_DIR; }
inline std::string SamplePath() { return SourceDir() + "/edition/sample.ved"; }
inline std::string FactsDir() { return SourceDir() + "/tests/edition/facts"; }

// From the test support library.
using vol::test::EditionDir;
using vol::test::Int16At;
using vol::test::Int32At;
using vol::test::kSample;
using vol::test::ReadFile;
using vol::test::ScratchDir;
using vol::test::SetInt16At;
using vol::test::SetInt32At;
using vol::test::TempDir;
using vol::test::WriteEdition;
using vol::test::WriteFile;

// Rows of a TSV facts file without its header, split at tabs.
inline std::vector<std::vector<std::string>> ReadTsv(const std::string& name) {
  std::vector<std::vector<std::string>> rows;
  std::istringstream in(ReadFile(FactsDir() + "/" + name));
  std::string line;
  std::getline(in, line);  // header
  while (std::getline(in, line)) {
    if (line.empty()) continue;
    std::vector<std::string> f;
    size_t start = 0;
    for (size_t tab; (tab = line.find('\t', start)) != std::string::npos; start = tab + 1) {
      f.push_back(line.substr(start, tab - start));
    }
    f.push_back(line.substr(start));
    rows.push_back(f);
  }
  return rows;
}

// The sample edition derived from its source (parsed once).
struct Sample {
  Source src;
  Edition ed;
  Diagnostics diag;
  static const Sample& Get() {
    static const Sample s = [] {
      Sample x;
      x.src = ParseSource(ReadFile(SamplePath()), "sample.ved", x.diag);
      if (x.diag.empty()) x.ed = DeriveEdition(x.src, x.diag);
      return x;
    }();
    return s;
  }
};

// A copy of an edition's tables that a test may damage.
struct OwnedTables : Tables {
  explicit OwnedTables(const Edition& e) : Tables{e.keywords, e.geo, e.alphabet, e.date} {}
};

// Runs a shell command (support/run.h); returns its exit status and fills
// out/err.
inline int Run(const std::string& cmd, std::string* out = nullptr, std::string* err = nullptr) {
  const vol::test::RunResult r = vol::test::RunShell(cmd);
  if (out) *out = r.out;
  if (err) *err = r.err;
  return r.status;
}

inline std::string Tool() { return VOLANTIS_EDITION_TOOL; }

// The messages of a run that read a spreadsheet without a words file beside
// it, less the one note that says so (and names that file).
inline std::string LessNoWordsNote(const std::string& err) {
  std::string out, line;
  int notes = 0;
  for (size_t at = 0; at < err.size();) {
    size_t end = err.find('\n', at);
    end = end == std::string::npos ? err.size() : end + 1;
    line = err.substr(at, end - at);
    at = end;
    if (line.find(": no words file ") != std::string::npos && ++notes == 1) continue;
    out += line;
  }
  return notes == 1 ? out : "no note of the missing words file in:\n" + err;
}

}  // namespace vol::edition::test

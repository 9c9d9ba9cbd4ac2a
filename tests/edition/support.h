// Shared helpers of the edition tests: paths, files, the sample edition.
#pragma once
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "edition/check.h"
#include "edition/derive.h"
#include "edition/source.h"
#include "edition/tables_view.h"

#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>

namespace vol::edition::test {

inline std::string SourceDir() { return VOLANTIS_SOURCE_DIR; }
inline std::string SamplePath() { return SourceDir() + "/edition/sample.ved"; }
inline std::string FactsDir() { return SourceDir() + "/tests/edition/facts"; }
inline std::string BuiltEditionDir() { return VOLANTIS_EDITION_DIR; }

inline std::string ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

inline void WriteAll(const std::string& path, const std::string& data) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << data;
}

// Rows of a TSV facts file without its header, split at tabs.
inline std::vector<std::vector<std::string>> ReadTsv(const std::string& name) {
  std::vector<std::vector<std::string>> rows;
  std::istringstream in(ReadAll(FactsDir() + "/" + name));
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
      x.src = ParseSource(ReadAll(SamplePath()), "sample.ved", x.diag);
      if (x.diag.empty()) x.ed = DeriveEdition(x.src, x.diag);
      return x;
    }();
    return s;
  }
};

// A fresh empty directory under the test temp dir.
inline std::string TempDir(const std::string& name) {
  auto dir = std::filesystem::temp_directory_path() /
             ("volantis-edition-test-" + std::to_string(::getpid()) + "-" + name);
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir);
  return dir.string();
}

}  // namespace vol::edition::test

namespace vol::edition::test {

// Tables in the shape of the compiled ones, over an edition derived in a test.
struct OwnedTables {
  std::vector<builtin::KeywordEntry> keywords;
  std::vector<builtin::GeoEntry> geo;
  std::vector<builtin::AlphabetEntry> alphabet;
  std::string date;
  // The strings the entries point into.
  std::vector<std::string> keep_kw, keep_geo, keep_alpha;

  explicit OwnedTables(const Edition& e) : date(e.date) {
    for (const auto& r : e.keywords) keep_kw.push_back(r.keyword);
    for (const auto& r : e.geo) keep_geo.push_back(r.code);
    for (const auto& r : e.alphabet) keep_alpha.push_back(r.prefix);
    for (size_t i = 0; i < e.keywords.size(); ++i) {
      keywords.push_back({keep_kw[i], static_cast<int16_t>(e.keywords[i].first_item),
                          static_cast<float>(e.keywords[i].continuation)});
    }
    for (size_t i = 0; i < e.geo.size(); ++i) {
      geo.push_back({keep_geo[i], static_cast<int16_t>(e.geo[i].first_item)});
    }
    for (size_t i = 0; i < e.alphabet.size(); ++i) {
      alphabet.push_back({keep_alpha[i], static_cast<int16_t>(e.alphabet[i].first_name)});
    }
  }
  OwnedTables(const OwnedTables&) = delete;
  TablesView View() const { return TablesView{keywords, geo, alphabet, date}; }
};

// Runs a shell command; returns its exit status and fills out/err.
inline int Run(const std::string& cmd, std::string* out = nullptr, std::string* err = nullptr) {
  static int serial = 0;
  const std::string base = TempDir("run") + "/" + std::to_string(++serial);
  int rc = std::system((cmd + " >" + base + ".out 2>" + base + ".err").c_str());
  if (out) *out = ReadAll(base + ".out");
  if (err) *err = ReadAll(base + ".err");
  return WIFEXITED(rc) ? WEXITSTATUS(rc) : -1;
}

inline std::string Tool() { return VOLANTIS_EDITION_TOOL; }

}  // namespace vol::edition::test

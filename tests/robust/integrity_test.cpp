// The sample edition with its VDB.TBL, damaged one way per line: what the
// browser does (its tour stops in the fatal-error stop with words naming
// the file and bytes, or runs to its end), and what `check` and `info`
// say. A byte changed at the same size in each of the four files, at the
// start, the middle and the end (the first, a middle and the last block of
// VDB.CDB; the others are of one block); each kind of table row removed,
// added, put out of order or altered; the continuation of -2^31.
#include <gtest/gtest.h>

#include <functional>

#include "base/error.h"
#include "sample.h"
#include "support/files.h"
#include "support/run.h"
#include "tables/tables_file.h"

namespace vol {
namespace {

struct Edition {
  std::array<std::string, 4> files;  // VDB.CDB, .RP, .KP, .NP
  TablesFile tables;
};

const Edition& Intact() {
  static const Edition e = [] {
    Edition x;
    const auto f = test::ReadSampleEdition();
    x.files = {f.cdb, f.rp, f.kp, f.np};
    std::string what;
    const std::string tbl = test::ReadFile(test::EditionDir() + "/VDB.TBL");
    EXPECT_EQ(DecodeTablesFile(tbl, &x.tables, &what), TablesFault::kNone) << what;
    return x;
  }();
  return e;
}

// A byte of file i at `at` changed, the tables left as they were.
std::function<void(Edition&)> ByteChanged(int i, size_t at) {
  return [i, at](Edition& e) { e.files[i][at] = static_cast<char>(e.files[i][at] ^ 0x20); };
}
size_t LastByte(int i) { return Intact().files[i].size() - 1; }
size_t Middle(int i) { return Intact().files[i].size() / 2; }

// The byte range of the block of file i that holds byte `at`.
std::string Range(int i, size_t at) {
  const size_t from = at / kBlockBytes * kBlockBytes;
  const size_t to = std::min(from + kBlockBytes, Intact().files[i].size()) - 1;
  return "bytes " + std::to_string(from) + " to " + std::to_string(to);
}

struct Case {
  std::string name;
  std::function<void(Edition&)> damage;  // of the files, or of the tables (resealed)
  int stop_file;                         // the browser stops with error 12 there; 0: it does not
  std::string stop_words;                // part of the fatal stop's words
  std::string check_words;               // part of check's output
  bool info_differs;                     // info reports the files as differing
};

std::vector<Case> Cases() {
  const char* names[] = {"VDB.CDB", "VDB.RP", "VDB.KP", "VDB.NP"};
  std::vector<Case> cases;
  for (int i = 0; i < 4; ++i) {
    for (auto [where, at] : {std::pair<const char*, size_t>{"start", 0},
                             {"middle", Middle(i)},
                             {"end", LastByte(i)}}) {
      cases.push_back(
          {std::string(names[i]) + " at its " + where, ByteChanged(i, at), i + 1,
           std::string(names[i]) + " is damaged: its " + Range(i, at),
           "the contents of " + std::string(names[i]) + " are not those it was written for", true});
    }
  }
  const auto& t = Intact().tables.tables;
  size_t run = 0;
  while (run < t.keywords.size() && t.keywords[run].continuation <= 0) ++run;
  const std::string kw = t.keywords[run].keyword;
  auto rows = [](std::function<void(Tables&)> f) {
    return [f](Edition& e) { f(e.tables.tables); };
  };
  const std::vector<Case> table_cases = {
      {"a keyword row removed",
       rows([run](Tables& t) { t.keywords.erase(t.keywords.begin() + static_cast<long>(run)); }), 0,
       "", "keyword table: row \"" + kw + "\"", false},
      {"a keyword row added", rows([](Tables& t) {
         t.keywords.push_back({"ZYZZYVA", 2, 0});
       }),
       0, "", "\"ZYZZYVA\" (first item 2, continuation 0): build makes no such row", false},
      {"two keyword rows swapped",
       rows([run](Tables& t) { std::swap(t.keywords[run], t.keywords[run + 1]); }), 0, "",
       "out of order; build makes it as row", false},
      {"a keyword's first item altered", rows([run](Tables& t) { t.keywords[run].first_item++; }),
       0, "", "keyword table row " + std::to_string(run + 1) + " \"" + kw + "\": first item",
       false},
      {"a geography row removed", rows([](Tables& t) { t.geo.erase(t.geo.begin() + 1); }), 0, "",
       "geography table: row \"" + t.geo[1].code + "\"", false},
      {"a geography row added", rows([](Tables& t) {
         t.geo.insert(t.geo.end() - 1, GeoRow{"ZANZIBAR", 300});
       }),
       0, "", "\"ZANZIBAR\" (first item 300): build makes no such row", false},
      {"two geography rows swapped", rows([](Tables& t) { std::swap(t.geo[1], t.geo[2]); }), 0, "",
       "geography table row 2", false},
      {"a geography row altered", rows([](Tables& t) { t.geo[1].first_item++; }), 0, "",
       "geography table row 2 \"" + t.geo[1].code + "\": first item", false},
      {"the geography table down to its end row",
       rows([](Tables& t) { t.geo.erase(t.geo.begin(), t.geo.end() - 1); }), 0, "",
       "geography table: row \"" + t.geo[0].code + "\" (first item 1) is missing", false},
      {"an alphabet row removed", rows([](Tables& t) { t.alphabet.erase(t.alphabet.begin() + 3); }),
       0, "", "name alphabet table: row \"" + t.alphabet[3].prefix + "\"", false},
      {"an alphabet row added", rows([](Tables& t) {
         t.alphabet.push_back({"~~", 316});
       }),
       0, "", "\"~~\" (first name 316): build makes no such row", false},
      {"two alphabet rows swapped",
       rows([](Tables& t) { std::swap(t.alphabet[3], t.alphabet[4]); }), 0, "",
       "name alphabet table row 4 \"" + t.alphabet[4].prefix + "\": out of order", false},
      {"an alphabet row altered", rows([](Tables& t) { t.alphabet[3].first_name++; }), 0, "",
       "name alphabet table row 4 \"" + t.alphabet[3].prefix + "\": first name", false},
      {"the keyword table emptied", rows([](Tables& t) { t.keywords.clear(); }), 0, "",
       "keyword table: no rows, but VDB.KP holds", false},
      {"a continuation of -2^31",
       rows([](Tables& t) { t.keywords[0].continuation = -2147483648.0f; }), 0, "",
       "continuation -2147483648 is neither minus an item (-1 to -32767), 0, nor a posting record",
       false},
  };
  cases.insert(cases.end(), table_cases.begin(), table_cases.end());
  return cases;
}

void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

class Integrity : public ::testing::TestWithParam<Case> {};

TEST_P(Integrity, EachDamageHasItsOutcome) {
  SKIP_UNLESS_SAMPLE_EDITION();
  const Case& c = GetParam();
  Edition e = Intact();
  c.damage(e);
  // The tables file as the edition's own, for the tables as damaged and
  // the files as they were built (a damage of the files is after it).
  const Edition& built = Intact();
  std::string tbl = EncodeTablesFile(
      e.tables.tables.View(), {built.files[0], built.files[1], built.files[2], built.files[3]},
      e.tables.words);
  // The browser, headless, on the tour of every mode.
  test::TempDir dir;
  fuzz::ProgramInput in = fuzz::ParseProgramInput(
      fuzz::PackProgramInput({"", "", "", ""}, fuzz::KeyScript(test::SampleTour())));
  for (int i = 0; i < 4; ++i) in.files[i] = e.files[i];
  in.tables_file = tbl;
  const fuzz::RunOutcome out = fuzz::RunProgramInput(in, dir.path());
  EXPECT_EQ(out.refused, "");
  if (c.stop_file != 0) {
    EXPECT_EQ(out.status, 1) << out.report;
    EXPECT_EQ(out.code, kErrDamaged) << out.report;
    EXPECT_EQ(out.location, c.stop_file) << out.report;
    EXPECT_NE(out.report.find(c.stop_words), std::string::npos) << out.report;
  } else {
    EXPECT_NE(out.code, kErrDamaged) << out.report;
  }
  // check and info, on the same directory (the run wrote the five files
  // there and leaves them).
  const std::string d = dir.path();
  const char* names[] = {"VDB.CDB", "VDB.RP", "VDB.KP", "VDB.NP"};
  ASSERT_EQ(test::ReadFile(d + "/VDB.TBL"), tbl);
  const test::RunResult check = test::RunCaptured({VOLANTIS_EDITION_TOOL, "check", d});
  EXPECT_EQ(check.status, 1) << check.out << check.err;
  EXPECT_NE(check.out.find(c.check_words), std::string::npos)
      << c.check_words << "\n"
      << check.out.substr(0, 2000) << check.err;
  EXPECT_EQ(check.err, "");
  if (c.stop_file != 0) {
    EXPECT_NE(check.out.find(Range(c.stop_file - 1, 0).substr(0, 6)), std::string::npos);
    EXPECT_NE(check.out.find(c.stop_words.substr(c.stop_words.find("bytes"))), std::string::npos)
        << check.out;
  }
  const test::RunResult info = test::RunCaptured({VOLANTIS_EDITION_TOOL, "info", d});
  EXPECT_EQ(info.status, c.info_differs ? 1 : 0) << info.out << info.err;
  if (c.info_differs) {
    EXPECT_NE(info.out.find("differs:          " + d + "/VDB.TBL: the contents of " +
                            std::string(names[c.stop_file - 1])),
              std::string::npos)
        << info.out;
  }
}

INSTANTIATE_TEST_SUITE_P(Sample, Integrity, ::testing::ValuesIn(Cases()), [](const auto& info) {
  std::string n;
  for (char ch : info.param.name) n += std::isalnum(ch) ? ch : '_';
  return n;
});

}  // namespace
}  // namespace vol

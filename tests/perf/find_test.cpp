// The keyword find, the NAME find and F9 in NAME mode search tables in text
// order by halving; on every text they must choose the row that the
// row-by-row scans choose. Checked on this binary's edition (the scale
// edition's tables are the largest there are).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/device.h"
#include "db/database.h"
#include "modes/keyword_mode.h"
#include "modes/name_mode.h"
#include "modes/reads.h"
#include "support/headless.h"
#include "tables/compiled.h"
#include "tables/tables.h"

namespace vol {
namespace {

TEST(KeywordFind, HalvingChoosesTheRowTheScanChooses) {
  test::Headless h;
  h.Open(PERF_EDITION_DIR);
  State& s = h.s;
  ASSERT_TRUE(s.db.keywords_ascending) << "the built-in keyword table is not in text order";
  std::vector<std::string> texts = {"!", "0", "ZZZZZ", "~", std::string(1, '\xff')};
  for (int k = 1; k <= s.db.number_of_keywords; ++k) {
    const std::string& kw = s.db.keywords[k].keyword;
    texts.push_back(kw);
    texts.push_back(kw + "!");
    texts.push_back(kw + "~");
    for (size_t n = 1; n < kw.size() && n <= 4; ++n) texts.push_back(kw.substr(0, n));
    if (!kw.empty())
      texts.push_back(kw.substr(0, kw.size() - 1) + static_cast<char>(kw.back() - 1));
  }
  for (const std::string& text : texts) {
    s.db.keywords_ascending = false;
    FindKeyword(s, text);
    const int scanned = s.current_keyword;
    s.db.keywords_ascending = true;
    FindKeyword(s, text);
    ASSERT_EQ(s.current_keyword, scanned) << "\"" << text << "\"";
  }
}

// The NAME find halves the alphabet table where it is in text order: it
// must end on the name the row-by-row scans end on, reading the same names.
TEST(NameFind, HalvingTheAlphabetChoosesWhatTheScansChoose) {
  ScriptDevice device;
  Console con(&device);
  State s(con, CompiledTables());
  s.db.base_name = std::string(PERF_EDITION_DIR) + "/VDB";
  OpenDatabase(s);
  ASSERT_TRUE(s.db.alphabet_ascending) << "the alphabet table is not in text order";
  std::vector<std::string> texts = {"", "!", "0", "ZZZZZ", "~", std::string(1, '\xff')};
  for (int i = 1; i <= s.db.alphabet_count; ++i) {
    const std::string& p = s.db.alphabet[i].prefix;
    texts.push_back(p);
    for (const char* third : {"!", "A", "K", "Z", "~"}) texts.push_back(p + third);
    if (!p.empty()) texts.push_back(p.substr(0, p.size() - 1) + static_cast<char>(p.back() - 1));
  }
  for (const std::string& text : texts) {
    s.db.alphabet_ascending = false;
    s.db.files.ResetCounters();
    FindName(s, text);
    const int scanned = s.current_name;
    const uint64_t scanned_reads = s.db.files.reads(kNameFile);
    s.db.alphabet_ascending = true;
    s.db.files.ResetCounters();
    FindName(s, text);
    ASSERT_EQ(s.current_name, scanned) << "\"" << text << "\"";
    ASSERT_EQ(s.db.files.reads(kNameFile), scanned_reads) << "\"" << text << "\"";
  }
}

// F9 finds the rows of the current letter and of the next one by halving
// where the alphabet is in text order: for every first character it must
// choose the name the row-by-row scans choose.
std::vector<std::string> EveryFirstCharacter() {
  std::vector<std::string> firsts = {""};
  for (int c = 0; c < 256; ++c) firsts.emplace_back(1, static_cast<char>(c));
  return firsts;
}

void ExpectLetterHalvingAsScans(State& s, const std::string& what) {
  ASSERT_TRUE(s.db.alphabet_ascending) << what;
  for (const std::string& first : EveryFirstCharacter()) {
    s.db.alphabet_ascending = false;
    const int scanned = NextLetterName(s, first);
    s.db.alphabet_ascending = true;
    ASSERT_EQ(NextLetterName(s, first), scanned)
        << what << ", first character " << (first.empty() ? -1 : static_cast<uint8_t>(first[0]));
  }
}

TEST(NameLetter, HalvingTheAlphabetChoosesWhatTheScansChoose) {
  test::Headless h;
  h.Open(PERF_EDITION_DIR);
  ExpectLetterHalvingAsScans(h.s, "this edition");
  // Alphabets in text order with what a built table does not have: empty
  // prefixes, one letter alone, the highest byte, a single row.
  const std::vector<std::vector<AlphabetRow>> tables = {
      {{"", 1}, {"", 2}, {"A", 3}, {"AB", 4}, {"B", 5}, {"\xff", 6}, {"\xff\xff", 7}},
      {{"", 1}},
      {{"M", 4}},
      {{"24", 1}, {"4", 3}, {"A", 4}, {"AZ", 5}, {"C", 9}, {"CA", 10}, {"z", 12}},
  };
  for (size_t t = 0; t < tables.size(); ++t) {
    LoadNameAlphabetFrom(h.s.db, tables[t]);
    ExpectLetterHalvingAsScans(h.s, "table " + std::to_string(t));
  }
}

TEST(KeywordFind, ATableOutOfOrderIsScanned) {
  ScriptDevice device;
  Console con(&device);
  State s(con, CompiledTables());
  LoadKeywordTableFrom(s.db,
                       std::vector<KeywordRow>{{"ALPHA", 1, 0}, {"GAMMA", 2, 0}, {"BETA", 3, 0}});
  EXPECT_FALSE(s.db.keywords_ascending);
  LoadKeywordTableFrom(s.db,
                       std::vector<KeywordRow>{{"ALPHA", 1, 0}, {"BETA", 3, 0}, {"BETA", 2, 0}});
  EXPECT_TRUE(s.db.keywords_ascending);
}

}  // namespace
}  // namespace vol

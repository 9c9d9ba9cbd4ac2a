// The keyword find searches a table in text order by halving; on every
// text it must choose the row that the row-by-row scan chooses. Checked on
// this binary's edition (the scale edition's table is the largest there is).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/device.h"
#include "db/database.h"
#include "modes/keyword_mode.h"
#include "modes/name_mode.h"
#include "support/headless.h"
#include "tables/compiled.h"
#include "tables/tables.h"

namespace vol {
namespace {

TEST(KeywordFind, HalvingChoosesTheRowTheScanChooses) {
  test::Headless h;
  h.Open(PERF_EDITION_DIR);
  State& s = h.s;
  ASSERT_TRUE(s.keywords_ascending) << "the built-in keyword table is not in text order";
  std::vector<std::string> texts = {"!", "0", "ZZZZZ", "~", std::string(1, '\xff')};
  for (int k = 1; k <= s.number_of_keywords; ++k) {
    const std::string& kw = s.keywords[k].keyword;
    texts.push_back(kw);
    texts.push_back(kw + "!");
    texts.push_back(kw + "~");
    for (size_t n = 1; n < kw.size() && n <= 4; ++n) texts.push_back(kw.substr(0, n));
    if (!kw.empty())
      texts.push_back(kw.substr(0, kw.size() - 1) + static_cast<char>(kw.back() - 1));
  }
  for (const std::string& text : texts) {
    s.keywords_ascending = false;
    FindKeyword(s, text);
    const int scanned = s.current_keyword;
    s.keywords_ascending = true;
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
  s.base_name = std::string(PERF_EDITION_DIR) + "/VDB";
  OpenDatabase(s);
  ASSERT_TRUE(s.alphabet_ascending) << "the alphabet table is not in text order";
  std::vector<std::string> texts = {"", "!", "0", "ZZZZZ", "~", std::string(1, '\xff')};
  for (int i = 1; i <= s.alphabet_count; ++i) {
    const std::string& p = s.alphabet[i].prefix;
    texts.push_back(p);
    for (const char* third : {"!", "A", "K", "Z", "~"}) texts.push_back(p + third);
    if (!p.empty()) texts.push_back(p.substr(0, p.size() - 1) + static_cast<char>(p.back() - 1));
  }
  for (const std::string& text : texts) {
    s.alphabet_ascending = false;
    s.files.ResetCounters();
    FindName(s, text);
    const int scanned = s.current_name;
    const uint64_t scanned_reads = s.files.reads(kNameFile);
    s.alphabet_ascending = true;
    s.files.ResetCounters();
    FindName(s, text);
    ASSERT_EQ(s.current_name, scanned) << "\"" << text << "\"";
    ASSERT_EQ(s.files.reads(kNameFile), scanned_reads) << "\"" << text << "\"";
  }
}

TEST(KeywordFind, ATableOutOfOrderIsScanned) {
  ScriptDevice device;
  Console con(&device);
  State s(con, CompiledTables());
  LoadKeywordTableFrom(s,
                       std::vector<KeywordRow>{{"ALPHA", 1, 0}, {"GAMMA", 2, 0}, {"BETA", 3, 0}});
  EXPECT_FALSE(s.keywords_ascending);
  LoadKeywordTableFrom(s, std::vector<KeywordRow>{{"ALPHA", 1, 0}, {"BETA", 3, 0}, {"BETA", 2, 0}});
  EXPECT_TRUE(s.keywords_ascending);
}

}  // namespace
}  // namespace vol

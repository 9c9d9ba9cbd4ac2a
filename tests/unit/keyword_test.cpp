// The keyword table, the keyword posting reader, the KEYWORD box and KEYWORD
// mode: on small editions written here, and on the sample edition.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>

#include "base/error.h"
#include "base/text_order.h"
#include "db/items.h"
#include "db/postings.h"
#include "modes/keyword_mode.h"
#include "modes/reads.h"
#include "modes/show.h"
#include "screen/boxes.h"
#include "support/edition.h"
#include "support/headless.h"
#include "support/sample.h"
#include "support/screen.h"
#include "tables/compiled.h"
#include "tables/tables.h"

namespace vol {
namespace {

using test::Cells;
using test::Headless;
using test::Padded;

// Row 19's text width and the margin after it (columns 33 to 77).
std::string KeywordLine(const Console& c) { return Cells(c, 19, 33, 77); }

// Runs KEYWORD mode until the key script has run out; the state and the
// screen stay as the last key left them. Returns false when the mode
// returned (F10) instead.
bool RunKeywordMode(Headless& h, const std::vector<std::string>& keys) {
  h.Keys(keys);
  try {
    KeywordMode(h.s);
  } catch (const KeysExhausted&) {
    return true;
  }
  return false;
}

std::vector<int16_t> List(const State& s) {
  return {s.keyword_list.items.begin() + 1,
          s.keyword_list.items.begin() + 1 + s.keyword_list.count};
}

// ---------------------------------------------------------------------------
// The posting reader on a posting file written by the test.

// Posting records, from record 1:
//   1-2  2, -3           a run of two
//   3    -6              a run whose first record is negative
//   4-5  130, -140
//   6    7               then record 7, then the big runs
//   7-4255   1000, 1001, ... (4249 entries), 4256: -99
//   4257 7, then one byte (9) and the end of the file: a run off the end.
constexpr int kBigFirst = 7;
constexpr int kBigLast = 4256;
constexpr int kOffEnd = 4257;

struct PostingFixture {
  test::TempDir dir;
  Headless h;

  PostingFixture() {
    std::vector<int16_t> posts = {2, -3, -6, 130, -140, 7};
    for (int r = kBigFirst; r < kBigLast; ++r)
      posts.push_back(static_cast<int16_t>(1000 + r - kBigFirst));
    posts.push_back(-99);
    posts.push_back(7);
    test::EditionFiles f = test::MakeEdition({"ITEM ONE", "ITEM TWO", "ITEM THREE"}, posts);
    f.kp.push_back(static_cast<char>(9));  // half a record: its high byte reads as 0
    test::WriteEdition(dir.path(), f);
    h.OpenWith(dir.path(),
               {{"A-ONE", 5, 0},
                {"B-TWO", 3, -7},
                {"C-RUN", 1, 1},
                {"D-NEGFIRST", 4, 3},
                {"E-RECORD4", 126, 4},
                {"F-FULL", 1, kBigFirst + 1},
                {"G-OVER", 1, kBigFirst},
                {"H-OFFEND", 1, kOffEnd}},
               {{"MA", 1}, {".", 3}}, {{"IT", 1}});
  }
};

TEST(KeywordPostings, LoadsEachKindOfRow) {
  PostingFixture fx;
  State& s = fx.h.s;
  struct Case {
    int row;
    std::vector<int16_t> list;
    uint64_t records_read;
  };
  const Case cases[] = {
      {1, {5}, 0},        // continuation 0
      {2, {3, 7}, 0},     // negative: the second item, no file access
      {3, {1, 2, 3}, 2},  // positive, a run of two
      {4, {4, 6}, 1},     // the run's first record is already negative
      {5, {126, 130, 140}, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("row " + std::to_string(c.row));
    s.current_keyword = c.row;
    s.keyword_list.position = 9;
    s.db.files.ResetCounters();
    LoadKeywordItems(s);
    EXPECT_EQ(s.current_keyword, c.row);
    EXPECT_EQ(s.keyword_list.keyword, s.db.keywords[c.row].keyword);
    EXPECT_EQ(List(s), c.list);
    EXPECT_EQ(s.keyword_list.position, 1);
    EXPECT_EQ(s.db.files.reads(kPostingFile), c.records_read);
  }
}

TEST(KeywordPostings, ReadsAListOf4250InFull) {
  PostingFixture fx;
  State& s = fx.h.s;
  s.current_keyword = 6;
  s.keyword_list.position = 3;
  LoadKeywordItems(s);
  ASSERT_EQ(s.keyword_list.count, kKeywordListCapacity);
  EXPECT_EQ(s.keyword_list.items[1], 1);
  EXPECT_EQ(s.keyword_list.items[2], 1001);
  EXPECT_EQ(s.keyword_list.items[4249], 1000 + 4248);
  EXPECT_EQ(s.keyword_list.items[4250], 99);  // the negative last entry, made positive
  EXPECT_EQ(s.keyword_list.position, 1);
}

TEST(KeywordPostings, AListNeedingEntry4251IsTheFatalStop) {
  struct Case {
    int row;
    int16_t entry_2, entry_3, entry_4250;
  };
  // G-OVER: 4250 entries after the first; H-OFFEND: 7, then the half record
  // (9), then records past the end, which read as 0 and do not end the run.
  const Case cases[] = {{7, 1000, 1001, 1000 + 4248}, {8, 7, 9, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE("row " + std::to_string(c.row));
    PostingFixture fx;
    State& s = fx.h.s;
    s.current_keyword = c.row;
    s.db.files.ResetCounters();
    try {
      LoadKeywordItems(s);
      ADD_FAILURE() << "no fatal error";
    } catch (const FatalError& e) {
      EXPECT_EQ(e.code, kErrKeywordList);
      EXPECT_EQ(e.location, c.row);
    }
    // Entries 2 to 4250 were filled from 4249 records; the 4250th record read
    // would have needed entry 4251.
    EXPECT_EQ(s.db.files.reads(kPostingFile), 4250u);
    EXPECT_EQ(s.keyword_list.count, kKeywordListCapacity);
    EXPECT_EQ(s.keyword_list.items[2], c.entry_2);
    EXPECT_EQ(s.keyword_list.items[3], c.entry_3);
    EXPECT_EQ(s.keyword_list.items[4250], c.entry_4250);
    EXPECT_EQ(s.keyword_list.items.size(), static_cast<size_t>(kKeywordListCapacity + 1));
  }
}

TEST(KeywordPostings, NumberOutOfRangeLoadsRowOne) {
  PostingFixture fx;
  State& s = fx.h.s;
  for (int k : {0, -3, 9, 614, 100000}) {
    SCOPED_TRACE(k);
    s.current_keyword = k;
    s.keyword_list.position = 2;
    LoadKeywordItems(s);
    EXPECT_EQ(s.current_keyword, 1);
    EXPECT_EQ(s.keyword_list.keyword, "A-ONE");
    EXPECT_EQ(List(s), std::vector<int16_t>({5}));
    EXPECT_EQ(s.keyword_list.position, 1);
  }
}

TEST(KeywordPostings, ARowAfterALongerListKeepsOnlyItsOwnCount) {
  PostingFixture fx;
  State& s = fx.h.s;
  s.current_keyword = 5;
  LoadKeywordItems(s);
  s.current_keyword = 2;
  LoadKeywordItems(s);
  EXPECT_EQ(List(s), std::vector<int16_t>({3, 7}));
}

// ---------------------------------------------------------------------------
// The KEYWORD box.

TEST(KeywordBox, KeywordTextAndCount) {
  test::TempDir dir;
  test::WriteEdition(dir.path(), test::MakeEdition({"ITEM"}));
  Headless h;
  h.OpenAtMainScreen(dir.path());
  struct Case {
    std::string text;
    int count;
    std::string line;  // columns 33 to 77
  };
  const std::string long45(45, 'L');
  const std::string long41 = "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789ABCDE";
  const Case cases[] = {
      {"24-HOUR", 1, Padded("24-HOUR", 39) + " 1    "},
      {"ACCIDENTS", 120, Padded("ACCIDENTS", 39) + " 120  "},
      {"AB", 4250, Padded("AB", 39) + " 4250 "},
      // Cut to 44; the count, written last, overwrites columns 72 on.
      {long45, 2, std::string(39, 'L') + " 2 " + "LL" + " "},
      {long41, 3, long41.substr(0, 39) + " 3 " + "   "},
      // A shorter text after a longer one leaves nothing behind.
      {"X", 1, Padded("X", 39) + " 1    "},
      {"", 7, std::string(39, ' ') + " 7    "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    h.s.keyword_list.keyword = c.text;
    h.s.keyword_list.count = c.count;
    ShowKeywordBox(h.s.con, h.s.layout, h.s.keyword_list.keyword, h.s.keyword_list.count);
    EXPECT_EQ(KeywordLine(h.con), c.line);
    // The borders stay.
    EXPECT_EQ(h.con.cell(19, 31).ch, 186);
    EXPECT_EQ(h.con.cell(19, 78).ch, 186);
    EXPECT_EQ(h.con.cell(19, 73).fg, kNormalFg);
  }
}

// ---------------------------------------------------------------------------
// KEYWORD mode on a small edition.

// Items 1-6; keywords in text order:
//   1 MANY  1, 3, 4, 6   (posting run 3, 4, -6 at record 1)
//   2 ONE   2
//   3 TWO   2, 5
struct SmallKeywords {
  test::TempDir dir;
  Headless h;

  SmallKeywords() {
    test::WriteEdition(dir.path(), test::MakeEdition({"FIRST CO*A ST", "SECOND CO", "THIRD CO",
                                                      "FOURTH CO", "FIFTH CO", "SIXTH CO"},
                                                     {3, 4, -6}));
    h.OpenWith(dir.path(), {{"MANY", 1, 1}, {"ONE", 2, 0}, {"TWO", 2, -5}}, {{"MA", 1}, {".", 7}},
               {{"FI", 1}});
    h.con.SetColour(kNormalFg, 0);
    DrawScreen(h.s);
  }
  State& s() { return h.s; }
};

TEST(KeywordMode, EnteringShowsTheFirstItemAndLoadsNoList) {
  SmallKeywords fx;
  State& s = fx.s();
  s.current_item = 5;
  s.db.files.ResetCounters();
  ASSERT_TRUE(RunKeywordMode(fx.h, {}));
  EXPECT_EQ(s.current_item, 1);
  EXPECT_EQ(Cells(fx.h.con, 3, 33, 40), "FIRST CO");
  EXPECT_EQ(s.db.files.reads(kPostingFile), 0u);
  EXPECT_EQ(Cells(fx.h.con, 5, 3, 19), "F2  First Keyword");
  EXPECT_EQ(fx.h.con.cell(19, 29).ch, 16);
  EXPECT_EQ(fx.h.con.cell(19, 29).fg, kHighlightFg);
}

TEST(KeywordMode, F9WalksTheListAndWraps) {
  struct Case {
    int keyword;
    std::vector<int> items;  // after each F9
  };
  const Case cases[] = {
      {2, {2, 2, 2}},           // one item: the same item at every press
      {3, {5, 2, 5, 2}},        // two items alternate
      {1, {3, 4, 6, 1, 3, 4}},  // many: entries 2, 3, 4, then 1 again
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.keyword);
    SmallKeywords fx;
    State& s = fx.s();
    s.current_keyword = c.keyword;
    ASSERT_TRUE(RunKeywordMode(fx.h, {"F2", "F5", "F2"}));  // back on keyword 1
    for (int i = 1; i < c.keyword; ++i) ASSERT_TRUE(RunKeywordMode(fx.h, {"F3"}));
    ASSERT_EQ(s.current_keyword, c.keyword);
    const std::string box = KeywordLine(fx.h.con);
    for (int expected : c.items) {
      ASSERT_TRUE(RunKeywordMode(fx.h, {"F9"}));
      EXPECT_EQ(s.current_item, expected);
      EXPECT_EQ(s.fetched.item, expected);
      EXPECT_EQ(KeywordLine(fx.h.con), box);  // F9 changes only the ITEM box
    }
  }
}

TEST(KeywordMode, F9AfterMovingToAnotherKeywordShowsItsSecondEntry) {
  SmallKeywords fx;
  State& s = fx.s();
  ASSERT_TRUE(RunKeywordMode(fx.h, {"F9", "F9", "F3", "F3", "F9"}));
  EXPECT_EQ(s.current_keyword, 3);
  EXPECT_EQ(s.current_item, 5);
  EXPECT_EQ(s.keyword_list.position, 2);
}

TEST(KeywordMode, LeavingAndEnteringAgainKeepsThePosition) {
  SmallKeywords fx;
  State& s = fx.s();
  ASSERT_FALSE(RunKeywordMode(fx.h, {"F9", "F9", "F10"}));
  EXPECT_EQ(s.current_item, 4);
  EXPECT_TRUE(s.key.empty());
  s.db.files.ResetCounters();
  ASSERT_TRUE(RunKeywordMode(fx.h, {}));
  EXPECT_EQ(s.current_item, 1);  // entry 1 on entry
  EXPECT_EQ(Cells(fx.h.con, 3, 33, 40), "FIRST CO");
  EXPECT_EQ(s.keyword_list.position, 3);
  EXPECT_EQ(s.db.files.reads(kPostingFile), 0u);
  ASSERT_TRUE(RunKeywordMode(fx.h, {"F9"}));
  EXPECT_EQ(s.current_item, 6);  // entry 4: the walk goes on
  ASSERT_TRUE(RunKeywordMode(fx.h, {"F9"}));
  EXPECT_EQ(s.current_item, 1);
}

TEST(KeywordMode, MovesAndTheKeysThatDoNothing) {
  SmallKeywords fx;
  State& s = fx.s();
  struct Case {
    std::string key;
    int from, to;  // to 0: nothing happens
  };
  const Case cases[] = {
      {"F2", 3, 1},
      {"F2", 1, 0},
      {"F3", 1, 2},
      {"F3", 3, 0},
      {"F4", 3, 2},
      {"F4", 1, 0},
      {"F5", 1, 3},
      {"F5", 2, 3},
      {"F5", 3, 0},
      // 1 + 10 and 1 + 100 are not below 3.
      {"F7", 1, 0},
      {"F8", 1, 0},
      // Keys of no function in this mode.
      {"'x'", 1, 0},
      {"Enter", 2, 0},
      {"Esc", 3, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.key + " from " + std::to_string(c.from));
    s.current_keyword = c.from;
    DrawScreen(s);
    ASSERT_TRUE(RunKeywordMode(fx.h, {"F9"}));
    const int position = s.keyword_list.position;
    ASSERT_TRUE(RunKeywordMode(fx.h, {}));  // entering again: entry 1 in the ITEM box
    const std::string before = fx.h.con.Dump();
    s.db.files.ResetCounters();
    ASSERT_TRUE(RunKeywordMode(fx.h, {c.key}));
    if (c.to == 0) {
      EXPECT_EQ(s.current_keyword, c.from);
      EXPECT_EQ(s.keyword_list.position, position);
      EXPECT_EQ(fx.h.con.Dump(), before);
      EXPECT_EQ(s.db.files.reads(kPostingFile), 0u);
    } else {
      EXPECT_EQ(s.current_keyword, c.to);
      EXPECT_EQ(s.keyword_list.position, 1);
      EXPECT_EQ(s.current_item, s.db.keywords[c.to].first_item);
      EXPECT_EQ(KeywordLine(fx.h.con), Padded(s.db.keywords[c.to].keyword, 39) + " " +
                                           std::to_string(s.keyword_list.count) + Padded(" ", 4));
    }
  }
}

TEST(KeywordMode, FindEntryShowsTheBarAndThePrompt) {
  SmallKeywords fx;
  // The script runs out while the line is being read.
  ASSERT_TRUE(RunKeywordMode(fx.h, {"F3", "F6", "'ab'"}));
  EXPECT_EQ(Cells(fx.h.con, 19, 33, 34), "ab");  // echoed as typed
  EXPECT_EQ(fx.h.con.cell(19, 35).ch, 219);
  EXPECT_EQ(fx.h.con.cell(19, 35).fg, kHighlightFg);
  EXPECT_EQ(fx.h.con.cell(19, 76).ch, 219);
  EXPECT_EQ(Cells(fx.h.con, 7, 35, 63), "Enter the KEYWORD (or the fir");
  EXPECT_EQ(Cells(fx.h.con, 3, 33, 76), std::string(44, ' '));
}

TEST(KeywordMode, BlankFindEntryShowsTheSavedKeywordAgain) {
  for (const std::string& typed : {std::string("''"), std::string("'    '")}) {
    SCOPED_TRACE(typed);
    SmallKeywords fx;
    State& s = fx.s();
    ASSERT_TRUE(RunKeywordMode(fx.h, {"F9", "F9", "F6", typed, "Enter"}));
    EXPECT_EQ(s.current_keyword, 1);
    EXPECT_EQ(s.keyword_list.position, 1);
    EXPECT_EQ(s.current_item, 1);
    EXPECT_EQ(Cells(fx.h.con, 3, 33, 44), "FIRST CO    ");
    EXPECT_EQ(KeywordLine(fx.h.con), Padded("MANY", 39) + " 4    ");
    EXPECT_EQ(fx.h.con.cell(19, 50).fg, kNormalFg);
  }
}

TEST(KeywordMode, FindTypedInSmallLettersWithBlanks) {
  SmallKeywords fx;
  State& s = fx.s();
  ASSERT_TRUE(RunKeywordMode(fx.h, {"F6", "'  two '", "Enter"}));
  EXPECT_EQ(s.current_keyword, 3);
  EXPECT_EQ(s.current_item, 2);
  EXPECT_EQ(KeywordLine(fx.h.con), Padded("TWO", 39) + " 2    ");
  // A second F9 press walks the found keyword's list.
  ASSERT_TRUE(RunKeywordMode(fx.h, {"F9"}));
  EXPECT_EQ(s.current_item, 5);
}

// ---------------------------------------------------------------------------
// The sample edition with the compiled-in tables.

using SampleEdition = test::EditionAtMainScreen;

TEST(KeywordSample, TheTableAsLoaded) {
  SKIP_UNLESS_SAMPLE_EDITION();
  SampleEdition fx;
  State& s = fx.s();
  ASSERT_EQ(s.db.number_of_keywords, test::kSample.keywords);
  struct Row {
    int row;
    std::string keyword;
    int first_item;
    float continuation;
  };
  const Row rows[] = {{1, "24-HOUR", 178, 0},      {2, "800#", 23, 1},
                      {5, "9204", 1, 74},          {7, "9206", 126, 126},
                      {10, "9209", 2, 221},        {14, "ACCIDENTS", 82, -205},
                      {131, "COURSES", 1, -23},    {608, "WRITING-CONTEST", 12, 997},
                      {613, "ZUNI-PUEBLO", 126, 0}};
  for (const Row& r : rows) {
    SCOPED_TRACE(r.keyword);
    EXPECT_EQ(s.db.keywords[r.row].keyword, r.keyword);
    EXPECT_EQ(s.db.keywords[r.row].first_item, r.first_item);
    EXPECT_EQ(s.db.keywords[r.row].continuation, r.continuation);
  }
  int zero = 0, negative = 0, positive = 0;
  for (int j = 1; j <= s.db.number_of_keywords; ++j) {
    const float c = s.db.keywords[j].continuation;
    (c == 0 ? zero : c < 0 ? negative : positive)++;
    if (j > 1) {
      EXPECT_TRUE(SortsBefore(s.db.keywords[j - 1].keyword, s.db.keywords[j].keyword)) << j;
    }
  }
  EXPECT_EQ(zero, 473);
  EXPECT_EQ(negative, 49);
  EXPECT_EQ(positive, 91);
  // Row 1 loads at start-up: "24-HOUR", count 1, in the KEYWORD box.
  EXPECT_EQ(KeywordLine(fx.h.con), Padded("24-HOUR", 39) + " 1    ");
}

TEST(KeywordSample, Finds) {
  SKIP_UNLESS_SAMPLE_EDITION();
  SampleEdition fx;
  State& s = fx.s();
  struct Case {
    std::string text;
    std::string found;
  };
  const Case cases[] = {
      {"ABUSE/", "ABUSE/ALCOHOL"},  // the first that begins with it
      {"ABUSE", "ABUSE"},           // equal to a keyword
      {"A", "ABUSE"},
      {"800", "800#"},  // "#" sorts before "-"
      {"ZUNI", "ZUNI-PUEBLO"},
      {"ZUNI-PUEBLO", "ZUNI-PUEBLO"},
      {"24-HOUR", "24-HOUR"},
      {"AA", "9209"},  // between "9209" and "ABUSE"
      {"9300", "9209"},
      {"@", "9209"},
      {"!", "24-HOUR"},  // before every keyword
      {"1ST", "24-HOUR"},
      {"ZZ", "ZUNI-PUEBLO"},  // after every keyword
      {"ZUNI-PUEBLOS", "ZUNI-PUEBLO"},
      {"\x8e", "ZUNI-PUEBLO"},  // code 142 sorts after the capitals
      {"ABUSE/ALCOHOLISM", "ABUSE/ALCOHOL"},
      {"ACCIDENTS-", "ACCIDENTS-IN-THE-HOME"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    s.current_keyword = 300;
    FindKeyword(s, c.text);
    EXPECT_EQ(s.keyword_list.keyword, c.found);
    EXPECT_EQ(s.db.keywords[s.current_keyword].keyword, c.found);
    EXPECT_EQ(KeywordLine(fx.h.con).substr(0, 39), Padded(c.found, 39));
  }
}

TEST(KeywordSample, FindsThroughTheFindEntry) {
  SKIP_UNLESS_SAMPLE_EDITION();
  struct Case {
    std::string typed;
    std::string found;
  };
  const Case cases[] = {
      {"'abuse/'", "ABUSE/ALCOHOL"},
      {"' accidents '", "ACCIDENTS"},
      {"'aa'", "9209"},
      {"'zzz'", "ZUNI-PUEBLO"},
      {"''", "COURSES"},  // empty: the saved keyword again
      {"'   '", "COURSES"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed);
    SampleEdition fx;
    State& s = fx.s();
    s.current_keyword = 131;  // COURSES
    ASSERT_TRUE(RunKeywordMode(fx.h, {"F9", "F6", c.typed, "Enter"}));
    EXPECT_EQ(s.db.keywords[s.current_keyword].keyword, c.found);
    EXPECT_EQ(s.keyword_list.position, 1);
    EXPECT_EQ(s.current_item, s.db.keywords[s.current_keyword].first_item);
    EXPECT_EQ(KeywordLine(fx.h.con).substr(0, 39), Padded(c.found, 39));
  }
}

TEST(KeywordSample, SkipsStopBeforeTheLastKeyword) {
  SKIP_UNLESS_SAMPLE_EDITION();
  SampleEdition fx;
  State& s = fx.s();
  struct Case {
    std::string key;
    int from, to;
  };
  // Where each move leads is the walker's (walk_test); here that KEYWORD
  // mode walks its keywords by it, with the number of keywords as the length.
  const Case cases[] = {{"F7", 602, 612}, {"F7", 603, 603}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.key + " from " + std::to_string(c.from));
    s.current_keyword = c.from;
    ASSERT_TRUE(RunKeywordMode(fx.h, {c.key}));
    EXPECT_EQ(s.current_keyword, c.to);
  }
}

// The keywords an item shows: in the sample edition every item text ends in
// its keywords, after the empty line that a ":" mark leaves; they are the
// words (between blanks and line marks) after the text's last ":".
std::set<std::string> ShownKeywords(const std::string& text) {
  std::set<std::string> words;
  const size_t colon = text.rfind(':');
  if (colon == std::string::npos) return words;
  std::string w;
  for (char ch : text.substr(colon + 1) + " ") {
    if (ch == ' ' || ch == '*') {
      if (!w.empty()) words.insert(w);
      w.clear();
    } else {
      w.push_back(ch);
    }
  }
  return words;
}

// Every keyword in turn with F3: the KEYWORD box shows it with the length of
// its list; F9 walks exactly the items whose text carries the keyword and
// then comes back to the first; F6 with the keyword finds it again.
TEST(KeywordSample, EveryKeywordWalkedAndFound) {
  SKIP_UNLESS_SAMPLE_EDITION();
  SampleEdition fx;
  State& s = fx.s();
  std::map<std::string, std::set<int>> carriers;
  for (int i = 1; i <= s.db.number_of_items; ++i) {
    s.current_item = i;
    ReadItem(s);
    for (const auto& w : ShownKeywords(s.fetched.text)) carriers[w].insert(i);
  }
  for (int k = 1; k <= s.db.number_of_keywords; ++k) {
    const std::string kw = s.db.keywords[k].keyword;
    SCOPED_TRACE(std::to_string(k) + " " + kw);
    // Into the mode, then F3 for every keyword after the first.
    ASSERT_TRUE(
        RunKeywordMode(fx.h, k == 1 ? std::vector<std::string>{} : std::vector<std::string>{"F3"}));
    ASSERT_EQ(s.current_keyword, k);
    const int count = s.keyword_list.count;
    ASSERT_EQ(KeywordLine(fx.h.con), Padded(kw, 39) + " " + Padded(std::to_string(count) + " ", 5));
    EXPECT_EQ(s.current_item, s.db.keywords[k].first_item);
    std::vector<int> walked = {s.current_item};
    for (int press = 1; press <= count; ++press) {
      ASSERT_TRUE(RunKeywordMode(fx.h, {"F9"}));
      walked.push_back(s.current_item);
    }
    EXPECT_EQ(walked.back(), walked.front());  // back at entry 1
    walked.pop_back();
    const std::set<int> distinct(walked.begin(), walked.end());
    EXPECT_EQ(distinct.size(), walked.size());
    EXPECT_EQ(distinct, carriers[kw]);
    ASSERT_TRUE(RunKeywordMode(fx.h, {"F6", "'" + kw + "'", "Enter"}));
    EXPECT_EQ(s.current_keyword, k);
  }
}

}  // namespace
}  // namespace vol

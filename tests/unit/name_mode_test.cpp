// NAME mode: its keys, F9 through the letters and the find, on a small
// edition with its own alphabet table.
#include "modes/name_mode.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>

#include "base/text_order.h"
#include "db/names.h"
#include "modes/reads.h"
#include "modes/show.h"
#include "support/edition.h"
#include "support/headless.h"
#include "support/screen.h"
#include "tables/compiled.h"
#include "tables/tables.h"

namespace vol {
namespace {

using test::Headless;

// Two names that agree in their first 44 characters.
const std::string kLongOne = "ST" + std::string(42, 'X') + "ONE";
const std::string kLongTwo = "ST" + std::string(42, 'X') + "TWO";

// The names in name order; name k is kNames[k - 1].
const std::vector<std::string> kNames = {
    "24 HOUR",  "26 CLUB", "44 INC",                     // 1-3
    "AEGIS",                                             // 4  AE
    "AGNES",    "AGNEW",                                 // 5  AG
    "B & B",                                             // 7  B
    "BAKER",    "BATES",                                 // 8  BA
    "COBALT",   "COBRA",   "COD",     "COW",             // 10 CO
    "I",                                                 // 14 I
    "I'M HOME",                                          // 15 I'
    "ILLINOIS",                                          // 16 IL
    "JOHN",     "JONES",   "JONES",   "JONES",   "JOY",  // 17 JO
    "PAN",      "PAT",     "PAW",                        // 22 PA
    "SMITH",    "SMITH A", "SMITH B", "SMITH C",         // 25 SM
    kLongOne,   kLongTwo,                                // 29 ST
    "ZEBRA",    "ZOO",                                   // 31 ZE, 32 the end row
};

const std::vector<AlphabetRow> kTable = {
    {"24", 1}, {"26", 2},  {"44", 3},  {"AE", 4},  {"AG", 5},  {"B", 7},   {"BA", 8},  {"CO", 10},
    {"I", 14}, {"I'", 15}, {"IL", 16}, {"JO", 17}, {"PA", 22}, {"SM", 25}, {"ST", 29}, {"ZE", 31},
};

// Item texts in an order other than the names', so that name numbers and
// item numbers differ: item i holds name kStorage[i - 1].
std::vector<int> StorageOrder() {
  std::vector<int> order;
  for (int k = 1; k <= static_cast<int>(kNames.size()); ++k) order.push_back(k);
  std::reverse(order.begin(), order.end());
  std::rotate(order.begin(), order.begin() + 5, order.end());
  return order;
}

struct NameModeTest : ::testing::Test {
  test::TempDir dir;
  std::map<int, int> item_of_name;

  void SetUp() override {
    std::vector<std::string> texts;
    int item = 0;
    for (int k : StorageOrder()) {
      texts.push_back(kNames[k - 1] + "*ITEM LINE " + std::to_string(k) + ":LAST LINE");
      item_of_name[k] = ++item;
    }
    // Equal names keep the order given here, whatever their storage order.
    test::EditionFiles f = test::MakeEdition(texts);
    std::vector<int16_t> order;
    for (int k = 1; k <= static_cast<int>(kNames.size()); ++k)
      order.push_back(static_cast<int16_t>(item_of_name[k]));
    f.np = test::Int16Le(order);
    test::WriteEdition(dir.path(), f);
  }

  std::unique_ptr<Headless> Start(int name_number) {
    auto h = std::make_unique<Headless>();
    h->OpenWith(dir.path(), {{"KW", 1, 0}}, {{"MA", 1}}, kTable);
    h->con.SetColour(kNormalFg, 0);  // as the start screen leaves it
    DrawScreen(h->s);
    h->s.current_name = name_number;
    return h;
  }

  // Runs NameMode until the keys run out; the mode is then waiting for a key.
  static void Run(Headless& h, const std::vector<std::string>& keys) {
    h.Keys(keys);
    EXPECT_THROW(NameMode(h.s), KeysExhausted);
  }

  // The screen of entering NAME mode at `name_number` and pressing nothing.
  std::string EntryScreen(int name_number) {
    auto h = Start(name_number);
    Run(*h, {});
    return h->con.Dump();
  }
};

TEST_F(NameModeTest, EditionMatchesItsTable) {
  auto h = Start(1);
  ASSERT_EQ(h->s.db.number_of_names, 32);
  ASSERT_EQ(h->s.db.alphabet_count, 17);
  EXPECT_EQ(h->s.db.alphabet[17].prefix, "ZOO");
  EXPECT_EQ(h->s.db.alphabet[17].first_name, 32);
  for (int k = 1; k <= 32; ++k) {
    h->s.current_name = k;
    ReadName(h->s);
    ASSERT_EQ(h->s.current_name_text, kNames[k - 1]) << k;
    ASSERT_EQ(h->s.fetched.item, item_of_name[k]) << k;
  }
}

TEST_F(NameModeTest, MoveKeys) {
  struct Case {
    int from;
    std::string key;
    int to;
    bool repaints;
  } cases[] = {
      {5, "F2", 1, true},   {1, "F2", 1, false},   {7, "F3", 8, true},    {32, "F3", 32, false},
      {7, "F4", 6, true},   {1, "F4", 1, false},   {3, "F5", 32, true},   {32, "F5", 32, true},
      {21, "F7", 31, true}, {22, "F7", 22, false}, {30, "F7", 30, false}, {1, "F8", 1, false},
      {5, "Esc", 5, false}, {5, "'x'", 5, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.from) + " " + c.key);
    auto h = Start(c.from);
    Run(*h, {});
    h->s.db.files.ResetCounters();
    Run(*h, {c.key});
    // Entering the mode again reads the current name once; a move reads it once more.
    EXPECT_EQ(h->s.db.files.reads(kNameFile), c.repaints ? 2u : 1u);
    EXPECT_EQ(h->s.current_name, c.to);
    EXPECT_EQ(h->s.current_item, item_of_name[c.to]);
    EXPECT_EQ(h->con.Dump(), EntryScreen(c.to));
  }
}

TEST_F(NameModeTest, EntryShowsTheNameItsItemTheMenuAndTheMarker) {
  auto h = Start(11);
  h->s.current_item = 1;
  Run(*h, {});
  EXPECT_EQ(h->s.current_item, item_of_name[11]);
  EXPECT_TRUE(test::ScreenMatches(h->con.Dump(), "name_mode_cobra.screen"));
}

TEST_F(NameModeTest, F1ShowsTheHelpPageThenTheMainScreenWithTheNameMenu) {
  {
    auto h = Start(23);
    Run(*h, {"F1"});
    EXPECT_NE(h->con.DumpText().find("SMITH CO/THE"), std::string::npos) << "the NAME help page";
  }
  auto h = Start(23);
  Run(*h, {"F1", "'x'"});
  EXPECT_EQ(h->s.current_name, 23);
  EXPECT_EQ(h->con.Dump(), EntryScreen(23));
}

TEST_F(NameModeTest, F10ReturnsWithTheKeyEmptyAndKeepsThePosition) {
  auto h = Start(9);
  h->Keys({"F3", "F10"});
  NameMode(h->s);
  EXPECT_TRUE(h->s.key.empty());
  EXPECT_EQ(h->s.current_name, 10);
  EXPECT_EQ(h->device.pending(), 0u);
}

TEST_F(NameModeTest, SkipKeysNeedTheSumStrictlyBelowTheNumberOfNames) {
  // 150 names: F8 from N - 101 moves to N - 1; from N - 100 it does nothing.
  // The walker's rule is walk_test's; here that NAME mode walks its names by
  // it, with the number of names as the length.
  test::TempDir big;
  std::vector<std::string> texts;
  for (int k = 1; k <= 150; ++k) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "N%03d*X", k);
    texts.push_back(buf);
  }
  test::WriteEdition(big.path(), test::MakeEdition(texts));
  struct Case {
    int from;
    std::string key;
    int to;
  } cases[] = {{49, "F8", 149}, {50, "F8", 50}};  // the walker's bounds (walk_test), its length
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.from) + " " + c.key);
    Headless h;
    h.OpenWith(big.path(), {{"KW", 1, 0}}, {{"MA", 1}}, {{"N0", 1}, {"N1", 100}});
    h.s.current_name = c.from;
    Run(h, {c.key});
    EXPECT_EQ(h.s.current_name, c.to);
  }
}

TEST_F(NameModeTest, F9GoesToTheNextLettersFirstNameAndFromTheLastBackToName1) {
  // Letters: 2 (1-2), 4 (3), A (4-6), B (7-9), C (10-13), I (14-16),
  // J (17-21), P (22-24), S (25-30), Z (31-32, the end row included).
  struct Case {
    int from, to;
  } cases[] = {{1, 3},   {2, 3},   {3, 4},   {4, 7},   {6, 7},   {7, 10},
               {9, 10},  {10, 14}, {13, 14}, {14, 17}, {16, 17}, {17, 22},
               {21, 22}, {22, 25}, {25, 31}, {30, 31}, {31, 1},  {32, 1}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.from);
    auto h = Start(c.from);
    Run(*h, {"F9"});
    EXPECT_EQ(h->s.current_name, c.to);
    EXPECT_EQ(h->con.Dump(), EntryScreen(c.to));
  }
  // Walking the letters from name 1 comes back to name 1.
  auto h = Start(1);
  std::vector<int> seen;
  for (int i = 0; i < 11; ++i) {
    Run(*h, {"F9"});
    seen.push_back(h->s.current_name);
  }
  EXPECT_EQ(seen, (std::vector<int>{3, 4, 7, 10, 14, 17, 22, 25, 31, 1, 3}));
}

TEST_F(NameModeTest, F9OnAnEmptyNameGoesToTheSecondLetter) {
  // An item text that begins with "*" has an empty name, which sorts first.
  test::TempDir d;
  test::WriteEdition(d.path(), test::MakeEdition({"*NO NAME", "ABLE*X", "BAKER*X"}));
  Headless h;
  h.OpenWith(d.path(), {{"KW", 1, 0}}, {{"MA", 1}}, {{"A", 1}, {"B", 3}});
  Run(h, {"F9"});
  EXPECT_EQ(h.s.current_name, 3);
}

TEST_F(NameModeTest, FindByTable) {
  struct Case {
    std::string typed;
    int found;
    unsigned name_reads;  // by the find alone
  } cases[] = {
      // Outside the table, or equal to one of its prefixes: no halving.
      {"!", 1, 1},
      {"1", 1, 1},
      {"ZOOS", 32, 1},
      {"ZZ", 32, 1},
      {"ZOO", 32, 1},  // equal to the end row
      {"B", 7, 1},
      {"I'", 15, 1},
      {"I", 14, 1},
      {"24", 1, 1},
      // Between two rows: halving, then the closing step.
      {"A", 4, 1},      // leading part of the upper row's prefix
      {"AGNEW", 6, 2},  // equal, read during the halving
      {"BAT", 9, 2},
      {"BAZ", 9, 3},  // no name begins with it: the name before its place
      {"CP", 13, 4},
      {"D", 13, 4},
      {"COB", 11, 3},    // two names begin with it: the second is shown
      {"SMITH", 26, 3},  // equal to the group's first name, never read: the upper candidate
      {"JONES", 19, 2},  // several equal names: the first one the halving reads
      {"ZO", 32, 1},
      {"ZEBRA", 31, 2},
      {kLongOne, 29, 3},  // compared in full, not cut to 44
      {kLongTwo, 30, 2},
      // Neither candidate qualifies: the name before the text's place.
      {"PAB", 21, 4},
      {"24 A", 1, 3},  // ... or name 1 when the lower bound is name 1
      // The find entry upper-cases and trims.
      {"  smith a  ", 26, 3},
      {"cob", 11, 3},
      {" b", 7, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE("'" + c.typed + "'");
    auto h = Start(5);
    Run(*h, {});
    h->s.db.files.ResetCounters();
    Run(*h, {"F6", "'" + c.typed + "'", "Enter"});
    EXPECT_EQ(h->s.current_name, c.found);
    EXPECT_EQ(h->s.current_item, item_of_name[c.found]);
    // Entering the mode reads name 5 once.
    EXPECT_EQ(h->s.db.files.reads(kNameFile), 1 + c.name_reads);
    // A typed line longer than the box echoes over its border, which no box
    // painter restores; the whole screen is compared for the others.
    if (c.typed.size() <= 44) {
      EXPECT_EQ(h->con.Dump(), EntryScreen(c.found)) << "bar and prompt gone, result shown";
    }
  }
}

TEST_F(NameModeTest, FindReadsNoNameToChooseTheGroupAndOnePerHalving) {
  // Every text between two rows, found by FindName alone: at most
  // ceil(log2(group size)) halving reads, two closing reads and one to show.
  auto h = Start(1);
  const auto& row = h->s.db.alphabet;
  for (int k = 1; k <= 32; ++k) {
    for (const std::string& text : {kNames[k - 1], kNames[k - 1] + "!", kNames[k - 1] + "Z"}) {
      int i = 2;
      while (i <= h->s.db.alphabet_count && !SortsBefore(text, row[i].prefix)) ++i;
      if (i > h->s.db.alphabet_count) continue;
      const int size = row[i].first_name - row[i - 1].first_name;
      const unsigned bound = static_cast<unsigned>(std::ceil(std::log2(std::max(size, 1)))) + 3;
      h->s.db.files.ResetCounters();
      FindName(h->s, text);
      EXPECT_LE(h->s.db.files.reads(kNameFile), bound) << text;
      EXPECT_EQ(h->s.current_item, h->s.fetched.item) << text;
    }
  }
}

TEST_F(NameModeTest, EmptyOrBlankEntryRestoresTheSavedName) {
  for (std::string typed : {"", "   "}) {
    SCOPED_TRACE("'" + typed + "'");
    auto h = Start(12);
    std::vector<std::string> keys = {"F6"};
    if (!typed.empty()) keys.push_back("'" + typed + "'");
    keys.push_back("Enter");
    Run(*h, keys);
    EXPECT_EQ(h->s.current_name, 12);
    EXPECT_EQ(h->s.current_item, item_of_name[12]);
    EXPECT_EQ(h->con.Dump(), EntryScreen(12));
  }
}

TEST_F(NameModeTest, FindEntryShowsTheBarAndThePromptWhileTyping) {
  auto h = Start(4);
  Run(*h, {"F6", "'ab'"});
  EXPECT_TRUE(test::ScreenMatches(h->con.Dump(), "name_find_entry.screen"));
}

TEST_F(NameModeTest, EveryGroupIsReachedByItsPrefix) {
  auto h = Start(1);
  for (int i = 1; i <= h->s.db.alphabet_count; ++i) {
    FindName(h->s, h->s.db.alphabet[i].prefix);
    EXPECT_EQ(h->s.current_name, h->s.db.alphabet[i].first_name) << h->s.db.alphabet[i].prefix;
    EXPECT_EQ(h->s.current_item, item_of_name[h->s.db.alphabet[i].first_name]);
  }
}

}  // namespace
}  // namespace vol

// The name order reader, the name alphabet table with its end row, and the
// NAME box.
#include "db/names.h"

#include <gtest/gtest.h>

#include "base/error.h"
#include "base/text_order.h"
#include "db/items.h"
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

TEST(ExtractName, CutsAtTheFirstColonThenAtTheFirstStar) {
  struct Case {
    std::string text, name;
  } cases[] = {
      {"SMITH/JOHN*12 MAIN ST**BOSTON:MA*02101", "SMITH/JOHN"},
      {"SMITH CO/THE:ATTN SALES*1 ELM ST*X", "SMITH CO/THE"},
      {"ACME*DEPT:ROOM 5", "ACME"},
      {"NO MARKS AT ALL", "NO MARKS AT ALL"},
      {"*LEADING STAR", ""},
      {":LEADING COLON*X", ""},
      {"", ""},
      {"TRAILING*", "TRAILING"},
  };
  for (const auto& c : cases) EXPECT_EQ(ExtractName(c.text), c.name) << c.text;
}

// Seven items, some with marks that only appear when their two-character
// codes are expanded (237 = "S*", 178 = ":9", 141 = "**"), and a name order
// file of six records holding an entry of 0, a negative one and one above
// the number of items; record 7 lies beyond the end of the file.
struct ReaderEdition : ::testing::Test {
  test::TempDir dir;
  Headless h;
  void SetUp() override {
    const std::vector<std::string> texts = {
        "ALPHA*ONE",                           // item 1
        std::string("BE") + '\xED' + "REST",   // item 2: BES*REST
        std::string("GAMMA") + '\xB2' + "*X",  // item 3: GAMMA:9*X
        std::string("D") + '\x8D' + "E",       // item 4: D**E
        "EPS",                                 // item 5
        "ZETA*Z",                              // item 6
        "ETA",                                 // item 7
    };
    test::EditionFiles f;
    std::vector<int32_t> offsets;
    for (const auto& t : texts) {
      offsets.push_back(static_cast<int32_t>(f.cdb.size() + 1));
      f.cdb += t;
    }
    f.rp = test::Int32Le(offsets);
    f.np = test::Int16Le({2, 0, -2, 8, 3, 4});
    test::WriteEdition(dir.path(), f);
    h.Open(dir.path());
  }
};

TEST_F(ReaderEdition, ReadNameTurnsANameNumberIntoItsItemAndName) {
  struct Case {
    int name_number;
    int fetched_item;
    int name_after;
    std::string name, working;
  } cases[] = {
      {1, 2, 1, "BES", "BES*REST"},     // the mark comes out of a code
      {2, 1, 2, "ALPHA", "ALPHA*ONE"},  // entry 0
      {3, 1, 3, "ALPHA", "ALPHA*ONE"},  // negative entry
      {4, 1, 4, "ALPHA", "ALPHA*ONE"},  // entry above the number of items
      {5, 3, 5, "GAMMA", "GAMMA:9*X"},  // ":" from a code, before "*"
      {6, 4, 6, "D", "D**E"},           // "**" from a code
      {7, 1, 7, "ALPHA", "ALPHA*ONE"},  // record beyond the end of the file
      {0, 2, 1, "BES", "BES*REST"},     // out of range: name 1
      {8, 2, 1, "BES", "BES*REST"},    {-3, 2, 1, "BES", "BES*REST"},
  };
  // The find's reader reads the same and gives the same name; its working
  // text is the expansion only as far as the name's end.
  for (const bool to_compare : {false, true}) {
    for (const auto& c : cases) {
      SCOPED_TRACE(std::to_string(c.name_number) + (to_compare ? " to compare" : ""));
      h.s.current_item = 5;
      h.s.current_name = c.name_number;
      h.s.db.files.ResetCounters();
      if (to_compare) {
        ReadNameToCompare(h.s);
      } else {
        ReadName(h.s);
      }
      EXPECT_EQ(h.s.fetched.item, c.fetched_item);
      EXPECT_EQ(h.s.current_name, c.name_after);
      EXPECT_EQ(h.s.current_name_text, c.name);
      if (to_compare) {
        EXPECT_EQ(c.working.substr(0, h.s.fetched.text.size()), h.s.fetched.text);
        EXPECT_LE(h.s.fetched.text.size(), c.name.size() + 2);
      } else {
        EXPECT_EQ(h.s.fetched.text, c.working);
      }
      EXPECT_EQ(h.s.current_item, 5) << "ReadName leaves the current item alone";
      EXPECT_EQ(h.s.db.files.reads(kNameFile), 1u);
      EXPECT_EQ(h.s.db.files.reads(kTextFile), 1u);
    }
  }
}

TEST(StoredNamePart, ItsExpansionHasTheNameOfTheWholeText) {
  // Every stored text of two bytes, alone and behind and before plain
  // letters: the name comes out the same from the part as from the whole.
  for (int a = 0; a < 256; ++a) {
    for (int b = 0; b < 256; ++b) {
      const std::string pair{static_cast<char>(a), static_cast<char>(b)};
      for (const std::string& stored : {pair, "AB" + pair + "CD"}) {
        const std::string_view part = StoredNamePart(stored);
        ASSERT_EQ(stored.substr(0, part.size()), part);
        ASSERT_EQ(NameIn(ExpandText(part)), NameIn(ExpandText(stored))) << a << " " << b;
        // It ends with the first byte that ends the name, not later.
        if (part.size() < stored.size()) {
          ASSERT_LT(NameIn(ExpandText(part)).size(), ExpandText(part).size()) << a << " " << b;
        }
        const std::string before = ExpandText(part.substr(0, part.size() - 1));
        ASSERT_EQ(NameIn(before), before) << a << " " << b;
      }
    }
  }
}

TEST_F(ReaderEdition, EndRowHoldsTheFullLastNameAndTheNumberOfNames) {
  // Name 7 (the last) reads item 1, because its record lies beyond the file.
  const int R = static_cast<int>(CompiledTables().alphabet.size()) + 1;
  EXPECT_EQ(h.s.db.number_of_names, 7);
  ASSERT_EQ(h.s.db.alphabet_count, R);
  EXPECT_EQ(h.s.db.alphabet[R].prefix, "ALPHA");
  EXPECT_EQ(h.s.db.alphabet[R].first_name, 7);
  EXPECT_EQ(h.s.db.alphabet[1].prefix, CompiledTables().alphabet[0].prefix);
  EXPECT_EQ(h.s.current_name, 1) << "OpenDatabase sets the name number back to 1";
}

TEST(AlphabetEndRow, IsAsLongAsTheLastNameWhateverTheConstantRowsSay) {
  test::TempDir dir;
  test::WriteEdition(dir.path(),
                     test::MakeEdition({"ZOOLOGICAL SOCIETY OF AMERICA*X", "ABLE*1", "MIDDLE:Y"}));
  Headless h;
  h.OpenWith(dir.path(), {}, {}, {{"AB", 1}, {"MI", 2}, {"ZO", 250}});
  ASSERT_EQ(h.s.db.alphabet_count, 4);
  EXPECT_EQ(h.s.db.alphabet[3].prefix, "ZO");
  EXPECT_EQ(h.s.db.alphabet[3].first_name, 250) << "constant rows keep their own numbers";
  EXPECT_EQ(h.s.db.alphabet[4].prefix, "ZOOLOGICAL SOCIETY OF AMERICA");
  EXPECT_EQ(h.s.db.alphabet[4].first_name, 3);
  EXPECT_EQ(h.s.current_name, 1);
}

TEST(AlphabetEndRow, WithoutItemsReadingTheLastNameIsAFatalError) {
  // No items: the end row reads item 1, whose offset (a record beyond the
  // end of the empty offset file) is 0, before the start of the text file.
  test::TempDir dir;
  test::WriteEdition(dir.path(), test::EditionFiles{"SOME TEXT", "", "", ""});
  Headless h;
  try {
    h.Open(dir.path());
    ADD_FAILURE() << "opened a database without items";
  } catch (const FatalError& e) {
    EXPECT_EQ(e.code, kErrOffsetBelowOne);
  }
}

TEST(AlphabetTable, CompiledInRowsAreTheEditionsAndStrictlyAscending) {
  SKIP_UNLESS_SAMPLE_EDITION();
  test::TempDir dir;
  test::WriteEdition(dir.path(), test::MakeEdition({"ONLY*ITEM"}));
  Headless h;
  h.Open(dir.path());
  const auto& row = h.s.db.alphabet;
  ASSERT_EQ(h.s.db.alphabet_count, 129);
  EXPECT_EQ(row[1].prefix, "24");
  EXPECT_EQ(row[1].first_name, 1);
  EXPECT_EQ(row[128].prefix, "ZA");
  EXPECT_EQ(row[128].first_name, 313);
  EXPECT_EQ(row[129].prefix, "ONLY");
  EXPECT_EQ(row[129].first_name, 1);
  // Plain byte order: "AV" < "B" < "BA" and "I" < "I'" < "IL".
  for (auto [prefix, number] : std::vector<std::pair<std::string, int>>{
           {"B", 43}, {"I", 150}, {"I'", 151}, {"J", 155}, {"L", 170}, {"NA", 192}, {"NE", 210}}) {
    int found = 0;
    for (int i = 1; i <= 128; ++i)
      if (row[i].prefix == prefix) found = row[i].first_name;
    EXPECT_EQ(found, number) << prefix;
  }
  for (int i = 2; i <= 128; ++i) {
    EXPECT_TRUE(SortsBefore(row[i - 1].prefix, row[i].prefix)) << i;
    EXPECT_LT(row[i - 1].first_name, row[i].first_name) << i;
  }
}

TEST(NameBox, BlanksTheWidthThenWritesTheNameCutTo44) {
  test::TempDir dir;
  test::WriteEdition(dir.path(), test::MakeEdition({"FIRST*X"}));
  Headless h;
  h.OpenAtMainScreen(dir.path());
  const std::string border_left = Cells(h.con, 16, 31, 31), border_right = Cells(h.con, 16, 78, 78);
  struct Case {
    std::string name, shown;
  } cases[] = {
      {std::string(50, 'L') + "TAIL", std::string(44, 'L')},
      {"SHORT", "SHORT" + std::string(39, ' ')},  // no remnant of the longer one
      {"", std::string(44, ' ')},
      {std::string(44, 'E'), std::string(44, 'E')},
  };
  for (const auto& c : cases) {
    h.s.current_name_text = c.name;
    ShowNameBox(h.s.con, h.s.layout, h.s.current_name_text);
    EXPECT_EQ(Cells(h.con, 16, 33, 76), c.shown) << c.name;
    EXPECT_EQ(Cells(h.con, 16, 32, 32), " ");
    EXPECT_EQ(Cells(h.con, 16, 77, 77), " ") << "nothing beyond column 76";
    EXPECT_EQ(Cells(h.con, 16, 31, 31), border_left);
    EXPECT_EQ(Cells(h.con, 16, 78, 78), border_right);
    EXPECT_EQ(h.con.cell(16, 33).fg, kNormalFg);
  }
}

}  // namespace
}  // namespace vol

// The main screen, the ITEM box, the menus, the mode marker and the find
// entry, compared as whole screens with the files in tests/screens.
#include "support/screen.h"

#include <gtest/gtest.h>

#include "base/error.h"
#include "db/items.h"
#include "modes/reads.h"
#include "modes/show.h"
#include "run_support.h"
#include "screen/frame.h"
#include "screen/menus.h"
#include "support/edition.h"
#include "support/headless.h"

namespace vol {
namespace {

using test::Cells;
using test::ScreenMatches;

struct ScreenTest : ::testing::Test {
  test::TempDir dir;
  test::Recorded r;
  State& s = r.s;
  void SetUp() override {
    test::WriteEdition(dir.path(), test::MakeEdition(test::ScreenTexts()));
    test::OpenScreenEdition(s, dir.path());
    DrawScreen(s);
  }
  void ShowItem(int n) {
    s.current_item = n;
    ReadItem(s);
    ShowItemBox(s);
  }
};

TEST_F(ScreenTest, MainScreenShowsItemOneWithItsEmptyLines) {
  // Item 1 has one ":" (one empty line) and one "::" (three empty lines).
  EXPECT_TRUE(ScreenMatches(s.con.Dump(), "main_screen_marks.screen"));
}

TEST_F(ScreenTest, ItemBoxShowsElevenOfFourteenLines) {
  ShowItem(2);
  EXPECT_TRUE(ScreenMatches(s.con.Dump(), "item_box_14_lines.screen"));
}

TEST_F(ScreenTest, ItemBoxCutsALongLineAtColumn76) {
  ShowItem(3);
  EXPECT_TRUE(ScreenMatches(s.con.Dump(), "item_box_long_line.screen"));
  EXPECT_EQ(Cells(s.con, 4, 33, 78), "12345678901234567890123456789012345678901234 \xba");
}

TEST_F(ScreenTest, ItemBoxKeepsTheTurnedMarksAndPaintsAgainAlike) {
  // DrawScreen read the name after the item, so read the item again.
  ShowItem(1);
  const std::string first = s.con.Dump();
  EXPECT_EQ(s.fetched.text, "ACME WIDGETS/THE**12 MAIN ST****BOSTON, MA 02101*(617) 555-0100");
  ShowItemBox(s);
  EXPECT_EQ(s.con.Dump(), first);
}

TEST_F(ScreenTest, AnEmptyItemLeavesTheItemBoxBlank) {
  ShowItem(2);
  s.fetched.text.clear();
  ShowItemBox(s);
  for (int row = 3; row <= 13; ++row)
    EXPECT_EQ(Cells(s.con, row, 32, 77), std::string(46, ' ')) << row;
}

TEST_F(ScreenTest, EachMenuReplacesTheLastWithoutRemnants) {
  // Each mode's menu with its marker, painted over the main menu as the
  // modes do, then the main menu again, which also takes the marker away.
  const struct {
    void (*show)(Console&, const Layout&);
    int marker_row;
    const char* screen;
  } menus[] = {{ShowItemMenu, 3, "menu_item.screen"},
               {ShowNameMenu, 16, "menu_name.screen"},
               {ShowKeywordMenu, 19, "menu_keyword.screen"},
               {ShowGeoMenu, 22, "menu_geo.screen"}};
  const std::string main_screen = s.con.Dump();
  for (const auto& m : menus) {
    m.show(s.con, s.layout);
    ShowModeMarker(s.con, m.marker_row, s.layout.MarkerColumn);
    EXPECT_EQ(s.con.row(), m.marker_row + 1);
    EXPECT_EQ(s.con.col(), 1);
    EXPECT_EQ(s.con.fg(), kNormalFg);
    EXPECT_TRUE(ScreenMatches(s.con.Dump(), m.screen));
    ShowMainMenu(s.con, s.layout);
    EXPECT_EQ(s.con.Dump(), main_screen) << m.screen;
  }
}

TEST_F(ScreenTest, DrawBoxDrawsNothingForCornersOffTheScreenOrOutOfOrder) {
  const int bad[][4] = {{5, 10, 5, 20}, {5, 10, 9, 10}, {0, 1, 5, 5},   {1, 0, 5, 5},
                        {1, 1, 26, 5},  {1, 1, 5, 81},  {9, 10, 5, 20}, {26, 1, 27, 5}};
  const std::string before = s.con.Dump();
  for (const auto& b : bad) {
    DrawBox(s.con, b[0], b[1], b[2], b[3]);
    EXPECT_EQ(s.con.Dump(), before) << b[0] << "," << b[1] << "," << b[2] << "," << b[3];
  }
  // Two columns wide and two rows high: four corners and nothing else.
  DrawBox(s.con, 5, 10, 6, 11);
  EXPECT_EQ(Cells(s.con, 5, 10, 11), "\xc9\xbb");
  EXPECT_EQ(Cells(s.con, 6, 10, 11), "\xc8\xbc");
}

TEST(TurnColons, EveryColonBecomesTwoStars) {
  const struct {
    std::string text, turned;
  } cases[] = {
      {"", ""},
      {"NO MARK", "NO MARK"},
      {":", "**"},
      {"A:B", "A**B"},
      {"::A:", "****A**"},
      {"ACME*1 ELM ST:ROOM 5:*X", "ACME*1 ELM ST**ROOM 5***X"},
      {std::string(40, 'A') + ":" + std::string(40, 'B'),
       std::string(40, 'A') + "**" + std::string(40, 'B')},
  };
  for (const auto& c : cases) EXPECT_EQ(TurnColons(c.text), c.turned) << c.text;
}

TEST(SplitText, CutsAtEverySeparator) {
  const struct {
    std::string text, separator;
    std::vector<std::string> lines;
  } cases[] = {
      {"", "*", {}},           {"A*B*C", "*", {"A", "B", "C"}}, {"A*", "*", {"A", ""}},
      {"*", "*", {"", ""}},    {"A**B", "*", {"A", "", "B"}},   {"NO MARK", "*", {"NO MARK"}},
      {"A B", "", {"A", "B"}},  // an empty separator is a blank
  };
  for (const auto& c : cases) {
    const std::vector<std::string> lines = SplitText(c.text, c.separator);
    ASSERT_EQ(lines.size(), c.lines.size()) << c.text;
    for (size_t i = 0; i < lines.size(); ++i)
      EXPECT_EQ(lines[i], c.lines[i]) << c.text << " " << i + 1;
  }
}

TEST(SplitText, NinetyNineLinesFitAndAHundredEndTheProgram) {
  test::Headless h;
  h.s.fetched.item = 7;
  EXPECT_EQ(SplitText(std::string(98, '*'), "*").size(), 99u);
  h.s.fetched.text = std::string(98, '*');
  ShowItemBox(h.s);
  h.s.fetched.text = "OLD*TEXT";
  ShowItemBox(h.s);
  try {
    h.s.fetched.text = "NEW" + std::string(99, '*');
    ShowItemBox(h.s);
    FAIL() << "a hundred lines were stored";
  } catch (const FatalError& e) {
    EXPECT_EQ(e.code, kErrLineTable);
    EXPECT_EQ(e.location, 7);
  }
  // The item area is blanked before the program ends, and the cursor left
  // at its end, where the fatal-error stop writes its report.
  for (int row = 3; row <= 13; ++row)
    EXPECT_EQ(Cells(h.con, row, 33, 76), std::string(44, ' ')) << row;
  EXPECT_EQ(h.con.row(), 13);
  EXPECT_EQ(h.con.col(), 77);
}

// The find entry of each mode: its row, prompt kind and screen.
struct FindKind {
  void (*menu)(Console&, const Layout&);
  int row;
  int kind;
  bool write_back;
  const char* screen;
};
const FindKind kFinds[] = {{ShowNameMenu, 16, kNamePrompt, true, "find_name.screen"},
                           {ShowKeywordMenu, 19, kKeywordPrompt, false, "find_keyword.screen"},
                           {ShowGeoMenu, 22, kGeoPrompt, true, "find_geo.screen"}};

TEST_F(ScreenTest, FindEntryShowsTheBarAndThePromptOfEachKind) {
  for (const auto& f : kFinds) {
    DrawScreen(s);
    f.menu(s.con, s.layout);
    ShowModeMarker(s.con, f.row, s.layout.MarkerColumn);
    // No key: the run stops in ReadLine, with the bar and the prompt shown.
    EXPECT_THROW(FindEntry(s.con, s.layout, f.row, f.kind, f.write_back), KeysExhausted);
    EXPECT_EQ(s.con.row(), f.row);
    EXPECT_EQ(s.con.col(), 33);
    EXPECT_TRUE(ScreenMatches(s.con.Dump(), f.screen));
  }
}

TEST_F(ScreenTest, FindEntryUpperCasesTrimsAndWritesBackForNameAndGeoOnly) {
  const std::string bar(40, '\xdb');
  for (const auto& f : kFinds) {
    DrawScreen(s);
    r.Push({" ", "a", "b", " ", "\r"});
    EXPECT_EQ(FindEntry(s.con, s.layout, f.row, f.kind, f.write_back), "AB");
    // The echo stays; NAME and GEO write the cleaned text over its start.
    EXPECT_EQ(Cells(s.con, f.row, 33, 76), (f.write_back ? "ABb " : " ab ") + bar) << f.screen;
    EXPECT_EQ(s.con.cell(f.row, 33).fg, kNormalFg);
    EXPECT_EQ(s.con.cell(f.row, 37).fg, kHighlightFg);
  }
}

TEST_F(ScreenTest, FindTextCleaning) {
  const struct {
    std::string typed, text;
  } cases[] = {
      {"  abuse/child  ", "ABUSE/CHILD"},
      {"azAZ09", "AZAZ09"},
      // The seven code page 437 letters with capitals: ä ö ü é ñ å ç.
      {"\x84\x94\x81\x82\xa4\x86\x87", "\x8e\x99\x9a\x90\xa5\x8f\x80"},
      // Other letters stay; only blanks are trimmed (0xFF is not a blank).
      {" \xa0\x91x\xff ", "\xa0\x91X\xff"},
      {"     ", ""},
      {"", ""},
  };
  for (const auto& c : cases) {
    for (char ch : c.typed) r.Push({std::string(1, ch)});
    r.Push({"\r"});
    EXPECT_EQ(FindEntry(s.con, s.layout, 19, kKeywordPrompt, false), c.text) << c.typed;
  }
}

TEST_F(ScreenTest, WaitAnyKeyTakesOneKey) {
  r.device.PushTogether({test::F(3), test::F(4)});
  WaitAnyKey(s.con);
  EXPECT_EQ(Cells(s.con, 23, 7, 34), "Press any key to continue...");
  // The second key of the two stays waiting for the next read.
  EXPECT_EQ(r.device.pending(), 1u);
  EXPECT_EQ(s.con.TakeKey(), test::F(4));
}

}  // namespace
}  // namespace vol

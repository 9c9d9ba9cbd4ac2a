// ITEM mode: the key table, the help pages and the repaint, the key read.
#include "modes/item_mode.h"

#include <gtest/gtest.h>

#include "base/key_codes.h"
#include "db/items.h"
#include "modes/reads.h"
#include "modes/show.h"
#include "run_support.h"
#include "screen/menus.h"
#include "support/edition.h"
#include "support/headless.h"
#include "support/screen.h"

namespace vol {
namespace {

using test::Cells;
using test::F;

// An edition of 500 items; item n reads "ITEM n*LINE 2".
struct ItemModeTest : ::testing::Test {
  test::TempDir dir;
  test::Recorded r;
  State& s = r.s;
  void SetUp() override {
    std::vector<std::string> texts;
    for (int n = 1; n <= 500; ++n) texts.push_back("ITEM " + std::to_string(n) + "*LINE 2");
    test::WriteEdition(dir.path(), test::MakeEdition(texts));
    test::OpenScreenEdition(s, dir.path());
  }
  // Shows item n as the mode would have left it.
  void ShowAt(int n) {
    s.current_item = n;
    DrawScreen(s);
  }
};

struct KeyCase {
  int n;            // current item before the key
  std::string key;  // the key code
  int expected;     // current item after it
};

TEST_F(ItemModeTest, KeyTable) {
  const KeyCase cases[] = {
      // Each move once where it moves and once where it does not: where
      // each leads is the walker's (walk_test); here that the mode walks its
      // items by it, reads a moved-to item once and repaints nothing else.
      {250, F(2), 1},
      {1, F(2), 1},
      {499, F(3), 500},
      {500, F(3), 500},
      {500, F(4), 499},
      {1, F(4), 1},
      {1, F(5), 500},
      {500, F(5), 500},
      {489, F(7), 499},
      {490, F(7), 490},
      {399, F(8), 499},
      {400, F(8), 400},
      // F6, F9 and any other key do nothing.
      {7, F(6), 7},
      {7, F(9), 7},
      {7, "a", 7},
      {7, "\r", 7},
      {7, "\x1b", 7},
      {7, CursorKeyCode(CursorKey::kIns), 7},
      {7, FunctionKeyCode(11), 7},
      // The keys terminal users know: Up and Down previous and next, Home
      // and End first and last, PgDn a skip of 10 as F7, PgUp ten back,
      // which moves only when its target lies after the first item.
      {7, CursorKeyCode(CursorKey::kUp), 6},
      {1, CursorKeyCode(CursorKey::kUp), 1},
      {7, CursorKeyCode(CursorKey::kDown), 8},
      {500, CursorKeyCode(CursorKey::kDown), 500},
      {7, CursorKeyCode(CursorKey::kHome), 1},
      {7, CursorKeyCode(CursorKey::kEnd), 500},
      {7, CursorKeyCode(CursorKey::kPgDn), 17},
      {490, CursorKeyCode(CursorKey::kPgDn), 490},
      {17, CursorKeyCode(CursorKey::kPgUp), 7},
      {12, CursorKeyCode(CursorKey::kPgUp), 2},
      {11, CursorKeyCode(CursorKey::kPgUp), 11},
  };
  for (const auto& c : cases) {
    ShowAt(c.n);
    const std::string before = s.con.Dump();
    r.Push({c.key, F(10)});
    s.db.files.ResetCounters();
    ItemMode(s);
    const std::string where = "n=" + std::to_string(c.n) + " key " + std::to_string(c.key.back());
    EXPECT_EQ(s.current_item, c.expected) << where;
    EXPECT_TRUE(s.key.empty()) << where;
    EXPECT_EQ(Cells(s.con, 3, 33, 76).substr(0, 9),
              ("ITEM " + std::to_string(c.expected) + "    ").substr(0, 9))
        << where;
    // A move reads the item once; no move reads nothing and repaints nothing.
    EXPECT_EQ(s.db.files.reads(kTextFile), c.expected == c.n ? 0u : 1u) << where;
    // Only the ITEM box and the menu area change; NAME, KEYWORD and GEO stay.
    const std::string after = s.con.Dump();
    for (int row = 15; row <= 23; ++row) {
      EXPECT_EQ(test::DumpSlice(after, row, 31, 80), test::DumpSlice(before, row, 31, 80))
          << where << " row " << row;
    }
  }
}

TEST_F(ItemModeTest, ShowsItsMenuAndMarkerAndReturnsWithTheKeyEmptied) {
  ShowAt(5);
  r.Push({F(3), F(10)});
  ItemMode(s);
  ASSERT_EQ(r.device.shots.size(), 2u);
  // The marker is painted again before every wait.
  for (const auto& shot : r.device.shots) {
    EXPECT_EQ(test::DumpSlice(shot, 3, 1, 31), "║ F1  Help" + std::string(18, ' ') + "► ║");
    EXPECT_EQ(test::DumpSlice(shot, 5, 1, 31), "║ F2  First Item              ║");
  }
  EXPECT_EQ(test::DumpSlice(r.device.shots[0], 3, 31, 42), "║ ITEM 5    ");
  EXPECT_EQ(test::DumpSlice(r.device.shots[1], 3, 31, 42), "║ ITEM 6    ");
  EXPECT_TRUE(s.key.empty());
}

TEST_F(ItemModeTest, F1ShowsTwoPagesThenRepaintsTheWholeScreen) {
  ShowAt(42);
  // Moving in ITEM mode leaves the name, keyword and geo boxes behind;
  // after the help pages the whole screen is drawn again from the positions.
  s.current_name = 2;
  r.Push({F(1), "x", "y", F(10)});
  ItemMode(s);
  const auto& shots = r.device.shots;
  ASSERT_EQ(shots.size(), 4u);
  EXPECT_EQ(test::DumpSlice(shots[1], 1, 15, 35), "Help for Item Keys...");
  EXPECT_EQ(test::DumpSlice(shots[2], 1, 1, 22), "A database is made up ");
  // The repaint: the ITEM menu is back with its marker, the same item shows,
  // and the NAME box now shows name 2.
  test::Recorded ref;
  test::OpenScreenEdition(ref.s, dir.path());
  ref.s.current_item = 42;
  ref.s.current_name = 2;
  DrawScreen(ref.s);
  ShowItemMenu(ref.s.con, ref.s.layout);
  ShowModeMarker(ref.s.con, 3, 29);
  EXPECT_EQ(shots[3], ref.con.Dump());
  EXPECT_EQ(s.current_item, 42);
}

// Keys that arrive together are read one at a time, in order: each acts
// as it would alone, and the keys after the F10 that ends the mode wait
// for the next read.
TEST_F(ItemModeTest, KeysArrivingTogetherAreReadInTurn) {
  ShowAt(10);
  r.device.PushTogether({F(3), F(3), F(4), F(3), F(3)});
  r.device.PushTogether({F(10), F(3), F(10)});
  ItemMode(s);
  EXPECT_EQ(s.current_item, 13);
  EXPECT_EQ(r.device.pending(), 2u);
  // The same screen as the keys one by one give.
  test::Recorded one;
  test::OpenScreenEdition(one.s, dir.path());
  one.s.current_item = 10;
  DrawScreen(one.s);
  one.Push({F(3), F(3), F(4), F(3), F(3), F(10)});
  ItemMode(one.s);
  EXPECT_EQ(r.con.Dump(), one.con.Dump());
}

}  // namespace
}  // namespace vol

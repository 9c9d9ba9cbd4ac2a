// Where the terminal's cursor stands after each key: on what the reader is
// looking at, so that a screen reader or a braille display that follows the
// cursor reads it. In a mode the first character of the item box; in a menu
// the line of the key just used; in a find the end of the typed text (and
// the cursor shows); on a page its first line. Each screen is also the one
// the console holds after the same keys (--print-screen): placing the
// cursor changes no cell.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "harness.h"

namespace {

using e2e::ScreenAfter;

// One key of the tour in the key notation (F2, Enter, 'text'), where the
// cursor then stands (row and column from 1), what the screen shows from
// there (empty: whatever the item is), and whether the cursor shows.
struct Step {
  const char* key;
  int row, col;
  const char* at;
  bool shown = false;
};

void Send(e2e::Session& s, const std::string& key) {
  if (key == "Enter") {
    s.SendKey(VTERM_KEY_ENTER);
  } else if (key[0] == '\'') {
    s.SendText(key.substr(1, key.size() - 2));
  } else {
    s.SendFKey(std::stoi(key.substr(1)));
  }
}

constexpr int kItemRow = 3, kItemCol = 33;

const std::vector<Step> kTour = {
    {"F2", kItemRow, kItemCol, ""},  // ITEM mode
    {"F3", kItemRow, kItemCol, ""},
    {"F8", kItemRow, kItemCol, ""},
    {"F1", 1, 15, "Help for Item Keys..."},  // the mode's help pages
    {"F2", 1, 1, "A database is made up"},   // any key closes each
    {"Enter", kItemRow, kItemCol, ""},
    {"F10", 5, 3, "F2  Item"},       // back in the main menu
    {"F3", kItemRow, kItemCol, ""},  // NAME mode
    {"F3", kItemRow, kItemCol, ""},
    {"F6", 16, 33, "", true},  // the find entry over the NAME box
    {"'SAVE'", 16, 37, "", true},
    {"Enter", kItemRow, kItemCol, ""},
    {"F9", kItemRow, kItemCol, ""},
    {"F10", 7, 3, "F3  Name"},
    {"F4", kItemRow, kItemCol, ""},  // KEYWORD mode
    {"F3", kItemRow, kItemCol, ""},
    {"F9", kItemRow, kItemCol, ""},
    {"F6", 19, 33, "", true},
    {"'ALC'", 19, 36, "", true},
    {"Enter", kItemRow, kItemCol, ""},
    {"F10", 9, 3, "F4  Keyword"},
    {"F5", kItemRow, kItemCol, ""},  // GEO mode
    {"F3", kItemRow, kItemCol, ""},
    {"F7", kItemRow, kItemCol, ""},
    {"F6", 22, 33, "", true},
    {"'MA'", 22, 35, "", true},
    {"Enter", kItemRow, kItemCol, ""},
    {"F10", 11, 3, "F5  Geo"},
    {"F1", 1, 1, "Press the Function Key"},  // the help menu
    {"F3", 1, 1, "The NAME of an item"},     // a page
    {"F3", 6, 15, "F3   Name"},              // back on that page's line
    {"F9", 1, 1, "This program was written"},
    {"Enter", 18, 15, "F9   Author"},
    {"F10", 3, 3, "F1  Help"},
    {"F9", 2, 5, "Name of database:"},  // the profile
    {"F2", 19, 3, "F9  Database profile"},
};

void PlayTour(e2e::Options o) {
  o.dir = e2e::EditionDir();
  e2e::Session s(o);
  // At start, on the main menu's first line.
  ASSERT_TRUE(s.WaitFor([](const e2e::Session& t) {
    return t.Span(3, 3, 10) == "F1  Help" && t.CursorRow() == 3 && t.CursorCol() == 3;
  })) << s.Text()
      << "cursor at " << s.CursorRow() << "," << s.CursorCol();
  EXPECT_FALSE(s.CursorVisible());
  std::string keys;
  for (const Step& step : kTour) {
    keys += (keys.empty() ? "" : " ") + std::string(step.key);
    const std::string expected = ScreenAfter(keys);
    Send(s, step.key);
    const std::string at = step.at;
    const bool ok = s.WaitFor([&](const e2e::Session& t) {
      return t.DumpText() == expected && t.CursorRow() == step.row && t.CursorCol() == step.col &&
             t.Span(step.row, step.col, step.col + static_cast<int>(at.size()) - 1) == at &&
             t.CursorVisible() == step.shown;
    });
    ASSERT_TRUE(ok) << "after " << keys << ": the cursor at " << s.CursorRow() << ","
                    << s.CursorCol() << (s.CursorVisible() ? " (shown)" : " (hidden)")
                    << ", expected " << step.row << "," << step.col << " on \"" << at << "\"\n"
                    << s.Text() << "expected:\n"
                    << expected;
  }
  // In a mode the cursor is on the item's first character, not a blank.
  s.SendFKey(2);
  ASSERT_TRUE(s.WaitForText("F2  First Item"));
  ASSERT_TRUE(s.WaitFor([](const e2e::Session& t) {
    return t.CursorRow() == kItemRow && t.CursorCol() == kItemCol && t.Cell(3, 33).ch != U' ';
  })) << s.Text();
  s.SendFKey(10);
  ASSERT_TRUE(s.WaitForText("F10 Exit from this"));
  s.SendFKey(10);
  EXPECT_TRUE(s.WaitExit().Exited(0));
}

TEST(Focus, TheCursorStandsOnWhatEachKeyBrought) { PlayTour({}); }

// With every changed line sent whole the cursor stands in the same places.
TEST(Focus, TheSameWithWholeLines) {
  e2e::Options o;
  o.args = {"--accessible"};
  PlayTour(o);
}

// The first character that is not a blank, in reading order: where a
// page's first line begins.
std::pair<int, int> FirstText(const e2e::Session& t) {
  for (int r = 1; r <= 25; ++r)
    for (int c = 1; c <= 80; ++c)
      if (t.Cell(r, c).ch != U' ') return {r, c};
  return {1, 1};
}

// Every page: each of the help menu's, each mode's help, the profile; the
// cursor on its first line, and back in the help menu on the line of the
// page's key.
TEST(Focus, EveryPageOnItsFirstLine) {
  e2e::Options o;
  o.dir = e2e::EditionDir();
  e2e::Session s(o);
  ASSERT_TRUE(s.WaitForText("F10 Exit from this"));
  auto page = [&](const std::string& keys, int key) {
    const std::string expected = ScreenAfter(keys);
    s.SendFKey(key);
    const bool shown = s.WaitFor([&](const e2e::Session& t) {
      return t.DumpText() == expected && t.CursorRow() == FirstText(t).first &&
             t.CursorCol() == FirstText(t).second;
    });
    EXPECT_TRUE(shown) << keys << ": the cursor at " << s.CursorRow() << "," << s.CursorCol()
                       << "\n"
                       << s.Text();
    return shown;
  };
  ASSERT_TRUE(page("F1", 1));
  for (int key = 2; key <= 9; ++key) {
    ASSERT_TRUE(page("F1 F" + std::to_string(key), key));
    s.SendKey(VTERM_KEY_ENTER);
    const int row = 4 + 2 * (key - 2);
    ASSERT_TRUE(s.WaitFor([&](const e2e::Session& t) {
      return t.Span(1, 1, 14) == "Press the Func" && t.CursorRow() == row && t.CursorCol() == 15;
    })) << "back from F"
        << key << ": " << s.CursorRow() << "," << s.CursorCol();
  }
  s.SendFKey(10);
  ASSERT_TRUE(s.WaitFor([](const e2e::Session& t) { return t.CursorRow() == 3; }));
  // Each mode's help (ITEM's is in the tour above), then back in the mode.
  for (int mode = 3; mode <= 5; ++mode) {
    const std::string m = "F" + std::to_string(mode);
    s.SendFKey(mode);
    ASSERT_TRUE(s.WaitFor([](const e2e::Session& t) {
      return t.Span(5, 3, 10) == "F2  Firs" && t.CursorRow() == kItemRow;
    }));
    ASSERT_TRUE(page(m + " F1", 1));
    s.SendKey(VTERM_KEY_ENTER);
    ASSERT_TRUE(s.WaitFor([](const e2e::Session& t) {
      return t.Span(5, 3, 10) == "F2  Firs" && t.CursorRow() == kItemRow &&
             t.CursorCol() == kItemCol;
    })) << m;
    s.SendFKey(10);
    ASSERT_TRUE(s.WaitFor([&](const e2e::Session& t) {
      return t.Span(5, 3, 10) == "F2  Item" && t.CursorRow() == 3 + 2 * (mode - 1);
    })) << m;
  }
  s.SendFKey(10);
  EXPECT_TRUE(s.WaitExit().Exited(0));
}

// Where the terminal cannot hide its cursor it stands on the focus too,
// never on a frame's last change.
TEST(Focus, ACursorThatCannotBeHiddenStandsOnTheFocus) {
  e2e::Options o;
  o.dir = e2e::EditionDir();
  o.term = "vt100";
  e2e::Session s(o);
  auto at = [&](int row, int col, const std::string& text) {
    return s.WaitFor([&](const e2e::Session& t) {
      return t.CursorRow() == row && t.CursorCol() == col &&
             t.Span(row, col, col + static_cast<int>(text.size()) - 1) == text;
    });
  };
  ASSERT_TRUE(at(3, 3, "F1  Help")) << s.Text();
  EXPECT_TRUE(s.CursorVisible());
  s.SendFKey(4);
  ASSERT_TRUE(s.WaitForText("F9  Next Item<--Keyword"));
  ASSERT_TRUE(at(kItemRow, kItemCol, "")) << s.CursorRow() << "," << s.CursorCol();
  s.SendFKey(3);
  ASSERT_TRUE(s.WaitQuiet(0.2));
  EXPECT_EQ(s.CursorRow(), kItemRow);
  EXPECT_EQ(s.CursorCol(), kItemCol);
  s.SendFKey(10);
  ASSERT_TRUE(at(9, 3, "F4  Keyword")) << s.CursorRow() << "," << s.CursorCol();
  s.SendFKey(10);
  EXPECT_TRUE(s.WaitExit().Exited(0));
}

}  // namespace

/*
 * Pins down how the console moves its cursor, wraps, scrolls, formats numbers, edits a typed line
 * and dumps its screen. Tests place the cursor with MoveCursor, write, then look at single cells,
 * at a whole row through Row, or at the cursor itself. Rows and columns count from 1 in the
 * console's calls, but the strings taken from it count from 0, so column 33 is index 32. Typed
 * keys are queued on a scripted device before ReadLine is called, which takes them from there
 * until Enter.
 */
#include "base/console.h"

#include <gtest/gtest.h>

#include "support/headless.h"
#include "support/screen.h"

namespace vol {
namespace {

// The whole of row r.
std::string Row(const Console& c, int r) { return test::Cells(c, r); }

// The device is declared before the console because the console is built with its address. Each
// test gets a new pair, so no text, colour or key carries over.
struct ConsoleFixture : ::testing::Test {
  ScriptDevice dev;
  Console con{&dev};
};

TEST_F(ConsoleFixture, StartsBlankInLightGreyWithCursorHome) {
  EXPECT_EQ(con.row(), 1);
  EXPECT_EQ(con.col(), 1);
  EXPECT_EQ(con.cell(25, 80), (Cell{' ', 7, 0}));
}

TEST_F(ConsoleFixture, WritingRow25Column80DoesNotScroll) {
  con.MoveCursor(1, 1);
  con.WriteText("top");
  con.MoveCursor(25, 80);
  con.WriteText("X");
  EXPECT_EQ(con.cell(25, 80).ch, 'X');
  EXPECT_EQ(Row(con, 1).substr(0, 3), "top");
  // The wrap waits for the next character; moving the cursor cancels it.
  con.MoveCursor(10, 10);
  con.WriteText("Y");
  // Row 1 still holding its text shows that neither the X in the last cell nor the Y after the
  // move scrolled the screen.
  EXPECT_EQ(Row(con, 1).substr(0, 3), "top");
}

TEST_F(ConsoleFixture, DeferredWrapScrollsOnTheNextCharacter) {
  con.MoveCursor(1, 1);
  con.WriteText("top");
  con.MoveCursor(24, 80);
  con.WriteText("X");
  // Column 81 is the pending wrap: the row is full, but nothing moves until another character
  // comes.
  EXPECT_EQ(con.col(), 81);
  con.WriteText("Y");  // scrolls rows 1-24 and lands at (24, 1)
  EXPECT_EQ(con.row(), 24);
  EXPECT_EQ(con.cell(24, 1).ch, 'Y');
  // The X was written on row 24, so finding it on row 23 shows a scroll of exactly one row.
  EXPECT_EQ(con.cell(23, 80).ch, 'X');
  EXPECT_EQ(Row(con, 1).substr(0, 3), "   ");
}

TEST_F(ConsoleFixture, TextThatDoesNotFitStartsOnTheNextRow) {
  con.MoveCursor(5, 78);
  // Four characters from column 78 would need column 81, so the text moves whole to row 6 and
  // leaves row 5 blank. It fills columns 1 to 4 there, hence cursor column 5.
  con.WriteText("abcd");
  EXPECT_EQ(con.cell(6, 1).ch, 'a');
  EXPECT_EQ(con.cell(5, 78).ch, ' ');
  EXPECT_EQ(con.col(), 5);
}

TEST_F(ConsoleFixture, LongTextWrapsAtColumn80) {
  con.MoveCursor(3, 75);
  // At 90 characters this is longer than any row, so unlike a short text it is not moved down
  // first but starts at the cursor and is split.
  con.WriteText(std::string(90, 'z'));
  EXPECT_EQ(con.cell(3, 80).ch, 'z');
  EXPECT_EQ(con.cell(4, 1).ch, 'z');
  // 6 characters on row 3, 80 on row 4, the last 4 on row 5.
  EXPECT_EQ(con.row(), 5);
  EXPECT_EQ(con.col(), 5);
}

struct EndLineCase {
  int row;
  int expect_row;
  bool scrolls;
};

TEST_F(ConsoleFixture, EndLineScrollsRowsOneToTwentyFourOnly) {
  // Row 25 is the odd case: the cursor goes up to row 24 and rows 1 to 24 scroll, just as from row
  // 24.
  for (EndLineCase c :
       {EndLineCase{1, 2, false}, {23, 24, false}, {24, 24, true}, {25, 24, true}}) {
    con.ClearScreen();
    con.MoveCursor(1, 1);
    con.WriteText("first");
    con.MoveCursor(25, 1);
    con.WriteText("bottom");
    con.MoveCursor(c.row, 40);
    con.EndLine();
    EXPECT_EQ(con.row(), c.expect_row) << "from row " << c.row;
    EXPECT_EQ(con.col(), 1);
    // Compares two truths: "first" must still be on row 1 when no scroll is expected, and must be
    // gone when one is.
    EXPECT_EQ(Row(con, 1).substr(0, 5) == "first", !c.scrolls) << "from row " << c.row;
    EXPECT_EQ(Row(con, 25).substr(0, 6), "bottom") << "row 25 never scrolls";
  }
}

TEST_F(ConsoleFixture, WriteNumberFormat) {
  // A number takes a blank or a minus sign in front and one blank behind.
  struct {
    long n;
    const char* text;
  } cases[] = {{0, " 0 "}, {1234, " 1234 "}, {-5, "-5 "}, {613, " 613 "}};
  for (auto& c : cases) {
    con.MoveCursor(2, 1);
    // The dots make the blanks around the number visible: a blank that was not written would show
    // as a dot.
    con.WriteText(std::string(20, '.'));
    con.MoveCursor(2, 1);
    con.WriteNumber(c.n);
    EXPECT_EQ(Row(con, 2).substr(0, std::string(c.text).size()), c.text);
  }
  con.MoveCursor(19, 72);
  con.WriteNumber(1234);
  // Six characters from column 72 fill columns 72 to 77, so the cursor ends on 78.
  EXPECT_EQ(Row(con, 19).substr(71, 6), " 1234 ");
  EXPECT_EQ(con.col(), 78);
}

TEST_F(ConsoleFixture, NextZoneAndPadToColumn) {
  // Zones start at columns 1, 15, 29, 43 and 57, 14 apart. A cursor already on a start goes on to
  // the next one, and from 57 onwards the next zone is column 1 of the row below.
  struct {
    int from;
    int row_after;
    int col_after;
  } zones[] = {{1, 5, 15},  {5, 5, 15},  {15, 5, 29}, {20, 5, 29},
               {43, 5, 57}, {56, 5, 57}, {57, 6, 1},  {70, 6, 1}};
  for (auto& z : zones) {
    con.MoveCursor(5, z.from);
    con.NextZone();
    EXPECT_EQ(con.row(), z.row_after) << "from column " << z.from;
    EXPECT_EQ(con.col(), z.col_after) << "from column " << z.from;
  }
  con.MoveCursor(7, 10);
  con.PadToColumn(20);
  EXPECT_EQ(con.row(), 7);
  EXPECT_EQ(con.col(), 20);
  // Column 30 is already past 20, so the padding reaches column 20 on the next row instead.
  con.MoveCursor(7, 30);
  con.PadToColumn(20);
  EXPECT_EQ(con.row(), 8);
  EXPECT_EQ(con.col(), 20);
}

TEST_F(ConsoleFixture, ClearScreenUsesTheCurrentColour) {
  con.SetColour(2, 0);
  con.MoveCursor(9, 9);
  con.ClearScreen();
  EXPECT_EQ(con.cell(9, 9), (Cell{' ', 2, 0}));
  EXPECT_EQ(con.row(), 1);
  EXPECT_EQ(con.col(), 1);
}

struct ReadLineCase {
  const char* name;
  std::vector<std::string> keys;
  std::string expect;
};

TEST_F(ConsoleFixture, ReadLineEditing) {
  using test::kBksp;
  using test::kEnter;
  using test::kEsc;
  using test::kLeft;
  // The left arrow erases like backspace. In the control bytes case 0x07 adds nothing, while 0x1b
  // clears the "a" as Esc does, so only "b" is left.
  const std::vector<ReadLineCase> cases = {
      {"plain", {"a", "b", "c", kEnter}, "abc"},
      {"backspace", {"a", "b", kBksp, "c", kEnter}, "ac"},
      {"left arrow", {"a", "b", kLeft, kEnter}, "a"},
      {"esc clears all", {"a", "b", kEsc, "x", kEnter}, "x"},
      {"backspace on empty", {kBksp, kLeft, "q", kEnter}, "q"},
      {"function keys ignored", {"a", test::F(3), "b", kEnter}, "ab"},
      {"control bytes ignored", {"a", "\x07", "\x1b", "b", kEnter}, "b"},
      {"empty", {kEnter}, ""},
  };
  for (const auto& c : cases) {
    // A device and console for each case, so one case's keys and screen cannot affect the next.
    ScriptDevice d;
    Console k(&d);
    for (const auto& key : c.keys) d.Push(key);
    k.MoveCursor(16, 33);
    EXPECT_EQ(k.ReadLine(), c.expect) << c.name;
    EXPECT_EQ(k.row(), 17) << c.name;
    EXPECT_EQ(k.col(), 1) << c.name;
  }
}

TEST_F(ConsoleFixture, ReadLineEchoesAndErases) {
  for (const char* k : {"a", "b", "c"}) dev.Push(k);
  dev.Push(test::kBksp);
  dev.Push(test::kEnter);
  con.MoveCursor(16, 33);
  con.ReadLine();
  // The erased "c" must leave a blank on the screen as well as being gone from the text.
  EXPECT_EQ(Row(con, 16).substr(32, 3), "ab ");
}

// A view is told the line's text after each key that changes it, and its
// end; everything so far goes out before each key is waited for. While the
// line is read the focus is the cursor (the end of the typed text).
TEST_F(ConsoleFixture, ReadLineTellsTheViewEachChange) {
  struct Recording : View {
    std::vector<std::string> told;
    void Menu(std::string_view, std::span<const std::string>) override {}
    void ItemLines(std::span<const std::string>) override {}
    void Box(BoxKind, std::string_view, std::optional<int>) override {}
    void Page() override {}
    void PageLine(int, std::string_view) override {}
    void Prompt(std::string_view) override {}
    void FindPrompt(std::string_view) override {}
    // The quotes let an emptied line show up as '' in the list.
    void Typed(std::string_view text) override { told.push_back("'" + std::string(text) + "'"); }
    void LineDone() override { told.push_back("done"); }
    void Flush() override { told.push_back("flush"); }
  } view;
  con.set_view(&view);
  for (const std::string& k :
       {std::string("a"), std::string("b"), std::string(test::kBksp), std::string(test::F(3)),
        std::string(test::kEsc), std::string("c"), std::string(test::kEnter)})
    dev.Push(k);
  // A focus away from the input line, so that the checks at the end can tell that reading the line
  // replaced it.
  con.SetFocus(3, 33);
  con.MoveCursor(16, 33);
  EXPECT_EQ(con.ReadLine(), "c");
  // Seven keys give seven flushes, one before each. F3 changes nothing, so two flushes stand side
  // by side, and Enter gives "done" instead of a text.
  const std::vector<std::string> want = {"flush", "'a'", "flush", "'ab'", "flush", "'a'", "flush",
                                         "flush", "''",  "flush", "'c'",  "flush", "done"};
  EXPECT_EQ(view.told, want);
  EXPECT_EQ(con.focus_row(), 17);  // the cursor, after the line's end
  EXPECT_EQ(con.focus_col(), 1);
}

TEST_F(ConsoleFixture, ReadLineTakesAtMost255Characters) {
  for (int i = 0; i < 300; ++i) dev.Push("x");
  dev.Push(test::kEnter);
  con.MoveCursor(1, 1);
  // The 45 characters past the limit are dropped, and Enter still ends the line.
  EXPECT_EQ(con.ReadLine().size(), 255u);
}

// The device knows that a line is read for every key of it, and that keys
// are read again once the line has ended, by Enter or by running out.
TEST_F(ConsoleFixture, ReadLineTellsTheDeviceALineIsRead) {
  struct Recording : ScriptDevice {
    std::vector<Reading> at_wait;
    void WaitForKey(const Console& c) override {
      // Noted before the base class handles the wait, so the list holds the state as each wait
      // begins.
      at_wait.push_back(reading());
      ScriptDevice::WaitForKey(c);
    }
  } d;
  Console k(&d);
  d.Push("a");
  d.Push(test::kEnter);
  d.Push(test::F(2));
  EXPECT_EQ(k.ReadLine(), "a");
  EXPECT_EQ(d.reading(), Reading::kKeys);
  k.WaitForKey();
  EXPECT_EQ(d.at_wait, (std::vector<Reading>{Reading::kLine, Reading::kLine, Reading::kKeys}));
  d.Push("b");
  // With no Enter queued the keys run out in the middle of the line; the device must be back to
  // reading keys even though ReadLine leaves by an exception.
  EXPECT_THROW(k.ReadLine(), KeysExhausted);
  EXPECT_EQ(d.reading(), Reading::kKeys);
}

TEST_F(ConsoleFixture, DumpShowsGlyphsAndColours) {
  con.SetColour(26, 0);
  con.MoveCursor(3, 29);
  con.WriteText(std::string(1, '\x10'));
  con.SetColour(2, 0);
  con.WriteText("A");
  std::string text = con.DumpText();
  EXPECT_NE(text.find("\u25BAA"), std::string::npos);
  std::string colours = con.DumpColours();
  // Each dumped row takes 81 characters, 80 cells and a line end, so row 3, column 29 is at 2 * 81
  // + 28 = 190. Colour 26 shows as "H" and 2 as ".", while the untouched first cell, in the
  // starting colour 7, shows as "i".
  EXPECT_EQ(colours.substr(2 * 81 + 28, 2), "H.");
  EXPECT_EQ(colours[0], 'i');
}

}  // namespace
}  // namespace vol

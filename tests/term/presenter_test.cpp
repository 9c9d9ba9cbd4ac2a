// The presenter: where the console goes on terminals of every size, and
// that a frame sends only the cells that changed.
#include "term/presenter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "base/device.h"
#include "term/glyphs.h"

namespace vol::term {
namespace {

struct Recorder : CellSink {
  int clears = 0, notices = 0, flushes = 0;
  std::vector<std::pair<int, int>> puts;
  std::vector<Cell> cells;
  int cursor_y = -2, cursor_x = -2;
  void Clear() override { ++clears; }
  std::vector<int> runs;  // cells per Put
  void Put(int y, int x, const Cell* c, int n) override {
    runs.push_back(n);
    for (int i = 0; i < n; ++i) {
      puts.emplace_back(y, x + i);
      cells.push_back(c[i]);
    }
  }
  void Notice(int, int) override { ++notices; }
  void Flush(int y, int x) override {
    ++flushes;
    cursor_y = y;
    cursor_x = x;
  }
  void Reset() { *this = Recorder{}; }
};

struct PresenterTest : ::testing::Test {
  ScriptDevice dev;
  Console con{&dev};
  Presenter p;
  Recorder sink;
};

TEST_F(PresenterTest, OnlyChangedCellsAreSent) {
  EXPECT_EQ(p.Present(con, 25, 80, sink), kRows * kCols);
  EXPECT_EQ(sink.clears, 1);
  EXPECT_EQ(sink.runs, std::vector<int>(kRows, kCols));  // a row per Put
  sink.Reset();
  EXPECT_EQ(p.Present(con, 25, 80, sink), 0);  // nothing changed
  EXPECT_EQ(sink.clears, 0);
  EXPECT_EQ(sink.flushes, 1);
  sink.Reset();
  con.MoveCursor(5, 10);
  con.WriteText("abc");
  con.MoveCursor(25, 80);
  con.WriteText("Z");
  con.MoveCursor(1, 1);
  con.WriteText(" ");  // the same as before: not sent
  EXPECT_EQ(p.Present(con, 25, 80, sink), 4);
  EXPECT_EQ(sink.puts, (std::vector<std::pair<int, int>>{{4, 9}, {4, 10}, {4, 11}, {24, 79}}));
  EXPECT_EQ(sink.cells[0].ch, 'a');
  // Changed cells side by side go in one Put; an unchanged cell between
  // two changes splits them.
  EXPECT_EQ(sink.runs, (std::vector<int>{3, 1}));
  sink.Reset();
  con.MoveCursor(5, 10);
  con.WriteText("xbz");
  EXPECT_EQ(p.Present(con, 25, 80, sink), 2);
  EXPECT_EQ(sink.puts, (std::vector<std::pair<int, int>>{{4, 9}, {4, 11}}));
  EXPECT_EQ(sink.runs, (std::vector<int>{1, 1}));
  // A colour change alone is a change.
  sink.Reset();
  con.SetColour(kHighlightFg, 0);
  con.MoveCursor(5, 10);
  con.WriteText("a");
  EXPECT_EQ(p.Present(con, 25, 80, sink), 1);
  EXPECT_EQ(sink.cells[0].fg, kHighlightFg);
}

// Changes one cell (from 1) in its glyph, its colour or its blinking alone;
// a new glyph may happen to be the old one.
void ChangeCell(Console& con, std::mt19937& rng, int row, int col) {
  con.MoveCursor(row, col);
  const int what = static_cast<int>(rng() % 3);
  const Cell was = con.grid()[row - 1][col - 1];
  con.SetColour(what == 1 ? (was.fg ^ 16) : was.fg, what == 2 ? (was.bg + 1) % 8 : was.bg);
  con.WriteText(std::string(1, what == 0 ? static_cast<char>('a' + rng() % 26) : was.ch));
}

TEST_F(PresenterTest, EveryChangedCellIsSentInRunsAsLongAsTheyGo) {
  // Frames with changes of glyph, colour or blinking alone: scattered cells,
  // runs of every length up to a whole row, whole rows and rows side by
  // side, at the row's ends and across the words the row is compared in.
  // The cells sent are exactly those that differ, each run of them side by
  // side in one Put, however long.
  std::mt19937 rng(17);
  p.Present(con, 25, 80, sink);
  int longest = 0;
  for (int frame = 0; frame < 400; ++frame) {
    const Grid before = con.grid();
    const int row = static_cast<int>(rng() % kRows) + 1;
    switch (frame % 4) {
      case 0: {  // scattered cells
        const int changes = static_cast<int>(rng() % 40);
        for (int k = 0; k < changes; ++k)
          ChangeCell(con, rng, static_cast<int>(rng() % kRows) + 1,
                     static_cast<int>(rng() % kCols) + 1);
        break;
      }
      case 1: {  // one run of any length, anywhere in a row
        const int first = static_cast<int>(rng() % kCols) + 1;
        const int length = static_cast<int>(rng() % (kCols - first + 1)) + 1;
        for (int c = first; c < first + length; ++c) ChangeCell(con, rng, row, c);
        break;
      }
      case 2: {  // whole rows, one or several side by side
        const int rows = static_cast<int>(rng() % 3) + 1;
        for (int r = row; r < row + rows && r <= kRows; ++r) {
          con.MoveCursor(r, 1);
          con.SetColour(static_cast<int>(rng() % 32), static_cast<int>(rng() % 8));
          for (int c = 1; c <= kCols; ++c) {
            con.MoveCursor(r, c);
            const auto was = con.grid()[r - 1][c - 1].ch;
            con.WriteText(std::string(1, was == 'X' ? 'Y' : 'X'));
          }
        }
        break;
      }
      default: {  // two long runs in one row with a gap of one cell
        const int gap = static_cast<int>(rng() % (kCols - 2)) + 2;
        for (int c = 1; c <= kCols; ++c) {
          if (c == gap) continue;
          con.MoveCursor(row, c);
          const auto was = con.grid()[row - 1][c - 1].ch;
          con.WriteText(std::string(1, was == 'p' ? 'q' : 'p'));
        }
        break;
      }
    }
    sink.Reset();
    const int sent = p.Present(con, 25, 80, sink);
    std::vector<std::pair<int, int>> expected;
    std::vector<int> runs;
    for (int r = 0; r < kRows; ++r) {
      for (int c = 0; c < kCols; ++c) {
        if (con.grid()[r][c] == before[r][c]) continue;
        if (c == 0 || con.grid()[r][c - 1] == before[r][c - 1]) runs.push_back(0);
        ++runs.back();
        expected.emplace_back(r, c);
      }
    }
    ASSERT_EQ(sink.puts, expected) << "frame " << frame;
    ASSERT_EQ(sink.runs, runs) << "frame " << frame;
    for (int n : runs) longest = std::max(longest, n);
    ASSERT_EQ(sent, static_cast<int>(expected.size()));
    for (size_t i = 0; i < expected.size(); ++i) {
      ASSERT_EQ(sink.cells[i], con.grid()[expected[i].first][expected[i].second]);
    }
  }
  EXPECT_EQ(longest, kCols);  // the frames did hold whole rows changed
}

TEST_F(PresenterTest, InvalidateRepaintsEverything) {
  p.Present(con, 25, 80, sink);
  sink.Reset();
  p.Invalidate();
  EXPECT_EQ(p.Present(con, 25, 80, sink), kRows * kCols);
  EXPECT_EQ(sink.clears, 1);
}

TEST_F(PresenterTest, ALargerTerminalCentresTheScreen) {
  p.Present(con, 25, 80, sink);
  sink.Reset();
  // A new size repaints everything at the new place, and the status line
  // under it.
  EXPECT_EQ(p.Present(con, 40, 100, sink), kRows * kCols + kCols);
  EXPECT_EQ(sink.clears, 1);
  std::set<std::pair<int, int>> at(sink.puts.begin(), sink.puts.end());
  EXPECT_TRUE(at.count({7, 10}));   // console (1, 1)
  EXPECT_TRUE(at.count({31, 89}));  // console (25, 80)
  EXPECT_FALSE(at.count({6, 10}));
  EXPECT_FALSE(at.count({7, 9}));
  // Odd sizes round down: (26 - 25) / 2 = 0, (81 - 80) / 2 = 0.
  EXPECT_EQ(Place(26, 81, con.grid()).top, 0);
  EXPECT_EQ(Place(26, 81, con.grid()).left, 0);
  EXPECT_EQ(Place(27, 83, con.grid()).top, 1);
  EXPECT_EQ(Place(27, 83, con.grid()).left, 1);
}

TEST_F(PresenterTest, TwentyFourRowsLeaveOutRow24) {
  // The frame's sides on row 24 do not count as content.
  con.MoveCursor(24, 1);
  con.WriteText("X");
  con.MoveCursor(24, 80);
  con.WriteText("X");
  Placement pl = Place(24, 80, con.grid());
  ASSERT_TRUE(pl.fits);
  EXPECT_EQ(pl.skipped_row, 24);
  EXPECT_EQ(pl.TermRow(1), 0);
  EXPECT_EQ(pl.TermRow(23), 22);
  EXPECT_EQ(pl.TermRow(24), -1);
  EXPECT_EQ(pl.TermRow(25), 23);
  EXPECT_EQ(p.Present(con, 24, 80, sink), 24 * kCols);
  // Something inside row 24 (a report that scrolled): the top row goes instead.
  con.MoveCursor(24, 40);
  con.WriteText("report");
  pl = Place(24, 80, con.grid());
  EXPECT_EQ(pl.skipped_row, 1);
  EXPECT_EQ(pl.TermRow(1), -1);
  EXPECT_EQ(pl.TermRow(2), 0);
  EXPECT_EQ(pl.TermRow(24), 22);
  EXPECT_EQ(pl.TermRow(25), 23);
  sink.Reset();
  // The placement changed: a full repaint.
  EXPECT_EQ(p.Present(con, 24, 80, sink), 24 * kCols);
  EXPECT_EQ(sink.clears, 1);
}

TEST_F(PresenterTest, TooSmallShowsTheNoticeOncePerSize) {
  for (auto [rows, cols] : {std::pair{23, 80}, {24, 79}, {1, 1}, {0, 0}}) {
    EXPECT_FALSE(Place(rows, cols, con.grid()).fits) << rows << "x" << cols;
  }
  EXPECT_EQ(p.Present(con, 20, 70, sink), 0);
  EXPECT_EQ(sink.notices, 1);
  EXPECT_TRUE(sink.puts.empty());
  EXPECT_EQ(p.Present(con, 20, 70, sink), 0);
  EXPECT_EQ(sink.notices, 1);
  p.Present(con, 20, 60, sink);
  EXPECT_EQ(sink.notices, 2);
  sink.Reset();
  EXPECT_EQ(p.Present(con, 25, 80, sink), kRows * kCols);
  EXPECT_EQ(sink.clears, 1);
}

TEST_F(PresenterTest, CursorFollowsTheConsole) {
  con.MoveCursor(7, 35);
  p.Present(con, 25, 80, sink);
  EXPECT_EQ(sink.cursor_y, 6);
  EXPECT_EQ(sink.cursor_x, 34);
  // Past column 80 (a deferred wrap) the cursor stays on column 80.
  con.MoveCursor(3, 78);
  con.WriteText("abc");
  p.Present(con, 25, 80, sink);
  EXPECT_EQ(sink.cursor_x, 79);
}

// The focus (where the reader looks) wins over the cursor the text went to,
// on a larger terminal too, until the screen is cleared.
TEST_F(PresenterTest, CursorGoesToTheFocus) {
  con.MoveCursor(7, 35);
  con.SetFocus(3, 33);
  con.WriteText("text");
  p.Present(con, 25, 80, sink);
  EXPECT_EQ(sink.cursor_y, 2);
  EXPECT_EQ(sink.cursor_x, 32);
  p.Present(con, 29, 100, sink);  // centred: two rows down, ten columns in
  EXPECT_EQ(sink.cursor_y, 4);
  EXPECT_EQ(sink.cursor_x, 42);
  con.ClearScreen();
  con.MoveCursor(10, 5);
  p.Present(con, 25, 80, sink);
  EXPECT_EQ(sink.cursor_y, 9);
  EXPECT_EQ(sink.cursor_x, 4);
}

TEST(Glyphs, EveryByteHasAPrintableStandIn) {
  for (int b = 0; b < 256; ++b) {
    char c = AsciiStandIn(static_cast<uint8_t>(b));
    EXPECT_GE(c, 0x20) << b;
    EXPECT_LT(c, 0x7F) << b;
  }
  EXPECT_EQ(AsciiStandIn('A'), 'A');
  EXPECT_EQ(AsciiStandIn(0x10), '>');  // ►
  EXPECT_EQ(AsciiStandIn(0x82), 'e');  // é
  EXPECT_EQ(AsciiStandIn(0xCD), '-');  // ═
  EXPECT_EQ(AsciiStandIn(0xBA), '|');  // ║
  EXPECT_EQ(AsciiStandIn(0xC9), '+');  // ╔
  EXPECT_EQ(AsciiStandIn(0x00), ' ');
  EXPECT_EQ(AsciiStandIn(0xFF), ' ');
}

// The plain line mode's text: no byte of any value reaches the terminal as
// a control byte; in UTF-8 a code page byte is its glyph, outside it ASCII.
TEST(Glyphs, PlainTextHasNoControlByte) {
  std::string all;
  for (int b = 0; b < 256; ++b) all.push_back(static_cast<char>(b));
  std::string utf8, ascii;
  AppendPlainText(utf8, all, true);
  AppendPlainText(ascii, all, false);
  for (unsigned char c : utf8) EXPECT_TRUE(c >= 0x20 && c != 0x7F) << int(c);
  ASSERT_EQ(ascii.size(), 256u);
  for (unsigned char c : ascii) EXPECT_TRUE(c >= 0x20 && c < 0x7F) << int(c);
  struct Case {
    std::string bytes, utf8, ascii;
  } cases[] = {
      {"CAF\x90", "CAF\u00c9", "CAFE"},  // É
      {"\x1b[2J", "\u2190[2J", "<[2J"},  // Esc is its glyph, an arrow
      {"\x10 A\x07", "\u25ba A\u2022", "> A*"},
      {std::string(1, '\0'), " ", " "},
  };
  for (const Case& c : cases) {
    std::string u, a;
    AppendPlainText(u, c.bytes, true);
    AppendPlainText(a, c.bytes, false);
    EXPECT_EQ(u, c.utf8);
    EXPECT_EQ(a, c.ascii);
  }
}

TEST(Glyphs, BoxDrawingUsesTheLineSet) {
  struct Case {
    uint8_t byte;
    char acs;
  } cases[] = {
      {0xC9, 'l'}, {0xBB, 'k'}, {0xC8, 'm'}, {0xBC, 'j'}, {0xCD, 'q'}, {0xBA, 'x'},  // double
      {0xDA, 'l'}, {0xBF, 'k'}, {0xC0, 'm'}, {0xD9, 'j'}, {0xC4, 'q'}, {0xB3, 'x'},  // single
      {0xC3, 't'}, {0xB4, 'u'}, {0xC2, 'w'}, {0xC1, 'v'}, {0xC5, 'n'}, {0xCC, 't'}, {0xB9, 'u'},
      {0xCB, 'w'}, {0xCA, 'v'}, {0xCE, 'n'}, {0xB0, 'a'}, {0xDB, '0'}, {0xF8, 'f'}, {0xF1, 'g'},
      {0x1A, '+'}, {0x1B, ','}, {'A', 0},    {0x82, 0},   {0x10, 0},   {0x00, 0},
  };
  for (const Case& c : cases) EXPECT_EQ(AcsLetter(c.byte), c.acs) << int(c.byte);
  // Every letter is one the line-drawing set defines.
  const std::string valid = "`afgjklmnopqrstuvwxyz{|}~,+-.0h";
  for (int b = 0; b < 256; ++b) {
    char a = AcsLetter(static_cast<uint8_t>(b));
    if (a) {
      EXPECT_NE(valid.find(a), std::string::npos) << b;
    }
  }
}

}  // namespace
}  // namespace vol::term

// The in-memory 80x25 text console. All program output goes here; the
// terminal layer only copies the grid to a real terminal.
//
// Rows and columns count from 1. The cursor column may be 81: the last
// character went into column 80 and the wrap to the next row waits for the
// next character; MoveCursor cancels it, so writing (25, 80) never scrolls.
// EndLine below row 24 scrolls rows 1-24 only; row 25 never scrolls.
#pragma once
#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "base/device.h"
#include "base/palette.h"
#include "base/view.h"

namespace vol {

constexpr int kRows = 25;
constexpr int kCols = 80;

struct Cell {
  uint8_t ch = ' ';
  uint8_t fg = kInitialFg;
  uint8_t bg = kInitialBg;
  bool operator==(const Cell&) const = default;
};

using Grid = std::array<std::array<Cell, kCols>, kRows>;

class Console {
 public:
  explicit Console(Device* device) : device_(device) { ClearScreen(); }

  void MoveCursor(int row, int col);
  void SetColour(int fg, int bg);
  void WriteText(std::string_view text);
  void WriteNumber(long n);
  void EndLine();
  void NextZone();
  void PadToColumn(int n);
  void ClearScreen();
  bool KeyWaiting();
  std::string TakeKey();
  // Shows the grid and blocks until a key is waiting.
  void WaitForKey();
  // The same, for a key that closes a page whatever it is: a click of the
  // mouse does, a turn of the wheel does not (it is taken and dropped).
  void WaitForAnyKey();
  // Edited line input at the cursor: Backspace and Left remove the last
  // character, Esc all of them, Enter ends; at most 255 characters; the
  // mouse does nothing. The device is told that a line is being read until
  // it ends.
  std::string ReadLine();
  // Shows the grid on the device now (a screen that stays while work goes on).
  void Show();
  void Pause(double seconds);
  void Beep();
  std::string TimeText();

  int row() const { return row_; }
  int col() const { return col_; }
  // Where the reader is looking: the start of what the last key brought
  // (a box's first line, a menu line, a page's first line). A terminal puts
  // its cursor there, hidden or not, so that a screen reader or a braille
  // display follows it. It is no cell and not the cursor the text goes to;
  // until a key loop sets it (and again after ClearScreen and while a line
  // is read) it is the cursor.
  void SetFocus(int row, int col);
  int focus_row() const { return focus_row_ > 0 ? focus_row_ : row_; }
  int focus_col() const { return focus_row_ > 0 ? focus_col_ : (col_ > kCols ? kCols : col_); }
  // What the status line says: where the reader is and what the last key
  // did, in code page 437 bytes. It is no part of the 80x25 screen: a
  // terminal with rows to spare shows it under the screen, one of exactly
  // 25 rows in its title, where it has one.
  void SetStatus(std::string_view words);
  const std::string& status() const { return status_; }
  int fg() const { return fg_; }
  int bg() const { return bg_; }
  const Grid& grid() const { return grid_; }
  const Cell& cell(int row, int col) const { return grid_[row - 1][col - 1]; }
  Device* device() const { return device_; }
  // The presenter that takes the painted values besides the grid (the
  // plain line mode), or null.
  View* view() const { return view_; }
  void set_view(View* view) { view_ = view; }
  // Counts every change to the grid, so a presenter can skip unchanged frames.
  uint64_t generation() const { return generation_; }

  // The screen as 25 lines of UTF-8 glyphs, each ended by '\n'.
  std::string DumpText() const;
  // The colours as 25 lines: '.' normal, 'H' highlight, 'i' initial, '?' other.
  std::string DumpColours() const;
  // Text, then a line "~~ colours", then the colours: the expected-screen format.
  std::string Dump() const;

 private:
  void PutChar(uint8_t ch);
  void Scroll();

  Device* device_;
  View* view_ = nullptr;
  std::string held_;  // a key taken from the device to look at, not yet taken here
  Grid grid_{};
  int row_ = 1;
  int col_ = 1;
  int fg_ = kInitialFg;
  int bg_ = 0;
  int focus_row_ = 0;  // 0: the focus is the cursor
  int focus_col_ = 0;
  std::string status_;
  uint64_t generation_ = 0;
};

// The colour letter of the expected-screen format for one cell.
char ColourLetter(int fg, int bg);

}  // namespace vol

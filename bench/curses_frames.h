// The tour's screens in ncurses' terms, as bench/tour.cpp hands them to the
// ncurses reference (bench/curses_floor.cpp): per frame where the cursor
// stands (the console's focus) and whether it shows (it does while a line is read), and per cell
// its glyph, curses colours and blinking, as the browser's terminal layer maps a console cell. The
// file is the frames one after the other, raw; writer and reader are built together.
#pragma once
#include <cstdint>

namespace vol::bench {

struct CursesCell {
  uint32_t glyph = U' ';   // Unicode
  uint8_t fg = 2, bg = 0;  // curses colour numbers (fg 8-15: bright)
  uint8_t blink = 0;
  uint8_t unused = 0;
  bool operator==(const CursesCell&) const = default;
};

constexpr int kFrameRows = 25, kFrameCols = 80;

struct CursesFrame {
  int32_t row = 1, col = 1;  // the console's focus, from 1
  int32_t cursor_shown = 0;  // a line is read: the cursor shows there
  int32_t unused = 0;
  CursesCell cells[kFrameRows][kFrameCols];
};

}  // namespace vol::bench

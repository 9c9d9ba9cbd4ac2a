// What a change of the screen costs in bytes to a terminal: the two
// references for the bytes the program sends per key.
//
// Least: the fewest bytes with which a terminal of the given terminfo entry
// (the tour's is xterm-256color) can be brought from one screen to the
// next, found by a search over every way of doing it: writing each cell
// that looks different (its glyph or any of its colours and blinking, a
// blank's too, as the screens are defined with them) as its UTF-8 glyph (also writing unchanged
// cells when that is the cheapest way past them, and letting the line wrap); moving the cursor with
// any of the entry's motions (cup, hpa, vpa, cuf, cub, cud, cuu, their one-step forms, cr, home);
// erasing with el and ech in the current attributes; repeating an ASCII character with rep; and one
// SGR with just the attributes that change, where the entry's colour and blink strings are ANSI
// SGRs that can be joined. Cells are reached in screen order, top to bottom and left to right; then
// the cursor is moved to where the frame puts it (the console's focus), with the cheapest motion.
//
// Full repaint: the bytes of writing all 2000 cells row by row, with the
// same colour changes and no shortcuts, as a program that resends the whole
// screen for each key would.
#pragma once
#include <cstddef>
#include <string>

#include "base/console.h"

namespace vol::bench {

// What the terminal is known to be in between frames; -1: unknown.
struct TermModel {
  int row = -1, col = -1;  // cursor, 1-based; col 81 after writing column 80
  int fg = -1, bg = -1, blink = -1;
};

// The least bytes to turn `before` into `after` on a terminal of the entry
// `term` and leave the cursor at (row, col) (from 1; row 0: anywhere); `t`
// goes in as the terminal's state and comes out as the state that the
// least output leaves.
size_t LeastBytes(const Grid& before, const Grid& after, TermModel& t, int row, int col,
                  const std::string& term = "xterm-256color");

// The bytes of a full repaint of `g`.
size_t FullRepaintBytes(const Grid& g);

// True when two cells look the same on the terminal.
bool LooksSame(const Cell& a, const Cell& b);

}  // namespace vol::bench

// What a change of the screen costs in bytes to a terminal: the two
// references for the bytes the program sends per key.
//
// Least: the bytes that the same change needs at the least on an xterm-like
// terminal (what TERM=xterm-256color describes): the cells that look
// different (a blank's foreground does not show), each written as its
// glyph; the shortest cursor motion to reach them (CUP, HPA, VPA, CUF, CUB,
// CR, LF, BS, or writing the unchanged cells in between); and one SGR with
// just the attributes that differ where the colour changes. The terminal's
// shortcuts for blanks and repeats (EL, ECH, REP) are not counted, so an
// encoder that uses them can send less than the least. The cursor is not
// parked afterwards: the program's cursor is hidden.
//
// Full repaint: the bytes of writing all 2000 cells row by row, with the
// same colour changes and no shortcuts, as a program that resends the whole
// screen for each key would.
#pragma once
#include <cstddef>

#include "base/console.h"

namespace vol::bench {

// What the terminal is known to be in between frames; -1: unknown.
struct TermModel {
  int row = -1, col = -1;  // cursor, 1-based; col 81 after writing column 80
  int fg = -1, bg = -1, blink = -1;
};

// The least bytes to turn `before` into `after`; `t` goes in as the
// terminal's state and comes out as the state that output leaves.
size_t LeastBytes(const Grid& before, const Grid& after, TermModel& t);

// The bytes of a full repaint of `g`.
size_t FullRepaintBytes(const Grid& g);

// True when two cells look the same on the terminal.
bool LooksSame(const Cell& a, const Cell& b);

}  // namespace vol::bench

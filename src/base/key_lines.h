// Where the function-key lines of the screen a key loop reads stand, so
// that a click of the mouse on one is that key, and what the wheel is there.
// The painter of a menu says where its lines are; the key read (ReadKey)
// makes a click the key.
#pragma once

namespace vol {

struct KeyLines {
  int first = 1, last = 10;  // the function keys of the first and the last line
  int row = 1;               // the first line's row; each next key two rows below
  int left = 1, right = 80;  // the columns a line takes
  int last_rows = 1;         // the last line's rows (its words may go on below)
  // The function keys one step of the wheel down and up is; 0: nothing.
  int wheel_down = 0, wheel_up = 0;
};

// The function key of a click at (row, col) on `lines`, or 0 for none.
int KeyOfClick(const KeyLines& lines, int row, int col);

}  // namespace vol

/*
 * Maps a click to the function key of the menu line it hits.
 */
#include "base/key_lines.h"

namespace vol {

int KeyOfClick(const KeyLines& lines, int row, int col) {
  if (col < lines.left || col > lines.right || row < lines.row) return 0;
  // With keys 1 to 10 from row 3, the last line is at 3 + 2 * 9 = 21.
  const int last_row = lines.row + 2 * (lines.last - lines.first);
  if (row >= last_row) return row < last_row + lines.last_rows ? lines.last : 0;
  return (row - lines.row) % 2 == 0 ? lines.first + (row - lines.row) / 2 : 0;
}

}  // namespace vol

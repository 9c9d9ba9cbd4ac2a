#include "term/presenter.h"

#include <cstring>

namespace vol::term {

int Placement::TermRow(int r) const {
  if (!fits || r < 1 || r > kRows || r == skipped_row) return -1;
  int first = skipped_row == 1 ? 2 : 1;
  int y = top + (r - first);
  if (skipped_row > 1 && r > skipped_row) --y;
  return y;
}

bool Placement::ConsoleCell(int y, int x, int* row, int* col) const {
  if (!fits || x < left || x >= left + kCols) return false;
  for (int r = 1; r <= kRows; ++r) {
    if (TermRow(r) != y) continue;
    *row = r;
    *col = x - left + 1;
    return true;
  }
  return false;
}

int Placement::StatusRow(int rows) const {
  const int y = fits && skipped_row == 0 ? top + kRows : -1;
  return y < rows ? y : -1;
}

bool IsBlank(const Cell& c) { return (c.ch == ' ' || c.ch == 0 || c.ch == 0xFF) && c.bg == 0; }

Placement Place(int rows, int cols, const Grid& grid) {
  Placement p;
  if (cols < kCols || rows < kRows - 1) return p;
  p.fits = true;
  p.left = (cols - kCols) / 2;
  if (rows >= kRows) {
    p.top = (rows - kRows) / 2;
    return p;
  }
  p.top = 0;
  // Row 24 holds nothing but the frame's sides unless something scrolled
  // into it (a report at the bottom of the screen).
  bool row24_blank = true;
  for (int c = 1; c < kCols - 1; ++c) row24_blank = row24_blank && IsBlank(grid[23][c]);
  p.skipped_row = row24_blank ? 24 : 1;
  return p;
}

namespace {

// The cells from the first to the last that differ between two rows, found
// eight bytes at a time from each end: [first, last), empty when none.
struct ChangedSpan {
  int first = 0, last = 0;
  ChangedSpan(const Cell* now, const Cell* was) {
    static_assert(sizeof(Cell) == 3 && sizeof(std::array<Cell, kCols>) == 3 * kCols);
    const auto* a = reinterpret_cast<const unsigned char*>(now);
    const auto* b = reinterpret_cast<const unsigned char*>(was);
    constexpr int kBytes = 3 * kCols;
    int lo = 0, hi = kBytes;  // the bytes that differ lie in [lo, hi)
    while (lo + 8 <= hi && std::memcmp(a + lo, b + lo, 8) == 0) lo += 8;
    while (lo < hi && a[lo] == b[lo]) ++lo;
    while (hi - 8 >= lo && std::memcmp(a + hi - 8, b + hi - 8, 8) == 0) hi -= 8;
    while (hi > lo && a[hi - 1] == b[hi - 1]) --hi;
    first = lo / 3;
    last = (hi + 2) / 3;
  }
};

}  // namespace

int Presenter::Present(const Console& con, int rows, int cols, CellSink& sink) {
  Placement p = Place(rows, cols, con.grid());
  if (!p.fits) {
    // The notice only changes with the size.
    if (valid_ && !place_.fits && rows == rows_ && cols == cols_) return 0;
    sink.Clear();
    sink.Notice(rows, cols);
    sink.Flush(-1, -1);
    place_ = p;
    rows_ = rows;
    cols_ = cols;
    valid_ = true;
    return 0;
  }
  bool full = !valid_ || !(p == place_) || rows != rows_ || cols != cols_;
  if (full) sink.Clear();
  int sent = 0;
  const Grid& g = con.grid();
  for (int r = 1; r <= kRows; ++r) {
    int y = p.TermRow(r);
    if (y < 0) continue;
    // Most rows do not change from one frame to the next.
    if (!full && std::memcmp(g[r - 1].data(), last_[r - 1].data(), sizeof g[r - 1]) == 0) continue;
    const Cell* now = g[r - 1].data();
    if (full || whole_lines_) {
      sink.Put(y, p.left, now, kCols);
      sent += kCols;
      continue;
    }
    const Cell* was = last_[r - 1].data();
    const ChangedSpan span(now, was);
    for (int c = span.first; c < span.last;) {
      if (now[c] == was[c]) {
        ++c;
        continue;
      }
      int end = c + 1;
      while (end < span.last && !(now[end] == was[end])) ++end;
      sink.Put(y, p.left + c, now + c, end - c);
      sent += end - c;
      c = end;
    }
  }
  // The status line, where the terminal has a row under the screen.
  if (const int y = p.StatusRow(rows); y >= 0) {
    std::array<Cell, kCols> line;
    line.fill(Cell{' ', kNormalFg, 0});
    const std::string& words = con.status();
    for (size_t i = 0; i < words.size() && i < line.size(); ++i)
      line[i].ch = static_cast<uint8_t>(words[i]);
    if (full || line != last_status_) {
      sink.Put(y, p.left, line.data(), kCols);
      sent += kCols;
      last_status_ = line;
    }
  }
  // The terminal's cursor goes to the console's focus (its cursor while a
  // line is read), shown or not.
  int cy = p.TermRow(con.focus_row());
  int cx = p.left + con.focus_col() - 1;
  sink.Flush(cy, cy < 0 ? -1 : cx);
  last_ = g;
  place_ = p;
  rows_ = rows;
  cols_ = cols;
  valid_ = true;
  return sent;
}

}  // namespace vol::term

// Placing the 80x25 console on a terminal of any size, and sending only the
// cells that changed since the last frame.
#pragma once
#include <cstdint>

#include "base/console.h"

namespace vol::term {

// Where the console's rows go on a terminal of a given size.
struct Placement {
  bool fits = false;    // false: too small, a notice stands instead
  int top = 0;          // terminal row (from 0) of the first console row shown
  int left = 0;         // terminal column (from 0) of console column 1
  int skipped_row = 0;  // console row left out (0: none)
  bool operator==(const Placement&) const = default;
  // The terminal row (from 0) of console row r (from 1), or -1 when not shown.
  int TermRow(int r) const;
  // The terminal row (from 0) of the status line, the row under the
  // screen, or -1 where a terminal of `rows` rows has none.
  int StatusRow(int rows) const;
  // The console row and column (from 1) shown at terminal row y and column
  // x (from 0); false where no console cell is shown.
  bool ConsoleCell(int y, int x, int* row, int* col) const;
};

// 80x25 or larger: centred. Exactly 24 rows: row 24 is left out (the layout
// writes only the frame's sides there) unless columns 2-79 hold a visible
// cell, then row 1 is.
// Smaller than 80x24: does not fit.
Placement Place(int rows, int cols, const Grid& grid);

// True when a cell shows nothing: a blank, NUL or no-break space on black.
bool IsBlank(const Cell& c);

// Where frames go: the real terminal, or a test's recorder.
class CellSink {
 public:
  virtual ~CellSink() = default;
  // Blanks the whole terminal.
  virtual void Clear() = 0;
  // Cells side by side from a terminal position (from 0): n of them, at
  // most a console row, all on that terminal row.
  virtual void Put(int y, int x, const Cell* cells, int n) = 0;
  // The terminal is smaller than the screen needs.
  virtual void Notice(int rows, int cols) = 0;
  // Ends the frame; the cursor goes to (y, x), the console's focus, or
  // stays hidden where it is when y < 0.
  virtual void Flush(int y, int x) = 0;
};

class Presenter {
 public:
  // Sends one frame: on the first frame, after Invalidate() or when the
  // placement changes, every cell; otherwise only the cells that differ
  // from the last frame sent, each stretch of them side by side in one
  // Put. Returns the number of cells sent.
  int Present(const Console& con, int rows, int cols, CellSink& sink);
  // With whole lines, a row that differs goes to the sink whole, so that
  // a screen reader that speaks new output speaks the whole line.
  void set_whole_lines(bool on) { whole_lines_ = on; }
  // The next frame repaints everything (after a resize, Ctrl-L, a resume).
  void Invalidate() { valid_ = false; }
  // The placement of the last frame.
  const Placement& placement() const { return place_; }

 private:
  Grid last_{};
  std::array<Cell, kCols> last_status_{};
  bool valid_ = false;
  bool whole_lines_ = false;
  Placement place_;
  int rows_ = 0, cols_ = 0;
};

}  // namespace vol::term

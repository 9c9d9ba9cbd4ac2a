#include "screen/page.h"

namespace vol {

void WriteLines(Console& con, std::span<const PageLine> lines) {
  for (const PageLine& l : lines) {
    con.MoveCursor(l.row, l.col);
    con.WriteText(l.text);
  }
}

void ShowPageLines(Console& con, std::span<const PageLine> lines) {
  con.ClearScreen();
  WriteLines(con, lines);
  if (!lines.empty()) con.SetFocus(lines.front().row, lines.front().col);
}

}  // namespace vol

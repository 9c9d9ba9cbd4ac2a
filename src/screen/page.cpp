/*
 * Writes text pages line by line to the console and the view. ShowPageLines announces the page
 * before its lines, because PlainView then writes out what it still holds from the screen before.
 */
#include "screen/page.h"

namespace vol {

void WriteLines(Console& con, std::span<const PageLine> lines) {
  for (const PageLine& l : lines) {
    con.MoveCursor(l.row, l.col);
    con.WriteText(l.text);
    if (View* v = con.view()) v->PageLine(l.row, l.text);
  }
}

void ShowPageLines(Console& con, std::span<const PageLine> lines) {
  con.ClearScreen();
  if (View* v = con.view()) v->Page();
  WriteLines(con, lines);
  if (!lines.empty()) con.SetFocus(lines.front().row, lines.front().col);
}

}  // namespace vol

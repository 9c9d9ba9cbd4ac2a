#include "app/startup.h"

#include <algorithm>

#include "screen/frame.h"
#include "tables/words.h"

namespace vol {

void ShowTitleWords(State& s) {
  s.db.base_name = "VDB";
  const auto title = TitleOf(WordsOf(s.db.tables.words));
  for (int i = 0; i < kTitleLines; ++i) {
    s.con.MoveCursor(kTitleRow[i], kTitleColumn);
    s.con.WriteText(title[i]);
  }
}

namespace {

// "Press  KEY  what it does." at (row, col), the key highlighted; the line ended.
void PressLine(Console& c, int row, int col, const char* key, const char* what) {
  c.MoveCursor(row, col);
  c.WriteText("Press  ");
  c.SetColour(kHighlightFg, kNormalBg);
  c.WriteText(key);
  c.SetColour(kNormalFg, kNormalBg);
  c.WriteText(what);
  c.EndLine();
}

}  // namespace

void ShowStartScreen(State& s) {
  Console& c = s.con;
  DrawBox(s.con, 1, 1, 25, 80);
  ShowTitleWords(s);
  PressLine(c, 14, 25, "F1", "  for help.");
  PressLine(c, 18, 16, "F10", "  to return to the previous screen.");
  c.MoveCursor(kCreditRow, kCreditColumn);
  c.WriteText(CreditOf(WordsOf(s.db.tables.words)));
  // Like the two lines above, the credit line ends its line, so a report of
  // the fatal-error stop during the opening starts in column 1.
  c.EndLine();
  c.SetFocus(kTitleRow[0], kTitleColumn);
  if (View* v = c.view()) {
    // The same words as lines of text.
    v->Page();
    const auto title = TitleOf(WordsOf(s.db.tables.words));
    for (int i = 0; i < kTitleLines; ++i) v->PageLine(kTitleRow[i], title[i]);
    v->PageLine(14, "Press  F1  for help.");
    v->PageLine(18, "Press  F10  to return to the previous screen.");
    v->PageLine(kCreditRow, CreditOf(WordsOf(s.db.tables.words)));
  }
  // On the terminal now: it stands there while the database is opened.
  c.Show();
}

namespace {
// The console's number format: a blank or "-", the digits, one blank.
std::string NumberText(long n) {
  return (n < 0 ? "-" : " ") + std::to_string(n < 0 ? -static_cast<long long>(n) : n) + " ";
}
}  // namespace

std::string FatalErrorStop(State& s, const FatalError& e) {
  Console& c = s.con;
  c.Beep();
  c.Pause(0.5);
  const std::string time = c.TimeText();
  c.WriteText(time);
  // The reader is put on the report's first line.
  c.SetFocus(c.row(), std::max(1, c.col() - static_cast<int>(time.size())));
  c.EndLine();
  c.Beep();
  c.Pause(0.5);
  c.WriteNumber(e.code);
  c.NextZone();
  c.WriteNumber(e.location);
  c.EndLine();
  c.Beep();
  std::string second = NumberText(e.code);
  second.resize(std::max<size_t>(second.size(), 14), ' ');
  return time + "\n" + second + NumberText(e.location) + "\n";
}

}  // namespace vol

/*
 * Paints the function-key menus and the prompts, and reads the find lines. The five menus are
 * constant tables that one routine, ShowMenu, lays out, so they share the same rows and
 * FocusMenuLine can work out a key's row without knowing which menu is up. The find prompts borrow
 * the ITEM box: they clear its text area and leave it to the caller to paint the item again. What
 * goes to the console is also told to the view, if there is one, in a wording that suits plain
 * lines.
 */
#include "screen/menus.h"

#include <array>
#include <string>
#include <string_view>
#include <vector>

#include "base/console.h"
#include "base/find_text.h"

namespace vol {
namespace {

// One menu's text: lines[0] belongs to F1 and lines[9] to F10. The words of F10 go on in
// continuation, which starts at its own screen column, counted from the screen's edge and not from
// the menu column.
struct Menu {
  std::string_view title;  // what a view calls it
  std::array<std::string_view, 10> lines;
  std::string_view continuation;
  int continuation_column;
};

constexpr Menu kMainMenu{
    "Main menu",
    {"F1  Help", "F2  Item", "F3  Name", "F4  Keyword", "F5  Geo (State/SCF/Country)", "F6  ",
     "F7  ", "F8  ", "F9  Database profile", "F10 Exit from this"},
    "program",
    9};
constexpr Menu kItemMenu{
    "ITEM mode",
    {"F1  Help", "F2  First Item", "F3  Next Item", "F4  Previous Item", "F5  Last Item", "F6  ",
     "F7  Skip 10 Items", "F8  Skip 100 Items", "F9  ", "F10 Return to the"},
    "previous screen",
    6};
constexpr Menu kNameMenu{"NAME mode",
                         {"F1  Help", "F2  First Name", "F3  Next Name", "F4  Previous Name",
                          "F5  Last Name", "F6  Find Name", "F7  Skip 10 Names",
                          "F8  Skip 100 Names", "F9  Next Alphabet Letter", "F10 Return to the"},
                         "previous screen",
                         6};
constexpr Menu kKeywordMenu{
    "KEYWORD mode",
    {"F1  Help", "F2  First Keyword", "F3  Next Keyword", "F4  Previous Keyword",
     "F5  Last Keyword", "F6  Find Keyword", "F7  Skip 10 Keywords", "F8  Skip 100 Keywords",
     "F9  Next Item<--Keyword", "F10 Return to the"},
    "previous screen",
    6};
constexpr Menu kGeoMenu{"GEO mode",
                        {"F1  Help", "F2  First Geo", "F3  Next Geo", "F4  Previous Geo",
                         "F5  Last Geo", "F6  Find Geo", "F7  Next State", "F8  Next Country",
                         "F9  First Non-Address Item", "F10 Return to the"},
                        "previous screen",
                        8};

// Key k stands 2 * (k - 1) rows below the menu row, so F1 is at +0, F2 at +2 and F10 at +18. The
// continuation at +19 is thus directly under F10. FocusMenuLine uses the same spacing, so the two
// must change together.
void ShowMenu(Console& con, const Layout& layout, const Menu& m) {
  ClearMenuArea(con, layout);
  for (int k = 1; k <= 10; ++k) {
    con.MoveCursor(layout.MenuRow + 2 * (k - 1), layout.MenuColumn);
    con.WriteText(m.lines[k - 1]);
  }
  con.MoveCursor(layout.MenuRow + 19, m.continuation_column);
  con.WriteText(m.continuation);
  if (View* v = con.view()) {
    // The lines that name a key's use, F10's with its continuation.
    std::vector<std::string> lines;
    // The search starts at index 3, behind the key's name: "F6  " has nothing but a blank there
    // and is left out, while "F10 Return to the" finds its R at index 4 and is kept.
    for (std::string_view l : m.lines)
      if (l.find_first_not_of(' ', 3) != std::string_view::npos) lines.emplace_back(l);
    // F10 has words in each of the menus, so the list isn't empty here and its last line is F10's.
    lines.back() += " " + std::string(m.continuation);
    v->Menu(m.title, lines);
  }
}

}  // namespace

KeyLines MenuKeyLines(const Layout& layout) {
  // Inside the menu's box, whose left edge is just before the menu column
  // and whose right edge just after the mode marker; F10's words go on in
  // the row below it.
  KeyLines lines;
  lines.row = layout.MenuRow;
  lines.left = layout.MenuColumn - 1;
  lines.right = layout.MarkerColumn + 1;
  lines.last_rows = 2;
  return lines;
}

// The key isn't checked: 1 to 10 is the caller's to keep. Key 3 gives the menu row + 4.
void FocusMenuLine(Console& con, const Layout& layout, int key) {
  con.SetFocus(layout.MenuRow + 2 * (key - 1), layout.MenuColumn);
}

void ShowMainMenu(Console& con, const Layout& layout) { ShowMenu(con, layout, kMainMenu); }
void ShowItemMenu(Console& con, const Layout& layout) { ShowMenu(con, layout, kItemMenu); }
void ShowNameMenu(Console& con, const Layout& layout) { ShowMenu(con, layout, kNameMenu); }
void ShowKeywordMenu(Console& con, const Layout& layout) { ShowMenu(con, layout, kKeywordMenu); }
void ShowGeoMenu(Console& con, const Layout& layout) { ShowMenu(con, layout, kGeoMenu); }

// Blanks columns 6 to 29, which stops short of the inner boxes' left edge at column 31. It starts
// at 6 because that is the leftmost column a continuation uses.
void ClearMenuArea(Console& con, const Layout& layout) {
  for (int r = layout.MenuRow; r <= 23; ++r) {
    con.MoveCursor(r, 6);
    con.WriteText(std::string(24, ' '));
  }
}

void ShowModeMarker(Console& con, int row, int column) {
  con.MoveCursor(row, column);
  con.SetColour(kHighlightFg, kNormalBg);
  con.WriteText(std::string(1, '\x10'));
  con.EndLine();
  // The colour stays set on the console, so without this the text painted next would come out
  // highlighted.
  con.SetColour(kNormalFg, kNormalBg);
}

void ClearItemArea(Console& con, const Layout& layout) {
  const std::string blanks(static_cast<size_t>(layout.TextWidth), ' ');
  for (int i = 0; i < layout.ItemLines; ++i) {
    con.MoveCursor(layout.ItemTextRow + i, layout.TextColumn);
    con.WriteText(blanks);
  }
}

void WaitAnyKey(Console& con) {
  con.MoveCursor(23, 7);
  con.WriteText("Press any key to continue...");
  // This comes before the wait because PlainView holds back what was painted until it is flushed,
  // and Prompt flushes it; the reader then sees the text before being asked for a key.
  if (View* v = con.view()) v->Prompt("Press any key to continue...");
  con.WaitForAnyKey();
  con.TakeKey();
}

// A kind other than kKeywordPrompt or kNamePrompt reads as GEO. The view gets the three lines as
// one sentence that ends in a colon and a blank, for the typed text to follow on the same line.
void ShowFindPrompt(Console& con, const Layout& layout, int kind) {
  ClearItemArea(con, layout);
  std::string_view word = kind == kKeywordPrompt ? "KEYWORD" : kind == kNamePrompt ? "NAME" : "GEO";
  const int col = layout.TextColumn + 2;
  const int row = layout.ItemTextRow + 4;
  con.MoveCursor(row, col);
  con.WriteText("Enter the " + std::string(word) + " (or the first");
  con.MoveCursor(row + 1, col);
  con.WriteText("few characters) you want to find,");
  con.MoveCursor(row + 2, col);
  con.WriteText("then PRESS the Enter<-- key!");
  if (View* v = con.view())
    v->FindPrompt("Enter the " + std::string(word) +
                  " (or the first few characters) you want to find: ");
}

// Two areas are in use: the input bar lies in the box at the given row, the prompt in the ITEM
// box. The result is the whole cleaned text, even where the text written back is cut to the width.
std::string FindEntry(Console& con, const Layout& layout, int row, int kind, bool write_back) {
  con.MoveCursor(row, layout.TextColumn);
  con.SetColour(kHighlightFg, kNormalBg);
  con.WriteText(std::string(static_cast<size_t>(layout.TextWidth), static_cast<char>(219)));
  con.SetColour(kNormalFg, kNormalBg);
  ShowFindPrompt(con, layout, kind);
  // ShowFindPrompt has moved the cursor into the ITEM box, so it must return to the start of the
  // bar before the line is read.
  con.MoveCursor(row, layout.TextColumn);
  std::string text = FindText(con.ReadLine());
  if (write_back) {
    con.MoveCursor(row, layout.TextColumn);
    con.WriteText(std::string_view(text).substr(0, static_cast<size_t>(layout.TextWidth)));
  }
  return text;
}

// Unlike FindEntry, this has its bar inside the ITEM box, so the area is cleared before the bar is
// drawn. The line is neither cleaned nor written back: WordSearchByEntry splits it into words and
// then has the item shown again.
std::string WordFindEntry(Console& con, const Layout& layout) {
  ClearItemArea(con, layout);
  con.MoveCursor(layout.ItemTextRow, layout.TextColumn);
  con.WriteText("Find words:");
  const int row = layout.ItemTextRow + 1;
  con.MoveCursor(row, layout.TextColumn);
  con.SetColour(kHighlightFg, 0);
  con.WriteText(std::string(static_cast<size_t>(layout.TextWidth), static_cast<char>(219)));
  con.SetColour(kNormalFg, 0);
  con.MoveCursor(layout.ItemTextRow + 4, layout.TextColumn + 2);
  con.WriteText("The next item that holds every word, at");
  con.MoveCursor(layout.ItemTextRow + 5, layout.TextColumn + 2);
  con.WriteText("the start of one of its words. Enter goes;");
  con.MoveCursor(layout.ItemTextRow + 6, layout.TextColumn + 2);
  con.WriteText("Enter alone, or n later, goes on.");
  if (View* v = con.view()) v->FindPrompt("Find words: ");
  con.MoveCursor(row, layout.TextColumn);
  return con.ReadLine();
}

}  // namespace vol

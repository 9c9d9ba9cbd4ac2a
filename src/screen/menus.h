// The function-key menus, the mode marker, the "Press any key" wait, the
// find prompt and the find entry.
#pragma once
#include <string>

#include "base/console.h"
#include "base/key_lines.h"
#include "base/layout.h"

namespace vol {

void ShowMainMenu(Console& con, const Layout& layout);
// Where the lines of those menus stand (the same for all of them).
KeyLines MenuKeyLines(const Layout& layout);
// Puts the console's focus on the menu line of function key `key` (1..10).
void FocusMenuLine(Console& con, const Layout& layout, int key);
void ShowItemMenu(Console& con, const Layout& layout);
void ShowNameMenu(Console& con, const Layout& layout);
void ShowKeywordMenu(Console& con, const Layout& layout);
void ShowGeoMenu(Console& con, const Layout& layout);
// Blanks the menu area, from the menu row down to the frame's last inner
// row.
void ClearMenuArea(Console& con, const Layout& layout);
// The blinking marker (code 16) at (row, column); the cursor ends at the
// start of the next row in the normal colour.
void ShowModeMarker(Console& con, int row, int column);
// Blanks the item text area: the box's lines, each the text width.
void ClearItemArea(Console& con, const Layout& layout);
// Writes "Press any key to continue..." in the menu area's last row, waits
// for one key and discards it (the caller empties its key variable).
void WaitAnyKey(Console& con);

enum PromptKind : int { kKeywordPrompt = 1, kNamePrompt = 2, kGeoPrompt = 3 };
// The three prompt lines inside the ITEM box.
void ShowFindPrompt(Console& con, const Layout& layout, int kind);
// The find entry of the box at `row`: the input bar, the prompt, one line
// read, upper-cased and trimmed; written back when `write_back`. Returns the
// cleaned text ("" when nothing was entered).
std::string FindEntry(Console& con, const Layout& layout, int row, int kind, bool write_back);
// The word search's find line, inside the ITEM box: "Find words:" on its
// first line, the input bar on the second, a line on what the search
// takes below. Returns the line as typed.
std::string WordFindEntry(Console& con, const Layout& layout);

}  // namespace vol

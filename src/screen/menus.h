// The function-key menus, the mode marker, the "Press any key" wait, the
// find prompt and the find entry.
#pragma once
#include <string>

#include "base/state.h"

namespace vol {

void ShowMainMenu(State& s);
void ShowItemMenu(State& s);
void ShowNameMenu(State& s);
void ShowKeywordMenu(State& s);
void ShowGeoMenu(State& s);
// Blanks columns 6-29 of rows 3-23.
void ClearMenuArea(State& s);
// The blinking marker (code 16) at (row, column); the cursor ends at the
// start of the next row in the normal colour.
void ShowModeMarker(State& s, int row, int column);
// Blanks the item text area: 11 rows of 44 blanks from (3, 33).
void ClearItemArea(State& s);
// Writes "Press any key to continue..." at (23, 7), waits for one key and
// discards it; the key variable is left empty.
void WaitAnyKey(State& s);

enum PromptKind : int { kKeywordPrompt = 1, kNamePrompt = 2, kGeoPrompt = 3 };
// The three prompt lines inside the ITEM box.
void ShowFindPrompt(State& s, int kind);
// Upper-cases a-z and the seven code page 437 letters with capitals.
std::string UpperCase(std::string text);
// Removes leading and trailing blanks (code 32 only).
std::string TrimBlanks(const std::string& text);
// The find entry of the box at `row`: the input bar, the prompt, one line
// read, upper-cased and trimmed; written back when `write_back`. Returns the
// cleaned text ("" when nothing was entered).
std::string FindEntry(State& s, int row, int kind, bool write_back);

}  // namespace vol

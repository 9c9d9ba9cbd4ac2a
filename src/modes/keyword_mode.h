#pragma once
#include <string>

#include "base/state.h"

namespace vol {
// Subjects in text order, with a find and a walk through one keyword's items.
// Returns on F10 with the key variable empty.
void KeywordMode(State& s);
// Loads the current keyword's list, paints the KEYWORD box and shows the
// keyword's first item.
void ShowCurrentKeyword(State& s);
// Sets the current keyword to the first that begins with the text, else the
// one just before its place (the first or the last at the ends); loads its
// list and paints the KEYWORD box. The ITEM box is left alone.
void FindKeyword(State& s, const std::string& text);
// F9: the next entry of the keyword item list, wrapping to entry 1.
void NextKeywordItem(State& s);
}  // namespace vol

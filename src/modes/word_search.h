// The word search of every mode: "/" reads the words in a find line and
// goes to the next item in storage order whose display lines hold every
// one of them (folded as volantis-edition query --text folds them); "n",
// or "/" and Enter alone, goes to the next one again. The ITEM box shows
// the item found; the status line says which of how many it is, and when
// the search began again at the first. Nothing found leaves the item.
#pragma once
#include "base/state.h"

namespace vol {

// The key that opens the search and the key that goes on with it.
inline constexpr const char* kWordSearchKey = "/";
inline constexpr const char* kNextHitKey = "n";

// "/": the find line, then the next item that holds its words.
void WordSearchByEntry(State& s);
// "n": the next item that holds the last search's words; nothing without a
// search.
void NextWordHit(State& s);

}  // namespace vol

#pragma once
#include <string>
#include <string_view>

#include "base/state.h"

namespace vol {
// Alphabetical order of the names, with a find by leading characters.
// Returns on F10 with the key variable empty.
void NameMode(State& s);
// ReadName, the NAME box, then the name's item in the ITEM box.
void ShowCurrentName(State& s);
// Finds the name search text (never empty) through the alphabet table,
// then by halving with NarrowName.
void FindName(State& s, const std::string& text);
// Halves the name range [lower, upper] reading one name per step.
void NarrowName(State& s, const std::string& text, int lower, int upper);
// F9: the first name of the next first character's rows; from the last
// letter back to name 1.
void NextAlphabetLetter(State& s);
// The name F9 goes to from a name whose first character is `first` (empty
// for an empty name), from the alphabet table alone.
int NextLetterName(const State& s, std::string_view first);
}  // namespace vol

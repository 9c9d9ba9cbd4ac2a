// The words of the status line (Console::SetStatus): where the reader is in
// each mode, what the last key did there, and the hint of the main menu.
// They are made from the positions and the edition alone, never by reading
// a file.
#pragma once
#include <string>

#include "base/state.h"

namespace vol {

// The main menu's: how to give a function key the terminal keeps.
inline constexpr const char* kFKeyHint = "No F-keys? Esc, then the digit";
// A find line's.
inline constexpr const char* kFindHint = "Find: the first characters, then Enter; Esc clears";
inline constexpr const char* kGeoFindHint =
    "Find: a state, an SCF, a ZIP code or a country, then Enter";

// "Item 7 of 316", and where the item is at a location, "MA: 3 of 19".
std::string ItemStatus(const State& s);
// "Names: 120 of 316".
std::string NameStatus(const State& s);
// The keyword and which of its items is shown: "ADULTS: 1 of 1".
std::string KeywordStatus(const State& s);
// The location and which of its items is shown: "MA: 1 of 19"; the items
// without an address after F9.
std::string GeoStatus(const State& s);

// "N of M".
std::string OfText(int n, int m);
// A text the reader typed, as a note quotes it: cut to a length that
// leaves the note room on the line.
std::string Quoted(const std::string& typed);

}  // namespace vol

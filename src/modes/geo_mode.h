#pragma once
#include <string>
#include <string_view>

#include "base/state.h"

namespace vol {
// Locations: states, SCFs and countries, with a find.
// Returns on F10 with the key variable empty.
void GeoMode(State& s);
// Selects and paints the current geo row, then shows its first item.
void ShowCurrentGeo(State& s);
// Finds the row of a location code (exact), or for a three-character text
// the row before the first code above it; true when a row was found (and
// shown). When none is found the text is emptied and nothing else changes.
bool FindGeo(State& s, std::string& text);
// True for a ZIP code as typed: five digits, or ZIP+4 (five, "-", four).
bool IsZipCode(std::string_view text);
}  // namespace vol

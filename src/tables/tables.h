// Loaders of the three built-in edition tables.
#pragma once
#include <span>

#include "base/state.h"
#include "tables/builtin.h"

namespace vol {

// Load the compiled-in tables.
void LoadKeywordTable(State& s);
void LoadGeoTable(State& s);
void LoadNameAlphabet(State& s);
// Appends row count + 1: the full last name, with the number of names.
void AddAlphabetEndRow(State& s);

// The same loaders over given rows (tests and other editions). Rows beyond
// a table's capacity are not loaded.
void LoadKeywordTableFrom(State& s, std::span<const builtin::KeywordEntry> rows);
// Sets the geo row count and the first non-address item: a last row of
// exactly "." is the sentinel row and is not counted.
void LoadGeoTableFrom(State& s, std::span<const builtin::GeoEntry> rows);
void LoadNameAlphabetFrom(State& s, std::span<const builtin::AlphabetEntry> rows);

}  // namespace vol

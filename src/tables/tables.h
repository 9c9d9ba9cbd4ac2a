// The edition's three tables loaded into the program's rows.
#pragma once
#include <span>

#include "base/rows.h"
#include "base/state.h"

namespace vol {

// Load the tables the program was handed (s.tables).
void LoadKeywordTable(State& s);
void LoadGeoTable(State& s);
void LoadNameAlphabet(State& s);
// Appends row count + 1: the full last name, with the number of names.
void AddAlphabetEndRow(State& s);

// The same loaders over given rows (tests and other editions). Rows beyond
// a table's capacity are not loaded.
void LoadKeywordTableFrom(State& s, std::span<const KeywordRow> rows);
// Sets the geo row count and the first non-address item: a last row of
// exactly "." is the sentinel row and is not counted.
void LoadGeoTableFrom(State& s, std::span<const GeoRow> rows);
void LoadNameAlphabetFrom(State& s, std::span<const AlphabetRow> rows);
// Notes whether the alphabet rows are in text order (alphabet_ascending).
void NoteAlphabetOrder(State& s);

}  // namespace vol

// The edition's three tables loaded into its rows, and the finds over them
// that need no item read.
#pragma once
#include <span>
#include <string_view>

#include "base/database.h"
#include "base/rows.h"

namespace vol {

// Load the tables the edition was handed (db.tables).
void LoadKeywordTable(Database& db);
void LoadGeoTable(Database& db);
void LoadNameAlphabet(Database& db);
// Appends row count + 1: the full last name, with the number of names.
void AddAlphabetEndRow(Database& db);

// The same loaders over given rows (tests and other editions). Rows beyond
// a table's capacity are not loaded.
void LoadKeywordTableFrom(Database& db, std::span<const KeywordRow> rows);
// Sets the geo row count and the first non-address item: a last row of
// exactly "." is the sentinel row and is not counted.
void LoadGeoTableFrom(Database& db, std::span<const GeoRow> rows);
void LoadNameAlphabetFrom(Database& db, std::span<const AlphabetRow> rows);
// Notes whether the alphabet rows are in text order (alphabet_ascending).
void NoteAlphabetOrder(Database& db);

// In a keyword table in text order (keywords_ascending): the first row
// whose keyword does not sort before `text`, number_of_keywords + 1 when
// there is none. The KEYWORD find and the query's --keyword start there.
int FirstKeywordNotBefore(const Database& db, std::string_view text);

}  // namespace vol

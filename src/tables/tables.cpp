/*
 * Copies keyword, geography and name alphabet rows into the database's tables, whose rows count
 * from 1, so row i comes from rows[i - 1]. Loading also records whether the keywords and the
 * alphabet prefixes stand in text order. AddAlphabetEndRow extends an alphabet already loaded, and
 * FirstKeywordNotBefore relies on a keyword table that is in order.
 */
#include "tables/tables.h"

#include <algorithm>
#include <string>

#include "base/text_order.h"
#include "db/names.h"

namespace vol {

void LoadKeywordTableFrom(Database& db, std::span<const KeywordRow> rows) {
  db.number_of_keywords = static_cast<int>(std::min<size_t>(rows.size(), kKeywordCapacity));
  for (int i = 1; i <= db.number_of_keywords; ++i) {
    db.keywords[i] = rows[i - 1];
  }
  // Equal neighbours leave the flag true, since it is cleared only by a row that sorts before its
  // predecessor; a table of no rows or one row counts as ascending.
  db.keywords_ascending = true;
  for (int i = 2; i <= db.number_of_keywords; ++i) {
    if (SortsBefore(db.keywords[i].keyword, db.keywords[i - 1].keyword))
      db.keywords_ascending = false;
  }
}

void LoadGeoTableFrom(Database& db, std::span<const GeoRow> rows) {
  db.geo_row_count = static_cast<int>(std::min<size_t>(rows.size(), kGeoCapacity));
  for (int n = 1; n <= db.geo_row_count; ++n) {
    db.geo[n] = rows[n - 1];
  }
  // The row just past the loaded ones stays readable: empty unless it is the sentinel.
  db.geo[db.geo_row_count + 1] = GeoRow{};
  // With three rows loaded and the last one ".", its first item becomes first_non_address and the
  // count drops to 2, while the sentinel itself stays readable in row 3.
  if (db.geo_row_count > 0 && db.geo[db.geo_row_count].code == ".") {
    db.first_non_address = db.geo[db.geo_row_count].first_item;
    --db.geo_row_count;
  } else {
    db.first_non_address = 0;
  }
}

void LoadNameAlphabetFrom(Database& db, std::span<const AlphabetRow> rows) {
  // One row stays free for the end row.
  db.alphabet_count = static_cast<int>(std::min<size_t>(rows.size(), kAlphabetCapacity - 1));
  for (int i = 1; i <= db.alphabet_count; ++i) {
    db.alphabet[i] = rows[i - 1];
  }
  NoteAlphabetOrder(db);
}

void NoteAlphabetOrder(Database& db) {
  db.alphabet_ascending = true;
  for (int i = 2; i <= db.alphabet_count; ++i)
    if (SortsBefore(db.alphabet[i].prefix, db.alphabet[i - 1].prefix))
      db.alphabet_ascending = false;
}

void LoadKeywordTable(Database& db) { LoadKeywordTableFrom(db, db.tables.keywords); }

void LoadGeoTable(Database& db) { LoadGeoTableFrom(db, db.tables.geo); }

void LoadNameAlphabet(Database& db) { LoadNameAlphabetFrom(db, db.tables.alphabet); }

// Must follow the loading of the alphabet, which keeps a row free for it. The order is noted again
// because the added name may sort before the last prefix.
void AddAlphabetEndRow(Database& db) {
  ++db.alphabet_count;
  int last = db.number_of_names;
  ItemRead read;
  std::string name;
  ReadName(db, last, read, name);
  db.alphabet[db.alphabet_count] = AlphabetRow{name, db.number_of_names};
  NoteAlphabetOrder(db);
}

int FirstKeywordNotBefore(const Database& db, std::string_view text) {
  return FirstRowWhere(1, db.number_of_keywords + 1,
                       [&](int r) { return !SortsBefore(db.keywords[r].keyword, text); });
}

}  // namespace vol

/*
 * Makes a Database ready from four files and the tables handed in: counts come from file lengths,
 * and the rows are loaded once all files are open.
 */
#include "db/database.h"

#include <algorithm>

#include "db/items.h"
#include "tables/tables.h"

namespace vol {

void OpenDatabase(Database& db) {
  // Every block is checked against the tables' checksums when first read.
  db.files.ExpectBlocks(db.tables.files);
  db.files.Open(kTextFile, db.base_name);
  db.text_length = db.files.length(kTextFile);
  db.files.Open(kOffsetFile, db.base_name);
  // An offset record has four bytes, so 10 bytes count as 2 items; the cap keeps the count within
  // an int.
  db.number_of_items =
      static_cast<int>(std::min<int64_t>(db.files.length(kOffsetFile) / 4, INT32_MAX));
  db.files.Open(kPostingFile, db.base_name);
  db.files.Open(kNameFile, db.base_name);
  db.number_of_names = db.number_of_items;
  BuildCodeTable(db);
  LoadKeywordTable(db);
  LoadGeoTable(db);
  LoadNameAlphabet(db);
  AddAlphabetEndRow(db);
  db.creation_date = std::string(db.tables.creation_date);
}

void CloseDatabase(Database& db) { db.files.Close(); }

}  // namespace vol

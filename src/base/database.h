// The database: one edition as its readers take it, the four files open
// and the three tables loaded into rows. It knows no screen and no key:
// the browser's State holds one (State::db), and the edition tool opens
// one of its own (edition/reading.h opens a directory's).
//
//   Database db(tables);           // the tables the files belong to
//   db.base_name = dir + "/VDB";
//   OpenDatabase(db);              // db/database.h: files, counts, rows
//   ItemRead r;
//   ReadItemNumber(db, 17, r);     // db/items.h: r.text is item 17's text
//   int name = 1;
//   std::string text;
//   ReadName(db, name, r, text);   // db/names.h: name 1's text, r.item its item
//
// The readers (db/items.h, db/names.h, db/postings.h) and the finds over
// the tables (tables/tables.h, tables/locations.h) take the edition and the
// positions they move (a name number, a keyword number, a geography row)
// and leave what they read in a value the caller owns (ItemRead,
// KeywordList). A fault of the files (an offset that falls, a run without
// an end, a block whose checksum differs) is raised as a FatalError
// (base/error.h): the browser stops on it, a tool reports it.
#pragma once
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "base/files.h"
#include "base/format.h"
#include "base/rows.h"

namespace vol {

struct Database {
  Database() = default;
  explicit Database(TablesView edition_tables) : tables(edition_tables) {}
  Database(const Database&) = delete;
  Database& operator=(const Database&) = delete;

  // "DIR/VDB": the four files are it with their extensions.
  std::string base_name;
  DatabaseFiles files;
  int64_t text_length = 0;
  int number_of_items = 0;
  int number_of_names = 0;
  // Two-character code table: entry i (1..kCodePairs) has code kLastPlainByte + i.
  std::array<std::string, kCodePairs + 1> code_table;

  // The keyword table. Index 0 is unused in every table.
  std::vector<KeywordRow> keywords = std::vector<KeywordRow>(kKeywordCapacity + 1);
  int number_of_keywords = 0;
  // True when the rows are in text order (as every built edition has them):
  // the keyword finds may then search by halving instead of row by row.
  bool keywords_ascending = false;

  // The geography table: rows 1..geo_row_count, the row after them readable
  // (empty), the sentinel's first item kept as first_non_address (0: none).
  std::vector<GeoRow> geo = std::vector<GeoRow>(kGeoCapacity + 2);
  int geo_row_count = 0;
  int first_non_address = 0;

  // The name alphabet table, its end row (the last name in full) included.
  std::vector<AlphabetRow> alphabet = std::vector<AlphabetRow>(kAlphabetCapacity + 1);
  int alphabet_count = 0;
  // True when the rows are in text order: the name finds may then search
  // them by halving instead of row by row.
  bool alphabet_ascending = false;

  // The edition's tables, as they were handed over (OpenDatabase copies them
  // into the rows above), and its creation date.
  TablesView tables;
  std::string creation_date;
};

// What a read of an item leaves: the item's number, its stored bytes and
// the working item text (their expansion, perhaps only as far as its name).
struct ItemRead {
  int item = 0;
  std::string stored;
  std::string text;
};

// A keyword's item list as LoadKeywordItems leaves it: the keyword, its
// items at [1..count] (entries past the count keep what earlier lists left
// there) and the position of the item shown.
struct KeywordList {
  std::string keyword;
  std::vector<int16_t> items = std::vector<int16_t>(kKeywordListCapacity + 1);
  int count = 0;
  int position = 1;
};

}  // namespace vol

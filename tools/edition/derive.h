// From an edition source to an edition: the storage order, the item texts
// and their stored form, the name order, and the three built-in tables;
// then the four database files and the source of the tables.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "base/format.h"
#include "base/rows.h"
#include "edition/source.h"

namespace vol::edition {

struct Item {
  int source_index = 0;  // index into Source::items
  std::string text;      // the item text with its line marks (empty from DeriveForFiles)
  std::string stored;    // its compressed form, as in the item text file
  std::string name;
  std::vector<std::string> keywords;
  Location where;
};

struct Edition {
  std::string date;
  EditionWords words;                           // its own words, stored in VDB.TBL
  std::vector<Item> items;                      // storage order: item n is items[n - 1]
  std::vector<int> name_order;                  // name number k -> item number, at [k - 1]
  std::vector<KeywordRow> keywords;             // text order
  std::vector<std::vector<int>> keyword_items;  // the items of keywords[k], ascending
  std::vector<int> postings;          // posting record r at [r - 1], last of a run negated
  std::vector<GeoRow> geo;            // storage order, the sentinel row "." last
  std::vector<AlphabetRow> alphabet;  // the constant rows, without the end row
  // Each item's record (storage order), when the source gives records:
  // those it gives, the others with nothing but their id; every id is the
  // item's stable id. Empty when the source gives none.
  std::vector<Record> records;

  // The edition's tables as the browser is handed them.
  TablesView View() const { return {keywords, geo, alphabet, date}; }
};

// Derives the edition; a table over its capacity (base/format.h) is a fault
// in `diag`.
Edition DeriveEdition(const Source& src, Diagnostics& diag);
// The same edition for writing its files, in less memory: the source's
// display lines are let go and its keywords move to its items as they are made
// (`src` keeps everything else), and the items keep only their stored text
// (Item::text is empty).
Edition DeriveForFiles(Source&& src, Diagnostics& diag);

// The three tables as build derives them, each from what the items give:
// the name alphabet from the names in name order, the keyword table (rows
// in text order, each keyword's items ascending, the posting records of
// the keywords of three items or more one run after the other) from each
// item's keywords (item n's at [n - 1]), the geography table (a state row
// wherever the state changes, an SCF row wherever the ZIP prefix changes, a
// row per country, then the sentinel) from each item's location in storage
// order. `check` derives them again from an edition's files with these.
std::vector<AlphabetRow> AlphabetRowsOf(const std::vector<std::string>& names);
struct KeywordTable {
  std::vector<KeywordRow> rows;
  std::vector<std::vector<int>> items;  // the items of rows[k]
  std::vector<int> postings;            // posting record r at [r - 1], last of a run negated
};
KeywordTable KeywordTableOf(const std::vector<std::vector<std::string>>& item_keywords);
std::vector<GeoRow> GeoRowsOf(const std::vector<Location>& where);

// The alphabet prefix of a name: its first two characters, a trailing
// blank dropped ("B " stands as "B").
std::string AlphabetPrefix(const std::string& name);

struct EditionFiles {
  std::string cdb, rp, kp, np;
  std::string rec;  // VDB.REC, when the edition has records (edition/record.h)
};
EditionFiles EncodeFiles(const Edition& e);

// C++ source that defines CompiledTables() (tables/compiled.h) for this edition.
std::string TableSource(const Edition& e, const std::string& source_name);

// The file name of the table source inside OUTDIR.
inline constexpr const char* kTableFileName = "builtin_tables.cpp";

}  // namespace vol::edition

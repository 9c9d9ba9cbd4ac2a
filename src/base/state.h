// The one program-wide state. Every procedure takes it explicitly. The
// readers return values (db/); the procedures named after what they read
// (ReadItem, ReadName, LoadKeywordItems) leave the results here, where the
// painters' callers take them from.
#pragma once
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "base/console.h"
#include "base/files.h"
#include "base/format.h"
#include "base/layout.h"
#include "base/rows.h"

namespace vol {

struct State {
  explicit State(Console& console) : con(console) {}
  State(Console& console, TablesView edition_tables) : con(console), tables(edition_tables) {}

  Console& con;

  // Database file set.
  std::string base_name;
  DatabaseFiles files;
  int64_t text_length = 0;
  int number_of_items = 0;
  int number_of_names = 0;

  // Positions.
  int current_item = 1;
  int current_name = 1;
  int current_keyword = 1;
  int keyword_position = 1;
  int current_geo = 1;

  // Item reader, shared with the name reader.
  std::string stored_text;
  std::string working_text;
  int fetched_item = 0;
  // Two-character code table: entry i (1..kCodePairs) has code kLastPlainByte + i.
  std::array<std::string, kCodePairs + 1> code_table;

  // Name reader.
  std::string current_name_text;

  // Keyword table and posting reader. Index 0 is unused everywhere.
  std::vector<KeywordRow> keywords = std::vector<KeywordRow>(kKeywordCapacity + 1);
  int number_of_keywords = 0;
  // True when the rows are in text order (as every built edition has them):
  // the keyword find may then search by halving instead of row by row.
  bool keywords_ascending = false;
  std::string current_keyword_text;
  std::vector<int16_t> keyword_items = std::vector<int16_t>(kKeywordListCapacity + 1);
  int keyword_count = 0;

  // Geography table and GEO box.
  std::vector<GeoRow> geo = std::vector<GeoRow>(kGeoCapacity + 2);
  int geo_row_count = 0;
  int first_non_address = 0;
  std::string shown_geo_code;
  int selected_first_item = 0;

  // Name alphabet table.
  std::vector<AlphabetRow> alphabet = std::vector<AlphabetRow>(kAlphabetCapacity + 1);
  int alphabet_count = 0;
  // True when the rows are in text order: the NAME find may then search
  // them by halving instead of row by row.
  bool alphabet_ascending = false;

  // Key variable and the function-key codes F1..F10 (index 0 unused).
  std::string key;
  std::array<std::string, 11> fkey;

  Layout layout;
  // The edition's tables, as the program was handed them (OpenDatabase
  // copies them into the rows above), and its creation date.
  TablesView tables;
  std::string creation_date;
};

}  // namespace vol

// The one program-wide state of the browser. Every procedure takes it
// explicitly. It holds the edition (base/database.h), which the readers of
// db/ and tables/ take without the rest; the modes keep the positions and
// what was last read here, where the painters' callers take it from.
#pragma once
#include <array>
#include <string>
#include <vector>

#include "base/console.h"
#include "base/database.h"
#include "base/layout.h"

namespace vol {

// The word search's words (folded) and the items that hold them all, in
// storage order.
struct WordSearch {
  std::vector<std::string> words;
  std::vector<int> hits;
};

struct State {
  explicit State(Console& console) : con(console) {}
  State(Console& console, TablesView edition_tables) : con(console), db(edition_tables) {}

  Console& con;

  // The edition: its files and tables (base/database.h).
  Database db;

  // Positions.
  int current_item = 1;
  int current_name = 1;
  int current_keyword = 1;
  int current_geo = 1;

  // The item last read (ReadItem, shared with ReadName) and the name last read.
  ItemRead fetched;
  std::string current_name_text;

  // The current keyword's item list and the position in it.
  KeywordList keyword_list;

  // The GEO box: the current row's code and first item.
  std::string shown_geo_code;
  int selected_first_item = 0;

  // What the last key did, in words for the status line (a find that found
  // no match, a walk that began again); emptied at every key.
  std::string note;

  // The last word search (modes/word_search.h).
  WordSearch word_search;

  // Key variable and the function-key codes F1..F10 (index 0 unused).
  std::string key;
  std::array<std::string, 11> fkey;

  Layout layout;
};

}  // namespace vol

/*
 * Copies the three tables into the state's arrays, whose rows count from 1, and sets their row
 * counts. For keywords and the alphabet it also notes whether the rows ascend; equal neighbours do
 * not break the order. AddAlphabetEndRow needs the alphabet loaded and number_of_names set, since
 * it appends to those rows.
 */
#include "tables/tables.h"

#include <algorithm>

#include "base/text_order.h"
#include "db/names.h"

namespace vol {

void LoadKeywordTableFrom(State& s, std::span<const KeywordRow> rows) {
  s.number_of_keywords = static_cast<int>(std::min<size_t>(rows.size(), kKeywordCapacity));
  for (int i = 1; i <= s.number_of_keywords; ++i) {
    s.keywords[i] = rows[i - 1];
  }
  s.keywords_ascending = true;
  for (int i = 2; i <= s.number_of_keywords; ++i) {
    if (SortsBefore(s.keywords[i].keyword, s.keywords[i - 1].keyword)) s.keywords_ascending = false;
  }
}

void LoadGeoTableFrom(State& s, std::span<const GeoRow> rows) {
  s.geo_row_count = static_cast<int>(std::min<size_t>(rows.size(), kGeoCapacity));
  for (int n = 1; n <= s.geo_row_count; ++n) {
    s.geo[n] = rows[n - 1];
  }
  // The row just past the loaded ones stays readable: empty unless it is the sentinel.
  s.geo[s.geo_row_count + 1] = GeoRow{};
  // The sentinel leaves the count but stays in the array: of 50 rows with "." last, 49 are counted
  // and row 50 still gives LocationCount a first item to subtract from.
  if (s.geo_row_count > 0 && s.geo[s.geo_row_count].code == ".") {
    s.first_non_address = s.geo[s.geo_row_count].first_item;
    --s.geo_row_count;
  } else {
    s.first_non_address = 0;
  }
}

void LoadNameAlphabetFrom(State& s, std::span<const AlphabetRow> rows) {
  // One row stays free for the end row.
  s.alphabet_count = static_cast<int>(std::min<size_t>(rows.size(), kAlphabetCapacity - 1));
  for (int i = 1; i <= s.alphabet_count; ++i) {
    s.alphabet[i] = rows[i - 1];
  }
  NoteAlphabetOrder(s);
}

void NoteAlphabetOrder(State& s) {
  s.alphabet_ascending = true;
  for (int i = 2; i <= s.alphabet_count; ++i)
    if (SortsBefore(s.alphabet[i].prefix, s.alphabet[i - 1].prefix)) s.alphabet_ascending = false;
}

void LoadKeywordTable(State& s) { LoadKeywordTableFrom(s, s.tables.keywords); }

void LoadGeoTable(State& s) { LoadGeoTableFrom(s, s.tables.geo); }

void LoadNameAlphabet(State& s) { LoadNameAlphabetFrom(s, s.tables.alphabet); }

void AddAlphabetEndRow(State& s) {
  ++s.alphabet_count;
  // ReadName works on the current name, so the last name is made current first; the earlier
  // position is not put back.
  s.current_name = s.number_of_names;
  ReadName(s);
  s.alphabet[s.alphabet_count] = AlphabetRow{s.current_name_text, s.number_of_names};
  NoteAlphabetOrder(s);
}

}  // namespace vol

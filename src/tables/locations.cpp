/*
 * Works out the current location's code, first item and item count from the geography rows, which
 * are numbered from 1. A count is the distance between two rows' first items, so the row just past
 * the last one must be readable.
 */
#include "tables/locations.h"

namespace vol {

void SelectGeoRow(State& s) {
  if (s.current_geo < 1 || s.current_geo > s.geo_row_count) s.current_geo = 1;
  s.shown_geo_code = s.geo[s.current_geo].code;
  s.selected_first_item = s.geo[s.current_geo].first_item;
}

std::optional<int> LocationCount(const State& s, int r) {
  const int first = s.geo[r].first_item;
  // The last row runs to the last item: first item 90 of 100 gives 100 - 90 + 1 = 11.
  if (r == s.geo_row_count) return s.number_of_items - first + 1;
  const size_t len = s.geo[r].code.size();
  if (len == 2) {
    // A two-character code also takes in the three-character rows after it, and ends at the next
    // code of two or of more than three characters.
    for (int n = r + 1; n <= s.geo_row_count + 1; ++n) {
      const size_t l = s.geo[n].code.size();
      if (l == 2 || l > 3) return s.geo[n].first_item - first;
    }
    return std::nullopt;
  }
  return s.geo[r + 1].first_item - first;
}

std::optional<int> CurrentLocationCount(const State& s) {
  if (s.current_geo < 1 || s.current_geo > s.geo_row_count) return std::nullopt;
  // Rows whose first items fall give no count rather than a negative one.
  const std::optional<int> n = LocationCount(s, s.current_geo);
  if (n && *n < 0) return std::nullopt;
  return n;
}

}  // namespace vol

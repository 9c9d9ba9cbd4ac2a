/*
 * Works out how many items, or which ones, belong to a row of the geography table. A row stores
 * just its first item, so its end comes from a later row's first item or from the end of the
 * edition. LocationCount and ShownLocationCount use the database's rows, counted from 1; the other
 * functions use a span counted from 0, such as StoredGeoRows gives.
 */
#include "tables/locations.h"

#include <algorithm>

namespace vol {

std::optional<int> LocationCount(const Database& db, int r) {
  const int first = db.geo[r].first_item;
  if (r == db.geo_row_count) return db.number_of_items - first + 1;
  const size_t len = db.geo[r].code.size();
  if (len == 2) {
    // Passes over the three-character rows under a state. With MA at item 10, 021 at 10, 022 at 15
    // and NY at 29, MA counts 29 - 10 = 19. The "." row doesn't stop the search either, so a state
    // with no later state or country row gets no count.
    for (int n = r + 1; n <= db.geo_row_count + 1; ++n) {
      const size_t l = db.geo[n].code.size();
      if (l == 2 || l > 3) return db.geo[n].first_item - first;
    }
    return std::nullopt;
  }
  return db.geo[r + 1].first_item - first;
}

std::optional<int> ShownLocationCount(const Database& db, int r) {
  // LocationCount indexes the table without a check, so the range is tested first.
  if (r < 1 || r > db.geo_row_count) return std::nullopt;
  // Rows whose first items fall give no count rather than a negative one.
  const std::optional<int> n = LocationCount(db, r);
  if (n && *n < 0) return std::nullopt;
  return n;
}

// Row 0 is left out. The slot after the last row is read even without a sentinel, so it must
// exist. The span points into db.geo and is valid no longer than that is.
std::span<const GeoRow> StoredGeoRows(const Database& db) {
  const bool sentinel = db.geo[db.geo_row_count + 1].code == ".";
  return std::span<const GeoRow>(db.geo).subspan(1, db.geo_row_count + (sentinel ? 1 : 0));
}

size_t LocationRows(std::span<const GeoRow> rows) {
  return !rows.empty() && rows.back().code == "." ? rows.size() - 1 : rows.size();
}

int FirstWithoutAddress(std::span<const GeoRow> rows, int items) {
  return LocationRows(rows) < rows.size() ? rows.back().first_item : items + 1;
}

// With MA at 10, 021 at 10, 022 at 15, NY at 29 and "." at 40, MA gives 10 to 29 with its SCFs and
// an empty range without; 021 gives 10 to 15.
RowItems ItemsOfRow(std::span<const GeoRow> rows, size_t i, int items, bool with_scfs) {
  const size_t locations = LocationRows(rows);
  const bool state = rows[i].code.size() == 2;
  if (state && !with_scfs) return {};
  int end = FirstWithoutAddress(rows, items);
  for (size_t j = i + 1; j < locations; ++j) {
    if (state && rows[j].code.size() == 3) continue;  // the state's own SCFs
    end = rows[j].first_item;
    break;
  }
  const int first = std::max(rows[i].first_item, 1);
  end = std::min(end, items + 1);
  // The end is never below the first item, so rows whose first items fall give an empty range, not
  // a reversed one.
  return {first, std::max(first, end)};
}

}  // namespace vol

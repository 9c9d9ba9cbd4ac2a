#include "tables/locations.h"

namespace vol {

std::optional<int> LocationCount(const Database& db, int r) {
  const int first = db.geo[r].first_item;
  if (r == db.geo_row_count) return db.number_of_items - first + 1;
  const size_t len = db.geo[r].code.size();
  if (len == 2) {
    for (int n = r + 1; n <= db.geo_row_count + 1; ++n) {
      const size_t l = db.geo[n].code.size();
      if (l == 2 || l > 3) return db.geo[n].first_item - first;
    }
    return std::nullopt;
  }
  return db.geo[r + 1].first_item - first;
}

std::optional<int> ShownLocationCount(const Database& db, int r) {
  if (r < 1 || r > db.geo_row_count) return std::nullopt;
  // Rows whose first items fall give no count rather than a negative one.
  const std::optional<int> n = LocationCount(db, r);
  if (n && *n < 0) return std::nullopt;
  return n;
}

}  // namespace vol

// The rows of the geography table as the GEO box, GEO mode and the
// edition tool count them: the number of items at a location.
#pragma once
#include <cstddef>
#include <optional>
#include <span>

#include "base/database.h"
#include "base/rows.h"

namespace vol {

// The number of items at geo row r (1..geo row count), or none when no
// rule gives one.
std::optional<int> LocationCount(const Database& db, int r);
// The location count of row r as the GEO box shows it: none when the row
// is out of range (a table without rows) or the count would be negative
// (rows whose first items fall, which check names).
std::optional<int> ShownLocationCount(const Database& db, int r);

// The items a geography row holds, over the table as it is stored (the
// sentinel row "." last, when there is one) for an edition of `items`
// items: items first .. end - 1, within 1..items (first == end: none).
struct RowItems {
  int first = 1;
  int end = 1;
};

// The geography rows of a database as they were stored: rows
// 1..geo_row_count and the sentinel row after them, when it had one.
std::span<const GeoRow> StoredGeoRows(const Database& db);
// The rows before the sentinel row (all of them without one), and the
// first item without an address (the sentinel's first item; items + 1
// without one).
size_t LocationRows(std::span<const GeoRow> rows);
int FirstWithoutAddress(std::span<const GeoRow> rows, int items);
// The items of location row i (below LocationRows): from its first item to
// the next row's first item, the last one's to the first item without an
// address. A state row's own items are none (its SCF rows hold them); with
// `with_scfs` a state row holds the items up to the next state or country
// row instead, its SCFs' together.
RowItems ItemsOfRow(std::span<const GeoRow> rows, size_t i, int items, bool with_scfs = false);

}  // namespace vol

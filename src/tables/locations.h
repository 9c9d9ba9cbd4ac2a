// The rows of the geography table as the GEO box, GEO mode and the
// edition tool count them: the number of items at a location.
#pragma once
#include <optional>

#include "base/database.h"

namespace vol {

// The number of items at geo row r (1..geo row count), or none when no
// rule gives one.
std::optional<int> LocationCount(const Database& db, int r);
// The location count of row r as the GEO box shows it: none when the row
// is out of range (a table without rows) or the count would be negative
// (rows whose first items fall, which check names).
std::optional<int> ShownLocationCount(const Database& db, int r);

}  // namespace vol

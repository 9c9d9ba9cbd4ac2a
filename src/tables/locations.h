// The rows of the geography table as the GEO box and GEO mode use them: the
// current row and the number of items at a location.
#pragma once
#include <optional>

#include "base/state.h"

namespace vol {

// Forces the current geo row into 1..geo row count (else 1) and takes its
// code and first item number.
void SelectGeoRow(State& s);
// The number of items at geo row r, or none when no rule gives one.
std::optional<int> LocationCount(const State& s, int r);
// The location count of the current geo row; none when the row is out of
// range (a table without rows) or the count would be negative (rows whose
// first items fall, which check names).
std::optional<int> CurrentLocationCount(const State& s);

}  // namespace vol

// The GEO box: the current geo row's location code and location count.
#pragma once
#include <optional>

#include "base/state.h"

namespace vol {

// Forces the current geo row into 1..geo row count (else 1) and takes its
// code and first item number.
void SelectGeoRow(State& s);
// Writes the shown location code and, when there is one, the location count.
void ShowGeoBox(State& s);
// The number of items at geo row r, or none when no rule gives one.
std::optional<int> LocationCount(const State& s, int r);

}  // namespace vol

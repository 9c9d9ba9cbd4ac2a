#pragma once
#include "base/state.h"

namespace vol {
// Storage order: first, next, previous, last, skip 10 and skip 100 items.
// Returns on F10 with the key variable empty.
void ItemMode(State& s);
// ITEM mode, opened with its word search (the main menu's "/").
void ItemModeSearching(State& s);
}  // namespace vol

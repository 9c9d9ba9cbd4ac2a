// Keyword posting reader: the keyword item list of the current keyword.
#pragma once
#include "base/state.h"

namespace vol {

// Loads the list of the current keyword number (1 when out of range); sets
// the current keyword text, the list, its count and the position 1.
void LoadKeywordItems(State& s);
// Appends the posting run that begins at record `first` (entry 2 on) and
// sets the count; the run ends at its negative entry. A list that would need
// more than 4250 entries raises the fatal error.
void ReadPostingRun(State& s, int first);

}  // namespace vol

// The database profile page.
#pragma once
#include "base/state.h"

namespace vol {
// Clears the screen, writes the counts, waits for one key and consumes it.
void ShowProfile(State& s);
}  // namespace vol

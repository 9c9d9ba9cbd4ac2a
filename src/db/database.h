// Opening the database set: the four files, the counts, the tables the
// program was handed (s.tables) and the start values of every program-wide
// position.
#pragma once
#include "base/state.h"

namespace vol {

void OpenDatabase(State& s);
// Closes the four files (F10 in the main menu).
void CloseDatabase(State& s);

}  // namespace vol

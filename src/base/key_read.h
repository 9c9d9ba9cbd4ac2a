// The shared key read and the function-key codes: every key loop reads
// its keys through ReadKey and compares them with IsKey.
#pragma once
#include "base/state.h"

namespace vol {

// Fills the ten function-key codes: NUL followed by 59..68.
void BuildKeyTable(State& s);
// Empties the key variable, waits for a key, takes it and appends a second
// TakeKey (empty unless a further key was already waiting).
void ReadKey(State& s);
// True when the key variable holds function key n (1..10).
bool IsKey(const State& s, int n);

}  // namespace vol

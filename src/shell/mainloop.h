// The main loop, the shared key read and the function-key codes.
#pragma once
#include "shell/state.h"

namespace vol {

// Fills the ten function-key codes: NUL followed by 59..68.
void BuildKeyTable(State& s);
// Empties the key variable, waits for a key, takes it and appends a second
// TakeKey (empty unless a further key was already waiting).
void ReadKey(State& s);
// True when the key variable holds function key n (1..10).
bool IsKey(const State& s, int n);
// Start-up and the main menu loop; returns when F10 ends the program.
void MainLoop(State& s);

// The whole program over a console: MainLoop, with every FatalError ending
// in the fatal-error stop. Returns 0 after F10 and 1 after a fatal error,
// with the report's lines and the words of the error in *report.
int RunProgram(State& s, std::string* report);

}  // namespace vol

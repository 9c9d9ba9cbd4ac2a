// The main loop and the whole program over a console.
#pragma once
#include "base/key_read.h"
#include "base/state.h"

namespace vol {

// Start-up and the main menu loop; returns when F10 ends the program.
void MainLoop(State& s);

// The whole program over a console: MainLoop, with every FatalError ending
// in the fatal-error stop. Returns 0 after F10 and 1 after a fatal error,
// with the report's lines and the words of the error in *report.
int RunProgram(State& s, std::string* report);

}  // namespace vol

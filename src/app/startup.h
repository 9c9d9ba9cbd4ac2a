// The start screen and the fatal-error stop.
#pragma once
#include <string>

#include "base/error.h"
#include "base/state.h"

namespace vol {

// Sets the base name "VDB" and writes the three title words.
void ShowTitleWords(State& s);
// Paints the start screen; reads no key and does not pause.
void ShowStartScreen(State& s);
// Writes the report at the cursor (three beeps half a second apart, the time
// of day, the error code and location) and returns its two lines as text,
// each ended by '\n', for the terminal layer to repeat on stderr.
std::string FatalErrorStop(State& s, const FatalError& e);

}  // namespace vol

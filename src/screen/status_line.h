// The status line: where the reader is in a mode (its position) and what
// the last key did there (its note), one line under the screen. The console
// keeps the line as the terminal shows it; the view, where there is one,
// takes the two parts.
#pragma once
#include <string>

#include "base/console.h"

namespace vol {

// What stands between the parts of the line, and of a position.
inline constexpr const char* kStatusApart = "   ";

// The position and the note as the line shows them; where both do not fit,
// the position's first part alone.
std::string StatusLine(const std::string& position, const std::string& note);

// The status line of a mode after a key.
void ShowStatus(Console& con, const std::string& position, const std::string& note);

}  // namespace vol

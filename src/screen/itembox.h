// The ITEM box: the working item text split at its line marks.
#pragma once
#include <string_view>

#include "base/state.h"

namespace vol {

// Paints the working item text into rows 3-13, columns 33-76; turns every
// ":" of the working text into "**" first.
void ShowItemBox(State& s);
// Splits text at every occurrence of the one-character separator (a blank
// when empty) into s.lines[1..]; sets count. More than 99 pieces raise the
// fatal error.
void SplitText(State& s, std::string_view text, std::string_view separator, int& count);

}  // namespace vol

// The one-line NAME and KEYWORD boxes.
#pragma once
#include <string_view>

#include "base/state.h"

namespace vol {

// Blanks row 16's text width, then writes the name cut to 44.
void ShowNameBox(State& s, std::string_view name);
// Blanks row 19's text width, writes the keyword cut to 44, then the
// keyword item count from column 72.
void ShowKeywordBox(State& s, std::string_view keyword, int count);
// Blanks the text width of `row` and writes `text` cut to the width.
void ShowBoxLine(State& s, int row, std::string_view text);

}  // namespace vol

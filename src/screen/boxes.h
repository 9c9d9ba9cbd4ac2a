// The one-line NAME and KEYWORD boxes.
#pragma once
#include <string_view>

#include "base/console.h"
#include "base/layout.h"

namespace vol {

// Blanks the NAME box's text width, then writes the name cut to that width.
void ShowNameBox(Console& con, const Layout& layout, std::string_view name);
// Blanks the KEYWORD box's text width, writes the keyword cut to that
// width, then the keyword's item count at the count column.
void ShowKeywordBox(Console& con, const Layout& layout, std::string_view keyword, int count);
// Blanks the text width of `row` and writes `text` cut to the width.
void ShowBoxLine(Console& con, const Layout& layout, int row, std::string_view text);

}  // namespace vol

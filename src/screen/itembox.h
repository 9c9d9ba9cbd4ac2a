// The ITEM box: an item's lines in rows 3-13, columns 33-76.
#pragma once
#include <string>
#include <vector>

#include "base/state.h"

namespace vol {

// Blanks the item text area and paints the first 11 lines, each cut to 44
// characters. More than 99 lines do not fit the line table: the fatal error,
// at item `item`, after the area is blanked.
void ShowItemLines(State& s, const std::vector<std::string>& lines, int item);

}  // namespace vol

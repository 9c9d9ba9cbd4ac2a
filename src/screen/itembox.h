// The ITEM box: an item's lines in the item text area.
#pragma once
#include <string>
#include <vector>

#include "base/console.h"
#include "base/layout.h"

namespace vol {

// Blanks the item text area and paints as many of the lines as the box
// shows, each cut to the text width. That the lines fit the line table is
// the caller's to check before.
void ShowItemLines(Console& con, const Layout& layout, const std::vector<std::string>& lines);

}  // namespace vol

// Full-screen text pages (the help menu and pages): lines of text, each at
// its own place.
#pragma once
#include <span>
#include <string_view>

#include "base/console.h"

namespace vol {

struct PageLine {
  int row;
  int col;
  std::string_view text;
};

// Writes each line at its place, in order.
void WriteLines(Console& con, std::span<const PageLine> lines);
// Clears the screen, then writes the lines; the focus is the first line.
void ShowPageLines(Console& con, std::span<const PageLine> lines);

}  // namespace vol

// Where the main screen's boxes and menus stand: the rows and columns the
// painters write at, handed to them with the console.
#pragma once
#include "base/format.h"

namespace vol {

struct Layout {
  int ItemTextRow = 3;
  int NameRow = 16;
  int KeywordRow = 19;
  int GeoRow = 22;
  int TextColumn = 33;
  int CountColumn = 72;
  int TextWidth = kLineWidth;
  int ItemLines = kItemBoxLines;
  int MenuRow = 3;
  int MenuColumn = 3;
  int MarkerColumn = 29;
};

}  // namespace vol

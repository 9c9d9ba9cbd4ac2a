// The steps the key loops and the main loop share: read what a position
// shows, then paint it. The painters (src/screen) paint only what these
// hand them.
#pragma once
#include "base/state.h"

namespace vol {

// Paints the working item text into the ITEM box. The working text keeps
// its ":" marks turned into "**", so painting it again gives the same
// picture.
void ShowItemBox(State& s);
// ReadItem, then ShowItemBox: the item at the current item number.
void ShowItem(State& s);
// Clears the screen and paints the frame, the four boxes, the main menu and
// the contents of all four boxes from their own positions. The ITEM box is
// painted before the name is read, since ReadName reuses the working text.
void DrawScreen(State& s);

}  // namespace vol

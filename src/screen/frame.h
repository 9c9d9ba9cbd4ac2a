// The main screen: the double-line boxes and the full redraw.
#pragma once
#include "base/state.h"

namespace vol {

// Draws a double-line box in the current colour and blanks its interior;
// draws nothing when the corners are off the screen or out of order.
void DrawBox(State& s, int top, int left, int bottom, int right);
// Clears the screen and paints the frame, the four boxes, the main menu and
// the contents of all four boxes from their own positions.
void DrawScreen(State& s);

}  // namespace vol

// The main screen's frame: the double-line boxes.
#pragma once
#include "base/console.h"

namespace vol {

// Draws a double-line box in the current colour and blanks its interior;
// draws nothing when the corners are off the screen or out of order.
void DrawBox(Console& con, int top, int left, int bottom, int right);
// Clears the screen and draws the screen frame and the four empty boxes.
void DrawFrame(Console& con);

}  // namespace vol

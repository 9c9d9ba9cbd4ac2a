// The steps the key loops and the main loop share: read what a position
// shows, then paint it. The painters (src/screen) paint only what these
// hand them.
#pragma once
#include "base/state.h"
#include "modes/reads.h"

namespace vol {

// Paints the working item text into the ITEM box. The working text keeps
// its ":" marks turned into "**", so painting it again gives the same
// picture.
void ShowItemBox(State& s);
// ReadItem, then ShowItemBox: the item at the current item number.
void ShowItem(State& s);
// What an edition without keywords shows in the KEYWORD box, and one
// without locations in the GEO box, in place of a keyword or code and its
// count: there is none to show.
inline constexpr const char* kNoKeywords = "(this edition has no keywords)";
inline constexpr const char* kNoLocations = "(this edition has no locations)";
// The KEYWORD box: the current keyword and its count, or kNoKeywords.
void ShowKeywordBoxOf(State& s);
// The GEO box: the current location code and its count, or kNoLocations.
void ShowGeoBoxOf(State& s);
// Clears the screen and paints the frame, the four boxes, the main menu and
// the contents of all four boxes from their own positions. The ITEM box is
// painted before the name is read, since ReadName reuses the working text.
void DrawScreen(State& s);

}  // namespace vol

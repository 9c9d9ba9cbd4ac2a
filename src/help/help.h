// The help menu and its full-screen text pages.
#pragma once
#include "base/state.h"

namespace vol {

// Returns on F10 with the key variable empty.
void HelpMenu(State& s);
void ShowHelpMenu(State& s);
// Each page clears the screen, writes its lines and waits for one key,
// which it consumes.
void ShowItemKeysPage(State& s);
void ShowItemHelpPage(State& s);
void ShowNameHelpPage(State& s);
void ShowKeywordHelpPage(State& s);
void ShowGeoHelpPage(State& s);
void ShowYourDatabasePage(State& s);
void ShowOrderingPage(State& s);
void ShowOtherDatabasesPage(State& s);
void ShowAuthorPage(State& s);

}  // namespace vol

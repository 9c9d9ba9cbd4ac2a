#include "app/mainloop.h"

#include "db/database.h"
#include "help/help.h"
#include "help/profile.h"
#include "modes/geo_mode.h"
#include "modes/item_mode.h"
#include "modes/keyword_mode.h"
#include "modes/name_mode.h"
#include "modes/show.h"
#include "screen/menus.h"
#include "base/error.h"
#include "app/startup.h"

namespace vol {

void MainLoop(State& s) {
  ShowTitleWords(s);
  ShowStartScreen(s);
  OpenDatabase(s);
  DrawScreen(s);
  for (;;) {
    ReadKey(s);
    // Each comparison on its own: a handler leaves the key variable empty.
    if (IsKey(s, 1)) {
      HelpMenu(s);
      DrawScreen(s);
    }
    if (IsKey(s, 2)) {
      ItemMode(s);
      ShowMainMenu(s);
    }
    if (IsKey(s, 3)) {
      NameMode(s);
      ShowMainMenu(s);
    }
    if (IsKey(s, 4)) {
      KeywordMode(s);
      ShowMainMenu(s);
    }
    if (IsKey(s, 5)) {
      GeoMode(s);
      ShowMainMenu(s);
    }
    if (IsKey(s, 6)) ShowMainMenu(s);
    if (IsKey(s, 7)) ShowMainMenu(s);
    if (IsKey(s, 9)) {
      ShowProfile(s);
      DrawScreen(s);
    }
    if (IsKey(s, 10)) {
      CloseDatabase(s);
      s.con.ClearScreen();
      s.con.Beep();
      return;
    }
  }
}

int RunProgram(State& s, std::string* report) {
  try {
    MainLoop(s);
    return 0;
  } catch (const FatalError& e) {
    std::string lines = FatalErrorStop(s, e);
    if (report) *report = lines + e.words;
    return 1;
  }
}

}  // namespace vol

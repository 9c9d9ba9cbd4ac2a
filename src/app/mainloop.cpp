#include "app/mainloop.h"

#include "app/startup.h"
#include "base/error.h"
#include "help/help.h"
#include "help/profile.h"
#include "modes/geo_mode.h"
#include "modes/item_mode.h"
#include "modes/keyword_mode.h"
#include "modes/name_mode.h"
#include "modes/show.h"
#include "modes/status.h"
#include "modes/word_search.h"
#include "screen/menus.h"

namespace vol {
namespace {

// The main menu's keys; F1 is help and F10 the exit, as in every menu.
constexpr FunctionKey kToItemMode = kF2;
constexpr FunctionKey kToNameMode = kF3;
constexpr FunctionKey kToKeywordMode = kF4;
constexpr FunctionKey kToGeoMode = kF5;
constexpr FunctionKey kProfile = kF9;

}  // namespace

void MainLoop(State& s) {
  ShowTitleWords(s);
  ShowStartScreen(s);
  OpenDatabase(s);
  DrawScreen(s);
  const KeyLines lines = MenuKeyLines(s.layout);  // the wheel does nothing here
  // The menu line of the last of its keys used (at first F1's): the reader
  // is put back on it. F6 to F8 stand on empty lines and move nothing.
  int focus = kHelp;
  for (;;) {
    FocusMenuLine(s.con, s.layout, focus);
    s.con.SetStatus(kFKeyHint);
    ReadKey(s, &lines);
    UsualFunctionKeys(s);
    // "/": the word search, in ITEM mode.
    if (s.key == kWordSearchKey) {
      ItemModeSearching(s);
      ShowMainMenu(s.con, s.layout);
      focus = kToItemMode;
      continue;
    }
    for (FunctionKey k : {kHelp, kToItemMode, kToNameMode, kToKeywordMode, kToGeoMode, kProfile})
      if (IsKey(s, k)) focus = k;
    // Each comparison on its own: a handler leaves the key variable empty.
    if (IsKey(s, kHelp)) {
      HelpMenu(s);
      DrawScreen(s);
    }
    if (IsKey(s, kToItemMode)) {
      ItemMode(s);
      ShowMainMenu(s.con, s.layout);
    }
    if (IsKey(s, kToNameMode)) {
      NameMode(s);
      ShowMainMenu(s.con, s.layout);
    }
    if (IsKey(s, kToKeywordMode)) {
      KeywordMode(s);
      ShowMainMenu(s.con, s.layout);
    }
    if (IsKey(s, kToGeoMode)) {
      GeoMode(s);
      ShowMainMenu(s.con, s.layout);
    }
    // F6 and F7, empty menu lines, paint the menu again.
    if (IsKey(s, kF6)) ShowMainMenu(s.con, s.layout);
    if (IsKey(s, kF7)) ShowMainMenu(s.con, s.layout);
    if (IsKey(s, kProfile)) {
      ShowProfile(s);
      DrawScreen(s);
    }
    if (IsKey(s, kReturn)) {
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

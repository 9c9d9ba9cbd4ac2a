#include "modes/item_mode.h"

#include "help/help.h"
#include "modes/show.h"
#include "modes/status.h"
#include "modes/walk.h"
#include "modes/word_search.h"
#include "screen/menus.h"

namespace vol {
namespace {

void ShowItemHelp(State& s) {
  ShowItemKeysPage(s);
  ShowItemHelpPage(s);
}

// F6 and F9 are empty menu lines: ITEM mode has no keys of its own.
constexpr ModeKeys kItemKeys{ShowItemMenu,
                             nullptr,
                             &Layout::ItemTextRow,
                             ShowItemHelp,
                             {.skips = true, .last_shows_again = false},
                             &State::current_item,
                             &Database::number_of_items,
                             ShowItem,
                             {},
                             ItemStatus};

}  // namespace

void ItemMode(State& s) { RunMode(s, kItemKeys); }
void ItemModeSearching(State& s) { RunMode(s, kItemKeys, WordSearchByEntry); }

}  // namespace vol

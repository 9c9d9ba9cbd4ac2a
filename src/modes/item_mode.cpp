#include "modes/item_mode.h"

#include "help/help.h"
#include "modes/show.h"
#include "screen/menus.h"
#include "base/key_read.h"

namespace vol {

void ItemMode(State& s) {
  ShowItemMenu(s);
  for (;;) {
    ShowModeMarker(s, s.layout.ItemTextRow, s.layout.MarkerColumn);
    ReadKey(s);
    const int n = s.current_item;
    const int N = s.number_of_items;
    int target = n;
    if (IsKey(s, 1)) {
      ShowItemKeysPage(s);
      ShowItemHelpPage(s);
      DrawScreen(s);
      ShowItemMenu(s);
    } else if (IsKey(s, 2)) {
      if (n != 1) target = 1;
    } else if (IsKey(s, 3)) {
      if (n < N) target = n + 1;
    } else if (IsKey(s, 4)) {
      if (n > 1) target = n - 1;
    } else if (IsKey(s, 5)) {
      if (n < N) target = N;
    } else if (IsKey(s, 7)) {
      if (n < N - 10) target = n + 10;  // n + 10 < N, without overflow
    } else if (IsKey(s, 8)) {
      if (n < N - 100) target = n + 100;
    } else if (IsKey(s, 10)) {
      s.key.clear();
      return;
    }
    if (target != n) {
      s.current_item = target;
      ShowItem(s);
    }
  }
}

}  // namespace vol

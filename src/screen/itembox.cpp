/*
 * Paints an item into the ITEM box, clearing the area first so that a shorter item leaves no lines
 * of a longer one; the view gets the lines uncut, even those past the box's last row.
 */
#include "screen/itembox.h"

#include <algorithm>
#include <string_view>

#include "screen/menus.h"

namespace vol {

void ShowItemLines(Console& con, const Layout& layout, const std::vector<std::string>& lines) {
  ClearItemArea(con, layout);
  if (View* v = con.view()) v->ItemLines(lines);
  const int n = std::min(static_cast<int>(lines.size()), layout.ItemLines);
  for (int i = 1; i <= n; ++i) {
    con.MoveCursor(layout.ItemTextRow + i - 1, layout.TextColumn);
    con.WriteText(std::string_view(lines[i - 1]).substr(0, static_cast<size_t>(layout.TextWidth)));
  }
}

}  // namespace vol

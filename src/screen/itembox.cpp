#include "screen/itembox.h"

#include <algorithm>
#include <string_view>

#include "base/error.h"
#include "screen/menus.h"

namespace vol {

void ShowItemLines(State& s, const std::vector<std::string>& lines, int item) {
  ClearItemArea(s);
  if (lines.size() > static_cast<size_t>(kLineTableCapacity)) {
    Fail(kErrLineTable, item,
         "item " + std::to_string(item) + " has more than " + std::to_string(kLineTableCapacity) +
             " lines");
  }
  const int n = std::min(static_cast<int>(lines.size()), s.layout.ItemLines);
  for (int i = 1; i <= n; ++i) {
    s.con.MoveCursor(s.layout.ItemTextRow + i - 1, s.layout.TextColumn);
    s.con.WriteText(
        std::string_view(lines[i - 1]).substr(0, static_cast<size_t>(s.layout.TextWidth)));
  }
}

}  // namespace vol

#include "screen/itembox.h"

#include <string>

#include "screen/menus.h"
#include "base/error.h"

namespace vol {

void SplitText(State& s, std::string_view text, std::string_view separator, int& count) {
  count = 0;
  if (text.empty()) return;
  const char sep = separator.empty() ? ' ' : separator[0];
  size_t start = 0;  // 0-based position of the current piece
  for (;;) {
    ++count;
    if (count > kLineTableCapacity) {
      Fail(kErrLineTable, s.fetched_item,
           "item " + std::to_string(s.fetched_item) + " has more than " +
               std::to_string(kLineTableCapacity) + " lines");
    }
    size_t p = start <= text.size() ? text.find(sep, start) : std::string_view::npos;
    if (p == std::string_view::npos) {
      s.lines[count] = start < text.size() ? std::string(text.substr(start)) : std::string();
      return;
    }
    s.lines[count] = std::string(text.substr(start, p - start));
    start = p + 1;
    if (count >= 999) return;
  }
}

void ShowItemBox(State& s) {
  ClearItemArea(s);
  std::string& w = s.working_text;
  if (w.find(':') != std::string::npos) {
    std::string out;
    out.reserve(w.size() + 16);
    for (char c : w) {
      if (c == ':') {
        out += "**";
      } else {
        out.push_back(c);
      }
    }
    w = std::move(out);
  }
  int n = 0;
  SplitText(s, w, "*", n);
  if (n > s.layout.ItemLines) n = s.layout.ItemLines;
  for (int i = 1; i <= n; ++i) {
    s.con.MoveCursor(s.layout.ItemTextRow + i - 1, s.layout.TextColumn);
    s.con.WriteText(std::string_view(s.lines[i]).substr(0, static_cast<size_t>(s.layout.TextWidth)));
  }
}

}  // namespace vol

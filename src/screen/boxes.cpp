#include "screen/boxes.h"

#include <string>

namespace vol {

void ShowBoxLine(State& s, int row, std::string_view text) {
  const auto width = static_cast<size_t>(s.layout.TextWidth);
  s.con.MoveCursor(row, s.layout.TextColumn);
  s.con.WriteText(std::string(width, ' '));
  s.con.MoveCursor(row, s.layout.TextColumn);
  s.con.WriteText(text.substr(0, width));
}

void ShowNameBox(State& s, std::string_view name) { ShowBoxLine(s, s.layout.NameRow, name); }

void ShowKeywordBox(State& s, std::string_view keyword, int count) {
  ShowBoxLine(s, s.layout.KeywordRow, keyword);
  s.con.MoveCursor(s.layout.KeywordRow, s.layout.CountColumn);
  s.con.WriteNumber(count);
}

}  // namespace vol

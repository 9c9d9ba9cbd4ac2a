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

void ShowNameBox(State& s) { ShowBoxLine(s, s.layout.NameRow, s.current_name_text); }

void ShowKeywordBox(State& s) {
  ShowBoxLine(s, s.layout.KeywordRow, s.current_keyword_text);
  s.con.MoveCursor(s.layout.KeywordRow, s.layout.CountColumn);
  s.con.WriteNumber(s.keyword_count);
}

}  // namespace vol

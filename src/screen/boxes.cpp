/*
 * Paints one-line boxes by blanking the text width first, so that a shorter text leaves no tail of
 * a longer one before it.
 */
#include "screen/boxes.h"

#include <string>

namespace vol {

void ShowBoxLine(Console& con, const Layout& layout, int row, std::string_view text) {
  const auto width = static_cast<size_t>(layout.TextWidth);
  con.MoveCursor(row, layout.TextColumn);
  con.WriteText(std::string(width, ' '));
  con.MoveCursor(row, layout.TextColumn);
  // With a width of 5, "abcdefg" is written as "abcde"; an empty text leaves the blanks.
  con.WriteText(text.substr(0, width));
}

void ShowNameBox(Console& con, const Layout& layout, std::string_view name) {
  ShowBoxLine(con, layout, layout.NameRow, name);
}

void ShowKeywordBox(Console& con, const Layout& layout, std::string_view keyword, int count) {
  ShowBoxLine(con, layout, layout.KeywordRow, keyword);
  con.MoveCursor(layout.KeywordRow, layout.CountColumn);
  con.WriteNumber(count);
}

}  // namespace vol

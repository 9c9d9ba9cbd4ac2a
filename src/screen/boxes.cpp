/*
 * Paints the one-line boxes on the console and passes their values on to the view, if the console
 * has one. The NAME and KEYWORD boxes both go through ShowBoxLine, which tells from the row which
 * box it has painted.
 */
#include "screen/boxes.h"

#include <optional>
#include <string>

namespace vol {

void ShowBoxLine(Console& con, const Layout& layout, int row, std::string_view text) {
  const auto width = static_cast<size_t>(layout.TextWidth);
  con.MoveCursor(row, layout.TextColumn);
  con.WriteText(std::string(width, ' '));
  con.MoveCursor(row, layout.TextColumn);
  con.WriteText(text.substr(0, width));
  // The view gets the text uncut; the width limits the console alone.
  if (View* v = con.view()) {
    if (row == layout.NameRow) v->Box(BoxKind::kName, text, std::nullopt);
    if (row == layout.KeywordRow) v->Box(BoxKind::kKeyword, text, std::nullopt);
    if (row == layout.GeoRow) v->Box(BoxKind::kGeo, text, std::nullopt);
  }
}

void ShowNameBox(Console& con, const Layout& layout, std::string_view name) {
  ShowBoxLine(con, layout, layout.NameRow, name);
}

void ShowKeywordBox(Console& con, const Layout& layout, std::string_view keyword, int count) {
  ShowBoxLine(con, layout, layout.KeywordRow, keyword);
  con.MoveCursor(layout.KeywordRow, layout.CountColumn);
  con.WriteNumber(count);
  // ShowBoxLine has already reported this box without a count. This later report carries it, and
  // PlainView keeps the last one.
  if (View* v = con.view()) v->Box(BoxKind::kKeyword, keyword, count);
}

}  // namespace vol

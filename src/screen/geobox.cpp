/*
 * Paints the GEO box through ShowBoxLine, then reports it to the view again with the count, if
 * any; in PlainView this second report replaces the first.
 */
#include "screen/geobox.h"

#include "screen/boxes.h"

namespace vol {

void ShowGeoBox(Console& con, const Layout& layout, std::string_view code,
                std::optional<int> count) {
  ShowBoxLine(con, layout, layout.GeoRow, code);
  if (count) {
    con.MoveCursor(layout.GeoRow, layout.CountColumn);
    con.WriteNumber(*count);
  }
  if (View* v = con.view()) v->Box(BoxKind::kGeo, code, count);
}

}  // namespace vol

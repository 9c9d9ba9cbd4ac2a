#include "screen/geobox.h"

#include "screen/boxes.h"

namespace vol {

void ShowGeoBox(State& s, std::string_view code, std::optional<int> count) {
  ShowBoxLine(s, s.layout.GeoRow, code);
  if (count) {
    s.con.MoveCursor(s.layout.GeoRow, s.layout.CountColumn);
    s.con.WriteNumber(*count);
  }
}

}  // namespace vol

#include "modes/geo_mode.h"

#include "help/help.h"
#include "modes/show.h"
#include "screen/geobox.h"
#include "tables/locations.h"
#include "screen/menus.h"
#include "base/key_read.h"
#include "base/text_order.h"

namespace vol {

void ShowCurrentGeo(State& s) {
  SelectGeoRow(s);
  ShowGeoBox(s, s.shown_geo_code, CurrentLocationCount(s));
  s.current_item = s.selected_first_item;
  ShowItem(s);
}

bool FindGeo(State& s, std::string& text) {
  for (int r = 1; r <= s.geo_row_count; ++r) {
    if (s.geo[r].code == text) {
      s.current_geo = r;
      ShowCurrentGeo(s);
      return true;
    }
  }
  if (text.size() == 3) {
    for (int r = 2; r <= s.geo_row_count; ++r) {
      if (SortsBefore(s.geo[r - 1].code, text) && SortsBefore(text, s.geo[r].code)) {
        s.current_geo = r - 1;
        ShowCurrentGeo(s);
        return true;
      }
    }
  }
  text.clear();
  return false;
}

void GeoMode(State& s) {
  ShowGeoMenu(s);
  s.current_item = s.geo[s.current_geo].first_item;
  ShowItem(s);
  for (;;) {
    ShowModeMarker(s, s.layout.GeoRow, s.layout.MarkerColumn);
    ReadKey(s);
    const int r = s.current_geo;
    const int R = s.geo_row_count;
    auto go = [&](int target) {
      s.current_geo = target;
      ShowCurrentGeo(s);
    };
    // The first row after the current one whose code length passes `kind`.
    auto next_row = [&](auto kind) {
      for (int n = r + 1; n <= R; ++n) {
        if (kind(s.geo[n].code.size())) return n;
      }
      return 0;
    };
    if (IsKey(s, 1)) {
      ShowGeoHelpPage(s);
      DrawScreen(s);
      ShowGeoMenu(s);
    } else if (IsKey(s, 2)) {
      if (r != 1) go(1);
    } else if (IsKey(s, 3)) {
      if (r < R) go(r + 1);
    } else if (IsKey(s, 4)) {
      if (r > 1) go(r - 1);
    } else if (IsKey(s, 5)) {
      if (r < R) go(R);
    } else if (IsKey(s, 6)) {
      const int saved = s.current_geo;
      std::string text = FindEntry(s, s.layout.GeoRow, kGeoPrompt, true);
      if (!text.empty()) FindGeo(s, text);
      if (text.empty()) {
        s.current_geo = saved;
        ShowCurrentGeo(s);
      }
    } else if (IsKey(s, 7)) {
      if (int n = next_row([](size_t len) { return len == 2; })) go(n);
    } else if (IsKey(s, 8)) {
      if (int n = next_row([](size_t len) { return len > 3; })) go(n);
    } else if (IsKey(s, 9)) {
      s.current_item = s.first_non_address;
      ShowItem(s);
    } else if (IsKey(s, 10)) {
      s.key.clear();
      return;
    }
  }
}

}  // namespace vol

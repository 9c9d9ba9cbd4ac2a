#include "modes/geo_mode.h"

#include "base/text_order.h"
#include "help/help.h"
#include "modes/show.h"
#include "modes/status.h"
#include "modes/walk.h"
#include "screen/geobox.h"
#include "screen/menus.h"

namespace vol {

void ShowCurrentGeo(State& s) {
  SelectGeoRow(s);
  ShowGeoBoxOf(s);
  s.current_item = s.selected_first_item;
  ShowItem(s);
}

bool IsZipCode(std::string_view text) {
  auto digits = [&](size_t from, size_t n) {
    for (size_t i = from; i < from + n; ++i)
      if (text[i] < '0' || text[i] > '9') return false;
    return true;
  };
  if (text.size() == 5) return digits(0, 5);
  return text.size() == 10 && digits(0, 5) && text[5] == '-' && digits(6, 4);
}

bool FindGeo(State& s, std::string& text) {
  for (int r = 1; r <= s.db.geo_row_count; ++r) {
    if (s.db.geo[r].code == text) {
      s.current_geo = r;
      ShowCurrentGeo(s);
      return true;
    }
  }
  if (text.size() == 3) {
    for (int r = 2; r <= s.db.geo_row_count; ++r) {
      if (SortsBefore(s.db.geo[r - 1].code, text) && SortsBefore(text, s.db.geo[r].code)) {
        s.current_geo = r - 1;
        ShowCurrentGeo(s);
        return true;
      }
    }
  }
  text.clear();
  return false;
}

namespace {

constexpr FunctionKey kNextState = kF7;
constexpr FunctionKey kNextCountry = kF8;
constexpr FunctionKey kFirstNonAddress = kF9;

// F6: the find entry in the GEO box; an empty entry, or a text that finds
// nothing, shows the row of before the entry again.
void FindGeoByEntry(State& s) {
  const int saved = s.current_geo;
  s.con.SetStatus(kGeoFindHint);
  const std::string typed = FindEntry(s.con, s.layout, s.layout.GeoRow, kGeoPrompt, true);
  // A ZIP code, of five digits or ZIP+4, is looked for as the SCF of its
  // first three.
  const bool zip = IsZipCode(typed);
  std::string text = zip ? typed.substr(0, 3) : typed;
  const std::string what = zip ? "SCF " + text + " (ZIP " + typed + ")" : Quoted(text);
  if (!text.empty() && FindGeo(s, text)) {
    if (s.db.geo[s.current_geo].code != text)
      s.note = "No location " + what + "; the nearest before it is shown";
    else if (zip)
      s.note = "ZIP " + typed + ": SCF " + text;
  } else if (!typed.empty()) {
    s.note = "No location " + what + "; the location before the find is shown again";
  }
  if (text.empty()) {
    s.current_geo = saved;
    ShowCurrentGeo(s);
  }
}

// Goes to the first row after the current one whose code length passes
// `kind`; nothing happens when there is none.
void GoToNextRow(State& s, bool (*kind)(size_t length)) {
  for (int n = s.current_geo + 1; n <= s.db.geo_row_count; ++n) {
    if (kind(s.db.geo[n].code.size())) {
      s.current_geo = n;
      ShowCurrentGeo(s);
      return;
    }
  }
}

// F7 and F8: the next state row (a code of two characters) and the next
// country row (more than three).
void NextState(State& s) {
  GoToNextRow(s, [](size_t length) { return length == 2; });
}
void NextCountry(State& s) {
  GoToNextRow(s, [](size_t length) { return length > 3; });
}

// F9: the first item without an address; the GEO box keeps its row.
void ShowFirstNonAddressItem(State& s) {
  s.current_item = s.db.first_non_address;
  ShowItem(s);
}

// Entering: the GEO box already shows the current row, so only its first
// item is shown.
void ShowFirstItem(State& s) {
  s.current_item = s.db.geo[s.current_geo].first_item;
  ShowItem(s);
}

constexpr OwnKey kGeoOwnKeys[] = {{kFind, FindGeoByEntry},
                                  {kNextState, NextState},
                                  {kNextCountry, NextCountry},
                                  {kFirstNonAddress, ShowFirstNonAddressItem}};

constexpr ModeKeys kGeoKeys{ShowGeoMenu,
                            ShowFirstItem,
                            &Layout::GeoRow,
                            ShowGeoHelpPage,
                            {.skips = false, .last_shows_again = false},
                            &State::current_geo,
                            &Database::geo_row_count,
                            ShowCurrentGeo,
                            kGeoOwnKeys,
                            GeoStatus};

}  // namespace

void GeoMode(State& s) { RunMode(s, kGeoKeys); }

}  // namespace vol

#include "modes/status.h"

#include "screen/status_line.h"
#include "tables/locations.h"

namespace vol {
namespace {

// Where item n is: at a state or a country (with its SCFs' items), or
// among the items without an address; "" for none.
std::string PlaceOf(const State& s, int n) {
  const auto rows = StoredGeoRows(s.db);
  const size_t locations = LocationRows(rows);
  const int items = s.db.number_of_items;
  for (size_t i = 0; i < locations; ++i) {
    if (rows[i].code.size() == 3) continue;  // an SCF: its state says it
    const RowItems at = ItemsOfRow(rows, i, items, true);
    if (n >= at.first && n < at.end)
      return rows[i].code + ": " + OfText(n - at.first + 1, at.end - at.first);
  }
  const int first = FirstWithoutAddress(rows, items);
  if (locations > 0 && n >= first && first <= items)
    return "Without an address: " + OfText(n - first + 1, items - first + 1);
  return "";
}

}  // namespace

std::string Quoted(const std::string& typed) {
  constexpr size_t kLongest = 24;
  return typed.size() <= kLongest ? typed : typed.substr(0, kLongest - 3) + "...";
}

std::string OfText(int n, int m) { return std::to_string(n) + " of " + std::to_string(m); }

std::string ItemStatus(const State& s) {
  std::string words = "Item " + OfText(s.current_item, s.db.number_of_items);
  if (std::string place = PlaceOf(s, s.current_item); !place.empty()) words += kStatusApart + place;
  return words;
}

std::string NameStatus(const State& s) {
  return "Names: " + OfText(s.current_name, s.db.number_of_names);
}

std::string KeywordStatus(const State& s) {
  const KeywordList& list = s.keyword_list;
  if (s.db.number_of_keywords < 1 || list.count < 1) return "";
  // The entry the ITEM box shows: the walk's, or the first that holds the
  // item (entering the mode shows the first entry again).
  int shown = list.position;
  if (shown < 1 || shown > list.count || list.items[shown] != s.current_item) {
    shown = 1;
    for (int j = 1; j <= list.count; ++j) {
      if (list.items[j] == s.current_item) {
        shown = j;
        break;
      }
    }
  }
  return list.keyword + ": " + OfText(shown, list.count);
}

std::string GeoStatus(const State& s) {
  const auto rows = StoredGeoRows(s.db);
  const int r = s.current_geo;
  if (r < 1 || static_cast<size_t>(r) > LocationRows(rows)) return "";
  const RowItems at = ItemsOfRow(rows, static_cast<size_t>(r - 1), s.db.number_of_items, true);
  const int n = s.current_item;
  if (n >= at.first && n < at.end)
    return rows[r - 1].code + ": " + OfText(n - at.first + 1, at.end - at.first);
  return PlaceOf(s, n);
}

}  // namespace vol

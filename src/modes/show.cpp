/*
 * Reads what the state's positions point at and hands it to the painters. An item goes through
 * s.fetched to its box, while the KEYWORD and GEO boxes are painted from what LoadKeywordItems and
 * SelectGeoRow left in the state, so those two must run first.
 */
#include "modes/show.h"

#include "base/error.h"
#include "db/item_text.h"
#include "screen/boxes.h"
#include "screen/frame.h"
#include "screen/geobox.h"
#include "screen/itembox.h"
#include "screen/menus.h"
#include "tables/locations.h"

namespace vol {

void ShowItemBox(State& s) {
  if (s.fetched.text.find(':') != std::string::npos) s.fetched.text = TurnColons(s.fetched.text);
  const std::vector<std::string> lines = SplitText(s.fetched.text, "*");
  // A text of exactly kLineTableCapacity lines is still painted; one line more ends in Fail.
  if (lines.size() > static_cast<size_t>(kLineTableCapacity)) {
    // The area is blanked first: the fatal-error stop writes its report
    // where the cursor then stands.
    ClearItemArea(s.con, s.layout);
    Fail(kErrLineTable, s.fetched.item,
         "item " + std::to_string(s.fetched.item) + " has more than " +
             std::to_string(kLineTableCapacity) + " lines");
  }
  ShowItemLines(s.con, s.layout, lines);
}

void ShowItem(State& s) {
  ReadItem(s);
  ShowItemBox(s);
}

void DrawScreen(State& s) {
  DrawFrame(s.con);
  ShowMainMenu(s.con, s.layout);
  ShowItem(s);
  // From here s.fetched holds the current name's item, no longer the one at current_item; ShowItem
  // must run again before the working text is that item's.
  ReadName(s);
  ShowNameBox(s.con, s.layout, s.current_name_text);
  LoadKeywordItems(s);
  ShowKeywordBoxOf(s);
  SelectGeoRow(s);
  ShowGeoBoxOf(s);
}

void ShowKeywordBoxOf(State& s) {
  if (s.db.number_of_keywords < 1) {
    ShowBoxLine(s.con, s.layout, s.layout.KeywordRow, kNoKeywords);
    return;
  }
  ShowKeywordBox(s.con, s.layout, s.keyword_list.keyword, s.keyword_list.count);
}

void ShowGeoBoxOf(State& s) {
  if (s.db.geo_row_count < 1) {
    ShowGeoBox(s.con, s.layout, kNoLocations, std::nullopt);
    return;
  }
  ShowGeoBox(s.con, s.layout, s.shown_geo_code, CurrentLocationCount(s));
}

}  // namespace vol

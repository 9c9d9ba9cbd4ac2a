#include "modes/show.h"

#include "db/items.h"
#include "db/names.h"
#include "db/postings.h"
#include "screen/boxes.h"
#include "screen/frame.h"
#include "screen/geobox.h"
#include "screen/itembox.h"
#include "screen/menus.h"
#include "tables/locations.h"

namespace vol {

void ShowItemBox(State& s) {
  if (s.working_text.find(':') != std::string::npos) s.working_text = TurnColons(s.working_text);
  ShowItemLines(s, SplitText(s.working_text, "*"), s.fetched_item);
}

void ShowItem(State& s) {
  ReadItem(s);
  ShowItemBox(s);
}

void DrawScreen(State& s) {
  DrawFrame(s);
  ShowMainMenu(s);
  ShowItem(s);
  ReadName(s);
  ShowNameBox(s, s.current_name_text);
  LoadKeywordItems(s);
  ShowKeywordBox(s, s.current_keyword_text, s.keyword_count);
  SelectGeoRow(s);
  ShowGeoBox(s, s.shown_geo_code, CurrentLocationCount(s));
}

}  // namespace vol

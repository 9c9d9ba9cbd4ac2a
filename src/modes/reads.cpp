/*
 * Thin forwarders that join the edition's readers to the browser's state: each takes its position
 * from the state and leaves the result there. ReadItem, ReadName and ReadNameToCompare share
 * s.fetched, so each read replaces what the one before it left.
 */
#include "modes/reads.h"

#include "base/key_read.h"
#include "db/database.h"
#include "db/items.h"
#include "db/names.h"
#include "db/postings.h"
#include "tables/locations.h"

namespace vol {

void OpenDatabase(State& s) {
  OpenDatabase(s.db);
  s.current_item = 1;
  s.current_name = 1;
  s.current_keyword = 1;
  s.keyword_list.position = 1;
  s.current_geo = 1;
  BuildKeyTable(s);
  s.layout = Layout{};
}

void CloseDatabase(State& s) { CloseDatabase(s.db); }

void ReadItem(State& s) { ReadItem(s.db, s.current_item, s.fetched); }

void ReadName(State& s) { ReadName(s.db, s.current_name, s.fetched, s.current_name_text); }

void ReadNameToCompare(State& s) {
  ReadNameToCompare(s.db, s.current_name, s.fetched, s.current_name_text);
}

void LoadKeywordItems(State& s) { LoadKeywordItems(s.db, s.current_keyword, s.keyword_list); }

void SelectGeoRow(State& s) {
  if (s.current_geo < 1 || s.current_geo > s.db.geo_row_count) s.current_geo = 1;
  s.shown_geo_code = s.db.geo[s.current_geo].code;
  // Only noted here: current_item stays as it is, so selecting a row does not by itself move the
  // ITEM box.
  s.selected_first_item = s.db.geo[s.current_geo].first_item;
}

std::optional<int> CurrentLocationCount(const State& s) {
  return ShownLocationCount(s.db, s.current_geo);
}

}  // namespace vol

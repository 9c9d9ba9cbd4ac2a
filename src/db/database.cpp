/*
 * Opens the four data files, takes the item count from the offset file's length, then loads the
 * lookup tables and sets the start positions to 1.
 */
#include "db/database.h"

#include "base/key_read.h"
#include "db/items.h"
#include "tables/tables.h"

namespace vol {

void OpenDatabase(State& s) {
  // Every block is checked against the tables' checksums when first read.
  s.files.ExpectBlocks(s.tables.files);
  s.files.Open(kTextFile, s.base_name);
  s.text_length = s.files.length(kTextFile);
  s.files.Open(kOffsetFile, s.base_name);
  // One four-byte record per item; a partial record at the end is not counted, so 4003 bytes give
  // 1000 items.
  s.number_of_items =
      static_cast<int>(std::min<int64_t>(s.files.length(kOffsetFile) / 4, INT32_MAX));
  s.files.Open(kPostingFile, s.base_name);
  s.files.Open(kNameFile, s.base_name);
  s.number_of_names = s.number_of_items;
  BuildCodeTable(s);
  LoadKeywordTable(s);
  LoadGeoTable(s);
  LoadNameAlphabet(s);
  AddAlphabetEndRow(s);
  s.current_item = 1;
  s.current_name = 1;
  s.current_keyword = 1;
  s.keyword_position = 1;
  s.current_geo = 1;
  BuildKeyTable(s);
  s.layout = Layout{};
  s.creation_date = std::string(s.tables.creation_date);
}

void CloseDatabase(State& s) { s.files.Close(); }

}  // namespace vol

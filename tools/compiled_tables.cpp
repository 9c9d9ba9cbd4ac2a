/*
 * Hands out the built-in keyword, geo and alphabet tables, each paired with its row count, plus
 * the creation date.
 */
#include "edition/tables_view.h"

namespace vol::edition {

TablesView CompiledTables() {
  return TablesView{
      {builtin::kKeywords, static_cast<size_t>(builtin::kKeywordCount)},
      {builtin::kGeo, static_cast<size_t>(builtin::kGeoCount)},
      {builtin::kAlphabet, static_cast<size_t>(builtin::kAlphabetCount)},
      builtin::kCreationDate};
}

}  // namespace vol::edition

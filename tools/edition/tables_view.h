// The three built-in tables and the creation date that an edition's files
// are read against: normally the ones compiled into the program, in tests
// any others.
#pragma once
#include <span>
#include <string_view>

#include "tables/builtin.h"

namespace vol::edition {

struct TablesView {
  std::span<const builtin::KeywordEntry> keywords;
  std::span<const builtin::GeoEntry> geo;  // the sentinel row included
  std::span<const builtin::AlphabetEntry> alphabet;  // without the end row
  std::string_view creation_date;
};

// The tables compiled into this program (only in the full tool).
TablesView CompiledTables();

}  // namespace vol::edition

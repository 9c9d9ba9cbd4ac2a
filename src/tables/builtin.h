// The three lookup tables of the edition, compiled into the program. Their
// definitions are generated at build time by `volantis-edition build` from
// the same edition source as the database files, so the two always agree.
#pragma once
#include <cstdint>
#include <string_view>

namespace vol::builtin {

struct KeywordEntry {
  std::string_view keyword;
  int16_t first_item;
  float continuation;  // 0, minus the second item, or a posting record number
};

struct GeoEntry {
  std::string_view code;
  int16_t first_item;
};

struct AlphabetEntry {
  std::string_view prefix;
  int16_t first_name;
};

extern const KeywordEntry kKeywords[];
extern const int kKeywordCount;
extern const GeoEntry kGeo[];
extern const int kGeoCount;
extern const AlphabetEntry kAlphabet[];
extern const int kAlphabetCount;
// The edition's creation date, e.g. "September 18, 1992".
extern const std::string_view kCreationDate;

}  // namespace vol::builtin

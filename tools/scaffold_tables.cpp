/*
 * Defines small constant tables and a date string; each count is written by hand and must match
 * its array's rows.
 */
#include "tables/builtin.h"

namespace vol::builtin {
using namespace std::literals;
const KeywordEntry kKeywords[] = {{"24-HOUR"sv, 1, 0}};
const int kKeywordCount = 1;
const GeoEntry kGeo[] = {{"MA"sv, 1}, {"."sv, 2}};
const int kGeoCount = 2;
const AlphabetEntry kAlphabet[] = {{"24"sv, 1}};
const int kAlphabetCount = 1;
const std::string_view kCreationDate = "September 18, 1992"sv;
}  // namespace vol::builtin

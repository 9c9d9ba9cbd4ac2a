// US postal state codes and the three-digit ZIP prefixes (SCFs) that
// belong to each, so that an edition source can be told when a ZIP code
// does not fit the state written with it.
#pragma once
#include <string>
#include <string_view>

namespace vol::edition {

// True for a known two-letter code: the 50 states, DC, the territories and
// the three military codes.
bool KnownState(std::string_view code);
// The name in full of a known code ("MASSACHUSETTS" for "MA"); empty for a
// code it does not know.
std::string_view StateName(std::string_view code);
// True when the ZIP code (5 digits, optionally "-" and 4 more) lies in one
// of the state's prefix ranges.
bool ZipFitsState(std::string_view state, std::string_view zip);
// The states whose ranges hold the ZIP's prefix, as "NH" or "GU, MP", for
// messages; empty when none does.
std::string StatesOfZip(std::string_view zip);

}  // namespace vol::edition

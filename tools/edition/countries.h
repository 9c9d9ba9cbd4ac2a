// The countries of the world by their English short names in capitals, so
// that an address line that ends with one ("10110 BANGKOK THAILAND") can
// give an item its location.
#pragma once
#include <string>
#include <string_view>

namespace vol::edition {

// The country that `line` is or ends with (after a blank), the longest
// where several fit; empty when it names none.
std::string CountryAtEnd(std::string_view line);

// True for the ways people write the United States in a country cell: US,
// USA, U.S., U.S.A., United States, United States of America, in any case.
bool IsUnitedStates(std::string_view written);

// The country row a country cell names: the country's name in capitals
// when it is one of the world's (in any case, or a common other name: UK,
// Great Britain, Holland, Deutschland ...); empty when it names none.
std::string CountryNamed(std::string_view written);

// How a country writes the line of the locality in an address:
//   kCityRegionCode  "MONTREAL QC H2J 2L3" (Canada, Australia, and where
//                    no other form is known)
//   kCityThenCode    "LONDON", and the postcode on a line of its own (the
//                    United Kingdom and Ireland)
//   kCodeCity        "10115 BERLIN", a region after the city (most of
//                    continental Europe)
enum class AddressForm { kCityRegionCode, kCityThenCode, kCodeCity };
AddressForm AddressFormOf(std::string_view country);

}  // namespace vol::edition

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

}  // namespace vol::edition

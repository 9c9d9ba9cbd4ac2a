// The GEO box: a location code and its location count.
#pragma once
#include <optional>
#include <string_view>

#include "base/console.h"
#include "base/layout.h"

namespace vol {

// Writes the location code and, when there is one, the location count.
void ShowGeoBox(Console& con, const Layout& layout, std::string_view code,
                std::optional<int> count);

}  // namespace vol

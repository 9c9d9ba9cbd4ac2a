// Text order: bytes compared as unsigned values; a leading part sorts first.
#pragma once
#include <string_view>

namespace vol {

inline bool SortsBefore(std::string_view a, std::string_view b) {
  const size_t n = a.size() < b.size() ? a.size() : b.size();
  for (size_t i = 0; i < n; ++i) {
    auto x = static_cast<unsigned char>(a[i]), y = static_cast<unsigned char>(b[i]);
    if (x != y) return x < y;
  }
  return a.size() < b.size();
}

// True when b is the leading part of a, or equal to it.
inline bool BeginsWith(std::string_view a, std::string_view b) {
  return a.size() >= b.size() && a.substr(0, b.size()) == b;
}

}  // namespace vol

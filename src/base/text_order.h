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

// The first row in [from, to) for which `pred` holds, `to` when none, found
// by halving: the rows must be those for which it fails followed by those
// for which it holds, as a table in text order is for "does not sort before
// the text".
template <typename Pred>
int FirstRowWhere(int from, int to, Pred pred) {
  while (from < to) {
    const int mid = from + (to - from) / 2;
    if (pred(mid))
      to = mid;
    else
      from = mid + 1;
  }
  return from;
}

}  // namespace vol

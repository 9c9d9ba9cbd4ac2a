/*
 * Folds text byte by byte to code page 437 capitals and strips blanks at both ends, each into a
 * new string.
 */
#include "base/find_text.h"

#include <array>
#include <cstdint>
#include <utility>

namespace vol {

std::string UpperCase(std::string text) {
  static constexpr std::array<std::pair<uint8_t, uint8_t>, 7> kLetters = {
      {{132, 142}, {148, 153}, {129, 154}, {130, 144}, {164, 165}, {134, 143}, {135, 128}}};
  for (char& c : text) {
    auto b = static_cast<uint8_t>(c);
    if (b >= 'a' && b <= 'z') {
      c = static_cast<char>(b - 'a' + 'A');
      continue;
    }
    // b keeps the byte as read: 132 becomes 142, and a byte in no pair stays as it is.
    for (auto [lower, upper] : kLetters) {
      if (b == lower) c = static_cast<char>(upper);
    }
  }
  return text;
}

std::string TrimBlanks(const std::string& text) {
  size_t b = text.find_first_not_of(' ');
  // Empty or all-blank text ends here; substr would throw with npos as its start.
  if (b == std::string::npos) return {};
  size_t e = text.find_last_not_of(' ');
  return text.substr(b, e - b + 1);
}

}  // namespace vol

// Bytes from outside (a command line, a path, a key list) as they may be
// shown in a message: every byte outside printable ASCII (32-126) becomes
// \xNN, so that nothing in a message acts on the terminal it is read on.
#pragma once
#include <string>
#include <string_view>

namespace vol {

inline std::string Shown(std::string_view s) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out;
  out.reserve(s.size());
  for (char c : s) {
    const auto b = static_cast<unsigned char>(c);
    if (b >= 32 && b < 127) {
      out.push_back(c);
    } else {
      out += "\\x";
      out.push_back(kHex[b >> 4]);
      out.push_back(kHex[b & 15]);
    }
  }
  return out;
}

}  // namespace vol

#include "base/shown.h"

#include <langinfo.h>

#include <cstring>
#include <cwctype>

namespace vol {
namespace {

void Escape(std::string& out, unsigned char b) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  out += "\\x";
  out.push_back(kHex[b >> 4]);
  out.push_back(kHex[b & 15]);
}

// The UTF-8 character at the start of s: its length, or 0 when the bytes
// there are no valid character (a stray or missing continuation byte, an
// overlong form, a surrogate, past U+10FFFF).
size_t Utf8Length(std::string_view s, char32_t* cp) {
  const auto b = static_cast<unsigned char>(s[0]);
  size_t len;
  char32_t c;
  if (b >= 0xC2 && b <= 0xDF) {
    len = 2;
    c = b & 0x1F;
  } else if (b >= 0xE0 && b <= 0xEF) {
    len = 3;
    c = b & 0x0F;
  } else if (b >= 0xF0 && b <= 0xF4) {
    len = 4;
    c = b & 0x07;
  } else {
    return 0;
  }
  if (s.size() < len) return 0;
  for (size_t i = 1; i < len; ++i) {
    const auto k = static_cast<unsigned char>(s[i]);
    if ((k & 0xC0) != 0x80) return 0;
    c = (c << 6) | (k & 0x3F);
  }
  if ((len == 3 && c < 0x800) || (len == 4 && (c < 0x10000 || c > 0x10FFFF)) ||
      (c >= 0xD800 && c <= 0xDFFF))
    return 0;
  *cp = c;
  return len;
}

// The characters that reorder the text around them (marks, embeddings,
// overrides, isolates): a message holding them could read as something else.
bool ReordersText(char32_t c) {
  return c == 0x061C || c == 0x200E || c == 0x200F || (c >= 0x202A && c <= 0x202E) ||
         (c >= 0x2066 && c <= 0x2069);
}

}  // namespace

std::string EscapeBytes(std::string_view s) {
  const bool utf8 = std::strcmp(nl_langinfo(CODESET), "UTF-8") == 0;
  std::string out;
  out.reserve(s.size());
  for (size_t i = 0; i < s.size();) {
    const auto b = static_cast<unsigned char>(s[i]);
    if (b >= 32 && b < 127) {
      out.push_back(s[i++]);
      continue;
    }
    char32_t cp = 0;
    const size_t len = utf8 && b >= 0x80 ? Utf8Length(s.substr(i), &cp) : 0;
    if (len > 0 && std::iswprint(static_cast<wint_t>(cp)) && !ReordersText(cp)) {
      out.append(s.substr(i, len));
    } else {
      // An unprintable character goes whole; the bytes of a broken one one by one.
      for (size_t k = 0; k < (len > 0 ? len : 1); ++k)
        Escape(out, static_cast<unsigned char>(s[i + k]));
    }
    i += len > 0 ? len : 1;
  }
  return out;
}

}  // namespace vol

#include "base/shown.h"

#include <langinfo.h>

#include <cstring>
#include <cwctype>

#include "base/utf8.h"

namespace vol {
namespace {

void Escape(std::string& out, unsigned char b) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  out += "\\x";
  out.push_back(kHex[b >> 4]);
  out.push_back(kHex[b & 15]);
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
    Utf8Char c;
    if (utf8 && b >= 0x80) c = DecodeUtf8(s.substr(i));
    const size_t len = c.status == Utf8Char::kChar ? c.length : 0;
    const char32_t cp = c.cp;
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

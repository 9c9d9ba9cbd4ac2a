/*
 * Turns bytes into code points and back, and holds no state. The decoder takes the payload bits of
 * the start byte, shifts in six more for each continuation byte, and judges the finished value
 * last. Bad input comes back as a status, so a caller can step on and continue.
 */
#include "base/utf8.h"

namespace vol {

Utf8Char DecodeUtf8(std::string_view s) {
  const auto b0 = static_cast<unsigned char>(s[0]);
  Utf8Char c;
  if (b0 < 0x80) return {Utf8Char::kChar, b0, 1};
  size_t len;
  // C0 and C1 begin only overlong forms, F5..F7 only characters past U+10FFFF.
  if (b0 >= 0xC0 && b0 <= 0xDF) {
    len = 2, c.cp = b0 & 0x1F;
  } else if (b0 >= 0xE0 && b0 <= 0xEF) {
    len = 3, c.cp = b0 & 0x0F;
  } else if (b0 >= 0xF0 && b0 <= 0xF7) {
    len = 4, c.cp = b0 & 0x07;
  } else {
    return c;  // a continuation byte, or F8..FF: kBroken, one byte
  }
  for (size_t i = 1; i < len; ++i) {
    if (i >= s.size()) return {Utf8Char::kShort, 0, i};
    const auto b = static_cast<unsigned char>(s[i]);
    // The byte at i is left out of the length: C3 41 gives length 1, and 41 can then be decoded as
    // "A".
    if ((b & 0xC0) != 0x80) return {Utf8Char::kBroken, 0, i};
    c.cp = (c.cp << 6) | (b & 0x3F);
  }
  // The least code point that needs each length, indexed by length: E0 80 AF assembles to 0x2F,
  // below 0x800, and so is overlong.
  static constexpr char32_t kLeast[] = {0, 0, 0x80, 0x800, 0x10000};
  c.length = len;
  c.status = c.cp < kLeast[len]                 ? Utf8Char::kOverlong
             : c.cp > 0x10FFFF                  ? Utf8Char::kTooLarge
             : c.cp >= 0xD800 && c.cp <= 0xDFFF ? Utf8Char::kSurrogate
                                                : Utf8Char::kChar;
  if (c.status != Utf8Char::kChar) c.cp = 0;
  return c;
}

const char* Utf8Fault(Utf8Char::Status status) {
  switch (status) {
    case Utf8Char::kChar:
      return "a character";
    case Utf8Char::kShort:
      return "a character cut short";
    case Utf8Char::kBroken:
      return "a broken character";
    case Utf8Char::kOverlong:
      return "an overlong form";
    case Utf8Char::kSurrogate:
      return "a surrogate";
    case Utf8Char::kTooLarge:
      return "a code point past U+10FFFF";
  }
  return "no character";
}

// `pos` must be below s.size(), as the decoder reads a first byte without asking. On failure `cp`
// keeps its old value.
bool NextUtf8(std::string_view s, size_t& pos, char32_t& cp) {
  const Utf8Char c = DecodeUtf8(s.substr(pos));
  if (c.status != Utf8Char::kChar) {
    ++pos;
    return false;
  }
  cp = c.cp;
  pos += c.length;
  return true;
}

// The value is not checked here. U+20AC takes the three-byte branch: 0x20AC >> 12 is 2, giving E2,
// then come 82 and AC.
void AppendUtf8(std::string& out, char32_t cp) {
  if (cp < 0x80) {
    out.push_back(static_cast<char>(cp));
  } else if (cp < 0x800) {
    out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else if (cp < 0x10000) {
    out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  }
}

}  // namespace vol

/*
 * Turns Unicode characters into code page 437 bytes, ASCII spellings and wording fit for messages.
 * CharWords and EscapeUtf8 both let InvisibleChar decide what may appear as itself, and QuotedText
 * shortens only what EscapeUtf8 has already escaped. ByteOfGlyph and AsciiFor build their lookup
 * table or converter on first need and keep it.
 */
#include "edition/chars.h"

#include <iconv.h>
#include <locale.h>

#include <array>
#include <cstdio>
#include <unordered_map>

#include "base/cp437.h"
#include "edition/text.h"

namespace vol::edition {

std::string Utf8Of(char32_t cp) {
  std::string s;
  vol::AppendUtf8(s, cp);
  return s;
}

// Returns -1 when no byte shows the character. Printable ASCII skips the table.
int ByteOfGlyph(char32_t cp) {
  if (cp >= 0x20 && cp < 0x7F) return static_cast<int>(cp);
  static const std::unordered_map<char32_t, int> reverse = [] {
    std::unordered_map<char32_t, int> m;
    m.emplace(kNulGlyph, 0);
    // emplace keeps the first entry, so a glyph shared by several bytes maps to the lowest.
    for (int b = 1; b < 256; ++b) m.emplace(vol::Cp437ToUnicode(static_cast<uint8_t>(b)), b);
    return m;
  }();
  auto it = reverse.find(cp);
  return it == reverse.end() ? -1 : it->second;
}

// Covers control characters, the no-break space, the soft hyphen, and zero-width, direction and
// tag characters, which would leave no trace in a message or reorder it.
bool InvisibleChar(char32_t cp) {
  return cp < 0x20 || (cp >= 0x7F && cp <= 0xA0) || cp == 0xAD || cp == 0x061C || cp == 0x180E ||
         (cp >= 0x200B && cp <= 0x200F) || (cp >= 0x2028 && cp <= 0x202F) ||
         (cp >= 0x2060 && cp <= 0x206F) || cp == 0xFEFF || (cp >= 0xFFF9 && cp <= 0xFFFB) ||
         (cp >= 0xE0000 && cp <= 0xE007F);
}

namespace {

std::string CodePoint(char32_t cp) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "U+%04X", static_cast<unsigned>(cp));
  return buf;
}

}  // namespace

std::string CharWords(char32_t cp) {
  if (InvisibleChar(cp)) {
    switch (cp) {
      case '\t':
        return CodePoint(cp) + " (a tab)";
      case 0xA0:
        return CodePoint(cp) + " (a no-break space)";
      default:
        return CodePoint(cp);
    }
  }
  std::string w = "\"" + Utf8Of(cp) + "\"";
  if (cp >= 0x80) w += " (" + CodePoint(cp) + ")";
  return w;
}

std::string EscapeUtf8(std::string_view s) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out;
  out.reserve(s.size());
  size_t pos = 0;
  while (pos < s.size()) {
    size_t start = pos;
    char32_t cp = 0;
    // The loop needs NextUtf8 to move pos forward even when decoding fails; the bytes it passed
    // are then escaped one by one. A valid U+00A0 is escaped too, as \xC2\xA0.
    bool ok = NextUtf8(s, pos, cp);
    if (ok && !InvisibleChar(cp)) {
      out.append(s.substr(start, pos - start));
      continue;
    }
    for (size_t k = start; k < pos; ++k) {
      auto b = static_cast<unsigned char>(s[k]);
      out += "\\x";
      out.push_back(kHex[b >> 4]);
      out.push_back(kHex[b & 15]);
    }
  }
  return out;
}

// An empty result means that no printable ASCII spelling was found.
std::string AsciiFor(char32_t cp) {
  if (cp < 0x80) return std::string(1, static_cast<char>(cp));
  // The C library's transliteration follows the locale of the thread; the
  // UTF-8 variant of the C locale carries the common tables.
  static locale_t utf8 = [] {
    for (const char* name : {"C.UTF-8", "C.utf8", "en_US.UTF-8"}) {
      if (locale_t l = ::newlocale(LC_CTYPE_MASK, name, nullptr)) return l;
    }
    return static_cast<locale_t>(nullptr);
  }();
  if (utf8 == nullptr) return "";
  // Transliteration depends on the thread's locale, so it is switched before the converter is
  // opened and put back after use.
  locale_t before = ::uselocale(utf8);
  static iconv_t cd = ::iconv_open("ASCII//TRANSLIT", "UTF-8");
  std::string result;
  if (cd != reinterpret_cast<iconv_t>(-1)) {
    std::string in = Utf8Of(cp);
    char out[64];
    char* ip = in.data();
    size_t il = in.size();
    char* op = out;
    size_t ol = sizeof out;
    ::iconv(cd, nullptr, nullptr, nullptr, nullptr);
    if (::iconv(cd, &ip, &il, &op, &ol) != static_cast<size_t>(-1) && il == 0) {
      result.assign(out, static_cast<size_t>(op - out));
    }
  }
  ::uselocale(before);
  // The library writes "?" for a character it cannot spell.
  if (result == "?" || result.empty()) return "";
  // A spelling may have several characters; one unprintable character rejects it whole.
  for (char c : result) {
    if (static_cast<unsigned char>(c) < 0x20 || static_cast<unsigned char>(c) >= 0x7F) return "";
  }
  return result;
}

std::string QuotedText(std::string_view s) {
  constexpr size_t kShownChars = 60;
  const std::string shown = EscapeUtf8(s);
  // The limit counts characters after escaping, so an escaped byte uses four: 16 bytes of 0x01
  // become 64 characters, cut after 15 escapes and followed by "(16 bytes)", the unescaped size.
  size_t chars = 0, at = 0;
  while (at < shown.size() && chars < kShownChars) {
    const auto b = static_cast<unsigned char>(shown[at]);
    // Escaped text is valid UTF-8, so the lead byte gives the length and no character is split.
    at += b < 0x80 ? 1 : b >= 0xF0 ? 4 : b >= 0xE0 ? 3 : 2;
    ++chars;
  }
  if (at >= shown.size()) return "\"" + shown + "\"";
  return "\"" + shown.substr(0, at) + "...\" (" + std::to_string(s.size()) + " bytes)";
}

}  // namespace vol::edition

// UTF-8, decoded in one place: the key decoder, the key script, the
// message escapers and the edition tool's readers of UTF-8 text all take
// their characters from DecodeUtf8 (or NextUtf8 over it).
#pragma once
#include <cstddef>
#include <string>
#include <string_view>

namespace vol {

struct Utf8Char {
  enum Status {
    kChar,       // a well-formed character: cp, in `length` bytes
    kShort,      // the bytes end inside a character that may still be whole
    kBroken,     // no character: a byte that begins none, or a missing continuation byte
    kOverlong,   // a character written in more bytes than it needs
    kSurrogate,  // U+D800..U+DFFF, which UTF-8 never holds
    kTooLarge,   // past U+10FFFF
  };
  Status status = kBroken;
  char32_t cp = 0;
  // kChar: the character's bytes. Otherwise the bytes that are no character
  // (the start byte and the continuation bytes after it, at least one; for
  // kShort, all that came); a byte that may begin the next character is never
  // among them.
  size_t length = 1;
};

// The UTF-8 character at the start of `s` (which is not empty).
Utf8Char DecodeUtf8(std::string_view s);

// What a status other than kChar is, in words: "an overlong form".
const char* Utf8Fault(Utf8Char::Status status);

// Reads the UTF-8 character at s[pos] into `cp` and moves `pos` past it.
// False for bytes that are no well-formed character (overlong forms and
// surrogates included); `pos` then moves past the first of them.
bool NextUtf8(std::string_view s, size_t& pos, char32_t& cp);

// Appends the UTF-8 encoding of a code point.
void AppendUtf8(std::string& out, char32_t cp);

}  // namespace vol

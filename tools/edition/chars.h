// The characters of edition sources. An item text is code page 437 bytes;
// a source holds it as UTF-8, each byte written as its export character
// (see Glyphs), so that reading a character back gives the byte again.
#pragma once
#include <string>
#include <string_view>

#include "base/cp437.h"  // NextUtf8

namespace vol::edition {

// The byte whose export character (see Glyphs) is `cp`, or -1.
int ByteOfGlyph(char32_t cp);

// True for characters that steer or hide (controls, the direction marks
// and overrides, zero-width characters): a message never shows them as
// themselves.
bool InvisibleChar(char32_t cp);

// A character for a message: `"é" (U+00E9)`, `"{"`, or `U+001B` alone for a
// character that steers or hides.
std::string CharWords(char32_t cp);

// Text that is UTF-8 by its format (a source's lines, a spreadsheet's
// cells) for a message: printable ASCII and well-formed visible UTF-8 as
// they are, whatever the locale, every other byte as \xNN, so nothing in it
// acts on a terminal. Bytes of no known encoding go through EscapeBytes
// (base/shown.h).
std::string EscapeUtf8(std::string_view text);

// ShownText in double quotes, cut to its first 60 characters and "..."
// when it is longer, so that no message runs on for more than a line.
std::string QuotedText(std::string_view s);

// The nearest ASCII spelling of a character, as the C library transliterates
// it ("é" -> "e", "ß" -> "ss", "€" -> "EUR"); empty when it knows none.
std::string AsciiFor(char32_t cp);

// The UTF-8 encoding of one character.
std::string Utf8Of(char32_t cp);

}  // namespace vol::edition

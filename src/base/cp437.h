// Code page 437 glyphs: every byte 0..255 has a printable glyph.
// Bytes 0x00-0x1F and 0x7F map to the display glyphs of the PC screen,
// never to control characters, so a mapped byte can never steer a terminal.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>

namespace vol {

// The Unicode code point shown for a code page 437 byte (0x00 is a blank).
char32_t Cp437ToUnicode(uint8_t byte);

// Appends the UTF-8 encoding of a code point.
void AppendUtf8(std::string& out, char32_t cp);

// Reads the UTF-8 character at s[pos] into `cp` and moves `pos` past it.
// False for a byte that does not begin a well-formed character (overlong
// forms and surrogates included); `pos` then moves past that one byte.
bool NextUtf8(std::string_view s, size_t& pos, char32_t& cp);

// The code page 437 byte for a code point, or -1 when it has none.
int UnicodeToCp437(char32_t cp);

}  // namespace vol

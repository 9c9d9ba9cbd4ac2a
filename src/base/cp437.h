// Code page 437 glyphs: every byte 0..255 has a printable glyph.
// Bytes 0x00-0x1F and 0x7F map to the display glyphs of the PC screen,
// never to control characters, so a mapped byte can never steer a terminal.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>

#include "base/utf8.h"  // the glyphs are written and read as UTF-8

namespace vol {

// The Unicode code point shown for a code page 437 byte (0x00 is a blank).
char32_t Cp437ToUnicode(uint8_t byte);

// The code page 437 byte for a code point, or -1 when it has none.
int UnicodeToCp437(char32_t cp);

}  // namespace vol

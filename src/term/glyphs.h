// What a code page 437 byte looks like where no Unicode glyph can be shown
// (outside a UTF-8 locale): a line-drawing character of the terminal's
// alternate character set, or a plain ASCII stand-in.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>

namespace vol::term {

// The VT100 alternate-character-set letter of the byte's glyph ('q' for a
// horizontal line, 'l' for a top-left corner, ...; double lines become
// single ones), or 0 when it has none. curses draws it as NCURSES_ACS(letter).
char AcsLetter(uint8_t byte);

// A printable ASCII character (0x20-0x7E) that stands in for the byte's glyph.
char AsciiStandIn(uint8_t byte);

// Appends code page text as characters a terminal shows as text: printable
// ASCII as it is, every other byte its glyph in UTF-8 (utf8) or its ASCII
// stand-in; no control byte ever.
void AppendPlainText(std::string& out, std::string_view cp437, bool utf8);

}  // namespace vol::term

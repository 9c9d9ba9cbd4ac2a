/*
 * Maps code page 437 bytes to characters a terminal can show, by table lookup with no state kept
 * between calls. AcsLetter and AsciiStandIn each answer for one byte. AppendPlainText walks a
 * whole string and falls back on AsciiStandIn when the output is not UTF-8; it never uses
 * AcsLetter.
 */
#include "term/glyphs.h"

#include "base/cp437.h"

namespace vol::term {

char AcsLetter(uint8_t b) {
  // 0xB0-0xDF: shades, single and double box drawing, blocks.
  static constexpr char kBoxes[] =
      "aaaxuuukkuxkjjjk"   // B0-BF  ░▒▓│┤╡╢╖╕╣║╗╝╜╛┐
      "mvwtqnttmlvwtqnv"   // C0-CF  └┴┬├─┼╞╟╚╔╩╦╠═╬╧
      "vwwmmllnnjl00000";  // D0-DF  ╨╤╥╙╘╒╓╫╪┘┌█▄▌▐▀
  // The extra 1 is the literal's closing NUL; a row of the wrong length fails to compile instead
  // of shifting later glyphs.
  static_assert(sizeof kBoxes == 0x30 + 1);
  // 0xC4 gives index 0x14, 'q'. The blocks give the character '0', which is not the 0 that means
  // no letter.
  if (b >= 0xB0 && b <= 0xDF) return kBoxes[b - 0xB0];
  switch (b) {
    case 0x04:
      return '`';  // ♦ diamond
    case 0x07:
      return '~';  // • bullet
    case 0x18:
      return '-';  // ↑
    case 0x19:
      return '.';  // ↓
    case 0x1A:
      return '+';  // →
    case 0x1B:
      return ',';  // ←
    case 0x9C:
      return '}';  // £
    case 0xE3:
      return '{';  // π
    case 0xF1:
      return 'g';  // ±
    case 0xF2:
      return 'z';  // ≥
    case 0xF3:
      return 'y';  // ≤
    case 0xF8:
      return 'f';  // °
    case 0xF9:
      return '~';  // ∙
    case 0xFE:
      return '0';  // ■
    default:
      return 0;
  }
}

char AsciiStandIn(uint8_t b) {
  if (b >= 0x20 && b < 0x7F) return static_cast<char>(b);
  static constexpr char kLow[] =
      " oo***o*oOo**dd*"   // 00-0F  blank ☺☻♥♦♣♠•◘○◙♂♀♪♫☼
      "><|!PS-|^v><L-^v";  // 10-1F  ►◄↕‼¶§▬↨↑↓→←∟↔▲▼
  static constexpr char kHigh[] =
      "CueaaaaceeeiiiAA"   // 80-8F
      "EaAooouuyOUcLYPf"   // 90-9F
      "aiounNao?--%%!<>"   // A0-AF
      "###|++++++|+++++"   // B0-BF
      "++++-++++++++-++"   // C0-CF
      "+++++++++++#####"   // D0-DF
      "aBGpSsutFOOd8fen"   // E0-EF  αßΓπΣσµτΦΘΩδ∞φε∩
      "=+><()/~o..vn2# ";  // F0-FF  ≡±≥≤⌠⌡÷≈°∙·√ⁿ²■nbsp
  static_assert(sizeof kLow == 0x20 + 1 && sizeof kHigh == 0x80 + 1);
  if (b < 0x20) return kLow[b];
  if (b == 0x7F) return '^';  // ⌂
  // Only 0x80 and up get here, so the index stays within 0 to 0x7F.
  return kHigh[b - 0x80];
}

void AppendPlainText(std::string& out, std::string_view cp437, bool utf8) {
  for (char ch : cp437) {
    // Where char is signed, bytes from 0x80 up would be negative without this cast.
    const auto b = static_cast<uint8_t>(ch);
    if (b >= 0x20 && b < 0x7F) {
      out.push_back(ch);
    } else if (utf8) {
      // NUL becomes a blank here, as kLow[0] makes it in the other branch.
      AppendUtf8(out, b == 0 ? U' ' : Cp437ToUnicode(b));
    } else {
      out.push_back(AsciiStandIn(b));
    }
  }
}

}  // namespace vol::term

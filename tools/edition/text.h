// Item texts as the edition tool sees them: the two-character compression
// (the exact inverse of the browser's expansion), the line marks "*" and
// ":", and the words of a text that tell its keywords and its address. The
// expansion, where an item's text lies, the lines a text shows and its name
// are the browser's own (db/item_text.h).
#pragma once
#include <array>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/format.h"
#include "base/shown.h"  // EscapeBytes, for the messages that quote an edition
#include "db/item_text.h"

namespace vol::edition {

// Appends `text` to `out`: the bytes that `plain` lets stand for
// themselves in runs, each other one as `escape` writes it.
template <typename Escape>
void AppendInRuns(std::string& out, std::string_view text, const std::array<bool, 256>& plain,
                  Escape escape) {
  for (size_t at = 0; at < text.size();) {
    size_t end = at;
    while (end < text.size() && plain[static_cast<unsigned char>(text[end])]) ++end;
    out.append(text.data() + at, end - at);
    if (end == text.size()) return;
    escape(out, static_cast<unsigned char>(text[end]));
    at = end + 1;
  }
}

// The shortest stored form of `text` whose expansion is `text` again.
// Every byte of `text` must be 122 or less (see StorableByte).
std::string Compress(std::string_view text);
// True when the byte can stand for itself in the item text file.
inline bool StorableByte(unsigned char b) { return b <= kLastPlainByte; }

// Export characters: an edition's bytes as the browser draws them, each the
// UTF-8 of its code page 437 glyph (0x01 is U+263A, 0x1B U+2190), so that
// none acts on a terminal. Byte 0, which the browser draws as a blank, is
// U+2400 so that it stays apart from the blank; every byte has a character
// of its own and FromGlyphs gives the bytes back exactly.
inline constexpr char32_t kNulGlyph = 0x2400;
std::string Glyphs(std::string_view bytes);
// Glyphs(bytes), appended to `out`.
void AppendGlyphs(std::string& out, std::string_view bytes);
// The inverse of Glyphs: false (with `error` naming the place) when `utf8`
// is not well-formed or holds a character that is none of the 256.
bool FromGlyphs(std::string_view utf8, std::string& bytes, std::string& error);
// The text export's form: Glyphs, except that a backslash is written "\\"
// and byte 0 "\0" (so every byte reads back: "\\" and "\0" are the only
// escapes, any other character is its glyph).
std::string TextGlyphs(std::string_view bytes);

// Joins display lines into one item text with the line marks: "*" ends a
// line, ":" ends a line and leaves one empty line (used for every empty
// line that has a line after it). No line may hold "*" or ":".
std::string JoinLines(const std::vector<std::string>& lines);

// The words of an item text: the runs between blanks and line marks.
std::vector<std::string_view> Words(std::string_view text);
// True when one of the words of `text` is exactly `keyword`.
bool CarriesKeyword(std::string_view text, std::string_view keyword);
// Every US address that the text shows: a state code followed by a ZIP
// code word ("MA 01002" or "MA 01002-1234"), as (state, zip) pairs.
std::vector<std::pair<std::string, std::string>> UsAddresses(std::string_view text);
// True when one of the text's lines is `country` or ends in a blank and
// `country`.
bool ShowsCountry(std::string_view text, std::string_view country);
// "01002" or "01002-1234".
bool IsZip(std::string_view word);

// Keyword characters of this edition format: capitals, digits and
// "-", "/", "&", "!", "#", "." and ";".
constexpr int kMaxKeywordLength = 27;
bool KeywordChar(unsigned char c);

// Wraps words into lines of at most `width` characters, words separated by
// one blank. A word longer than `width` gets a line of its own.
std::vector<std::string> WrapWords(const std::vector<std::string>& words, int width);

}  // namespace vol::edition

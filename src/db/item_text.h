// Item texts as bytes: the two-character code of the item text file, the
// expansion of a stored text, where each item's stored text lies by the
// offset records, the lines a text shows and its name. Pure functions over
// bytes and numbers: the browser's readers (items.h, names.h) read the
// records and hand them here, the edition tool hands the whole files.
#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vol {

// The fixed pair of code byte 123..254 (empty for any other byte).
std::string_view CodePair(int code);

// The expansion of a stored item text: bytes up to 122 stand for
// themselves, 123..254 for their pair, 255 for nothing. One pass: what comes
// out of a pair is never expanded again.
std::string ExpandText(std::string_view stored);
// The same into `text`, whose room is used again.
void ExpandInto(std::string_view stored, std::string& text);
// The leading part of a stored text whose expansion holds its name: up to
// and including the first byte that gives a ":" or a "*" (the whole text
// when none does). The expansion of a leading part is the leading part of
// the expansion, so the name of either is the same.
std::string_view StoredNamePart(std::string_view stored);

// Where an item's stored text lies in the item text file: its first byte
// (from 1) and its length, as the offset records give them.
struct StoredSpan {
  int64_t start = 0;
  int64_t length = 0;
};
// The span of an item from its offset and the next item's; the last item
// (no next offset) runs to the end of the item text file, and one that
// starts past the end is cut there and so is empty.
StoredSpan SpanOfItem(int32_t offset, std::optional<int32_t> next_offset, int64_t text_length);
// What is wrong with a span, in the order the browser checks it: an offset
// below 1, an offset that falls below the one before (a negative length),
// or a text longer than kMaxItemTextBytes.
enum class SpanFault { kNone, kOffsetBelowOne, kOffsetFalls, kTooLong };
SpanFault FaultOf(const StoredSpan& span);
// True when the span lies wholly in an item text file of `text_length`
// bytes (a span with a fault never does, a too long one may).
bool LiesInText(const StoredSpan& span, int64_t text_length);

// Over the bytes of a whole offset file (VDB.RP): the number of items (one
// record each), item m's offset (a record beyond the end reads as zero, as
// the browser reads it) and item m's span (1 <= m <= ItemCount).
int ItemCount(std::string_view offset_file);
int32_t ItemOffset(std::string_view offset_file, int64_t m);
StoredSpan ItemSpan(std::string_view offset_file, int64_t text_length, int m);
// The bytes of the item text file that a span covers, as far as they exist.
std::string_view StoredBytes(std::string_view text_file, const StoredSpan& span);

// The text with every ":" turned into "**": a ":" ends a line and leaves an
// empty one.
std::string TurnColons(std::string_view text);
// Splits text at every occurrence of the one-character separator (a blank
// when empty); an empty text has no pieces. At most 999 pieces.
std::vector<std::string> SplitText(std::string_view text, std::string_view separator);
// The lines an item text shows: ":" counts as two line ends, then the text
// is split at every "*", however many lines that makes. An empty text has
// no lines.
std::vector<std::string> ItemLines(std::string_view text);

// The name of an expanded item text: the part before its first ":" and then
// before its first "*".
std::string_view NameIn(std::string_view text);
// The same as a string of its own.
std::string ExtractName(std::string_view text);

}  // namespace vol

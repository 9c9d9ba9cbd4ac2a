// Item reader: the two-character code table, the expansion of stored item
// texts, the lines an item text shows, and ReadItem.
#pragma once
#include <string>
#include <string_view>
#include <vector>

#include "base/state.h"

namespace vol {

// The fixed pair of code byte 123..254.
std::string_view CodePair(int code);
// Fills the 132 entries of the code table (codes 123..254) in code order.
void BuildCodeTable(State& s);

// The expansion of a stored item text: bytes up to 122 stand for
// themselves, 123..254 for their pair, 255 for nothing. One pass: what comes
// out of a pair is never expanded again.
std::string ExpandText(std::string_view stored);
// Sets the working item text to the expansion of `stored`.
void ExpandText(State& s, std::string_view stored);
// The leading part of a stored text whose expansion holds its name: up to
// and including the first byte that gives a ":" or a "*" (the whole text
// when none does). The expansion of a leading part is the leading part of
// the expansion, so the name of either is the same.
std::string_view StoredNamePart(std::string_view stored);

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

// The stored bytes of item m (1..number of items): from its offset to the
// next item's offset, the last item to the end of the item text file. An
// offset below 1, an offset that falls or a text longer than 32767 bytes
// raises the fatal error.
std::string ReadStoredText(State& s, int m);
// The same into *out, whose room is used again.
void ReadStoredText(State& s, int m, std::string* out);
// Reads item m into the stored and working item texts and sets the fetched
// item number (steps 3-7 of ReadItem). Shared with ReadName.
void ReadItemNumber(State& s, int m);
// The same reads, with the text expanded only as far as the end of its
// name (StoredNamePart).
void ReadItemNumberToName(State& s, int m);
// Reads and expands the item at the current item number (1 when out of range).
void ReadItem(State& s);

}  // namespace vol

// Item reader: the code table and ReadItem, the procedures that read an
// item's records into the state. What they do with the bytes is
// db/item_text.h.
#pragma once
#include <string>
#include <string_view>

#include "base/state.h"
#include "db/item_text.h"

namespace vol {

// Fills the kCodePairs entries of the code table in code order.
void BuildCodeTable(State& s);
// Sets the working item text to the expansion of `stored`.
void ExpandText(State& s, std::string_view stored);

// The stored bytes of item m (1..number of items): from its offset to the
// next item's offset, the last item to the end of the item text file. An
// offset below 1, an offset that falls or a text longer than
// kMaxItemTextBytes raises the fatal error.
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

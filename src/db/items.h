// Item reader: the code table and the reads of an item's records. What is
// done with the bytes is db/item_text.h.
#pragma once
#include <string>
#include <string_view>

#include "base/database.h"
#include "db/item_text.h"

namespace vol {

// Fills the kCodePairs entries of the code table in code order.
void BuildCodeTable(Database& db);
// Sets the working item text r.text to the expansion of `stored`.
void ExpandText(ItemRead& r, std::string_view stored);

// The stored bytes of item m (1..number of items): from its offset to the
// next item's offset, the last item to the end of the item text file. An
// offset below 1, an offset that falls or a text longer than
// kMaxItemTextBytes raises the fatal error.
std::string ReadStoredText(Database& db, int m);
// The same into *out, whose room is used again.
void ReadStoredText(Database& db, int m, std::string* out);
// Reads item m into r: its number, its stored bytes and their expansion.
void ReadItemNumber(Database& db, int m, ItemRead& r);
// The same reads, with the text expanded only as far as the end of its
// name (StoredNamePart).
void ReadItemNumberToName(Database& db, int m, ItemRead& r);
// Reads item `item` into r, making it 1 first when it is out of range.
void ReadItem(Database& db, int& item, ItemRead& r);

}  // namespace vol

// Item reader: the two-character code table, its expansion and ReadItem.
#pragma once
#include <string>
#include <string_view>

#include "base/state.h"

namespace vol {

// Fills the 132 entries of the code table (codes 123..254) in code order.
void BuildCodeTable(State& s);
// Sets the working item text to the expansion of `stored`: bytes up to 122
// stand for themselves, 123..254 for their pair, 255 for nothing.
void ExpandText(State& s, std::string_view stored);
// Reads and expands the item at the current item number (1 when out of range).
void ReadItem(State& s);
// Steps 3-7 of ReadItem for item m (1..number of items): fills the stored
// and working item texts and the fetched item number. Shared with ReadName.
void ReadItemNumber(State& s, int m);

// The fixed pair of code byte 123..254.
std::string_view CodePair(int code);

}  // namespace vol

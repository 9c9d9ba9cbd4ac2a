// Name order reader: a name number to its item and the item's name.
#pragma once
#include <string>
#include <string_view>

#include "base/state.h"

namespace vol {

// The part of an expanded item text before its first ":" and then before
// its first "*".
std::string ExtractName(std::string_view text);
// The same as a view into `text`.
std::string_view NameIn(std::string_view text);
// The item number of name k (1..number of names) in the name order file;
// item 1 when the entry is no item number.
int ItemOfName(State& s, int k);
// Reads the name at the current name number (1 when out of range); fills
// the current name text, the working item text and the fetched item number.
// The current item number is not changed.
void ReadName(State& s);

}  // namespace vol

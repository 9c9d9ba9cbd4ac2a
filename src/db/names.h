// Name order reader: a name number to its item and the item's name (the
// name of a text is NameIn, db/item_text.h).
#pragma once
#include "base/state.h"
#include "db/item_text.h"

namespace vol {

// The item number of name k (1..number of names) in the name order file;
// item 1 when the entry is no item number.
int ItemOfName(State& s, int k);
// Reads the name at the current name number (1 when out of range); fills
// the current name text, the working item text and the fetched item number.
// The current item number is not changed.
void ReadName(State& s);
// ReadName for a find that compares the name and then reads the item again
// to show it: the same records are read, the name text and the fetched
// item number are the same, but the working item text is expanded only as
// far as the end of the name.
void ReadNameToCompare(State& s);

}  // namespace vol

// Name order reader: a name number to its item and the item's name (the
// name of a text is NameIn, db/item_text.h).
#pragma once
#include <string>

#include "base/database.h"
#include "db/item_text.h"

namespace vol {

// The item number of name k (1..number of names) in the name order file;
// item 1 when the entry is no item number.
int ItemOfName(Database& db, int k);
// Reads name `name` (made 1 first when it is out of range): its item into r
// and its name text into `text`.
void ReadName(Database& db, int& name, ItemRead& r, std::string& text);
// ReadName for a find that compares the name and then reads the item again
// to show it: the same records are read, the name text and the item number
// are the same, but r.text is expanded only as far as the end of the name.
void ReadNameToCompare(Database& db, int& name, ItemRead& r, std::string& text);

}  // namespace vol

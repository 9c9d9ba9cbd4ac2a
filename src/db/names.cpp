/*
 * Reads a name by way of the name order file: name number to item number, then the item, then the
 * name cut from its expanded text; both public readers share ReadNameWith and differ in the item
 * reader they pass.
 */
#include "db/names.h"

#include "db/items.h"

namespace vol {

int ItemOfName(Database& db, int k) {
  const int m = db.files.ReadRecord(kNameFile, k, 2);
  return m < 1 || m > db.number_of_items ? 1 : m;
}

namespace {

// Name `name`'s item read with `read_item`, and its name taken.
void ReadNameWith(Database& db, int& name, ItemRead& r, std::string& text,
                  void (*read_item)(Database&, int, ItemRead&)) {
  r.stored.clear();
  text.clear();
  if (name < 1 || name > db.number_of_names) name = 1;
  read_item(db, ItemOfName(db, name), r);
  text.assign(NameIn(r.text));
}

}  // namespace

void ReadName(Database& db, int& name, ItemRead& r, std::string& text) {
  ReadNameWith(db, name, r, text, ReadItemNumber);
}

void ReadNameToCompare(Database& db, int& name, ItemRead& r, std::string& text) {
  ReadNameWith(db, name, r, text, ReadItemNumberToName);
}

}  // namespace vol

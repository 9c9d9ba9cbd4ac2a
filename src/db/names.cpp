#include "db/names.h"

#include "db/items.h"

namespace vol {

int ItemOfName(State& s, int k) {
  const int m = s.files.ReadRecord(kNameFile, k, 2);
  return m < 1 || m > s.number_of_items ? 1 : m;
}

namespace {

// The current name's item read with `read_item`, and its name taken.
void ReadNameWith(State& s, void (*read_item)(State&, int)) {
  s.stored_text.clear();
  s.current_name_text.clear();
  if (s.current_name < 1 || s.current_name > s.number_of_names) s.current_name = 1;
  read_item(s, ItemOfName(s, s.current_name));
  s.current_name_text.assign(NameIn(s.working_text));
}

}  // namespace

void ReadName(State& s) { ReadNameWith(s, ReadItemNumber); }

void ReadNameToCompare(State& s) { ReadNameWith(s, ReadItemNumberToName); }

}  // namespace vol

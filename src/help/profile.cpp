#include "help/profile.h"

#include <algorithm>
#include <string>
#include <string_view>

namespace vol {

void ShowProfile(State& s) {
  Console& c = s.con;
  c.ClearScreen();
  int scf = 0, states = 0, countries = 0;
  for (int r = 1; r <= s.db.geo_row_count; ++r) {
    const size_t len = s.db.geo[r].code.size();
    if (len == 3) ++scf;
    if (len == 2) ++states;
    if (len > 3) ++countries;
  }
  View* view = c.view();
  if (view) view->Page();
  // A label at column 5 and what follows it, as text for a view too.
  auto line = [&](int row, std::string_view label, const std::string& value) {
    c.MoveCursor(row, 5);
    c.WriteText(label);
    c.WriteText(value);
    if (view) view->PageLine(row, std::string(label) + value);
  };
  // A count as the console's number format writes it (WriteNumber).
  auto number = [](long n) {
    return (n < 0 ? "-" : " ") + std::to_string(n < 0 ? -static_cast<long long>(n) : n) + " ";
  };
  line(2, "Name of database: ", s.db.base_name);
  line(3, "Date created: ", s.db.creation_date);
  line(4, "Number of records:", number(s.db.number_of_items));
  line(5, "Number of keywords:", number(s.db.number_of_keywords));
  line(6, "Number of GEO's:", number(s.db.geo_row_count));
  line(7, "Number of SCF's:", number(scf));
  line(8, "Number of states:", number(states));
  line(9, "Number of countries:", number(countries));
  // Held to 0 to the number of records: a first non-address item beyond
  // the items (tables that are not the files', which check names) gives no
  // count below 0 or above the records.
  const bool none = s.db.first_non_address == 0;
  const int with =
      none ? s.db.number_of_items
           : std::clamp(s.db.first_non_address - 1, 0, std::max(s.db.number_of_items, 0));
  line(10, "Records with an address:", number(with));
  line(11, "Records with no address:", number(std::max(s.db.number_of_items, 0) - with));
  c.SetFocus(2, 5);  // the page's first line
  c.MoveCursor(23, 3);
  c.WriteText("Press any key to return to the previous screen...");
  if (view) view->Prompt("Press any key to return to the previous screen...");
  c.WaitForAnyKey();
  s.key = c.TakeKey();
  s.key.clear();
}

}  // namespace vol

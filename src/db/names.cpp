#include "db/names.h"

#include "db/items.h"

namespace vol {

std::string ExtractName(std::string_view text) {
  if (auto p = text.find(':'); p != std::string_view::npos) text = text.substr(0, p);
  if (auto p = text.find('*'); p != std::string_view::npos) text = text.substr(0, p);
  return std::string(text);
}

void ReadName(State& s) {
  s.stored_text.clear();
  s.current_name_text.clear();
  if (s.current_name < 1 || s.current_name > s.number_of_names) s.current_name = 1;
  int m = s.files.ReadRecord(kNameFile, s.current_name, 2);
  if (m < 1 || m > s.number_of_items) m = 1;
  ReadItemNumber(s, m);
  s.current_name_text = ExtractName(s.working_text);
}

}  // namespace vol

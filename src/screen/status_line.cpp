#include "screen/status_line.h"

namespace vol {

std::string StatusLine(const std::string& position, const std::string& note) {
  if (note.empty()) return position;
  if (position.empty()) return note;
  std::string line = position + kStatusApart + note;
  // Too long for the line: the note whole, the position without the place
  // after its first part.
  if (line.size() > static_cast<size_t>(kCols))
    line = position.substr(0, position.find(kStatusApart)) + kStatusApart + note;
  return line;
}

void ShowStatus(Console& con, const std::string& position, const std::string& note) {
  con.SetStatus(StatusLine(position, note));
  if (View* v = con.view()) v->Status(position, note);
}

}  // namespace vol

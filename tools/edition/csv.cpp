#include "edition/csv.h"

namespace vol::edition {

std::vector<CsvRow> ReadCsv(std::string_view text, std::vector<CsvFault>& faults) {
  std::vector<CsvRow> rows;
  if (text.starts_with("\xEF\xBB\xBF")) text.remove_prefix(3);
  size_t i = 0;
  const size_t n = text.size();
  int row = 0;
  while (i < n) {
    CsvRow r;
    r.row = ++row;
    bool row_done = false;
    while (!row_done) {
      std::string cell;
      const int column = static_cast<int>(r.cells.size()) + 1;
      if (i < n && text[i] == '"') {
        const int opened_row = row;
        ++i;
        bool closed = false;
        while (i < n) {
          char c = text[i++];
          if (c == '"') {
            if (i < n && text[i] == '"') {
              cell.push_back('"');
              ++i;
            } else {
              closed = true;
              break;
            }
          } else {
            cell.push_back(c);
          }
        }
        if (!closed) {
          faults.push_back({opened_row, column,
                            "the quoted cell is never closed: a quote (\") is missing at its end"});
        } else if (i < n && text[i] != ',' && text[i] != '\n' && text[i] != '\r') {
          faults.push_back({row, column,
                            "text after the closing quote of a quoted cell; a quote inside a "
                            "cell is written twice (\"\")"});
          while (i < n && text[i] != ',' && text[i] != '\n' && text[i] != '\r') ++i;
        }
      } else {
        bool reported = false;
        while (i < n && text[i] != ',' && text[i] != '\n' && text[i] != '\r') {
          if (text[i] == '"' && !reported) {
            faults.push_back({row, column,
                              "a quote (\") inside a cell that does not begin with one; put "
                              "the whole cell in quotes and write the quote twice"});
            reported = true;
          }
          cell.push_back(text[i++]);
        }
      }
      r.cells.push_back(std::move(cell));
      if (i >= n) {
        row_done = true;
      } else if (text[i] == ',') {
        ++i;
      } else {
        // A row ends with CRLF, LF or CR.
        if (text[i] == '\r' && i + 1 < n && text[i + 1] == '\n') ++i;
        ++i;
        row_done = true;
      }
    }
    rows.push_back(std::move(r));
  }
  return rows;
}

}  // namespace vol::edition

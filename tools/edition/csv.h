// Reading a spreadsheet saved as CSV (RFC 4180): cells separated by
// commas, rows ended by CRLF, LF or CR; a cell in double quotes may hold
// commas, line breaks and quotes written twice. A UTF-8 byte-order mark at
// the start is skipped.
#pragma once
#include <string>
#include <string_view>
#include <vector>

namespace vol::edition {

struct CsvRow {
  int row = 0;  // as the spreadsheet numbers it: the header is row 1
  std::vector<std::string> cells;
};

struct CsvFault {
  int row = 0;
  int column = 0;  // 1 is the first cell of the row
  std::string words;
};

// Every row of the text. What breaks the format (a quoted cell never
// closed, text after a closing quote, a quote inside a cell that does not
// begin with one) goes to `faults`; reading goes on with the next cell.
std::vector<CsvRow> ReadCsv(std::string_view text, std::vector<CsvFault>& faults);

}  // namespace vol::edition

// Reading a spreadsheet saved as CSV (RFC 4180): cells separated by
// commas, rows ended by CRLF, LF or CR; a cell in double quotes may hold
// the separator, line breaks and quotes written twice. A UTF-8 byte-order
// mark at the start is skipped.
//
// Many spreadsheets save CSV with semicolons or tabs between the cells (in
// locales whose decimal mark is the comma). The separator is taken from the
// header row, the first row with a cell that is not empty: the comma when
// it has one outside quotes, otherwise the semicolon, otherwise the tab.
// Rows are read one at a time, and none may be longer than kMaxCsvRowBytes.
#pragma once
#include <string>
#include <string_view>
#include <vector>

#include "edition/input.h"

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

// Far more than any row of an edition needs (an item box holds 11 lines of
// 44 characters), and little enough to keep in memory.
inline constexpr size_t kMaxCsvRowBytes = size_t{1} << 20;

class CsvReader {
 public:
  explicit CsvReader(TextInput& in);

  // The next row, false at the end of the text. What breaks the format (a
  // quoted cell never closed, text after a closing quote, a quote inside a
  // cell that does not begin with one) goes to `faults` and reading goes
  // on with the next cell; a row longer than kMaxCsvRowBytes ends the
  // reading with a fault.
  bool Next(CsvRow& row, std::vector<CsvFault>& faults);

  // The separator between cells: ',', ';' or '\t' ('\0' before the header).
  char separator() const { return separator_; }

 private:
  enum class End { kCell, kRow, kText };
  End ReadCell(std::string& cell, int column, std::vector<CsvFault>& faults);
  End ReadQuoted(std::string& cell, int column, std::vector<CsvFault>& faults);
  End Ending(int c);
  bool IsSeparator(int c) const;
  bool Keep(std::string& cell, int c, int column, std::vector<CsvFault>& faults);
  void Settle(CsvRow& row);

  TextInput& in_;
  char separator_ = '\0';
  std::vector<char> between_;  // header row: the separator after each cell
  int row_ = 0;
  size_t row_bytes_ = 0;
  bool too_long_ = false;
};

// Every row of `text`, for a text already in memory.
std::vector<CsvRow> ReadCsv(std::string_view text, std::vector<CsvFault>& faults);

// The spreadsheet's name of a column: 1 is "A", 27 "AA".
std::string ColumnLetters(int column);

}  // namespace vol::edition

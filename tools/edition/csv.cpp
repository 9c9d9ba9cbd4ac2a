/*
 * Turns CSV bytes into rows of cells, one row per call of Next, which runs ReadCell until a cell
 * ends with its row or the text. Until a row with a filled cell has settled the separator, a
 * comma, semicolon or tab each ends a cell and is noted in between_; Settle then picks one and
 * mends that row. Faults are collected and reading goes on, except that a row past the size limit
 * sets too_long_ and stops the reader for good.
 */
#include "edition/csv.h"

namespace vol::edition {

CsvReader::CsvReader(TextInput& in) : in_(in) { in_.SkipByteOrderMark(); }

bool CsvReader::IsSeparator(int c) const {
  if (separator_ == '\0') return c == ',' || c == ';' || c == '\t';
  return c == separator_;
}

// A byte of the cell; false (after the fault) once the row is too long.
bool CsvReader::Keep(std::string& cell, int c, int column, std::vector<CsvFault>& faults) {
  // Counts only the bytes kept in cells, across the whole row: separators, enclosing quotes and
  // skipped text are left out.
  if (++row_bytes_ > kMaxCsvRowBytes) {
    faults.push_back({row_, column,
                      "the row is longer than " + std::to_string(kMaxCsvRowBytes) +
                          " bytes, far more than an item can hold; reading stops here"});
    too_long_ = true;
    return false;
  }
  cell.push_back(static_cast<char>(c));
  return true;
}

// What the byte after a cell (already read) makes of it.
CsvReader::End CsvReader::Ending(int c) {
  if (c < 0) return End::kText;
  if (IsSeparator(c)) {
    // The last cell of a row adds nothing here, so between_ holds one entry fewer than the row has
    // cells, as Settle expects.
    if (separator_ == '\0') between_.push_back(static_cast<char>(c));
    return End::kCell;
  }
  // A row ends with CRLF, LF or CR.
  if (c == '\r' && in_.Peek() == '\n') in_.Get();
  return End::kRow;
}

CsvReader::End CsvReader::ReadQuoted(std::string& cell, int column, std::vector<CsvFault>& faults) {
  const int opened_row = row_;
  for (int c; (c = in_.Get()) >= 0;) {
    if (c == '"' && in_.Peek() == '"') {
      // Drops the second quote of the pair; c is still a quote and is kept below, so "" gives one.
      in_.Get();
    } else if (c == '"') {
      c = in_.Get();
      if (c >= 0 && c != '\n' && c != '\r' && !IsSeparator(c)) {
        faults.push_back({row_, column,
                          "text after the closing quote of a quoted cell; a quote inside a "
                          "cell is written twice (\"\")"});
        while (c >= 0 && c != '\n' && c != '\r' && !IsSeparator(c)) c = in_.Get();
      }
      return Ending(c);
    }
    if (!Keep(cell, c, column, faults)) return End::kText;
  }
  faults.push_back(
      {opened_row, column, "the quoted cell is never closed: a quote (\") is missing at its end"});
  return End::kText;
}

CsvReader::End CsvReader::ReadCell(std::string& cell, int column, std::vector<CsvFault>& faults) {
  if (in_.Peek() == '"') {
    in_.Get();
    return ReadQuoted(cell, column, faults);
  }
  bool reported = false;
  for (int c; (c = in_.Get()) >= 0;) {
    if (c == '\n' || c == '\r' || IsSeparator(c)) return Ending(c);
    if (c == '"' && !reported) {
      faults.push_back({row_, column,
                        "a quote (\") inside a cell that does not begin with one; put the "
                        "whole cell in quotes and write the quote twice"});
      reported = true;
    }
    if (!Keep(cell, c, column, faults)) return End::kText;
  }
  return End::kText;
}

// The header row decides the separator; cells it split at another one are
// joined again.
void CsvReader::Settle(CsvRow& row) {
  // A row of empty cells settles nothing: its separators are forgotten and the next row is tried.
  bool filled = false;
  for (const auto& c : row.cells) filled = filled || !c.empty();
  if (!filled) {
    between_.clear();
    return;
  }
  char chosen = ',';
  for (char want : {',', ';', '\t'}) {
    bool found = false;
    for (char b : between_) found = found || b == want;
    if (found) {
      chosen = want;
      break;
    }
  }
  std::vector<std::string> cells;
  for (size_t i = 0; i < row.cells.size(); ++i) {
    // For the header a;b,c the cells are a, b and c and the comma wins, so b rejoins a: "a;b" and
    // "c".
    if (i == 0 || between_[i - 1] == chosen) {
      cells.push_back(std::move(row.cells[i]));
    } else {
      cells.back() += between_[i - 1] + row.cells[i];
    }
  }
  row.cells = std::move(cells);
  separator_ = chosen;
  between_.clear();
}

bool CsvReader::Next(CsvRow& row, std::vector<CsvFault>& faults) {
  row.cells.clear();
  // A line break at the very end of the text therefore starts no extra empty row.
  if (too_long_ || in_.Peek() < 0) return false;
  row.row = ++row_;
  row_bytes_ = 0;
  for (End end = End::kCell; end == End::kCell;) {
    std::string cell;
    end = ReadCell(cell, static_cast<int>(row.cells.size()) + 1, faults);
    row.cells.push_back(std::move(cell));
  }
  // The row cut short is not delivered, though `row` already holds its cells.
  if (too_long_) return false;
  if (separator_ == '\0') Settle(row);
  return true;
}

std::vector<CsvRow> ReadCsv(std::string_view text, std::vector<CsvFault>& faults) {
  TextInput in(text);
  CsvReader reader(in);
  std::vector<CsvRow> rows;
  for (CsvRow r; reader.Next(r, faults);) rows.push_back(r);
  return rows;
}

std::string ColumnLetters(int column) {
  std::string letters;
  // There is no zero digit, hence the n - 1: 28 gives B, then n = 1 gives A in front, "AB". Zero
  // or less gives an empty string.
  for (int n = column; n > 0; n = (n - 1) / 26) {
    letters.insert(letters.begin(), static_cast<char>('A' + (n - 1) % 26));
  }
  return letters;
}

}  // namespace vol::edition

#include "edition/import.h"

#include <algorithm>
#include <array>
#include <optional>

#include "edition/chars.h"
#include "edition/csv.h"
#include "edition/export.h"

namespace vol::edition {
namespace {

enum Column {
  kItem,
  kNameNumber,
  kName,
  kLocation,
  kState,
  kScf,
  kZip,
  kCountry,
  kKeywords,
  kLines,
  kDate,
  kColumns
};
constexpr std::array<const char*, kColumns> kColumnNames = {
    "item", "name_number", "name",     "location", "state", "scf",
    "zip",  "country",     "keywords", "lines",    "date"};

std::string Lower(std::string_view s) {
  std::string l(s);
  for (char& c : l) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return l;
}

std::string_view Trimmed(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
  return s;
}

std::vector<std::string> SplitLines(const std::string& cell) {
  std::vector<std::string> lines;
  if (cell.empty()) return lines;
  std::string cur;
  for (size_t i = 0; i < cell.size(); ++i) {
    char c = cell[i];
    if (c == '\r' || c == '\n') {
      lines.push_back(cur);
      cur.clear();
      if (c == '\r' && i + 1 < cell.size() && cell[i + 1] == '\n') ++i;
    } else {
      cur.push_back(c);
    }
  }
  lines.push_back(cur);
  return lines;
}

std::vector<std::string> SplitWords(const std::string& cell) {
  std::vector<std::string> words;
  std::string cur;
  for (char c : cell) {
    if (c == ' ' || c == '\t' || c == '\r' || c == '\n') {
      if (!cur.empty()) words.push_back(cur);
      cur.clear();
    } else {
      cur.push_back(c);
    }
  }
  if (!cur.empty()) words.push_back(cur);
  return words;
}

std::string ColumnList() {
  std::string s;
  for (size_t i = 0; i < kColumnNames.size(); ++i) {
    s += (i ? ", " : "") + std::string(kColumnNames[i]);
  }
  return s;
}

}  // namespace

bool IsCsvPath(std::string_view path) {
  return path.size() > 4 && Lower(path.substr(path.size() - 4)) == ".csv";
}

Source ImportCsv(std::string_view csv, const std::string& path, const SourceOptions& options,
                 Diagnostics& diag, CellMap& cells) {
  diag.path = path;
  cells = CellMap{};
  std::vector<CsvFault> faults;
  std::vector<CsvRow> rows = ReadCsv(csv, faults);
  for (const auto& f : faults) diag.AddCell(f.row, f.column, f.words);
  if (!faults.empty()) return Source{};

  auto blank = [](const CsvRow& r) {
    for (const auto& c : r.cells) {
      if (!Trimmed(c).empty()) return false;
    }
    return true;
  };
  size_t first = 0;
  while (first < rows.size() && blank(rows[first])) ++first;
  if (first == rows.size()) {
    diag.Add(0, "no header row: the first row names the columns (" + ColumnList() +
                    "), as export --format csv writes them");
    return Source{};
  }

  // The header.
  const CsvRow& header = rows[first];
  std::array<int, kColumns> col{};  // 1-based column of each field, 0 when absent
  bool header_ok = true;
  if (header.cells.size() == 1) {
    for (char sep : {';', '\t'}) {
      if (header.cells[0].find(sep) != std::string::npos) {
        diag.AddCell(header.row, 1,
                     std::string("the cells are separated by ") + (sep == ';' ? "\";\"" : "tabs") +
                         "; save the spreadsheet as CSV with commas between the cells");
        return Source{};
      }
    }
  }
  for (size_t c = 0; c < header.cells.size(); ++c) {
    std::string name = Lower(Trimmed(CsvCellValue(header.cells[c])));
    if (c == 0 && name.starts_with("\xEF\xBB\xBF")) name.erase(0, 3);
    const int column = static_cast<int>(c) + 1;
    size_t k = 0;
    while (k < kColumnNames.size() && name != kColumnNames[k]) ++k;
    if (k == kColumnNames.size() && name.empty()) {
      // A column without a name, as spreadsheets leave after the last
      // one: nothing, as long as nothing is written in it.
      for (size_t r = first + 1; r < rows.size(); ++r) {
        if (c < rows[r].cells.size() && !Trimmed(rows[r].cells[c]).empty()) {
          diag.AddCell(rows[r].row, column,
                       "a cell in a column without a name in the header row; name the "
                       "column or empty the cell");
          header_ok = false;
          break;
        }
      }
    } else if (k == kColumnNames.size()) {
      diag.AddCell(
          header.row, column,
          "unknown column \"" + ShownText(header.cells[c]) + "\"; the columns are " + ColumnList());
      header_ok = false;
    } else if (col[k] != 0) {
      diag.AddCell(header.row, column,
                   "the column \"" + name + "\" is named twice (first in column " +
                       std::to_string(col[k]) + ")");
      header_ok = false;
    } else {
      col[k] = column;
    }
  }
  if (header_ok && col[kLines] == 0) {
    diag.AddCell(header.row, 1,
                 "no column \"lines\": the header row names the columns, and the display "
                 "lines of each item are the one column every edition needs");
    header_ok = false;
  }
  if (!header_ok) return Source{};
  cells.state = col[kState];
  cells.zip = col[kZip];
  cells.country = col[kCountry];

  // The source, line by line, each line with the cell it came from.
  std::string text;
  std::vector<CellMap::Origin> origins;
  auto emit = [&](const std::string& line, int row, int column, int cell_line = 0) {
    text += line;
    text += '\n';
    origins.push_back({row, column, cell_line});
  };
  std::string body;
  std::vector<CellMap::Origin> body_origins;
  std::optional<std::string> date;
  int date_row = 0;
  for (size_t r = first + 1; r < rows.size(); ++r) {
    const CsvRow& row = rows[r];
    if (blank(row)) continue;
    if (row.cells.size() != header.cells.size()) {
      diag.AddCell(row.row, static_cast<int>(std::min(row.cells.size(), header.cells.size())),
                   "the row has " + std::to_string(row.cells.size()) + " cells, the header " +
                       std::to_string(header.cells.size()) +
                       "; a cell holding a comma needs quotes around it");
      continue;
    }
    std::array<std::string, kColumns> cell;
    bool ok = true;
    for (size_t k = 0; k < kColumns; ++k) {
      if (col[k] == 0) continue;
      cell[k] = CsvCellValue(row.cells[static_cast<size_t>(col[k]) - 1]);
      if (k != kLines && k != kKeywords && cell[k].find_first_of("\r\n") != std::string::npos) {
        diag.AddCell(
            row.row, col[k],
            std::string("a line break in the ") + kColumnNames[k] + " cell, which holds one line");
        ok = false;
      }
    }
    if (!ok) continue;
    auto at = [&](Column k) { return col[k] != 0 ? col[k] : col[kLines]; };

    // The date: one for the edition.
    std::string d(Trimmed(cell[kDate]));
    if (!d.empty()) {
      if (!date) {
        date = d;
        date_row = row.row;
      } else if (*date != d) {
        diag.AddCell(row.row, col[kDate],
                     "the date \"" + ShownText(d) + "\" differs from \"" + ShownText(*date) +
                         "\" in row " + std::to_string(date_row) + "; an edition has one date");
      }
    }

    // The location.
    std::string kind = Lower(Trimmed(cell[kLocation]));
    std::string state(Trimmed(cell[kState])), zip(Trimmed(cell[kZip]));
    std::string country(Trimmed(cell[kCountry]));
    if (kind.empty()) {
      kind = !state.empty() || !zip.empty() ? "us" : !country.empty() ? "country" : "none";
    }
    std::string where;
    if (kind == "us") {
      if (!country.empty()) {
        diag.AddCell(row.row, col[kCountry],
                     "a US location has no country; empty the country cell, or make the "
                     "location \"country\"");
        ok = false;
      }
      struct Needed {
        Column k;
        const char* what;
        const char* example;
      };
      for (const Needed& n : {Needed{kState, "state", "MA"}, Needed{kZip, "ZIP code", "01002"}}) {
        const Column k = n.k;
        const char* what = n.what;
        const char* example = n.example;
        const std::string& v = k == kState ? state : zip;
        if (v.empty()) {
          diag.AddCell(row.row, at(k),
                       std::string("a US location needs a ") + what + " (as \"" + example + "\")" +
                           (col[k] == 0 ? "; add the column " + std::string(kColumnNames[k]) : ""));
          ok = false;
        } else if (v.find_first_of(" \t") != std::string::npos || (k == kState && v.size() != 2)) {
          // Two characters, so that no state cell reads as "country" or "none".
          diag.AddCell(row.row, col[k],
                       std::string("the ") + what + " \"" + ShownText(v) + "\" is one word" +
                           (k == kState ? " of two letters" : "") + ", as \"" + example + "\"");
          ok = false;
        }
      }
      where = "where: " + state + " " + zip;
    } else if (kind == "country") {
      if (!state.empty() || !zip.empty()) {
        diag.AddCell(row.row, col[!state.empty() ? kState : kZip],
                     "a location in a country has no state or ZIP code; empty the cell, or "
                     "make the location \"us\"");
        ok = false;
      }
      if (country.empty()) {
        diag.AddCell(row.row, at(kCountry),
                     "a location in a country needs the country's name (as \"THAILAND\")");
        ok = false;
      }
      where = "where: country " + country;
    } else if (kind == "none") {
      if (!state.empty() || !zip.empty() || !country.empty()) {
        diag.AddCell(row.row,
                     col[!state.empty() ? kState
                         : !zip.empty() ? kZip
                                        : kCountry],
                     "the location is \"none\" but the row gives one; empty the cell, or make "
                     "the location \"us\" or \"country\"");
        ok = false;
      }
      where = "where: none";
    } else {
      diag.AddCell(row.row, col[kLocation],
                   "location \"" + ShownText(cell[kLocation]) +
                       "\": write us, country or none, or leave it empty");
      ok = false;
    }

    // The lines, less the keyword lines build adds; the name is the first.
    std::vector<std::string> keywords = SplitWords(cell[kKeywords]);
    std::vector<std::string> lines = WrittenLines(SplitLines(cell[kLines]), keywords);
    std::string name(Trimmed(cell[kName]));
    if (!name.empty()) {
      std::string first_line = lines.empty() ? "" : std::string(Trimmed(lines[0]));
      if (name != first_line) {
        diag.AddCell(row.row, col[kName],
                     "the name \"" + ShownText(name) + "\" is not the first line \"" +
                         ShownText(first_line) +
                         "\" of the lines; the first line is the item's name: make them "
                         "the same, or leave the name empty");
        ok = false;
      }
    }
    if (!ok) continue;

    body += "item\n";
    body_origins.push_back({row.row, col[kLines], 0});
    body += where + "\n";
    body_origins.push_back(
        {row.row, col[kLocation] != 0 ? col[kLocation] : at(kind == "country" ? kCountry : kZip),
         0});
    if (!keywords.empty()) {
      std::string kw = "keywords:";
      for (const auto& k : keywords) kw += " " + k;
      body += kw + "\n";
      body_origins.push_back({row.row, col[kKeywords], 0});
    }
    for (size_t i = 0; i < lines.size(); ++i) {
      body += lines[i].empty() ? "|\n" : "| " + lines[i] + "\n";
      body_origins.push_back({row.row, col[kLines], static_cast<int>(i) + 1});
    }
  }
  if (!date) {
    diag.Add(0, col[kDate] == 0
                    ? "no column \"date\": the edition needs its creation date; add the column "
                      "and write the date in one row, as \"September 18, 1992\""
                    : "no row gives the edition's creation date; write it in the date column "
                      "of one row, as \"September 18, 1992\"");
    emit("date: -", 0, 0);  // stands in, so that the date is reported once
  } else {
    emit("date: " + *date, date_row, col[kDate]);
  }
  text += body;
  origins.insert(origins.end(), body_origins.begin(), body_origins.end());
  cells.lines = std::move(origins);
  diag.cells = &cells;
  return ParseSource(text, path, diag, options);
}

}  // namespace vol::edition

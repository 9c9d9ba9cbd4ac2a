#include "edition/import.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <ctime>
#include <map>
#include <optional>
#include <set>

#include "edition/chars.h"
#include "edition/countries.h"
#include "edition/csv.h"
#include "edition/export.h"
#include "edition/item_id.h"
#include "edition/states.h"
#include "edition/text.h"

namespace vol::edition {
namespace {

enum Kind {
  kItem,
  kNameNumber,
  kScf,
  kName,
  kLocation,
  kState,
  kZip,
  kCountry,
  kKeywords,
  kLines,
  kDate,
  kCity,
  kStreet,
  kPhone,
  kNotes,
  kId,
  kType,
  kFirst,
  kLast,
  kEmail,
  kWeb,
  kKinds
};

// The names a header cell may give a column. Those of `kStreet`, `kPhone`
// and `kNotes` may come several times, numbered ("address 2", "phone2").
struct KnownName {
  // Must be spelled as NameOf leaves a header cell: small letters, single blanks, no "_".
  // "Name_Number" in a spreadsheet finds "name number".
  const char* name;
  Kind kind;
};
constexpr KnownName kNames[] = {{"item", kItem},
                                {"name number", kNameNumber},
                                {"scf", kScf},
                                {"name", kName},
                                {"location", kLocation},
                                {"state", kState},
                                {"zip", kZip},
                                {"country", kCountry},
                                {"keywords", kKeywords},
                                {"lines", kLines},
                                {"date", kDate},
                                {"city", kCity},
                                {"street", kStreet},
                                {"address", kStreet},
                                {"phone", kPhone},
                                {"notes", kNotes},
                                // The names people give these columns.
                                {"telephone", kPhone},
                                {"tel", kPhone},
                                {"phone number", kPhone},
                                {"note", kNotes},
                                {"comments", kNotes},
                                {"organisation", kName},
                                {"organization", kName},
                                {"company", kName},
                                {"province", kState},
                                {"region", kState},
                                {"state/province", kState},
                                {"postal code", kZip},
                                {"postcode", kZip},
                                {"post code", kZip},
                                {"zip code", kZip},
                                {"zip/postal code", kZip},
                                {"id", kId},
                                {"kind", kType},
                                {"type", kType},
                                {"first name", kFirst},
                                {"first", kFirst},
                                {"given name", kFirst},
                                {"given", kFirst},
                                {"forename", kFirst},
                                {"firstname", kFirst},
                                {"last name", kLast},
                                {"last", kLast},
                                {"surname", kLast},
                                {"family name", kLast},
                                {"lastname", kLast},
                                {"email", kEmail},
                                {"e-mail", kEmail},
                                {"e mail", kEmail},
                                {"mail", kEmail},
                                {"email address", kEmail},
                                {"e-mail address", kEmail},
                                {"web", kWeb},
                                {"website", kWeb},
                                {"web site", kWeb},
                                {"web address", kWeb},
                                {"url", kWeb},
                                {"homepage", kWeb},
                                {"home page", kWeb}};

constexpr const char* kColumnList =
    "item, name_number, name, location, state, scf, zip, country, keywords, lines, date, "
    "and for a member list id, kind (person or organisation), first name, last name, street "
    "(or address 1, address 2, ...), city, phone, email, web (each one or more) and notes";

const char* KindName(Kind k) {
  for (const auto& n : kNames) {
    if (n.kind == k) return n.name;
  }
  return "";
}

bool Many(Kind k) { return k == kStreet || k == kPhone || k == kNotes || k == kEmail || k == kWeb; }
// The cells that hold one line.
bool OneLine(Kind k) { return k != kLines && k != kKeywords && !Many(k); }

// Changes ASCII letters only, whatever the locale; other bytes, such as those of UTF-8 letters,
// pass through as they are.
std::string Lower(std::string_view s) {
  std::string l(s);
  for (char& c : l) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return l;
}

std::string Upper(std::string_view s) {
  std::string u(s);
  for (char& c : u) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return u;
}

// The result is a view into the caller's text and must be copied if it is to outlive it. Line
// breaks are not trimmed, so a cell that holds only a line break does not count as blank.
std::string_view Trimmed(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
  return s;
}

// Keeps empty lines, since a line's place in the cell is used in messages: "a\n\nb" gives "a", "",
// "b", and "a\n" gives "a" and "". An empty cell gives no lines at all.
std::vector<std::string> SplitLines(const std::string& cell) {
  std::vector<std::string> lines;
  if (cell.empty()) return lines;
  std::string cur;
  for (size_t i = 0; i < cell.size(); ++i) {
    char c = cell[i];
    if (c == '\r' || c == '\n') {
      lines.push_back(cur);
      cur.clear();
      // Skips the LF of a CR LF pair, which would otherwise count as a second break and add an
      // empty line.
      if (c == '\r' && i + 1 < cell.size() && cell[i + 1] == '\n') ++i;
    } else {
      cur.push_back(c);
    }
  }
  lines.push_back(cur);
  return lines;
}

// Runs of blanks and line breaks separate words and never yield an empty one, so a blank cell
// gives an empty list.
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

// Each character outside ASCII as its nearest ASCII spelling, where it has one.
std::string AsciiText(std::string_view s) {
  std::string out;
  for (size_t pos = 0; pos < s.size();) {
    const size_t start = pos;
    char32_t cp = 0;
    const bool ok = NextUtf8(s, pos, cp);
    const std::string to = ok && cp >= 0x80 ? AsciiFor(cp) : "";
    out += to.empty() ? std::string(s.substr(start, pos - start)) : to;
  }
  return out;
}

size_t Utf8Length(std::string_view s) {
  size_t n = 0;
  for (unsigned char c : s) n += (c & 0xC0) != 0x80;
  return n;
}

// Today's date as the edition writes dates, "January 3, 2027"; the date
// of SOURCE_DATE_EPOCH where it is set, so that a build can be repeated.
std::string TodayText() {
  std::time_t now = std::time(nullptr);
  if (const char* epoch = std::getenv("SOURCE_DATE_EPOCH"); epoch != nullptr && *epoch != 0) {
    char* end = nullptr;
    const long long v = std::strtoll(epoch, &end, 10);
    if (end != nullptr && *end == 0 && v >= 0) now = static_cast<std::time_t>(v);
  }
  std::tm tm{};
  gmtime_r(&now, &tm);
  static constexpr const char* kMonths[] = {"January",   "February", "March",    "April",
                                            "May",       "June",     "July",     "August",
                                            "September", "October",  "November", "December"};
  return std::string(kMonths[tm.tm_mon]) + " " + std::to_string(tm.tm_mday) + ", " +
         std::to_string(tm.tm_year + 1900);
}

bool AllDigits(std::string_view s) {
  return !s.empty() && std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// A header cell as a column name: lower case, "_" as a blank, blanks
// single, and a number at its end apart ("Address_2" is "address", 2).
struct ColumnName {
  std::string base;
  int number = 0;  // 0: none given
};
// For " Address__2 " the loop drops the leading blank and the second "_", leaving "address 2",
// which is then split into "address" and 2.
ColumnName NameOf(std::string_view cell) {
  std::string words;
  for (char c : Lower(cell)) {
    if (c == '_' || c == '\t') c = ' ';
    if (c == ' ' && (words.empty() || words.back() == ' ')) continue;
    words.push_back(c);
  }
  while (!words.empty() && words.back() == ' ') words.pop_back();
  ColumnName n{words, 0};
  // Ends up as the index where the digits at the end begin. A name made only of digits stays
  // whole, and so does one with more than three at its end, which also keeps std::stoi within
  // range: "phone1234" is looked up as it stands.
  size_t digits = words.size();
  while (digits > 0 && words[digits - 1] >= '0' && words[digits - 1] <= '9') --digits;
  if (digits < words.size() && digits > 0 && words.size() - digits <= 3) {
    n.number = std::stoi(words.substr(digits));
    n.base = words.substr(0, digits);
    while (!n.base.empty() && n.base.back() == ' ') n.base.pop_back();
  }
  return n;
}

// The columns of a spreadsheet, from its header row.
struct Columns {
  std::array<int, kKinds> col{};  // 1-based column of each kind, 0 when absent
  // The columns of the kinds that may come several times, in the order
  // their lines go: by number, then from left to right.
  std::array<std::vector<std::pair<int, int>>, kKinds> many;
  std::vector<int> unnamed;  // columns without a name
  // The number of cells in the header row. Row refuses rows of another width, and ReadCells relies
  // on that when it indexes cells without a check of its own.
  size_t width = 0;
};

// The cells of one row, by kind.
struct Cells {
  // Values as CsvCellValue gives them, not trimmed; each user trims. A column that is absent gives
  // an empty string, just as an empty cell does.
  std::array<std::string, kKinds> one;
  std::array<std::vector<std::pair<int, std::string>>, kKinds> many;  // (column, value)
};

class Importer {
 public:
  Importer(const std::string& path, const SourceOptions& options, Diagnostics& diag, CellMap& cells)
      : options_(options),
        reading_options_(options),
        diag_(diag),
        cells_(cells),
        reader_(path, diag, reading_options_) {}

  bool Header(const CsvRow& header);
  // False once reading must stop.
  bool Row(const CsvRow& row);
  Source Finish(bool had_header, char separator);

 private:
  void TakeColumn(const std::string& cell, int column, int row);
  bool Emit(const std::string& line, int row, int column, int cell_line = 0);
  std::optional<Cells> ReadCells(const CsvRow& row);
  // Display lines, each with the cell it comes from.
  using Shown = std::vector<std::pair<std::string, CellMap::Origin>>;
  void TakeDate(const Cells& v, int row);
  Shown Lines(const Cells& v, int row, std::vector<std::string>& keywords);
  void Compose(const Cells& v, int row, Shown& out);
  std::string Where(Cells& v, int row, const Shown& lines);
  bool RestoreCode(Cells& v, Kind k, int row);
  bool CheckUs(const Cells& v, int row);
  bool CheckCountry(const Cells& v, int row);
  std::string FoundWhere(const Shown& lines) const;
  void Notes(char separator);
  int At(Kind k) const { return cols_.col[k] != 0 ? cols_.col[k] : cols_.col[kLines]; }
  // The row's location is in a country other than the US.
  bool Abroad(const Cells& v) const;
  // The country row a country cell names (CANADA for "Canada", UNITED
  // KINGDOM for "UK"), or the name in capitals where it names none known.
  std::string CountryRow(std::string_view written) const;
  bool Person(const Cells& v, int row);
  std::string PersonName(const Cells& v, int row);
  std::vector<std::string> Keywords(const Cells& v, int row, bool exported);
  std::optional<Record> RecordOf(const Cells& v, const Cells& written, int row, bool person);
  bool HasParts(const Cells& v) const;
  void AddWrapped(const std::string& cell, int row, int column, Shown& out);

  const SourceOptions& options_;
  // How the source reader reads the lines: a member list's parts with
  // --ascii, since the record keeps them as written.
  SourceOptions reading_options_;
  Diagnostics& diag_;
  CellMap& cells_;
  SourceReader reader_;
  Columns cols_;
  int header_row_ = 0;
  bool reading_ = true;
  std::set<int> unnamed_reported_;
  std::optional<std::string> date_;
  int date_row_ = 0;
  int restored_ = 0;
  std::string first_restored_;
  int found_ = 0;
  // The records, by the source line of their item's "item" line.
  std::map<int, Record> records_;
  std::map<std::string, int> ids_;  // given id -> its row
  // What the notes at the end tell: how many, and the first cell.
  struct Told {
    int times = 0;
    std::string first;
    void Add(const std::string& place) {
      if (times++ == 0) first = place;
    }
  };
  Told person_names_, wrapped_, commas_, two_words_, joined_;
  bool person_ = false;      // the row being read is a person
  bool lines_empty_ = true;  // and has no lines cell, or an empty one
  bool has_parts_ = false;   // and gives a record's parts
};

void Importer::TakeColumn(const std::string& cell, int column, int row) {
  std::string raw(Trimmed(CsvCellValue(cell)));
  const ColumnName n = NameOf(raw);
  if (n.base.empty() && n.number == 0) return cols_.unnamed.push_back(column);
  const KnownName* known = nullptr;
  for (const auto& k : kNames) {
    if (n.base == k.name && (n.number == 0 || Many(k.kind))) known = &k;
  }
  if (known == nullptr) {
    const std::string words = "the column " + QuotedText(raw) + " is not one the tool knows";
    if (options_.strict) {
      return diag_.AddCell(row, column, words + "; the columns are " + kColumnList);
    }
    diag_.NoteCell(
        row, column,
        words + " and is left out (--strict refuses it); the columns are " + kColumnList);
    return;
  }
  const Kind k = known->kind;
  // "street" and "address" alone are the first address line.
  const int number = n.number == 0 && k != kStreet ? 0 : std::max(n.number, 1);
  if (Many(k)) {
    for (const auto& [num, c] : cols_.many[k]) {
      if (k == kStreet && num == number) {
        return diag_.AddCell(row, column,
                             "the column " + QuotedText(raw) + " is address line " +
                                 std::to_string(number) + " as column " + ColumnLetters(c) +
                                 " is; name each address line once (street or address 1, "
                                 "address 2, ...)");
      }
    }
    cols_.many[k].push_back({number, column});
    std::stable_sort(cols_.many[k].begin(), cols_.many[k].end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    return;
  }
  if (cols_.col[k] != 0) {
    return diag_.AddCell(row, column,
                         "the column \"" + std::string(known->name) +
                             "\" is named twice (first in " + "column " +
                             ColumnLetters(cols_.col[k]) + ")");
  }
  cols_.col[k] = column;
}

bool Importer::Header(const CsvRow& header) {
  const size_t before = diag_.count;
  header_row_ = header.row;
  cols_.width = header.cells.size();
  if (header.cells.size() == 1) {
    for (char sep : {';', '\t'}) {
      if (header.cells[0].find(sep) != std::string::npos) {
        diag_.AddCell(header.row, 1,
                      std::string("the cells are separated by ") + (sep == ';' ? "\";\"" : "tabs") +
                          " inside quotes; save the spreadsheet as CSV with commas between the "
                          "cells");
        return false;
      }
    }
  }
  for (size_t c = 0; c < header.cells.size(); ++c) {
    TakeColumn(header.cells[c], static_cast<int>(c) + 1, header.row);
  }
  if (diag_.count == before && cols_.col[kLines] == 0 && cols_.col[kName] == 0 &&
      cols_.col[kFirst] == 0 && cols_.col[kLast] == 0) {
    diag_.AddCell(header.row, 1,
                  "no column \"lines\", \"name\", \"first name\" or \"last name\": the header "
                  "row names the columns, and each item needs its display lines, whole in "
                  "\"lines\" or in parts (name or first and last name, street, city, state, zip, "
                  "country, phone, email, web, notes)");
  }
  // A member list's parts are kept as written in the records: the display
  // lines spell what the item text cannot hold as its nearest letters.
  if (cols_.col[kLines] == 0) reading_options_.ascii = true;
  cells_.state = cols_.col[kState];
  cells_.zip = cols_.col[kZip];
  cells_.country = cols_.col[kCountry];
  return diag_.count == before;
}

// The origin is appended first, so that the line number given to the reader already has its entry
// in the map if the reader reports a fault. `reading_` comes last in the && so that the reader is
// called in any case and an earlier false is kept.
bool Importer::Emit(const std::string& line, int row, int column, int cell_line) {
  cells_.lines.push_back({row, column, cell_line});
  reading_ = reader_.Line(line, static_cast<int>(cells_.lines.size())) && reading_;
  return reading_;
}

// The row's cells by kind; nullopt after the faults when a cell that holds
// one line has a line break.
std::optional<Cells> Importer::ReadCells(const CsvRow& row) {
  Cells v;
  bool ok = true;
  // Goes through both arrays with one index. Kinds that may repeat have `col` 0 and leave at the
  // `continue`; the others have an empty `many` list.
  for (int k = 0; k < kKinds; ++k) {
    for (const auto& [number, c] : cols_.many[k]) {
      // Columns count from 1 and cells from 0, hence the minus one.
      v.many[k].push_back({c, CsvCellValue(row.cells[static_cast<size_t>(c) - 1])});
    }
    if (cols_.col[k] == 0) continue;
    v.one[k] = CsvCellValue(row.cells[static_cast<size_t>(cols_.col[k]) - 1]);
    if (OneLine(static_cast<Kind>(k)) && v.one[k].find_first_of("\r\n") != std::string::npos) {
      diag_.AddCell(row.row, cols_.col[k],
                    std::string("a line break in the ") + KindName(static_cast<Kind>(k)) +
                        " cell, which holds one line");
      // The loop goes on, so that one pass reports each cell of the row with this fault.
      ok = false;
    }
  }
  for (int c : cols_.unnamed) {
    // A column without a name, as spreadsheets leave after the last one:
    // nothing, as long as nothing is written in it.
    if (Trimmed(row.cells[static_cast<size_t>(c) - 1]).empty()) continue;
    // This fault leaves `ok` alone: the named cells can still be trusted to be in their places,
    // and the row is checked further.
    if (unnamed_reported_.insert(c).second) {
      diag_.AddCell(row.row, c,
                    "a cell in a column without a name in the header row; name the column or "
                    "empty the cell");
    }
  }
  if (!ok) return std::nullopt;
  return v;
}

// The date: one for the edition.
void Importer::TakeDate(const Cells& v, int row) {
  // Dates are compared as text, not by meaning: "September 18, 1992" and "Sept. 18, 1992" count as
  // different. Rows with an empty date cell are passed over.
  const std::string d(Trimmed(v.one[kDate]));
  if (d.empty()) return;
  if (!date_) {
    date_ = d;
    date_row_ = row;
  } else if (*date_ != d) {
    diag_.AddCell(row, cols_.col[kDate],
                  "the date " + QuotedText(d) + " differs from " + QuotedText(*date_) + " in row " +
                      std::to_string(date_row_) + "; an edition has one date");
  }
}

// A notes cell's lines, each too long for the item box wrapped at blanks.
void Importer::AddWrapped(const std::string& cell, int row, int column, Shown& out) {
  const auto lines = SplitLines(cell);
  for (size_t i = 0; i < lines.size(); ++i) {
    const std::string line(Trimmed(lines[i]));
    if (line.empty()) continue;
    const CellMap::Origin origin{row, column, lines.size() > 1 ? static_cast<int>(i) + 1 : 0};
    if (Utf8Length(line) <= static_cast<size_t>(kLineWidth)) {
      out.push_back({line, origin});
      continue;
    }
    wrapped_.Add("cell " + ColumnLetters(column) + std::to_string(row));
    std::vector<std::string> words = SplitWords(line);
    for (auto& l : WrapWords(words, kLineWidth)) out.push_back({l, origin});
  }
}

// A member list's display lines: the name, the street lines, the
// locality as the country writes it ("CITY ST ZIP" in the US), the
// country, the phones, e-mail and web addresses, an empty line and the
// notes.
void Importer::Compose(const Cells& v, int row, Shown& out) {
  auto add_cell = [&](const std::string& cell, int column) {
    const auto lines = SplitLines(cell);
    for (size_t i = 0; i < lines.size(); ++i) {
      if (Trimmed(lines[i]).empty()) continue;
      out.push_back({std::string(Trimmed(lines[i])),
                     {row, column, lines.size() > 1 ? static_cast<int>(i) + 1 : 0}});
    }
  };
  // The name as written: the source reader drops blanks before it, and says so.
  const int name_column = cols_.col[kName] != 0 && !Trimmed(v.one[kName]).empty()
                              ? cols_.col[kName]
                              : cols_.col[cols_.col[kLast] != 0 ? kLast : kFirst];
  out.push_back({person_ ? PersonName(v, row) : v.one[kName], {row, name_column, 0}});
  for (const auto& [c, cell] : v.many[kStreet]) add_cell(cell, c);
  const std::string city(Trimmed(v.one[kCity])), region(Trimmed(v.one[kState])),
      code(Trimmed(v.one[kZip]));
  auto joined = [](std::initializer_list<std::string_view> parts) {
    std::string line;
    for (std::string_view part : parts) {
      if (!part.empty()) line += (line.empty() ? "" : " ") + std::string(part);
    }
    return line;
  };
  const CellMap::Origin at{row, At(cols_.col[kCity] ? kCity : kState), 0};
  if (!Abroad(v)) {
    if (const std::string line = joined({city, region, code}); !line.empty()) {
      out.push_back({line, at});
    }
  } else {
    const std::string country = CountryRow(v.one[kCountry]);
    switch (AddressFormOf(country)) {
      case AddressForm::kCityThenCode:
        if (const std::string line = joined({city, region}); !line.empty()) {
          out.push_back({line, at});
        }
        if (!code.empty()) out.push_back({code, {row, cols_.col[kZip], 0}});
        break;
      case AddressForm::kCodeCity:
        if (const std::string line = joined({code, city, region}); !line.empty()) {
          out.push_back({line, at});
        }
        break;
      default:
        if (const std::string line = joined({city, region, code}); !line.empty()) {
          out.push_back({line, at});
        }
    }
    if (!country.empty()) out.push_back({country, {row, cols_.col[kCountry], 0}});
  }
  for (const auto& [c, cell] : v.many[kPhone]) add_cell(cell, c);
  for (const auto& [c, cell] : v.many[kEmail]) add_cell(cell, c);
  for (const auto& [c, cell] : v.many[kWeb]) {
    // The item text cannot hold the ":" of "https://": the address goes
    // without it, as people say it.
    std::string shown;
    for (const auto& line : SplitLines(cell)) {
      std::string_view l = Trimmed(line);
      for (std::string_view scheme : {"https://", "http://", "HTTPS://", "HTTP://"}) {
        if (l.starts_with(scheme)) l.remove_prefix(scheme.size());
      }
      if (l.ends_with('/') && l.find('/') == l.size() - 1) l.remove_suffix(1);
      shown += (shown.empty() ? "" : "\n") + std::string(l);
    }
    add_cell(shown, c);
  }
  bool notes = false;
  for (const auto& [c, cell] : v.many[kNotes]) notes = notes || !Trimmed(cell).empty();
  if (notes) out.push_back({"", {row, v.many[kNotes][0].first, 0}});
  for (const auto& [c, cell] : v.many[kNotes]) AddWrapped(cell, row, c, out);
}

// The display lines of the row, each with its cell: the `lines` cell less
// the keyword lines build adds, or the member list's parts composed.
Importer::Shown Importer::Lines(const Cells& v, int row, std::vector<std::string>& keywords) {
  Shown out;
  if (cols_.col[kLines] != 0 && !v.one[kLines].empty()) {
    // Parts beside the lines are the record, as export writes an edition
    // with records (its rows have their item numbers or ids); in a row of
    // another kind they are display lines given twice.
    const bool kept = (cols_.col[kItem] != 0 && !Trimmed(v.one[kItem]).empty()) ||
                      (cols_.col[kId] != 0 && !Trimmed(v.one[kId]).empty());
    int part = 0;  // the first cell of a member list's parts that is not empty
    for (Kind k : {kStreet, kPhone, kNotes, kEmail, kWeb}) {
      for (const auto& [c, cell] : v.many[k]) {
        if (part == 0 && !Trimmed(cell).empty()) part = c;
      }
    }
    if (part == 0 && cols_.col[kCity] != 0 && !Trimmed(v.one[kCity]).empty()) {
      part = cols_.col[kCity];
    }
    if (part != 0 && !kept) {
      diag_.AddCell(row, part,
                    "the row gives its display lines in the lines cell and also in street, "
                    "city, phone, email, web or notes cells; give them in one way: empty the one "
                    "or the other (a row with an id or an item number keeps such cells as its "
                    "record)");
    }
    // A row export wrote (it has its item number) shows the keyword lines
    // build made from its keywords: they follow the keywords cell.
    const bool exported = cols_.col[kItem] != 0 && !Trimmed(v.one[kItem]).empty();
    const auto lines = WrittenLines(SplitLines(v.one[kLines]), keywords, exported);
    for (size_t i = 0; i < lines.size(); ++i) {
      out.push_back({lines[i], {row, cols_.col[kLines], static_cast<int>(i) + 1}});
    }
    const std::string name(Trimmed(v.one[kName]));
    const std::string first = lines.empty() ? "" : std::string(Trimmed(lines[0]));
    // A record's name as written stands for the line it is shown as.
    if (!name.empty() && name != first && Upper(AsciiText(name)) != Upper(first)) {
      diag_.AddCell(row, cols_.col[kName],
                    "the name " + QuotedText(name) + " is not the first line " + QuotedText(first) +
                        " of the lines; the first line is the item's name: make them the "
                        "same, or leave the name empty");
    }
    return out;
  }
  if (Trimmed(v.one[kName]).empty() && !person_) {
    diag_.AddCell(row, At(kName),
                  cols_.col[kLines] != 0
                      ? std::string("the row has no display lines: the lines cell is empty")
                      : std::string("the row has no name; the name is the first display line"));
    return out;
  }
  Compose(v, row, out);
  return out;
}

// A ZIP (5 digits) or SCF (3) cell that a spreadsheet took for a number
// and wrote without its leading zeros gets them back where the code then
// fits the row: a ZIP code its state, an SCF the ZIP code (or the state).
bool Importer::RestoreCode(Cells& v, Kind k, int row) {
  const size_t width = k == kZip ? 5 : 3;
  const std::string code(Trimmed(v.one[k]));
  // Leaves alone what cannot be a number that lost zeros: an empty cell, one with other
  // characters, or one already long enough. True here means nothing was refused, not that the code
  // is valid.
  if (!AllDigits(code) || code.size() >= width) return true;
  const std::string padded = std::string(width - code.size(), '0') + code;
  // The state as it will be checked: a state in small letters is reported
  // as such, not as a ZIP code that does not fit it.
  const std::string state = Upper(Trimmed(v.one[kState]));
  const std::string zip(Trimmed(v.one[kZip]));
  // "1002" with state MA is tried as "01002". An SCF "10" is tried as "010", which fits the ZIP
  // code 01002; without a valid ZIP code it is tried as "01000" against the state.
  const bool fits = k == kZip    ? KnownState(state) && ZipFitsState(state, padded)
                    : IsZip(zip) ? zip.starts_with(padded)
                                 : KnownState(state) && ZipFitsState(state, padded + "00");
  if (!fits) {
    diag_.AddCell(row, cols_.col[k],
                  std::string(k == kZip ? "ZIP code " : "SCF ") + QuotedText(code) + " is not " +
                      std::to_string(width) +
                      " digits: the spreadsheet treated the column as numbers and dropped "
                      "the leading zeros, and " +
                      QuotedText(padded) + " does not fit " +
                      (k == kZip || !IsZip(zip) ? "the state " + QuotedText(state)
                                                : "the ZIP code " + QuotedText(zip)) +
                      " either; format the column as text and write each code in full");
    return false;
  }
  // Only the first restored cell is described; the rest are just counted.
  if (restored_++ == 0) {
    first_restored_ = "cell " + ColumnLetters(cols_.col[k]) + std::to_string(row) + ": " +
                      QuotedText(code) + " as " + QuotedText(padded);
  }
  // Written back into the row's cells, so the later checks, the composed city line and the
  // "where:" line see the full code.
  v.one[k] = padded;
  return true;
}

bool Importer::Abroad(const Cells& v) const {
  const std::string kind = Lower(Trimmed(v.one[kLocation]));
  const std::string_view country = Trimmed(v.one[kCountry]);
  if (!country.empty() && IsUnitedStates(country)) return false;
  return kind == "country" || (kind.empty() && !country.empty());
}

std::string Importer::CountryRow(std::string_view written) const {
  // Beside lines written out the country is as written, the lines show it;
  // unless the row keeps a record, which holds the country as written.
  if (cols_.col[kLines] != 0 && !lines_empty_ && !has_parts_) {
    return std::string(Trimmed(written));
  }
  const std::string known = CountryNamed(Trimmed(written));
  return known.empty() ? Upper(AsciiText(Trimmed(written))) : known;
}

bool Importer::CheckUs(const Cells& v, int row) {
  bool ok = true;
  if (const std::string_view c = Trimmed(v.one[kCountry]); !c.empty() && !IsUnitedStates(c)) {
    diag_.AddCell(row, cols_.col[kCountry],
                  "the location is \"us\", and the country " + QuotedText(c) +
                      " is not the US (US, USA, United States ...); a row whose country is "
                      "another is a location in that country: empty the location cell, or the "
                      "country cell");
    ok = false;
  }
  for (Kind k : {kState, kZip}) {
    const std::string what = k == kState ? "state" : "ZIP code";
    const std::string example = k == kState ? "MA" : "01002";
    const std::string_view value = Trimmed(v.one[k]);
    if (value.empty()) {
      diag_.AddCell(row, At(k),
                    "a US location needs a " + what + " (as \"" + example + "\")" +
                        (cols_.col[k] == 0 ? "; add the column " + std::string(KindName(k)) : "") +
                        " (a row is a US location when its country is empty or the US and it "
                        "gives a state or a ZIP code)");
      ok = false;
    } else if (value.find_first_of(" \t") != std::string::npos ||
               (k == kState && value.size() != 2)) {
      // Two characters, so that no state cell reads as "country" or "none".
      diag_.AddCell(row, cols_.col[k],
                    "the " + what + " " + QuotedText(value) + " is one word" +
                        (k == kState ? " of two letters" : "") + ", as \"" + example + "\"");
      ok = false;
    }
  }
  const std::string scf(Trimmed(v.one[kScf])), zip(Trimmed(v.one[kZip]));
  if (ok && !scf.empty() && IsZip(zip) && !(scf.size() == 3 && zip.starts_with(scf))) {
    diag_.AddCell(row, cols_.col[kScf],
                  "the SCF " + QuotedText(scf) + " is not the first three digits of the ZIP code " +
                      QuotedText(zip) +
                      "; build works the SCF out from the ZIP code: empty the cell or correct it");
    ok = false;
  }
  return ok;
}

// A location in a country: its province or region and postal code are
// parts of the address (Compose shows them), the location is the country.
bool Importer::CheckCountry(const Cells& v, int row) {
  const std::string_view written = Trimmed(v.one[kCountry]);
  if (written.empty()) {
    diag_.AddCell(row, At(kCountry),
                  "a location in a country needs the country's name (as \"THAILAND\")");
    return false;
  }
  const std::string name = CountryRow(written);
  if (name.size() <= 3) {
    diag_.AddCell(row, cols_.col[kCountry],
                  "the country " + QuotedText(written) +
                      " is not one the tool knows, and a country row needs a name of more than "
                      "3 characters (a shorter one reads as a state or an SCF); write the "
                      "country's name out in full");
    return false;
  }
  return true;
}

// The location a display line shows: one that ends in a state and a ZIP
// code, else one that ends with a country; empty when none.
std::string Importer::FoundWhere(const Shown& lines) const {
  // Capitals are applied only when the options ask for them on everything; otherwise a state in
  // small letters in a display line must match as written.
  auto shown = [&](const std::string& l) {
    return options_.upper == SourceOptions::Upper::kAll ? Upper(l) : l;
  };
  for (size_t i = 1; i < lines.size(); ++i) {
    const std::vector<std::string> words = SplitWords(shown(lines[i].first));
    if (words.size() < 2) continue;
    const std::string& st = words[words.size() - 2];
    const std::string& zip = words.back();
    // One that does not fit its state is still taken, and refused for it.
    if (KnownState(st) && IsZip(zip)) return "where: " + st + " " + zip;
  }
  for (size_t i = 1; i < lines.size(); ++i) {
    const std::string country = CountryAtEnd(shown(lines[i].first));
    if (!country.empty()) return "where: country " + country;
  }
  return "";
}

// The row's "where:" line; "where: none" stands in after a fault, so that
// the rest of the row is still checked.
std::string Importer::Where(Cells& v, int row, const Shown& lines) {
  std::string kind = Lower(Trimmed(v.one[kLocation]));
  const std::string state(Trimmed(v.one[kState])), zip(Trimmed(v.one[kZip]));
  const std::string country(Trimmed(v.one[kCountry]));
  if (kind.empty() && state.empty() && zip.empty() && country.empty()) {
    const std::string found = FoundWhere(lines);
    found_ += !found.empty();
    return found.empty() ? "where: none" : found;
  }
  // A row whose country is not the US is a location in that country,
  // whatever its state and postal cells hold; the US is the US however
  // it is written.
  if (kind.empty()) kind = Abroad(v) ? "country" : "us";
  if (kind == "country" && !country.empty() && IsUnitedStates(country)) kind = "us";
  if (kind == "us") return CheckUs(v, row) ? "where: " + state + " " + zip : "where: none";
  if (kind == "country") {
    return CheckCountry(v, row) ? "where: country " + CountryRow(country) : "where: none";
  }
  if (kind != "none") {
    diag_.AddCell(row, cols_.col[kLocation],
                  "location " + QuotedText(v.one[kLocation]) +
                      ": write us, country or none, or leave it empty");
  } else if (!state.empty() || !zip.empty() || !country.empty()) {
    diag_.AddCell(row,
                  cols_.col[!state.empty() ? kState
                            : !zip.empty() ? kZip
                                           : kCountry],
                  "the location is \"none\" but the row gives one; empty the cell, or make the "
                  "location \"us\" or \"country\"");
  }
  return "where: none";
}

bool Importer::HasParts(const Cells& v) const {
  for (Kind k : {kId, kType, kFirst, kLast, kCity}) {
    if (!Trimmed(v.one[k]).empty()) return true;
  }
  for (Kind k : {kStreet, kPhone, kNotes, kEmail, kWeb}) {
    for (const auto& [c, cell] : v.many[k]) {
      if (!Trimmed(cell).empty()) return true;
    }
  }
  return false;
}

// Whether the row is a person: as its kind cell says, or, without one,
// when it gives a first or last name and no name.
bool Importer::Person(const Cells& v, int row) {
  const std::string kind = Lower(Trimmed(v.one[kType]));
  if (kind == "person" || kind == "individual" || kind == "p") return true;
  if (kind == "organisation" || kind == "organization" || kind == "org" || kind == "company" ||
      kind == "club" || kind == "group" || kind == "o") {
    return false;
  }
  if (!kind.empty()) {
    diag_.AddCell(row, cols_.col[kType],
                  "kind " + QuotedText(Trimmed(v.one[kType])) +
                      ": write person or organisation, or leave it empty (a row with a first "
                      "or last name and no name is a person, any other an organisation)");
  }
  return Trimmed(v.one[kName]).empty() &&
         (!Trimmed(v.one[kFirst]).empty() || !Trimmed(v.one[kLast]).empty());
}

// A person's name as the edition writes persons: SURNAME/GIVEN, in
// capitals, accents as their nearest letters (the record keeps them).
std::string Importer::PersonName(const Cells& v, int row) {
  const std::string family = Upper(AsciiText(Trimmed(v.one[kLast])));
  const std::string given = Upper(AsciiText(Trimmed(v.one[kFirst])));
  if (!Trimmed(v.one[kName]).empty()) return v.one[kName];
  person_names_.Add("row " + std::to_string(row));
  if (family.empty()) return given;
  return given.empty() ? family : family + "/" + given;
}

// The keywords of the cell: separated by blanks, or by commas where it has
// any (a keyword of several words then joined by "-").
std::vector<std::string> Importer::Keywords(const Cells& v, int row, bool exported) {
  const std::string& cell = v.one[kKeywords];
  const std::string place = "cell " + ColumnLetters(cols_.col[kKeywords]) + std::to_string(row);
  if (cell.find(',') == std::string::npos) {
    std::vector<std::string> words = SplitWords(cell);
    // A member list's cell of two words may well be meant as one.
    if (words.size() == 2 && !exported && lines_empty_) {
      two_words_.Add(place + ": " + QuotedText(Trimmed(cell)) + " as " + EscapeUtf8(words[0]) +
                     " and " + EscapeUtf8(words[1]));
    }
    return words;
  }
  commas_.Add(place);
  std::vector<std::string> keywords;
  std::string piece;
  auto take = [&] {
    std::vector<std::string> words = SplitWords(piece);
    piece.clear();
    if (words.empty()) return;
    std::string kw = words[0];
    for (size_t i = 1; i < words.size(); ++i) kw += "-" + words[i];
    if (words.size() > 1) joined_.Add(place + ": " + QuotedText(kw));
    keywords.push_back(kw);
  };
  for (char c : cell) {
    if (c == ',' || c == '\n' || c == '\r') {
      take();
    } else {
      piece.push_back(c);
    }
  }
  take();
  return keywords;
}

// The row's record, when it gives one: a member list's parts as written,
// or an id, a kind, names, e-mail or web addresses beside the lines.
std::optional<Record> Importer::RecordOf(const Cells& v, const Cells& written, int row,
                                         bool person) {
  const bool member = cols_.col[kLines] == 0 || v.one[kLines].empty();
  if (!member && !HasParts(v)) return std::nullopt;
  Record r;
  r.id = std::string(Trimmed(v.one[kId]));
  if (!r.id.empty()) {
    if (const std::string fault = GivenIdFault(r.id); !fault.empty()) {
      diag_.AddCell(row, cols_.col[kId], "id " + QuotedText(r.id) + ": " + fault);
    } else if (auto [at, fresh] = ids_.emplace(r.id, row); !fresh) {
      diag_.AddCell(row, cols_.col[kId],
                    "the id " + QuotedText(r.id) + " is row " + std::to_string(at->second) +
                        "'s too; each item has an id of its own");
    }
  }
  // A row beside its lines (as export writes it) is of the kind its kind
  // cell says, or none; a member list's row is a person or an organisation.
  r.person = person;
  r.organisation = !person && (member || !Trimmed(v.one[kType]).empty());
  r.given = std::string(Trimmed(v.one[kFirst]));
  r.family = std::string(Trimmed(v.one[kLast]));
  if (person && !r.given.empty() && !r.family.empty()) {
    r.name = r.given + " " + r.family;
  } else if (person && (!r.given.empty() || !r.family.empty())) {
    r.name = !r.family.empty() ? r.family : r.given;
  } else if (r.person || r.organisation) {
    r.name = std::string(Trimmed(v.one[kName]));
  }
  auto lines = [&](Kind k, std::vector<std::string>& to) {
    for (const auto& [c, cell] : v.many[k]) {
      for (const auto& l : SplitLines(cell)) {
        if (!Trimmed(l).empty()) to.emplace_back(Trimmed(l));
      }
    }
  };
  lines(kStreet, r.street);
  r.city = std::string(Trimmed(v.one[kCity]));
  // A US address's state and ZIP code as its location has them (in
  // capitals, with their zeros); everything else as written.
  const Cells& address = Abroad(v) ? written : v;
  r.region = std::string(Trimmed(address.one[kState]));
  r.postcode = std::string(Trimmed(address.one[kZip]));
  r.country = std::string(Trimmed(written.one[kCountry]));
  lines(kPhone, r.phones);
  lines(kEmail, r.emails);
  lines(kWeb, r.webs);
  lines(kNotes, r.notes);
  if (const std::string fault = RecordFault(r); !fault.empty()) {
    diag_.AddCell(row, 0, "the row's record cannot be kept: a cell holds " + fault);
  }
  return r;
}

bool Importer::Row(const CsvRow& row) {
  bool blank = true;
  for (const auto& c : row.cells) blank = blank && Trimmed(c).empty();
  if (blank) return true;
  if (row.cells.size() != cols_.width) {
    diag_.AddCell(row.row, static_cast<int>(std::min(row.cells.size(), cols_.width)),
                  "the row has " + std::to_string(row.cells.size()) + " cells, the header " +
                      std::to_string(cols_.width) +
                      "; a cell holding a comma needs quotes around it");
    return true;
  }
  std::optional<Cells> v = ReadCells(row);
  if (!v) return true;
  // The cells as written, for the record.
  const Cells written = *v;
  if (options_.upper != SourceOptions::Upper::kNone) {
    // The cells whose messages ask for capitals.
    for (Kind k : {kState, kCountry, kKeywords}) v->one[k] = Upper(v->one[k]);
  }
  TakeDate(*v, row.row);
  // A postal code abroad is as written: only a ZIP code lost its zeros.
  const bool zip_ok = Abroad(*v) || RestoreCode(*v, kZip, row.row);
  const bool codes = RestoreCode(*v, kScf, row.row) && zip_ok;
  const bool exported = cols_.col[kItem] != 0 && !Trimmed(v->one[kItem]).empty();
  person_ = Person(*v, row.row);
  lines_empty_ = cols_.col[kLines] == 0 || v->one[kLines].empty();
  has_parts_ = HasParts(*v);
  std::vector<std::string> keywords = Keywords(*v, row.row, exported);
  const Shown lines = Lines(*v, row.row, keywords);
  if (lines.empty()) return true;
  std::optional<Record> record = RecordOf(*v, written, row.row, person_);
  const std::string where = codes ? Where(*v, row.row, lines) : "where: none";
  const int where_column = cols_.col[kLocation] != 0
                               ? cols_.col[kLocation]
                               : At(where.starts_with("where: country") ? kCountry : kZip);
  const int item_column = cols_.col[kLines] != 0 ? cols_.col[kLines] : cols_.col[kName];
  if (!Emit("item", row.row, item_column)) return false;
  if (record) records_[static_cast<int>(cells_.lines.size())] = std::move(*record);
  if (!Emit(where, row.row, where_column)) return false;
  if (!keywords.empty()) {
    std::string kw = "keywords:";
    for (const auto& k : keywords) kw += " " + k;
    if (!Emit(kw, row.row, cols_.col[kKeywords])) return false;
  }
  for (const auto& [line, origin] : lines) {
    cells_.lines.push_back(origin);
    reading_ =
        reader_.Line(line.empty() ? "|" : "| " + line, static_cast<int>(cells_.lines.size())) &&
        reading_;
    if (!reading_) return false;
  }
  return true;
}

void Importer::Notes(char separator) {
  if (separator == ';' || separator == '\t') {
    diag_.Note(diag_.FormatCell(header_row_, 0,
                                std::string("the cells are separated by ") +
                                    (separator == ';' ? "semicolons" : "tabs") +
                                    ", as spreadsheets save CSV in many countries; read so"));
  }
  if (restored_ > 0) {
    diag_.Note(diag_.Format(
        0, 0, Part::kLine,
        std::to_string(restored_) +
            (restored_ == 1 ? " cell of a ZIP or SCF column"
                            : " cells of the ZIP and SCF columns") +
            " had lost their leading zeros (the spreadsheet treated the column as numbers) and "
            "got them back, each where the code then fits its row (the first in " +
            first_restored_ + "); format those columns as text to keep the zeros"));
  }
  auto told = [&](const Told& t, const std::string& words) {
    if (t.times > 0) diag_.Note(diag_.Format(0, 0, Part::kLine, words));
  };
  auto times = [](const Told& t, const char* one, const char* many) {
    return std::to_string(t.times) + " " + (t.times == 1 ? one : many);
  };
  told(person_names_,
       times(person_names_, "person's name", "persons' names") +
           " made of the first and last name cells in the edition's form, SURNAME/GIVEN in "
           "capitals, accents as their nearest letters (the first in " +
           person_names_.first +
           "), so that the NAME find reaches the surname; the records keep them as written");
  told(commas_, times(commas_, "keyword cell has", "keyword cells have") +
                    " commas, read as separators between keywords (the first in " + commas_.first +
                    "); build separates keywords by blanks");
  told(joined_, times(joined_, "keyword", "keywords") +
                    " of several words between commas joined by \"-\" into one (the first in " +
                    joined_.first + ")");
  told(two_words_, times(two_words_, "keyword cell", "keyword cells") +
                       " of two words, each read as two keywords (the first in " +
                       two_words_.first + "); join the words by \"-\" to make them one keyword");
  told(wrapped_, times(wrapped_, "line of the notes was", "lines of the notes were") +
                     " longer than the " + std::to_string(kLineWidth) +
                     " characters of a display line and wrapped at blanks into several (the "
                     "first in " +
                     wrapped_.first + ")");
  if (found_ > 0) {
    diag_.Note(diag_.Format(
        0, 0, Part::kLine,
        std::to_string(found_) + (found_ == 1 ? " item takes its" : " items take their") +
            " location from a display line (a state and a ZIP code at the end of a line, or a "
            "country), since the row's location cells are empty"));
  }
}

Source Importer::Finish(bool had_header, char separator) {
  if (!had_header) {
    diag_.Add(0, std::string("no header row: the first row names the columns (") + kColumnList +
                     "), as export --format csv writes them");
    return Source{};
  }
  Notes(separator);
  if (!date_ && cols_.col[kDate] != 0) {
    // A date column was meant to give it.
    diag_.Add(0,
              "no row gives the edition's creation date; write it in the date column of one "
              "row, as \"September 18, 1992\"");
    reader_.Date("-", 0);  // stands in, so that the date is reported once
  } else if (!date_) {
    // The edition is created now: today's date, in the edition's form.
    const std::string today = TodayText();
    diag_.Note(diag_.Format(
        0, 0, Part::kLine,
        "no column \"date\": the edition's creation date is today's, \"" + today +
            "\"; add a column date and write another in one row, as \"September 18, 1992\""));
    reader_.Date(today, 0);
  } else {
    cells_.lines.push_back({date_row_, cols_.col[kDate], 0});
    reader_.Date(*date_, static_cast<int>(cells_.lines.size()));
  }
  Source src = reader_.Finish();
  for (auto& item : src.items) {
    if (auto r = records_.find(item.line); r != records_.end()) {
      item.record = std::make_shared<const Record>(std::move(r->second));
    }
  }
  return src;
}

}  // namespace

// Ignores case, so "LIST.CSV" counts. The length test keeps the subtraction from wrapping on short
// paths and refuses a bare ".csv".
bool IsCsvPath(std::string_view path) {
  return path.size() > 4 && Lower(path.substr(path.size() - 4)) == ".csv";
}

Source ImportCsv(TextInput& in, const std::string& path, const SourceOptions& options,
                 Diagnostics& diag, CellMap& cells) {
  diag.path = path;
  // Clears what an earlier import left, since line numbers start from the map's size. `diag` keeps
  // the pointer after the return, so `cells` must live as long as `diag` is used for messages
  // about cells.
  cells = CellMap{};
  diag.cells = &cells;
  Importer importer(path, options, diag, cells);
  CsvReader csv(in);
  std::vector<CsvFault> faults;
  // Hands the reader's faults to `diag` and empties the list, so that none is reported twice; true
  // when there were some.
  auto report = [&] {
    for (const auto& f : faults) diag.AddCell(f.row, f.column, f.words);
    const bool any = !faults.empty();
    faults.clear();
    return any;
  };
  bool had_header = false;
  for (CsvRow row; csv.Next(row, faults);) {
    // A row that breaks the format is left aside: its cells may be shifted.
    if (report()) {
      // Without a readable header the columns are unknown, so nothing after it can be checked.
      if (!had_header) return Source{};
      continue;
    }
    if (!had_header) {
      // Blank rows above the header are skipped, so the names need not be in the first row of the
      // sheet.
      bool blank = true;
      for (const auto& c : row.cells) blank = blank && Trimmed(c).empty();
      if (blank) continue;
      had_header = true;
      if (!importer.Header(row)) return Source{};
      continue;
    }
    // The reader wants no more lines. Finish still runs, to add the notes and collect what the
    // reader has.
    if (!importer.Row(row)) break;
  }
  // Faults found while Next came to its end have not been through the loop body and would
  // otherwise be lost.
  report();
  return importer.Finish(had_header, csv.separator());
}

Source ImportCsv(std::string_view csv, const std::string& path, const SourceOptions& options,
                 Diagnostics& diag, CellMap& cells) {
  TextInput in(csv);
  return ImportCsv(in, path, options, diag, cells);
}

}  // namespace vol::edition

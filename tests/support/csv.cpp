/*
 * Reads the text byte by byte, inside or outside quotes, and gathers one field at a time for the
 * last open row. A broken rule is noted and the scan goes on, so the caller gets both rows and
 * faults.
 */
#include "support/csv.h"

namespace vol::test {

CsvRead ReadCsv(std::string_view s) {
  CsvRead csv;
  auto& rows = csv.rows;
  rows.emplace_back();
  auto fault = [&](size_t i, const char* what) {
    csv.faults.push_back(std::string(what) + " at byte " + std::to_string(i + 1));
  };
  std::string field;
  // was_quoted outlasts the closing quote until the field ends, so a quoted empty field at the end
  // of the text still counts.
  bool quoted = false, was_quoted = false;
  for (size_t i = 0; i < s.size(); ++i) {
    const char c = s[i];
    if (quoted) {
      // Two quotes in a row add one to the field, and the second is stepped over.
      if (c == '"' && i + 1 < s.size() && s[i + 1] == '"') {
        field += '"';
        ++i;
      } else if (c == '"') {
        quoted = false;
      } else {
        field += c;
      }
    } else if (c == '"') {
      if (!field.empty() || was_quoted) fault(i, "a quote inside an unquoted field");
      quoted = was_quoted = true;
    } else if (c == ',') {
      rows.back().push_back(field);
      field.clear();
      was_quoted = false;
    } else if (c == '\r') {
      if (i + 1 >= s.size() || s[i + 1] != '\n') fault(i, "a CR without LF");
      rows.back().push_back(field);
      field.clear();
      was_quoted = false;
      rows.emplace_back();
      ++i;
    } else {
      if (c == '\n') fault(i, "a bare line break outside quotes");
      field += c;
    }
  }
  if (quoted) csv.faults.push_back("the text ends inside a quoted field");
  // A last record without its CRLF still counts.
  if (!field.empty() || was_quoted || !rows.back().empty()) rows.back().push_back(field);
  // The row opened by a final CRLF holds nothing and is dropped; empty text therefore gives no
  // rows.
  if (rows.back().empty()) rows.pop_back();
  return csv;
}

}  // namespace vol::test

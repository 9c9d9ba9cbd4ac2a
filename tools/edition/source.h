// The edition source: a plain-text file that a publisher edits by hand.
//
//   # A comment line.
//   date: September 18, 1992
//
//   item
//   where: MA 01002            (or "where: country THAILAND", "where: none")
//   keywords: 9204 COURSES     (any number of these lines)
//   | AMHERST QUILTERS GUILD   (display lines, the first is the name)
//   | 12 PLEASANT ST
//   | AMHERST MA 01002
//   |
//   | 413-555-0143
//
// Display lines start with "|"; one blank after it is dropped, trailing
// blanks are ignored and "|" alone is an empty line.
#pragma once
#include <string>
#include <string_view>
#include <vector>

#include "base/format.h"

namespace vol::edition {

struct Location {
  enum Kind { kUs = 0, kCountry = 1, kNone = 2 };
  Kind kind = kNone;
  std::string state;    // kUs: two-letter code
  std::string zip;      // kUs: "01002" or "01002-1234"
  std::string country;  // kCountry: the name, in capitals

  std::string Scf() const { return zip.substr(0, 3); }
};

struct SourceItem {
  int line = 0;                     // the line of its "item" header
  std::vector<std::string> lines;   // display lines as written
  std::vector<int> line_numbers;    // source line of each display line
  std::vector<std::string> keywords;
  std::vector<int> keyword_lines;   // source line of each keyword
  Location where;
  int where_line = 0;
};

struct Source {
  std::string path;  // for messages
  std::string date;
  std::vector<SourceItem> items;
};

// Collects messages of the form "FILE:LINE: words" (or "FILE: words").
struct Diagnostics {
  std::string path;
  std::vector<std::string> messages;
  void Add(int line, const std::string& words);
  bool empty() const { return messages.empty(); }
};

// Parses and checks a source text. Every fault found is added to `diag`;
// the result is usable only when `diag` stays empty.
Source ParseSource(std::string_view text, const std::string& path, Diagnostics& diag);

// The keyword lines that the tool appends to an item's display lines so
// that the item shows every keyword it is listed under: an empty line (when
// the last display line is not empty already) and the keywords, wrapped.
std::vector<std::string> ShownLines(const SourceItem& item);

}  // namespace vol::edition

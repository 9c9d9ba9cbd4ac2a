// The edition source: a plain-text file that a publisher edits by hand.
//
//   # A comment line.
//   date: September 18, 1992
//
//   item
//   where: MA 01002            (or "where: country THAILAND", "where: none")
//   keywords: 9204 COURSES     (any number of these lines)
//   id: M-01                   (the item's record, when it has one: its
//   record: kind organisation   stable id and its fields as written, a
//   record: name Amherst Quilters Guild         line each)
//   | AMHERST QUILTERS GUILD   (display lines, the first is the name)
//   | 12 PLEASANT ST
//   | AMHERST MA 01002
//   |
//   | 413-555-0143
//
// Display lines start with "|"; one blank after it is dropped, trailing
// blanks are ignored and "|" alone is an empty line. The text is UTF-8.
#pragma once
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/format.h"
#include "edition/input.h"
#include "edition/record.h"
#include "tables/words.h"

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
  int line = 0;                    // the line of its "item" header
  std::vector<std::string> lines;  // display lines: the bytes of the item text
  std::vector<int> line_numbers;   // source line of each display line
  std::vector<std::string> keywords;
  std::vector<int> keyword_lines;  // source line of each keyword
  Location where;
  int where_line = 0;
  // What the publisher wrote of the item, as written (a member list's
  // parts, an id), when the source gives it; build keeps it in VDB.REC.
  // Held apart, so that an item without one costs a pointer.
  std::shared_ptr<const Record> record;
};

struct Source {
  std::string path;  // for messages
  std::string date;
  EditionWords words;  // the edition's own words (edition/words_source.h)
  std::vector<SourceItem> items;
};

// How a source is read. `upper` folds lower-case letters to capitals in
// the names (the first display lines) or in every display line, and in
// either case in the keywords, states and countries; `ascii` writes a
// character that cannot be stored as its nearest ASCII spelling; `strict`
// refuses what is otherwise left out or let through with a note: a
// spreadsheet column the tool does not know, an item given twice.
struct SourceOptions {
  enum class Upper { kNone, kNames, kAll };
  Upper upper = Upper::kNone;
  bool ascii = false;
  bool strict = false;
};

// The parts of a "where:" line, which a spreadsheet holds in cells of their own.
enum class Part { kLine, kState, kZip, kCountry };

// Where each line of a source made from a spreadsheet came from, so that a
// message names the spreadsheet's cell: "FILE:ROW:COLUMN: words".
struct CellMap {
  struct Origin {
    int row = 0;
    int column = 0;     // the cell; for a "where:" line its location cell
    int cell_line = 0;  // for a display line: its line within the cell
  };
  std::vector<Origin> lines;            // [source line - 1]; row 0: no cell
  int state = 0, zip = 0, country = 0;  // columns of the where parts (0: none)
};

// Collects messages of the form "FILE:LINE: words", "FILE:LINE:COLUMN:
// words" or "FILE: words": the first kKept of them, and how many there are.
inline constexpr const char* kPlaces = "{places}";

struct Diagnostics {
  static constexpr size_t kKept = 200;
  std::string path;
  std::vector<std::string> messages;
  size_t count = 0;
  // What was read differently from how it stands, or left out (what
  // `ascii` wrote differently, a column not known): the first kKept kept,
  // all of them counted, as the faults are.
  std::vector<std::string> notes;
  size_t note_count = 0;
  const CellMap* cells = nullptr;  // set for a source made from a spreadsheet
  struct Group {
    size_t message = SIZE_MAX;  // its place in `messages`, if kept
    std::vector<int> lines;
    std::string many;
  };
  std::map<std::string, Group> groups;

  void Add(int line, const std::string& words) { AddAt(line, 0, Part::kLine, words); }
  // A fault that may come on many lines of one kind (`group`): the first
  // is a message of its own (`one`), the later ones join it, and
  // FinishGroups makes it one message with their count and places:
  // "FILE:2: names in lower case on 40 rows (2-41): ...", the count and
  // places standing where `many` has kPlaces. Counted once.
  void AddGrouped(const std::string& group, int line, int column, Part part, const std::string& one,
                  const std::string& many);
  void FinishGroups();
  // `column` counts characters of the source line (0: none).
  void AddAt(int line, int column, Part part, const std::string& words);
  // A message about a spreadsheet cell of its own.
  void AddCell(int row, int column, const std::string& words);
  // A note, and one about a cell (made into words only when it is kept).
  void Note(std::string text);
  void NoteCell(int row, int column, const std::string& words);
  // "FILE:ROW:COLUMN: cell C2: words" (column 0: "FILE:ROW: words").
  std::string FormatCell(int row, int column, const std::string& words) const;
  // "FILE:LINE:COLUMN: words", for a message or a note; for a spreadsheet
  // "FILE:ROW:COLUMN: cell G2, line 1: words".
  std::string Format(int line, int column, Part part, const std::string& words) const;
  // "row 2" of a spreadsheet or "line 12" of a source, for the words of a message.
  std::string Place(int line) const;
  bool empty() const { return count == 0; }
};

// The most bytes one line of a source may have: far more than any line of
// an edition needs (a display line is 44 characters), little enough to keep.
inline constexpr size_t kMaxSourceLineBytes = size_t{64} << 10;

// Reads a source a line at a time and checks it (see ParseSource). Reading
// stops as soon as a limit of the format is passed (items, display lines
// of an item, bytes of an item), so what is kept stays within what the
// largest edition holds, however long the input is.
class SourceReader {
 public:
  SourceReader(const std::string& path, Diagnostics& diag, const SourceOptions& options);
  ~SourceReader();
  // One line (without its line feed) as line `lineno` of the source; false
  // once reading has stopped.
  bool Line(std::string_view raw, int lineno);
  // The creation date given apart from the lines, as a spreadsheet's date
  // column gives it; `lineno` is where a message about it points.
  void Date(std::string_view value, int lineno);
  // The items read, after the last checks.
  Source Finish();

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

// Parses and checks a source text. Every fault found is added to `diag`;
// the result is usable only when `diag` stays empty. Display lines are
// UTF-8; each character becomes the code page 437 byte whose glyph it is.
Source ParseSource(std::string_view text, const std::string& path, Diagnostics& diag,
                   const SourceOptions& options = {});
// The same, read from `in` a line at a time.
Source ParseSource(TextInput& in, const std::string& path, Diagnostics& diag,
                   const SourceOptions& options = {});

// The keyword lines that the tool appends to an item's display lines so
// that the item shows every keyword it is listed under: an empty line (when
// the last display line is not empty already) and the keywords, wrapped.
std::vector<std::string> ShownLines(const SourceItem& item);

// The inverse of ShownLines: the lines an item shows, less the keyword
// lines at their end. Those are the lines after the last empty one when
// every word of them is one of `keywords`, each once; `keywords` is then
// put in the order they show, the others after them in their own order.
// With `made_by_build` (the lines are an exported item's, which build made:
// the keyword lines follow the keywords), they are also the keyword lines
// when they are laid out as build lays keywords out and one of `keywords`
// is among them: the words no longer in `keywords` leave with them.
std::vector<std::string> WrittenLines(const std::vector<std::string>& shown,
                                      std::vector<std::string>& keywords,
                                      bool made_by_build = false);
// How many of `shown` WrittenLines keeps (they are always its first ones).
size_t WrittenLineCount(const std::vector<std::string>& shown, std::vector<std::string>& keywords,
                        bool made_by_build = false);

// The source text of `src`, as `import` and `export --format ved` write it:
// the display lines' bytes as their glyphs in UTF-8.
std::string SourceText(const Source& src);

}  // namespace vol::edition

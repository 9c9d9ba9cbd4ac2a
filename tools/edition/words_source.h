// The edition's own words in an edition source (and in the words file that
// goes beside a spreadsheet): blocks before the first item, each a head
// line and its text lines.
//
//   title                     the three title lines of the start screen
//   > The                     (each "> " line one line; one blank after
//   > ZITHER MAKERS!          ">" is dropped, the rest kept: leading blanks
//   > Guide                   set the column)
//   credit                    the credit line of the start screen
//   > The Zither Guild, 2025
//   page your-database        a publisher page of the help menu: its rows
//   >                         from row 1, leading blanks setting the column
//   >   Tell us of your own list ...
//   entries                   what the edition calls its entries: the one,
//   > member                  then the many (letters and blanks); the web
//   > members                 edition says them for "entry" and "entries"
//
// The pages are your-database (F6 "Your database"), ordering (F7 "Ordering
// this database") and other-databases (F8 "Other databases").
#pragma once
#include <set>
#include <string>
#include <string_view>

#include "edition/source.h"
#include "tables/words.h"

namespace vol::edition {

class WordsReader {
 public:
  // Takes a line of the source (`raw` as written, `line` without blanks at
  // either end) when it belongs to the words: a block head or a "> " line.
  // Faults go to `diag` at their line. False for any other line, which
  // ends the current block.
  bool Take(std::string_view raw, std::string_view line, int lineno, bool in_item,
            Diagnostics& diag);
  // The words read; a block left incomplete is a fault.
  EditionWords Finish(Diagnostics& diag);
  // With `ascii`, a character that is none of the code page's 256 is
  // written as its nearest ASCII spelling, with a note, as --ascii does.
  void SpellAscii(bool ascii) { ascii_ = ascii; }

 private:
  // A block: kNone, kTitle, kCredit, or kFirstPage + the page's index (its
  // own underlying type, so that every page's value is one the enum holds).
  enum Block : int {
    kNone = -1,
    kTitle = 0,
    kCredit = 1,
    kFirstPage = 2,
    kEntries = kFirstPage + kPublisherPages
  };
  void End(Diagnostics& diag);
  // A head line ("title", "credit", "page NAME") begins its block; false
  // when `line` is no head. A bad head is named and ends the block.
  bool TakeHead(std::string_view line, int lineno, bool in_item, Diagnostics& diag);
  void Begin(Block head, int lineno, bool in_item, Diagnostics& diag);
  // A "> " line of the current block: its text checked against the room
  // the block has where it is shown.
  void TakeLine(std::string_view raw, int lineno, Diagnostics& diag);
  // A "> " line of the entries block: the one, then the many.
  void TakeEntryWord(std::string_view body, int lineno, Diagnostics& diag);
  Block block_ = kNone;
  int head_line_ = 0;
  int lines_in_block_ = 0;
  int seen_line_[kEntries + 1] = {};
  EditionWords words_;
  bool ascii_ = false;
  std::set<char32_t> spelled_;  // the characters noted already
};

// A words file: nothing but words blocks, comments and blank lines.
EditionWords ParseWords(std::string_view text, const std::string& path, Diagnostics& diag,
                        bool ascii = false);

// The blocks of `w` (nothing when it gives no words), every character as
// its glyph, as a source or a words file holds them.
std::string WordsText(const EditionWords& w);

// The words file beside a spreadsheet: "DIR/NAME.csv" -> "DIR/NAME.words".
std::string WordsFileFor(const std::string& csv_path);

}  // namespace vol::edition

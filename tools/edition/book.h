// The directory book: a print-ready PDF of an edition over export's item
// model. Front matter from the edition's own words (title, credit line,
// date, publisher pages) and a page on how to use the book; the entries in
// name or place order, in two columns (one on A5), an entry never split
// across a column or a page, running heads with the first and last name of
// each page; then a subject index and a place index (and, in place order,
// a name index) whose page numbers are those the entries were set on.
//
// The pages are laid out here, line by line, with Pango over cairo's PDF
// surface: every text is handed over as text (never as markup), so nothing
// an edition holds can act as a command, and a page number in an index is
// known exactly before it is set. The fonts are embedded as subsets.
#pragma once
#include <string>
#include <vector>

#include "base/rows.h"
#include "edition/command.h"
#include "edition/export.h"

namespace vol::edition {

enum class Paper { kA4, kLetter, kA5 };
enum class BookOrder { kName, kPlace };

struct BookOptions {
  Paper paper = Paper::kA4;
  BookOrder order = BookOrder::kName;
};

// What a book holds, for the summary line.
struct BookFacts {
  int pages = 0;
  int entries = 0;
  int entries_page = 0;  // where each part begins (0: it has none)
  int subject_page = 0;
  int place_page = 0;
  int name_index_page = 0;
};

// The PDF of the edition. `items` as ExportItems gives them. False with
// `error` when the typesetting fails (no font found, out of memory).
bool MakeBook(const std::vector<ExportedItem>& items, const TablesView& tables,
              const BookOptions& options, std::string& pdf, BookFacts& facts, std::string& error);

// The pages of an index entry as it prints them: in order, each once, runs
// of two or more pages merged: {3, 7, 12, 13} gives "3, 7, 12–13".
std::string PageList(std::vector<int> pages);

// The paper the system is set to (/etc/papersize, as libpaper reads it)
// when it is one the book knows, else A4.
Paper DefaultPaper();

// The command: book DIR OUT.pdf [--paper a4|letter|a5] [--order name|place]
// writes the book of the edition in DIR to OUT.pdf, whole or not at all.
int BookHandler(const Invocation& in);

}  // namespace vol::edition

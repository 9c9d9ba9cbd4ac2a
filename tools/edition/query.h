// Asking an edition from a shell: the items that the browser's NAME,
// KEYWORD and GEO finds reach, and those whose display lines hold given
// words, in storage or name order, written in the formats of `export`.
//
//   QueryOptions q;
//   q.dir = "DIR";
//   QuerySelector sel;
//   std::string why;
//   if (!MakeSelector(kOptKeyword, "food", sel, why)) ...
//   q.selectors.push_back(sel);
//   int status = QueryCommand(q, &compiled_tables, std::cout, std::cerr);
//
// The edition is read through the browser's own readers (the name order
// file halved inside the alphabet group, the keyword table halved and its
// posting runs, the geography table's rows and counts), so a query reads
// the items it answers with and a few more, not the whole edition.
#pragma once
#include <cstdint>
#include <iosfwd>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "base/rows.h"
#include "db/word_search.h"

namespace vol::edition {

enum class QueryOrder { kStorage, kName };

// One selector; the chosen items are those that every selector accepts.
struct QuerySelector {
  enum Kind {
    kName,        // names that begin with `text`
    kKeyword,     // items filed under a keyword that begins with `text`
    kState,       // the items of the state row `text` (as the GEO box counts them)
    kScf,         // the items of the SCF row `text`
    kZip,         // US items whose ZIP code begins with `text`
    kCountry,     // the items of the country row `text`
    kNoAddress,   // the items after the last address
    kText,        // items whose display lines hold every word of `words`
    kItem,        // item `number`
    kNameNumber,  // the item of name `number`
  };
  Kind kind = kName;
  std::string text;                // folded, in the edition's code page
  std::vector<std::string> words;  // kText: folded words
  long number = 0;                 // kItem, kNameNumber
};

// The selectors, one row each: the option that gives it, the selector it
// makes, its value in the usage and the help ("TEXT"; null for none), its
// help and what a missing value is. The tool's option table, query's
// options, the usage and the completion are made from these rows, so a new
// selector is a row here, its kind above and how the query answers it.
struct SelectorRow {
  int id;  // OptionId (command.h)
  QuerySelector::Kind kind;
  const char* name;   // the long option without its "--": "name-number"
  const char* value;  // "N"
  const char* help;   // each line after the first is indented
  const char* needs;  // "a number"
};
std::span<const SelectorRow> QuerySelectors();

struct QueryOptions {
  std::string dir;
  std::vector<QuerySelector> selectors;
  std::string format = "text";  // a format query writes (edition/formats.h)
  QueryOrder order = QueryOrder::kStorage;
};

// The selector that the tool's option `option_id` (OptionId, command.h)
// makes of `value`, folded as the browser's find of its kind folds what is
// typed; false with `why`, every byte of the value shown escaped, when the
// value cannot be one.
bool MakeSelector(int option_id, const std::string& value, QuerySelector& sel, std::string& why);
// MakeSelector's `why`, or "" for a good value.
std::string QueryValueFault(int option_id, const std::string& value);

// The records a query read from each file (DatabaseFiles' counts) once the
// edition was open (opening reads the last name, as the browser's start
// does): the offsets and texts of items, and the index records of the
// posting and the name order files.
struct QueryReads {
  uint64_t offsets = 0, texts = 0, postings = 0, names = 0;
};

// Runs the query; the exit status is grep's: 0 when an item is chosen, 1
// when none is, 2 when the edition cannot be read (one line on `err`).
// `compiled` are the tables for an edition without VDB.TBL (null: none).
// `reads`, when given, gets the records read.
int QueryCommand(const QueryOptions& q, const TablesView* compiled, std::ostream& out,
                 std::ostream& err, QueryReads* reads = nullptr);

// How --text folds and matches (FoldForText, TextWordByte, LinesHoldWord):
// db/word_search.h.

}  // namespace vol::edition

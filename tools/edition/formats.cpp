/*
 * Keeps one constant table of output formats and answers questions about it: look one up by name,
 * list the names, or build the help text. A caller finds a row and calls its writer with the
 * items, the edition's tables and a stream. The small writers here handle the count, the words and
 * the two vCard versions; the other rows point at writers declared elsewhere.
 */
#include "edition/formats.h"

#include <ostream>
#include <stdexcept>

#include "edition/vcard.h"
#include "edition/words_source.h"
#include "tables/words.h"

namespace vol::edition {
namespace {

void WriteCount(const FormatInput& in, std::ostream& out) { out << in.items.size() << "\n"; }

// The edition's own words, as the words file beside a spreadsheet holds them.
// An edition without words of its own gives the stock ones, as a template
// to edit: the ordering page without its rows 3 and 5, which are the
// browser's own.
void WriteWords(const FormatInput& in, std::ostream& out) {
  const EditionWords own = WordsOf(in.tables.words);
  // Only an edition with no words at all gets the template; one own word is enough to write just
  // the own words.
  if (!own.empty()) {
    out << WordsText(own);
    return;
  }
  EditionWords stock;
  stock.title = StockTitle();
  stock.credit = StockCredit();
  for (int p = 0; p < kPublisherPages; ++p) {
    const auto page = static_cast<PublisherPage>(p);
    stock.pages[p] = StockPage(page, "VDB", in.tables.creation_date);
    // The two rows are emptied, not erased, so the rows after them keep their numbers. The
    // constants count from 1, hence the - 1.
    if (page == kOrderingPage) {
      (*stock.pages[p])[kOrderingLineRow - 1].clear();
      (*stock.pages[p])[kOrderFromRow - 1].clear();
    }
  }
  out << "# The stock words, which this edition shows since it gives none of its own:\n"
         "# edit them and save them as NAME.words beside the spreadsheet NAME.csv (or put\n"
         "# them before the first item of a source). Rows 3 and 5 of the ordering page\n"
         "# are the browser's own. For a word of your own for the entries, which the\n"
         "# web edition counts (\"20 entries\"), add a block of the one and the many:\n"
         "# entries\n"
         "# > member\n"
         "# > members\n"
      << WordsText(stock);
}

void WriteCards(const FormatInput& in, std::ostream& out) { WriteVcards(in.items, out); }
void WriteCards3(const FormatInput& in, std::ostream& out) {
  WriteVcards(in.items, out, VcardVersion::k3);
}

constexpr unsigned kAll = kTexts | kNameNumbers;

// The last column must cover what the writer reads: count uses only the number of items, and words
// reads the tables and no item, so both need nothing.
constexpr OutputFormat kFormats[] = {
    {"text", WriteText, "for people, an item a paragraph (the default)", kForQuery, kAll},
    {"json", WriteJson, "JSON: the date, the own words and the items", kForQuery, kAll},
    {"csv", WriteCsv, "CSV (RFC 4180), a row per item", kForQuery, kAll},
    {"ved", WriteVed, "an edition source that builds the same edition\nagain", kForQuery, kTexts},
    {"vcard", WriteCards, "one contact card (vCard 4.0) per item", kForQuery, kAll},
    {"vcard3", WriteCards3, "the same as vCard 3.0, for address books that\ntake no 4.0", kForQuery,
     kAll},
    {"count", WriteCount, "the number of items alone", kForQuery, kNothing},
    {"words", WriteWords,
     "export: the edition's own words, as the words\nfile beside a spreadsheet holds them",
     kExportOnly, kNothing},
};

}  // namespace

std::span<const OutputFormat> OutputFormats() { return kFormats; }

// The match is exact, case included: "json" is found, "JSON" gives null. The pointer leads into
// the constant table, so it stays valid and is not the caller's to free.
const OutputFormat* FindFormat(std::string_view name) {
  for (const OutputFormat& f : kFormats) {
    if (name == f.name) return &f;
  }
  return nullptr;
}

const OutputFormat& FormatNamed(std::string_view name) {
  if (const OutputFormat* f = FindFormat(name)) return *f;
  throw std::invalid_argument("no output format is called " + std::string(name));
}

std::vector<std::string_view> FormatNames(bool query_only) {
  std::vector<std::string_view> names;
  for (const OutputFormat& f : kFormats) {
    if (!query_only || f.use == kForQuery) names.push_back(f.name);
  }
  return names;
}

std::string FormatHelp() {
  std::string s = "the output format:";
  for (const OutputFormat& f : kFormats) {
    std::string name = f.name;
    // Pads the name to the width of the indent below. "vcard3" has 6 letters and keeps one blank;
    // a name of 7 or more would touch its help or be cut.
    name.resize(7, ' ');
    s += "\n" + name;
    for (char c : std::string_view(f.help)) s += c == '\n' ? "\n       " : std::string(1, c);
  }
  return s;
}

}  // namespace vol::edition

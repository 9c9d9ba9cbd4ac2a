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
void WriteWords(const FormatInput& in, std::ostream& out) {
  out << WordsText(WordsOf(in.tables.words));
}

void WriteCards(const FormatInput& in, std::ostream& out) { WriteVcards(in.items, out); }

constexpr unsigned kAll = kTexts | kNameNumbers;

constexpr OutputFormat kFormats[] = {
    {"text", WriteText, "for people, an item a paragraph (the default)", kForQuery, kAll},
    {"json", WriteJson, "JSON: the date, the own words and the items", kForQuery, kAll},
    {"csv", WriteCsv, "CSV (RFC 4180), a row per item", kForQuery, kAll},
    {"ved", WriteVed, "an edition source that builds the same edition\nagain", kForQuery, kTexts},
    {"vcard", WriteCards, "one contact card (vCard 4.0) per item", kForQuery, kAll},
    {"count", WriteCount, "the number of items alone", kForQuery, kNothing},
    {"words", WriteWords,
     "export: the edition's own words, as the words\nfile beside a spreadsheet holds them",
     kExportOnly, kNothing},
};

}  // namespace

std::span<const OutputFormat> OutputFormats() { return kFormats; }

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
    name.resize(7, ' ');
    s += "\n" + name;
    for (char c : std::string_view(f.help)) s += c == '\n' ? "\n       " : std::string(1, c);
  }
  return s;
}

}  // namespace vol::edition

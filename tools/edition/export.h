// Writing every item of an edition in storage order: item and name number,
// name, display lines, keywords and location, as text, JSON or CSV; or
// as an edition source that builds the same edition again.
#pragma once
#include <iosfwd>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/rows.h"
#include "edition/derive.h"

namespace vol::edition {

struct ExportedItem {
  int item = 0;
  int name_number = 0;
  std::string name;
  std::vector<std::string> lines;
  std::vector<std::string> keywords;  // in keyword table order
  Location where;                     // kUs: state, zip; the SCF is zip's first 3 digits
  std::string scf;                    // kUs: the SCF row the item is stored under
  // Its stable id (edition/item_id.h); ExportItems fills it for every item.
  std::string id;
  // Its record (edition/record.h), when the edition has records: held
  // apart, so that an item of an edition without records costs a pointer,
  // not a record's fields (the largest edition has 32767 items).
  std::shared_ptr<const Record> record;
  // The keywords a query's --keyword matched, in table order; the text
  // format names them.
  std::vector<std::string> matched;
};

// The items of a consistent edition (see CheckEdition); false with `error`
// when the files and the tables do not agree.
bool ExportItems(const EditionFiles& files, const TablesView& tables,
                 std::vector<ExportedItem>& items, std::string& error);

// Gives each item of a whole edition (storage order) its record of `bytes`,
// the edition's VDB.REC, and the id the record keeps; false with `error`
// when they are not records of these items.
bool AttachRecords(std::vector<ExportedItem>& items, std::string_view bytes, std::string& error);

// Gives every item of `items` (storage order) that has no id its derived
// one (StableIds, edition/item_id.h).
void AddIds(std::vector<ExportedItem>& items);

struct FormatInput;  // edition/formats.h: the table of formats these are rows of

// The writers of the formats of the same names. Every character of an
// item, keyword or location goes out as its export character (see Glyphs):
// TextGlyphs in the text format, Glyphs in JSON and CSV. A CSV cell that a
// spreadsheet would take for a formula is marked as text by CsvCell.
void WriteText(const FormatInput& in, std::ostream& out);
void WriteJson(const FormatInput& in, std::ostream& out);
void WriteCsv(const FormatInput& in, std::ostream& out);
// An edition source that builds the same files again.
void WriteVed(const FormatInput& in, std::ostream& out);

// A CSV cell's text for `glyphs`: one leading apostrophe added when it
// begins with "=", "+", "-", "@", a tab, a carriage return or an apostrophe
// (a spreadsheet shows such a cell as text and hides the apostrophe);
// otherwise unchanged. CsvCellValue is its exact inverse: it removes one
// leading apostrophe when there is one.
std::string CsvCell(std::string_view glyphs);
std::string CsvCellValue(std::string_view cell);

}  // namespace vol::edition

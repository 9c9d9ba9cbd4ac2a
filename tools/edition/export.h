// Writing every item of an edition in storage order: item and name number,
// name, display lines, keywords and location, as text, JSON or CSV.
#pragma once
#include <iosfwd>
#include <string>
#include <vector>

#include "edition/derive.h"
#include "edition/tables_view.h"

namespace vol::edition {

enum class ExportFormat { kText, kJson, kCsv };

struct ExportedItem {
  int item = 0;
  int name_number = 0;
  std::string name;
  std::vector<std::string> lines;
  std::vector<std::string> keywords;  // in keyword table order
  Location where;                      // kUs: state, zip; the SCF is zip's first 3 digits
  std::string scf;                     // kUs: the SCF row the item is stored under
};

// The items of a consistent edition (see CheckEdition); false with `error`
// when the files and the tables do not agree.
bool ExportItems(const EditionFiles& files, const TablesView& tables,
                 std::vector<ExportedItem>& items, std::string& error);

void WriteExport(const std::vector<ExportedItem>& items, const TablesView& tables,
                 ExportFormat format, std::ostream& out);

}  // namespace vol::edition

// What a command of volantis-edition is handed, and the steps commands
// share. The commands themselves are rows of the table in cli.cpp: a name,
// its operands, the options it takes, its handler and its help.
#pragma once
#include <iosfwd>
#include <optional>
#include <string>
#include <vector>

#include "base/rows.h"
#include "edition/check.h"
#include "edition/edition_tables.h"
#include "edition/export.h"
#include "edition/source.h"

namespace vol::edition {

// The options of the tool, each a row of the option table in cli.cpp.
enum OptionId {
  kOptHelp,
  kOptVersion,
  kOptFormat,
  kOptOutput,
  kOptUpper,
  kOptAscii,
  kOptStrict,
  kOptTablesCpp,
  kOptNoBlocks,
  // query: the selectors and the order.
  kOptName,
  kOptKeyword,
  kOptState,
  kOptScf,
  kOptZip,
  kOptCountry,
  kOptNoAddress,
  kOptText,
  kOptItem,
  kOptNameNumber,
  kOptOrder,
  // book: the paper.
  kOptPaper,
  // diff
  kOptJson,
};

// One run of a command: its operands, the options given (each checked
// against its row already), the compiled-in tables and the two streams.
struct Invocation {
  struct Given {
    OptionId id;
    std::optional<std::string> value;
  };
  std::vector<std::string> operands;
  std::vector<Given> options;  // in the order given
  const TablesView* tables;    // null in the bootstrap builder
  std::ostream& out;
  std::ostream& err;

  bool Has(OptionId id) const;
  // The value given last for `id` (or `fallback` when none).
  std::string Value(OptionId id, const std::string& fallback = "") const;
  // --upper, --ascii and --strict as the source readers take them.
  SourceOptions Source() const;
};

using Handler = int (*)(const Invocation&);

// Reads the four files of the edition in DIR and the tables they are read
// against; false after writing why to `err`.
bool OpenEdition(const std::string& dir, const TablesView* compiled, EditionFiles& files,
                 EditionTables& tables, std::ostream& err);

// The items of the edition in DIR, for the commands that write all of it
// (export, site, book): read against its tables, which must agree with the
// files and with the items; false after writing why to in.err.
bool ReadAllItems(const Invocation& in, const std::string& dir, EditionTables& tables,
                  std::vector<ExportedItem>& items);

// Writes the faults of a source (the first Diagnostics::kKept of them, then
// how many more) and what --ascii changed.
void WriteMessages(const Diagnostics& diag, std::ostream& err);

// The handlers of the commands.
int BuildHandler(const Invocation& in);
int ImportHandler(const Invocation& in);
int CheckHandler(const Invocation& in);
int ExportHandler(const Invocation& in);
int InfoHandler(const Invocation& in);
int QueryHandler(const Invocation& in);
int SealHandler(const Invocation& in);
int DiffHandler(const Invocation& in);

}  // namespace vol::edition

// The tables an edition's four files are read against: the edition's own
// VDB.TBL, or, for an edition without one, the tables compiled into this
// program.
#pragma once
#include <string>
#include <vector>

#include "base/rows.h"
#include "edition/derive.h"
#include "tables/tables_file.h"

namespace vol::edition {

struct EditionTables {
  bool from_file = false;  // VDB.TBL; otherwise the compiled-in tables
  TablesFile file;         // when from_file
  TablesView view;
  // When from_file: where VDB.TBL and the four files disagree (a size, a
  // content hash), one line each; empty when they belong together.
  std::vector<std::string> disagreements;
  // "DIR/VDB.TBL" or "the tables compiled into this program (DIR has no VDB.TBL)".
  std::string source;
};

// Reads DIR/VDB.TBL when there is one and compares it with the four files.
// Returns false with `error` when VDB.TBL cannot be used (unreadable,
// damaged, another format version), or when there is none and `compiled`
// is null.
bool LoadEditionTables(const std::string& dir, const EditionFiles& files,
                       const TablesView* compiled, EditionTables& out, std::string& error);

// Where the recorded sizes and content hashes differ from the files.
std::vector<std::string> Disagreements(const TablesFile& file, const EditionFiles& files,
                                       const std::string& tbl);

// The bytes of VDB.TBL for a derived edition and its encoded files.
std::string TablesFileOf(const Edition& e, const EditionFiles& files);

}  // namespace vol::edition

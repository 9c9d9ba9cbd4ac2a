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
  // VDB.REC, when VDB.TBL records one and it agrees with what it records.
  bool has_record = false;
  std::string record;
};

// Reads DIR/VDB.TBL when there is one and compares it with the four files.
// Returns false with `error` when VDB.TBL cannot be used (unreadable,
// damaged, another format version), or when there is none and `compiled`
// is null.
bool LoadEditionTables(const std::string& dir, const EditionFiles& files,
                       const TablesView* compiled, EditionTables& out, std::string& error);

// Where the sizes and checksums `sums` records differ from the files, one
// line for each file, naming its damaged blocks (`who` begins each line).
// With `dir` (the tables are compiled in, and dir has no VDB.TBL): the one
// line that says the files are not that edition's and what to do.
std::vector<std::string> SumDisagreements(const FileSums& sums, const EditionFiles& files,
                                          const std::string& who, const std::string& dir);
// The byte ranges ("4096 to 8191") of the blocks of file i (0: VDB.CDB)
// whose checksums differ from those of `sums`.
std::vector<std::string> DamagedBlocks(const FileSums& sums, int i, const std::string& bytes);
// Where the recorded sizes and content hashes differ from the files.
std::vector<std::string> Disagreements(const TablesFile& file, const EditionFiles& files,
                                       const std::string& tbl);

// What query and info say of an edition whose VDB.TBL (`tbl`, the path)
// is of format version 1: its blocks are not checked one by one, and how
// to make them so.
std::string WholeFilesCheckedLine(const std::string& tbl);

// The bytes of VDB.TBL for a derived edition and its encoded files.
std::string TablesFileOf(const Edition& e, const EditionFiles& files);

}  // namespace vol::edition

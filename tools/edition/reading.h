// An edition directory opened for reading, with the tables the browser
// would take for it: its VDB.TBL, or, for a directory without one, the
// tables compiled into this program when the files are that edition's.
// The readers of db/ and tables/ then read it (base/database.h):
//
//   EditionReading ed;
//   std::string error;
//   if (!OpenEditionDir(dir, in.tables, ed, error)) { report error; }
//   ItemRead r;
//   ReadItemNumber(ed.db(), 1, r);
//
// A read that meets damage (a block whose checksum differs, an offset that
// falls) raises FatalError; FaultLine words it for the tool's messages.
#pragma once
#include <memory>
#include <string>

#include "base/database.h"
#include "base/error.h"
#include "tables/tables_file.h"

namespace vol::edition {

class EditionReading {
 public:
  Database& db() { return *db_; }
  const Database& db() const { return *db_; }
  // The directory as given, and as a message quotes it.
  const std::string& dir() const { return dir_; }
  // Its VDB.TBL, or null when its tables are the compiled-in ones.
  const TablesFile* tables_file() const { return file_.get(); }

 private:
  friend bool OpenEditionDir(const std::string&, const TablesView*, EditionReading&, std::string&);
  std::string dir_;
  std::unique_ptr<TablesFile> file_;  // its VDB.TBL, when it has one
  std::unique_ptr<Database> db_;
};

// Opens DIR's edition. False with `error` (one line, escaped, without the
// program's name) when DIR is no directory, its VDB.TBL cannot be used,
// it has none and `compiled` is null or not its tables, or a file cannot be
// opened or is not the size its tables know.
bool OpenEditionDir(const std::string& dir, const TablesView* compiled, EditionReading& out,
                    std::string& error);

// The line for a fault met while reading DIR's edition: what failed, and
// that 'volantis-edition check' lists what does not agree.
std::string FaultLine(const std::string& dir, const FatalError& e);

}  // namespace vol::edition

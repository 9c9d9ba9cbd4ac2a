/*
 * Opens the edition in a directory and hands the caller its tables and database together, or one
 * line of error text. The tables are chosen first, because the database is built on them and only
 * then opened. Bytes from the directory name and from fault texts are escaped before they are
 * shown.
 */
#include "edition/reading.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstring>

#include "base/shown.h"
#include "db/database.h"
#include "edition/file_io.h"

namespace vol::edition {

bool OpenEditionDir(const std::string& dir, const TablesView* compiled, EditionReading& out,
                    std::string& error) {
  const std::string shown = EscapeBytes(dir);
  struct stat st {};
  if (::stat(dir.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) {
    // Saved now, since the second stat below may overwrite errno.
    const int errnum = errno;
    error = "cannot read the edition in " + shown + ": " +
            (::stat(dir.c_str(), &st) != 0 ? std::strerror(errnum) : "not a directory");
    return false;
  }
  const std::string base = InDir(dir, "VDB");
  auto file = std::make_unique<TablesFile>();
  TablesFault fault = TablesFault::kNone;
  std::string what;
  TablesView tables;
  // As the browser chooses them: VDB.TBL, whose block checksums the readers
  // then check; without one the compiled-in tables, when the files are
  // those of that edition.
  if (ReadTablesFile(base, file.get(), &fault, &what)) {
    // A table file that is found but faulty ends the opening here; the compiled tables are not
    // tried in its place.
    if (fault != TablesFault::kNone) {
      error = EscapeBytes(base + kTablesExtension) + ": " + EscapeBytes(what) + "; " +
              TablesRemedy(fault);
      return false;
    }
    tables = file->View();
  } else if (compiled != nullptr) {
    tables = *compiled;
    const std::string why = CompiledMismatch(tables.files, ActualSizes(base));
    if (!why.empty()) {
      error = EscapeBytes(ForeignFilesLine(dir, why));
      return false;
    }
    // With compiled tables there is no file to keep, so out.file_ ends up null.
    file.reset();
  } else {
    error = shown + " has no VDB.TBL, and this program has no tables compiled in";
    return false;
  }
  auto db = std::make_unique<Database>(tables);
  db->base_name = base;
  try {
    OpenDatabase(*db);
  } catch (const FatalError& e) {
    error = FaultLine(dir, e);
    return false;
  }
  // Reached only on success, so a failed opening leaves out unchanged.
  out.dir_ = dir;
  out.file_ = std::move(file);
  out.db_ = std::move(db);
  return true;
}

std::string FaultLine(const std::string& dir, const FatalError& e) {
  return EscapeBytes(dir) + ": " + EscapeBytes(e.words) +
         "; 'volantis-edition check' lists what does not agree";
}

}  // namespace vol::edition

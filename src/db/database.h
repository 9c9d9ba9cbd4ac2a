// Opening an edition: its four files, its counts and the tables it was
// handed, loaded into its rows (base/database.h shows the whole reader).
#pragma once
#include "base/database.h"

namespace vol {

// Opens the files of db.base_name, checking each block against db.tables'
// checksums the first time it is read, and loads db.tables into the rows
// (the name alphabet with its end row). A file that cannot be opened, or
// is not the size the tables know, raises the fatal error.
void OpenDatabase(Database& db);
// Closes the four files.
void CloseDatabase(Database& db);

}  // namespace vol

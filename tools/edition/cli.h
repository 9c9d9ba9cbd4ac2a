// The command line of volantis-edition.
#pragma once
#include <iosfwd>
#include <string>

#include "base/rows.h"
#include "edition/source.h"

namespace vol::edition {

// Runs one command. `tables` are the compiled-in tables, used for an edition
// without VDB.TBL; null in the bootstrap builder, which has none and so
// reads only editions that have VDB.TBL. Returns the exit status:
// 0 done, 1 failed (bad source, inconsistent edition, file error), 2 bad
// command line.
int RunTool(int argc, const char* const* argv, const TablesView* tables, std::ostream& out,
            std::ostream& err);

// The words the bash completion is made of, from the tool's tables:
// "COMMANDS" (the command names), "EXPORT_FORMATS" and "QUERY_FORMATS" (the
// --format values), "QUERY_OPTIONS" (query's options) and
// "SELECTOR_VALUES" (the selectors that take a value, as a bash case
// pattern: "--name | --keyword | ..."). Empty for any other name.
std::string CompletionWords(const std::string& name);

// Fills each @NAME@ of a completion script's template with its words; false
// with `error` for a name that has none.
bool FillCompletion(const std::string& tmpl, std::string& out, std::string& error);

// What build writes beside the edition's files: the tables as C++ source
// (builtin_tables.cpp, which a build of the browser compiles in) where
// `tables_cpp` names a file, and its summary line to `summary`.
struct BuildOutputs {
  std::string tables_cpp;
  std::ostream* summary = nullptr;
};

// Reads and builds SOURCE (a spreadsheet when it ends in .csv) into
// OUTDIR; messages go to `err`.
int BuildCommand(const std::string& source, const std::string& outdir, std::ostream& err,
                 const SourceOptions& options = {}, const BuildOutputs& wanted = {});

// Reads the spreadsheet CSV and writes its edition source to `output`
// (replaced only when complete), or to `out` when `output` is empty or "-".
int ImportCommand(const std::string& csv, const std::string& output, std::ostream& out,
                  std::ostream& err, const SourceOptions& options = {});

}  // namespace vol::edition

// The command line of volantis-edition.
#pragma once
#include <iosfwd>

#include <string>

#include "base/rows.h"

namespace vol::edition {

// Runs one command. `tables` is null in the bootstrap builder, which has no
// tables compiled in and so offers only "build". Returns the exit status:
// 0 done, 1 failed (bad source, inconsistent edition, file error), 2 bad
// command line.
int RunTool(int argc, const char* const* argv, const TablesView* tables, std::ostream& out,
            std::ostream& err);

// Reads and builds SOURCE into OUTDIR; messages go to `err`.
int BuildCommand(const std::string& source, const std::string& outdir, std::ostream& err);

}  // namespace vol::edition

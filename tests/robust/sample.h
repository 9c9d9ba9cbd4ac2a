// The sample edition of the build (its four files with the tables compiled
// into the program) and the scripted tour over it.
#pragma once
#include <string>
#include <vector>

#include "program_input.h"
#include "support/edition.h"
#include "support/sample.h"
#include "tables/compiled.h"
#include "tour.h"

namespace vol::test {

inline EditionFiles ReadSampleEdition() { return ReadEdition(EditionDir()); }

// The tour of the intact sample edition.
inline std::vector<std::string> SampleTour() {
  const auto f = ReadSampleEdition();
  return Tour(static_cast<int>(f.rp.size() / 4), static_cast<int>(CompiledTables().keywords.size()),
              static_cast<int>(CompiledTables().geo.size()));
}

// Runs the whole program over the files (a file of nullopt is missing).
using MaybeFiles = std::array<std::optional<std::string>, 4>;

inline fuzz::RunOutcome RunEdition(const MaybeFiles& files, const std::vector<std::string>& keys) {
  TempDir dir;
  fuzz::ProgramInput in =
      fuzz::ParseProgramInput(fuzz::PackProgramInput({"", "", "", ""}, fuzz::KeyScript(keys)));
  in.files = files;
  return fuzz::RunProgramInput(in, dir.path());
}

inline fuzz::RunOutcome RunEdition(const EditionFiles& f, const std::vector<std::string>& keys) {
  return RunEdition(MaybeFiles{f.cdb, f.rp, f.kp, f.np}, keys);
}

}  // namespace vol::test

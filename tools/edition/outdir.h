// Writing a set of files into an output directory all at once: readers of
// the directory see either every file as it was or every file as written,
// also when the writer is killed at any moment or a step fails.
//
// The files go into a fresh sibling directory (".NAME.edition-build-XXXXXX"
// beside OUTDIR), which then changes places with OUTDIR in one rename
// (RENAME_EXCHANGE); a new OUTDIR appears by one rename of a complete
// directory. Other entries of OUTDIR are carried over (files as hard links
// before the switch, directories moved after it). Leftovers of a run that
// was killed are removed by the next one, entries that are no longer in
// OUTDIR moved back into it.
#pragma once
#include <string>
#include <vector>

namespace vol::edition {

struct OutputFile {
  std::string name;          // a plain file name inside OUTDIR
  const std::string* bytes;  // its whole content
};

struct WriteResult {
  bool ok = false;
  bool changed = false;  // false: OUTDIR is exactly as it was
  std::string error;     // when !ok: why, paths escaped for a terminal
  std::string note;      // when ok: something left to do by hand, or empty
};

WriteResult WriteFileSet(const std::string& outdir, const std::vector<OutputFile>& files);

// The prefix of the sibling directories, after "." and OUTDIR's own name.
inline constexpr const char* kStagingTag = ".edition-build-";

}  // namespace vol::edition

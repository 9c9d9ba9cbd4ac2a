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
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace vol::edition {

struct OutputFile {
  std::string name;          // a plain file name inside OUTDIR
  const std::string* bytes;  // its whole content; null: see FileSetWriter::Drop
};

struct WriteResult {
  bool ok = false;
  bool changed = false;              // false: OUTDIR is exactly as it was
  std::string error;                 // when !ok: why, paths escaped for a terminal
  std::string note;                  // when ok: something left to do by hand, or empty
  std::vector<std::string> dropped;  // when ok: the files Drop kept out of the set
};

WriteResult WriteFileSet(const std::string& outdir, const std::vector<OutputFile>& files);

class SetWriter;

// The same a file at a time, for a set larger than memory: each file goes
// into the new directory as it is added, and Commit puts the whole set in
// place. A writer that goes without Commit (or whose Add failed) removes
// what it wrote and leaves OUTDIR as it was.
//
//   FileSetWriter w(outdir);
//   for (...) if (!w.Add(name, bytes)) break;   // w.error() says why
//   WriteResult r = w.Commit();                 // r.ok: the set is in place
class FileSetWriter {
 public:
  explicit FileSetWriter(const std::string& outdir);
  ~FileSetWriter();
  FileSetWriter(const FileSetWriter&) = delete;
  FileSetWriter& operator=(const FileSetWriter&) = delete;
  // False when OUTDIR cannot be used, the name is taken or no plain file
  // name, or the file cannot be written; every later call then fails too.
  bool Add(const std::string& name, std::string_view bytes);
  // Adds `bytes` to the end of the set's file `name`, made by the first
  // Append to it; it stays open (several may be) until End or Commit.
  bool Append(const std::string& name, std::string_view bytes);
  bool End(const std::string& name);
  // The set has no file `name`, which an earlier set had (an edition built
  // without records has no VDB.REC): a regular file of that name in OUTDIR
  // is not carried over into the new directory, and goes with the old one.
  // Anything else of that name (a link, a directory) is carried as ever.
  void Drop(const std::string& name);
  WriteResult Commit();
  const std::string& error() const;

 private:
  std::unique_ptr<SetWriter> run_;
};

// Where a run killed in its last step (after the switch, before the
// user's directories were moved back) left what OUTDIR held: one line for
// each sibling directory that holds directories OUTDIR no longer has,
// naming it and them and what to do. Empty when there is none, or while a
// run writes beside OUTDIR.
std::vector<std::string> KilledRunLeftovers(const std::string& outdir);

// The prefix of the sibling directories, after "." and OUTDIR's own name.
inline constexpr const char* kStagingTag = ".edition-build-";

}  // namespace vol::edition

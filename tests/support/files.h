// Files and directories for tests: a temporary directory that removes
// itself, and whole-file reads and writes.
//
//   vol::test::TempDir dir;                       // $TMPDIR/volantis-test-XXXXXX
//   vol::test::WriteFile(dir.File("VDB.RP"), bytes);
//   EXPECT_EQ(vol::test::ReadFile(dir.File("VDB.RP")), bytes);
//
// Nothing here knows the program; every test group (and the fuzz build)
// links it through the target `volantis_test_support`.
#pragma once
#include <string>
#include <string_view>

namespace vol::test {

// A fresh directory, removed with everything below it when the object goes.
// Throws std::runtime_error when it cannot be made.
class TempDir {
 public:
  // Made below `parent`; "" is the system's temporary directory.
  explicit TempDir(const std::string& parent = "");
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  const std::string& path() const { return path_; }
  // The path of `name` below the directory (nothing is made).
  std::string File(const std::string& name) const { return path_ + "/" + name; }
  // Writes `bytes` to `name` below the directory, making the folders on the
  // way; returns the file's path.
  std::string Write(const std::string& name, std::string_view bytes) const;

 private:
  std::string path_;
};

// A fresh empty directory named after `name` that lasts until the test
// program ends (all of them go with one TempDir then): for helpers that
// hand a path on rather than keep an object. Throws std::runtime_error
// when it cannot be made.
std::string ScratchDir(const std::string& name);
// The same in memory (/dev/shm) when there is one: for a fuzz target that
// writes its files for every input.
std::string MemoryScratchDir(const std::string& name);

// Makes `dir` the working directory for the object's life, then gives the
// previous one back (the process ends if it cannot). Throws
// std::filesystem::filesystem_error when `dir` cannot be entered.
class InDirectory {
 public:
  explicit InDirectory(const std::string& dir);
  ~InDirectory();
  InDirectory(const InDirectory&) = delete;
  InDirectory& operator=(const InDirectory&) = delete;

 private:
  std::string saved_;
};

// The whole file as bytes; "" when it cannot be read (a test that needs the
// file says so by its own assertion).
std::string ReadFile(const std::string& path);
// Replaces the file's contents with `bytes`; throws std::runtime_error when
// it cannot be written.
void WriteFile(const std::string& path, std::string_view bytes);

}  // namespace vol::test

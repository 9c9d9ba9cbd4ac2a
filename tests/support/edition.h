// Small editions written by tests, and a headless program state over them.
#pragma once
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "base/console.h"
#include "base/device.h"
#include "base/state.h"
#include "tables/compiled.h"
#include <gtest/gtest.h>

namespace vol::test {

// A fresh directory under the system's temporary directory, removed on exit.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  const std::filesystem::path& path() const { return path_; }
  std::string File(const std::string& name) const { return (path_ / name).string(); }

 private:
  std::filesystem::path path_;
};

void WriteBytes(const std::string& path, const std::string& bytes);
std::string Int32Le(const std::vector<int32_t>& values);
std::string Int16Le(const std::vector<int16_t>& values);

// The raw contents of the four files.
struct EditionFiles {
  std::string cdb, rp, kp, np;
};

// Stores item texts uncompressed (they must hold only bytes up to 122),
// offsets from 1, and a name order that sorts the names in text order.
EditionFiles MakeEdition(const std::vector<std::string>& texts,
                         const std::vector<int16_t>& postings = {});
// Writes VDB.CDB, .RP, .KP, .NP into dir.
void WriteEdition(const std::string& dir, const EditionFiles& files);

// A headless program: console, script device and state.
struct Headless {
  ScriptDevice device;
  Console con{&device};
  State s{con, CompiledTables()};

  // Opens dir/VDB.* with the compiled-in tables (OpenDatabase).
  void Open(const std::string& dir);
  // Opens dir/VDB.* and then replaces the tables by the given rows, adding
  // the alphabet end row again (positions back to 1).
  void OpenWith(const std::string& dir, const std::vector<KeywordRow>& keywords,
                const std::vector<GeoRow>& geo,
                const std::vector<AlphabetRow>& alphabet);
  // Queues keys written in the key notation's simple form: "F1".."F10",
  // "Enter", "Esc", "Bksp", "Left", or 'text' typed as characters.
  void Keys(const std::vector<std::string>& keys);
};

// Key codes.
std::string F(int n);
extern const std::string kEnter;
extern const std::string kEsc;
extern const std::string kBksp;
extern const std::string kLeft;

// Reads an expected-screen file from tests/screens.
std::string ReadScreenFile(const std::string& name);
// Compares a dump with tests/screens/<name>; when VOLANTIS_UPDATE_SCREENS is
// set, writes the dump there instead (to create or refresh the file).
::testing::AssertionResult ScreenMatches(const std::string& dump, const std::string& name);

}  // namespace vol::test

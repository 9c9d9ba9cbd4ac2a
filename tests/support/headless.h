// The whole program without a terminal: a console over a script device and
// the program's state, opened on an edition directory and driven by keys.
//
//   vol::test::Headless h;
//   h.Open(dir.path());                      // VDB.* with the built-in tables
//   h.Keys({"F2", "F3", "'acme'", "Enter"});
//   KeywordMode(h.s);                        // runs until the keys run out
//
//   vol::test::Headless whole;
//   whole.Keys({"F1"});
//   ASSERT_TRUE(vol::test::RunUntilOutOfKeys(whole));     // in the build's edition
//   EXPECT_TRUE(vol::test::ScreenMatches(whole.con.Dump(), "help_menu.screen"));
#pragma once
#include <string>
#include <vector>

#include "base/console.h"
#include "base/device.h"
#include "base/rows.h"
#include "base/state.h"
#include "support/sample.h"
#include "tables/compiled.h"

namespace vol::test {

// A headless program: console, script device and state.
struct Headless {
  ScriptDevice device;
  Console con{&device};
  State s{con, CompiledTables()};

  // Opens dir/VDB.* with the compiled-in tables (OpenDatabase). A test
  // that uses Headless links the tables of its edition (volantis_tables).
  void Open(const std::string& dir);
  // Opens dir/VDB.* and then replaces the tables by the given rows, adding
  // the alphabet end row again (positions back to 1).
  void OpenWith(const std::string& dir, const std::vector<KeywordRow>& keywords,
                const std::vector<GeoRow>& geo, const std::vector<AlphabetRow>& alphabet);
  // Open(dir), then the main screen drawn in the normal colour, as the
  // program stands when the start screen has gone.
  void OpenAtMainScreen(const std::string& dir);
  // Queues keys written in the key notation's simple form: "F1".."F10",
  // "Enter", "Esc", "Bksp", "Left", or 'text' typed as characters. Throws
  // std::invalid_argument on any other word.
  void Keys(const std::vector<std::string>& keys);
};

// The build's edition opened at the main screen: a fixture for the tests
// that walk the whole edition in one mode.
struct EditionAtMainScreen {
  Headless h;
  EditionAtMainScreen() { h.OpenAtMainScreen(EditionDir()); }
  State& s() { return h.s; }
};

// Key codes as the script device delivers them.
std::string F(int n);
extern const std::string kEnter;
extern const std::string kEsc;
extern const std::string kBksp;
extern const std::string kLeft;

// RunProgram with `dir` as the working directory (the program opens VDB.*
// of the current directory); the directory is given back however it ends.
int RunIn(const std::string& dir, State& s, std::string* report);

// Runs the whole program in `dir` (the build's edition unless given) until
// it waits for a key the script does not have: true. When the program ends
// instead, it expects status 0 (a test failure with the report otherwise)
// and returns false.
bool RunUntilOutOfKeys(Headless& h, const std::string& dir = EditionDir());

}  // namespace vol::test

// Helpers of the screen, ITEM mode and main loop tests: a script device that
// keeps the screen of every wait, and a small edition with tables of its own.
#pragma once
#include <string>
#include <vector>

#include "base/console.h"
#include "base/device.h"
#include "base/state.h"
#include "db/database.h"
#include "modes/reads.h"
#include "tables/compiled.h"
#include "tables/tables.h"

namespace vol::test {

// A script device that keeps a dump of the screen each time the program
// waits for a key, so a test can look at every screen a run showed.
class RecordingDevice : public ScriptDevice {
 public:
  void WaitForKey(const Console& con) override {
    shots.push_back(con.Dump());
    ScriptDevice::WaitForKey(con);
  }
  std::vector<std::string> shots;
};

// A headless program over a RecordingDevice.
struct Recorded {
  RecordingDevice device;
  Console con{&device};
  State s{con, CompiledTables()};
  void Push(const std::vector<std::string>& keys) {
    for (const auto& k : keys) device.Push(k);
  }
};

// The edition of the screen tests: item 1 with ":" and "::", item 2 of 14
// lines, item 3 with a line of 50 characters.
inline std::vector<std::string> ScreenTexts() {
  std::string fourteen;
  for (int i = 1; i <= 14; ++i)
    fourteen += (i > 1 ? "*" : "") + std::string("LINE ") + std::to_string(i);
  return {"ACME WIDGETS/THE:12 MAIN ST::BOSTON, MA 02101*(617) 555-0100", fourteen,
          "LONG LINE CO*12345678901234567890123456789012345678901234567890*END"};
}

// Tables that fit the screen edition.
inline const std::vector<KeywordRow>& ScreenKeywords() {
  static const std::vector<KeywordRow> rows = {{"WIDGETS", 1, 0}, {"ZEBRAS", 3, -2}};
  return rows;
}
inline const std::vector<GeoRow>& ScreenGeo() {
  static const std::vector<GeoRow> rows = {{"MA", 1}, {"021", 1}, {"ENGLAND", 3}};
  return rows;
}
inline const std::vector<AlphabetRow>& ScreenAlphabet() {
  static const std::vector<AlphabetRow> rows = {{"A", 1}, {"L", 2}};
  return rows;
}

// Opens dir/VDB.* into s with the screen edition's tables, in the normal
// colour that the start screen leaves behind.
inline void OpenScreenEdition(State& s, const std::string& dir) {
  s.db.base_name = dir + "/VDB";
  OpenDatabase(s);
  LoadKeywordTableFrom(s.db, ScreenKeywords());
  LoadGeoTableFrom(s.db, ScreenGeo());
  LoadNameAlphabetFrom(s.db, ScreenAlphabet());
  AddAlphabetEndRow(s.db);
  s.current_name = 1;
  s.con.SetColour(kNormalFg, 0);
}

}  // namespace vol::test

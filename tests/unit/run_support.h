// Helpers of the screen, ITEM mode and main loop tests: a script device that
// keeps the screen of every wait, a small edition with tables of its own,
// and whole-program runs in a directory.
#pragma once
#include <filesystem>
#include <string>
#include <vector>

#include "db/database.h"
#include "base/console.h"
#include "base/device.h"
#include "app/mainloop.h"
#include "base/state.h"
#include "support/edition.h"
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
  for (int i = 1; i <= 14; ++i) fourteen += (i > 1 ? "*" : "") + std::string("LINE ") + std::to_string(i);
  return {"ACME WIDGETS/THE:12 MAIN ST::BOSTON, MA 02101*(617) 555-0100",
          fourteen,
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
  s.base_name = dir + "/VDB";
  OpenDatabase(s);
  LoadKeywordTableFrom(s, ScreenKeywords());
  LoadGeoTableFrom(s, ScreenGeo());
  LoadNameAlphabetFrom(s, ScreenAlphabet());
  AddAlphabetEndRow(s);
  s.current_name = 1;
  s.con.SetColour(kNormalFg, 0);
}

// True once the compiled-in tables are those of the sample edition.
inline bool SampleTables() { return CompiledTables().keywords.size() >= 613; }

// A directory whose VDB.* agree with the compiled-in tables: the build's
// sample edition, which comes from the same source as the tables; only when
// it is missing a tiny edition written into `tmp`.
inline std::string ProgramDir(const TempDir& tmp) {
  if (std::filesystem::exists(std::string(VOLANTIS_EDITION_DIR) + "/VDB.CDB")) {
    return VOLANTIS_EDITION_DIR;
  }
  WriteEdition(tmp.path().string(),
               MakeEdition({"ALPHA CO*1 MAIN ST*BOSTON, MA 02101", "BETA/BOB*LINE 2",
                            "GAMMA*LINE 3"}));
  return tmp.path().string();
}

// RunProgram in `dir` (the program opens VDB.* of the current directory).
inline int RunIn(const std::string& dir, State& s, std::string* report) {
  const auto cwd = std::filesystem::current_path();
  std::filesystem::current_path(dir);
  int status;
  try {
    status = RunProgram(s, report);
  } catch (...) {
    std::filesystem::current_path(cwd);
    throw;
  }
  std::filesystem::current_path(cwd);
  return status;
}

// One row of a dump's text part (1-based), without its '\n'.
inline std::string DumpRow(const std::string& dump, int row) {
  size_t pos = 0;
  for (int r = 1; r < row; ++r) pos = dump.find('\n', pos) + 1;
  return dump.substr(pos, dump.find('\n', pos) - pos);
}

// Columns first..last (1-based) of one row of a dump, as UTF-8.
inline std::string DumpSlice(const std::string& dump, int row, int first, int last) {
  const std::string line = DumpRow(dump, row);
  std::string out;
  int col = 0;
  for (size_t i = 0; i < line.size();) {
    size_t len = 1;
    const auto b = static_cast<unsigned char>(line[i]);
    if (b >= 0xF0) len = 4;
    else if (b >= 0xE0) len = 3;
    else if (b >= 0xC0) len = 2;
    ++col;
    if (col >= first && col <= last) out += line.substr(i, len);
    i += len;
  }
  return out;
}

// Characters first..last (1-based columns) of a console row, as bytes.
inline std::string Cells(const Console& c, int row, int first, int last) {
  std::string out;
  for (int col = first; col <= last; ++col) out.push_back(static_cast<char>(c.cell(row, col).ch));
  return out;
}

}  // namespace vol::test

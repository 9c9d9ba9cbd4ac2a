/*
 * Drives the program's state and console from a queue of scripted keys. The Open calls prepare a
 * state for running a single mode, while RunIn and RunUntilOutOfKeys run the whole program in a
 * directory. Keys must be queued before either kind of run, because waiting for a key the script
 * does not have ends it with KeysExhausted.
 */
#include "support/headless.h"

#include <gtest/gtest.h>

#include <stdexcept>

#include "app/mainloop.h"
#include "base/key_codes.h"
#include "db/database.h"
#include "modes/reads.h"
#include "modes/show.h"
#include "support/files.h"
#include "tables/tables.h"

namespace vol::test {

void Headless::Open(const std::string& dir) {
  s.db.base_name = dir + "/VDB";
  BuildKeyTable(s);
  OpenDatabase(s);
}

void Headless::OpenAtMainScreen(const std::string& dir) {
  Open(dir);
  con.SetColour(kNormalFg, kNormalBg);  // as the start screen leaves it
  DrawScreen(s);
}

void Headless::OpenWith(const std::string& dir, const std::vector<KeywordRow>& keywords,
                        const std::vector<GeoRow>& geo, const std::vector<AlphabetRow>& alphabet) {
  Open(dir);
  LoadKeywordTableFrom(s.db, keywords);
  LoadGeoTableFrom(s.db, geo);
  LoadNameAlphabetFrom(s.db, alphabet);
  // Loading replaced the alphabet together with its end row, so the end row has to be added again
  // afterwards.
  AddAlphabetEndRow(s.db);
  s.current_name = 1;
}

std::string F(int n) { return FunctionKeyCode(n); }
const std::string kEnter = "\r";
const std::string kEsc = "\x1b";
const std::string kBksp = "\b";
const std::string kLeft = CursorKeyCode(CursorKey::kLeft);

void Headless::Keys(const std::vector<std::string>& keys) {
  for (const auto& k : keys) {
    // Quoted text is tested first, so 'F1' in quotes types two characters instead of pressing the
    // key; two quotes alone queue nothing.
    if (k.size() >= 2 && k.front() == '\'' && k.back() == '\'') {
      for (char c : k.substr(1, k.size() - 2)) device.Push(std::string(1, c));
    } else if (k == "Enter") {
      device.Push(kEnter);
    } else if (k == "Esc") {
      device.Push(kEsc);
    } else if (k == "Bksp") {
      device.Push(kBksp);
    } else if (k == "Left") {
      device.Push(kLeft);
    } else if (k.size() >= 2 && k[0] == 'F') {
      device.Push(F(std::stoi(k.substr(1))));
    } else {
      throw std::invalid_argument("unknown key " + k);
    }
  }
}

int RunIn(const std::string& dir, State& s, std::string* report) {
  // The guard's destructor gives the working directory back even when KeysExhausted passes
  // through.
  const InDirectory here(dir);
  return RunProgram(s, report);
}

bool RunUntilOutOfKeys(Headless& h, const std::string& dir) {
  try {
    std::string report;
    const int status = RunIn(dir, h.s, &report);
    EXPECT_EQ(status, 0) << report;
    return false;
  } catch (const KeysExhausted&) {
    return true;
  }
}

}  // namespace vol::test

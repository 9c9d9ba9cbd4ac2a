// The program logic alone: this test links the core library and nothing
// else (no compiled-in edition), writes a two-item edition, hands the
// program that edition's tables and checks that the screens show them.
#include <gtest/gtest.h>

#include <string>

#include "base/console.h"
#include "base/device.h"
#include "base/format.h"
#include "base/key_codes.h"
#include "base/rows.h"
#include "base/state.h"
#include "support/files.h"
#include "support/headless.h"

namespace vol {
namespace {

class TwoItems : public ::testing::Test {
 protected:
  void SetUp() override {
    const std::string a = "ACME CO*1 MAIN ST*BOSTON, MA 02101", b = "BETA/BOB*LINE 2";
    std::string rp, np;
    AppendU32(rp, 1);
    AppendU32(rp, 1 + static_cast<uint32_t>(a.size()));
    AppendU16(np, 1);
    AppendU16(np, 2);
    dir_.Write("VDB.CDB", a + b);
    dir_.Write("VDB.RP", rp);
    dir_.Write("VDB.KP", "");
    dir_.Write("VDB.NP", np);
    tables_.keywords = {{"WIDGETS", 1, -2}};
    tables_.geo = {{"MA", 1}, {"021", 1}, {".", 2}};
    tables_.alphabet = {{"AC", 1}, {"BE", 2}};
    tables_.creation_date = "June 1, 1993";
  }

  // The screen once `keys` have been played (the program opens VDB.* of
  // the current directory).
  std::string ScreenAfter(std::initializer_list<int> fkeys) {
    ScriptDevice device;
    for (int n : fkeys) device.Push(FunctionKeyCode(n));
    Console con(&device);
    State s(con, tables_.View());
    std::string report;
    try {
      EXPECT_EQ(test::RunIn(dir_.path(), s, &report), 0) << report;
    } catch (const KeysExhausted&) {
    }
    return con.DumpText();
  }

  test::TempDir dir_;
  Tables tables_;
};

// The line of the screen that holds `label`.
std::string LineWith(const std::string& screen, const std::string& label) {
  const size_t at = screen.find(label);
  if (at == std::string::npos) return "";
  const size_t start = screen.rfind('\n', at) + 1;
  return screen.substr(start, screen.find('\n', at) - start);
}

TEST_F(TwoItems, TheMainScreenShowsTheHandedTables) {
  const std::string screen = ScreenAfter({});
  EXPECT_NE(LineWith(screen, "WIDGETS").find(" 2 "), std::string::npos) << screen;
  EXPECT_NE(LineWith(screen, "1 MAIN ST"), "") << screen;
  EXPECT_NE(LineWith(screen, "║ MA "), "") << screen;
}

TEST_F(TwoItems, TheProfileShowsTheHandedDateAndCounts) {
  const std::string screen = ScreenAfter({9});
  EXPECT_NE(LineWith(screen, "Date created:").find("June 1, 1993"), std::string::npos) << screen;
  EXPECT_NE(LineWith(screen, "Number of keywords:").find(" 1"), std::string::npos) << screen;
  EXPECT_NE(LineWith(screen, "Records with no address:").find(" 1"), std::string::npos) << screen;
}

}  // namespace
}  // namespace vol

// The whole program, headless, over a small edition written by the test.
#include <gtest/gtest.h>

#include "support/edition.h"
#include "support/headless.h"

namespace vol {
namespace {

using test::Headless;

TEST(Program, StartsDrawsTheMainScreenAndEndsOnF10) {
  test::TempDir dir;
  test::WriteEdition(dir.path(),
                     test::MakeEdition({"ALPHA CO*1 Main St*Boston, MA 02101", "BETA/BOB*Line"}));
  Headless h;
  h.s.db.base_name = "";
  h.Keys({"F2", "F3", "F10", "F10"});
  std::string report;
  int status = test::RunIn(dir.path(), h.s, &report);
  EXPECT_EQ(status, 0) << report;
  EXPECT_EQ(h.s.current_item, 2);
  // Zero keys left proves both F10 presses were read: had the first ended the program from ITEM
  // mode, one would still be waiting.
  EXPECT_EQ(h.device.pending(), 0u);
  EXPECT_EQ(h.device.beeps(), 1);
}

TEST(Program, MissingFileEndsInTheFatalStop) {
  test::TempDir dir;
  // No edition is written, so the run already fails on the item text file.
  Headless h;
  std::string report;
  int status = test::RunIn(dir.path(), h.s, &report);
  EXPECT_EQ(status, 1);
  EXPECT_EQ(h.device.beeps(), 3);
  // Two half-second pauses separate the three beeps.
  EXPECT_DOUBLE_EQ(h.device.paused(), 1.0);
  // Error code 10, left-aligned in 13 columns, then location 1, the item text file.
  EXPECT_NE(report.find("12:34:56\n 10            1 \n"), std::string::npos) << report;
  EXPECT_NE(report.find("VDB.CDB"), std::string::npos) << report;
}

}  // namespace
}  // namespace vol

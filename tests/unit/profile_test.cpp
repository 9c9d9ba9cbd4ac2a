// The database profile page: its counts from the tables and the item offset
// file, its layout, and the key that closes it.
#include "help/profile.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "app/mainloop.h"
#include "modes/show.h"
#include "support/edition.h"
#include "support/headless.h"
#include "support/sample.h"
#include "support/screen.h"
#include "tables/compiled.h"

namespace vol {
namespace {

using test::Headless;
using test::RunUntilOutOfKeys;

TEST(Profile, SampleEditionFigures) {
  SKIP_UNLESS_SAMPLE_EDITION();
  const auto records =
      static_cast<int>(std::filesystem::file_size(test::EditionDir() + "/VDB.RP") / 4);
  Headless h;
  h.Keys({"F9"});
  ASSERT_TRUE(RunUntilOutOfKeys(h));
  const std::vector<std::string> rows = test::DumpRows(h.con.Dump());
  const std::vector<std::pair<int, std::string>> expected = {
      {2, "    Name of database: VDB"},
      {3, "    Date created: September 18, 1992"},
      {4, "    Number of records: " + std::to_string(records) + " "},
      {5, "    Number of keywords: 613 "},
      {6, "    Number of GEO's: 106 "},
      {7, "    Number of SCF's: 78 "},
      {8, "    Number of states: 27 "},
      {9, "    Number of countries: 1 "},
      {10, "    Records with an address: 173 "},
      {11, "    Records with no address: " + std::to_string(records - 173) + " "},
      {23, "  Press any key to return to the previous screen..."},
  };
  for (const auto& [row, text] : expected)
    EXPECT_EQ(rows[row - 1], test::Padded(text, kCols)) << "row " << row;
}

// A small edition of five items with tables given by the test.
struct SmallEdition : ::testing::Test {
  test::TempDir dir;
  Headless h;

  void Open(const std::vector<GeoRow>& geo) {
    test::WriteEdition(dir.path(),
                       test::MakeEdition({"ALPHA CO*BOSTON", "BETA CO*BOSTON", "GAMMA*LONDON",
                                          "DELTA*NO ADDRESS", "EPSILON*NO ADDRESS"}));
    h.OpenWith(dir.path(), {{"ABUSE", 1, 0}, {"BOOKS", 2, -3}, {"CLUBS", 4, 0}}, geo,
               {{"A", 1}, {"B", 2}});
    h.s.db.base_name = "VDB";
  }

  // Shows the page over the main screen in the normal colour, as the main
  // loop does, closes it with one key and returns the page's rows.
  std::vector<std::string> Show() {
    h.con.SetColour(kNormalFg, 0);
    DrawScreen(h.s);
    h.Keys({"'q'"});
    ShowProfile(h.s);
    EXPECT_TRUE(h.s.key.empty());
    EXPECT_EQ(h.device.pending(), 0u);
    return test::DumpRows(h.con.Dump());
  }
};

TEST_F(SmallEdition, WholePageWithoutASentinelRow) {
  Open({{"MA", 1}, {"021", 1}, {"ENGLAND", 3}});
  Show();
  EXPECT_TRUE(test::ScreenMatches(h.con.Dump(), "profile_no_sentinel.screen"));
}

TEST(ProfileCounts, FromTheGeographyTable) {
  struct Case {
    const char* what;
    std::vector<GeoRow> geo;
    int geos, scfs, states, countries, with, without;
  };
  const std::vector<Case> cases = {
      {"no sentinel: every record has an address",
       {{"MA", 1}, {"021", 1}, {"ENGLAND", 3}},
       3,
       1,
       1,
       1,
       5,
       0},
      {"sentinel at item 4",
       {{"MA", 1}, {"021", 1}, {"022", 2}, {"ENGLAND", 3}, {".", 4}},
       4,
       2,
       1,
       1,
       3,
       2},
      {"sentinel at item 1: no record has an address", {{".", 1}}, 0, 0, 0, 0, 0, 5},
      {"sentinel past the last item", {{"NY", 1}, {"NJ", 3}, {".", 6}}, 2, 0, 2, 0, 5, 0},
      // A one-character code is a GEO of no kind: the three kinds do not add up.
      {"code of one character", {{"MA", 1}, {"Q", 2}, {"CANADA", 3}, {".", 5}}, 3, 0, 1, 1, 4, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    test::TempDir dir;
    test::WriteEdition(dir.path(), test::MakeEdition({"A*1", "B*2", "C*3", "D*4", "E*5"}));
    Headless h;
    h.OpenWith(dir.path(), {{"ABUSE", 1, 0}}, c.geo, {{"A", 1}});
    h.Keys({"'q'"});
    ShowProfile(h.s);
    const std::vector<std::string> rows = test::DumpRows(h.con.Dump());
    auto num = [](int n) { return std::to_string(n) + " "; };
    EXPECT_EQ(rows[3], test::Padded("    Number of records: 5 ", kCols));
    EXPECT_EQ(rows[4], test::Padded("    Number of keywords: 1 ", kCols));
    EXPECT_EQ(rows[5], test::Padded("    Number of GEO's: " + num(c.geos), kCols));
    EXPECT_EQ(rows[6], test::Padded("    Number of SCF's: " + num(c.scfs), kCols));
    EXPECT_EQ(rows[7], test::Padded("    Number of states: " + num(c.states), kCols));
    EXPECT_EQ(rows[8], test::Padded("    Number of countries: " + num(c.countries), kCols));
    EXPECT_EQ(rows[9], test::Padded("    Records with an address: " + num(c.with), kCols));
    EXPECT_EQ(rows[10], test::Padded("    Records with no address: " + num(c.without), kCols));
  }
}

TEST(ProfileCounts, ShownAgainTheCountsStartFromZero) {
  test::TempDir dir;
  test::WriteEdition(dir.path(), test::MakeEdition({"A*1", "B*2"}));
  Headless h;
  h.OpenWith(dir.path(), {{"ABUSE", 1, 0}}, {{"MA", 1}, {"021", 1}, {".", 2}}, {{"A", 1}});
  h.Keys({"'q'", "'q'"});
  ShowProfile(h.s);
  const std::string first = h.con.Dump();
  ShowProfile(h.s);
  EXPECT_EQ(h.con.Dump(), first);
}

TEST(ProfileKeys, TheClosingKeyActsNowhereElse) {
  Headless start;
  ASSERT_TRUE(RunUntilOutOfKeys(start));
  const std::string main_screen = start.con.Dump();
  // Left in the key variable, F10 would end the program; left waiting, F2
  // would enter ITEM mode and F9 open the page again.
  for (const char* key : {"F10", "F2", "F9", "F1", "'x'"}) {
    SCOPED_TRACE(key);
    Headless h;
    h.Keys({"F9", key});
    ASSERT_TRUE(RunUntilOutOfKeys(h)) << "the program ended";
    EXPECT_EQ(h.device.pending(), 0u);
    EXPECT_EQ(h.con.Dump(), main_screen);
  }
}

}  // namespace
}  // namespace vol

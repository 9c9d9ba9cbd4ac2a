// A member list as a club keeps it: a spreadsheet with separate columns
// (name, street, address 2, city, state, zip, country, phones, notes,
// keywords) and a private column, built by volantis-edition and browsed by
// the stock browser in a terminal, which shows the list's own date, counts,
// names, keywords and locations.
#include <gtest/gtest.h>

#include <string>

#include "find_entry.h"
#include "harness.h"

namespace {

TEST(MemberList, FromSeparateColumnsToTheStockBrowser) {
  e2e::TempDir dir;
  const std::string mine = dir.path() + "/club";
  e2e::RunResult built = e2e::RunCaptured(
      {VOLANTIS_EDITION_TOOL, "build", "--upper=all",
       std::string(VOLANTIS_SOURCE_DIR) + "/tests/fixtures/members/member-list.csv", mine});
  ASSERT_EQ(built.status, 0) << built.err;
  // The private column stays out of the edition, and the build says so.
  EXPECT_NE(built.err.find("the column \"Member since\" is not one the tool knows and is left out"),
            std::string::npos)
      << built.err;

  e2e::Options o;
  o.dir = mine;
  e2e::Session s(o);
  ASSERT_TRUE(s.WaitForText("F10 Exit from this")) << s.Text();
  s.SendFKey(9);
  ASSERT_TRUE(s.WaitForText("Press any key to return")) << s.Text();
  const std::pair<int, std::string> profile[] = {{3, "    Date created: December 20, 2026"},
                                                 {4, "    Number of records: 5"},
                                                 {5, "    Number of keywords: 5"},
                                                 {7, "    Number of SCF's: 2"},
                                                 {8, "    Number of states: 2"},
                                                 {9, "    Number of countries: 1"},
                                                 {10, "    Records with an address: 4"},
                                                 {11, "    Records with no address: 1"}};
  for (const auto& [row, text] : profile) EXPECT_EQ(e2e::Trimmed(s.Row(row)), text) << s.Text();
  s.SendFKey(10);
  ASSERT_TRUE(s.WaitForText("F10 Exit from this")) << s.Text();

  // A name, a keyword and the locations, each found as a user types it.
  const e2e::Look looks[] = {{3, 16, "holyoke", "HOLYOKE BOOK CLUB", ""},
                             {4, 19, "quilts", "QUILTS", "2"},
                             {4, 19, "vermont", "VERMONT", "1"},
                             {5, 22, "VT", "VT", "1"},
                             {5, 22, "056", "056", "1"},
                             // The last location counts on to the last item, the one
                             // without an address after it included.
                             {5, 22, "THAILAND", "THAILAND", "2"}};
  e2e::CheckLooks(s, mine, looks);
  if (::testing::Test::HasFatalFailure()) return;
  // The item found last is the weavers', its lines composed of their cells.
  EXPECT_NE(s.Text().find("\u2551 BANGKOK WEAVERS "), std::string::npos) << s.Text();
  EXPECT_NE(s.Text().find("\u2551 88 SILOM RD "), std::string::npos) << s.Text();
  EXPECT_NE(s.Text().find("\u2551 +66 2 555 0100 "), std::string::npos) << s.Text();
  s.SendFKey(10);
  ASSERT_TRUE(s.WaitForText("F10 Exit from this"));
  s.SendFKey(10);
  EXPECT_TRUE(s.WaitExit().Exited(0));
}

}  // namespace

namespace {

// A shell that stood in an edition's directory while it was built anew is
// in a directory that is gone: the browser says so, and what to do.
TEST(StaleDirectory, TheBrowserSaysItWasReplaced) {
  e2e::TempDir dir;
  const std::string tool = VOLANTIS_EDITION_TOOL;
  const std::string csv =
      std::string(VOLANTIS_SOURCE_DIR) + "/tests/fixtures/members/member-list.csv";
  const std::string club = dir.path() + "/club";
  ASSERT_EQ(e2e::RunCaptured({tool, "build", "--upper=all", csv, club}).status, 0);
  e2e::RunResult r = e2e::RunCaptured(
      {"/bin/sh", "-c",
       "cd \"$1\" && \"$2\" build --upper=all \"$3\" \"$1\" >/dev/null 2>&1 && \"$4\" "
       "--print-screen ''",
       "sh", club, tool, csv, e2e::VolantisBinary()});
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find("volantis: the directory it was started in (" + club +
                       ") no longer exists: it was removed or replaced"),
            std::string::npos)
      << r.err;
  EXPECT_NE(r.err.find("change into it again (cd \"$PWD\")"), std::string::npos) << r.err;
  EXPECT_EQ(r.err.find("there is no database in"), std::string::npos) << r.err;
}

}  // namespace

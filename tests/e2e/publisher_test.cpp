// A publisher's own edition: twenty items written as a spreadsheet, built by
// volantis-edition, and browsed by the stock browser in a terminal, which
// shows the edition's own date, counts, keywords and locations.
#include <gtest/gtest.h>

#include <string>

#include "find_entry.h"
#include "harness.h"

namespace {

// Twenty items: 12 at US addresses in 4 states and 5 SCFs, 4 in 2 countries,
// 4 without an address; 20 keywords of their own, BOOKS on 5 and CRAFTS on 3.
std::string Spreadsheet() {
  struct Row {
    const char* state;
    const char* zip;
    const char* country;
  };
  const Row rows[] = {
      {"MA", "01002", ""},  {"MA", "01002", ""},  {"MA", "01002", ""}, {"MA", "01701", ""},
      {"NY", "10001", ""},  {"NY", "10001", ""},  {"NY", "10001", ""}, {"NM", "87327", ""},
      {"NM", "87327", ""},  {"CA", "90210", ""},  {"CA", "90210", ""}, {"CA", "90210", ""},
      {"", "", "THAILAND"}, {"", "", "THAILAND"}, {"", "", "PERU"},    {"", "", "PERU"},
      {"", "", ""},         {"", "", ""},         {"", "", ""},        {"", "", ""}};
  std::string csv = "\xEF\xBB\xBFname,state,zip,country,keywords,lines,date\r\n";
  for (int i = 0; i < 20; ++i) {
    const Row& r = rows[i];
    const std::string n = std::to_string(10 + i);
    std::string keywords = "OWN" + n;
    if (i % 4 == 0) keywords += " BOOKS";
    if (i == 1 || i == 13 || i == 18) keywords += " CRAFTS";
    std::string place = r.country[0] ? std::string("CAPITAL ") + r.country
                        : r.state[0] ? std::string("TOWN ") + r.state + " " + r.zip
                                     : std::string("BY MAIL ONLY");
    csv += "PUBLISHER " + n + "," + r.state + "," + r.zip + "," + r.country + "," + keywords +
           ",\"PUBLISHER " + n + "\n" + n + " MAIN ST\n" + place + "\"," +
           (i == 0 ? "\"December 20, 2026\"" : "") + "\r\n";
  }
  return csv;
}

TEST(PublisherEdition, FromASpreadsheetToTheStockBrowser) {
  e2e::TempDir dir;
  const std::string csv = dir.Write("items.csv", Spreadsheet());
  e2e::RunResult built =
      e2e::RunCaptured({VOLANTIS_EDITION_TOOL, "build", csv, dir.path() + "/mine"});
  ASSERT_EQ(built.status, 0) << built.err;
  // One note alone: that the edition shows the stock words, and how to give
  // its own.
  EXPECT_EQ(built.err, "volantis-edition: " + csv + ": no words file " + dir.path() +
                           "/items.words, so the edition shows the stock title, credit line and "
                           "publisher pages (F6 to F8, and on the web), which name a publisher "
                           "that is not yours; to give your own, write that file: "
                           "'volantis-edition export --format words' of the sample edition "
                           "writes them as a template\n");

  e2e::Options o;
  o.dir = dir.path() + "/mine";
  e2e::Session s(o);
  ASSERT_TRUE(s.WaitForText("F10 Exit from this")) << s.Text();
  s.SendFKey(9);
  ASSERT_TRUE(s.WaitForText("Press any key to return")) << s.Text();
  const std::pair<int, std::string> profile[] = {{3, "    Date created: December 20, 2026"},
                                                 {4, "    Number of records: 20"},
                                                 {5, "    Number of keywords: 22"},
                                                 {6, "    Number of GEO's: 11"},
                                                 {7, "    Number of SCF's: 5"},
                                                 {8, "    Number of states: 4"},
                                                 {9, "    Number of countries: 2"},
                                                 {10, "    Records with an address: 16"},
                                                 {11, "    Records with no address: 4"}};
  for (const auto& [row, text] : profile) EXPECT_EQ(e2e::Trimmed(s.Row(row)), text) << s.Text();
  s.SendFKey(10);
  ASSERT_TRUE(s.WaitForText("F10 Exit from this")) << s.Text();

  // KEYWORD and GEO mode find the edition's keywords and locations, each
  // shown with its count, on the screen the console holds after the same keys.
  const std::string mine = dir.path() + "/mine";
  const e2e::Look looks[] = {{4, 19, "CRAFTS", "CRAFTS", "3"}, {4, 19, "books", "BOOKS", "5"},
                             {4, 19, "OWN29", "OWN29", "1"},   {5, 22, "PERU", "PERU", "2"},
                             {5, 22, "NY", "NY", "3"},         {5, 22, "902", "902", "3"}};
  e2e::CheckLooks(s, mine, looks);
  if (::testing::Test::HasFatalFailure()) return;
  s.SendFKey(10);
  ASSERT_TRUE(s.WaitForText("F10 Exit from this"));
  s.SendFKey(10);
  EXPECT_TRUE(s.WaitExit().Exited(0));
}

}  // namespace

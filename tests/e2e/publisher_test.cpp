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

std::string Trimmed(std::string t) { return t.substr(0, t.find_last_not_of(' ') + 1); }

// The console's screen text after `keys` in `dir`, from --print-screen.
std::string ScreenAfter(const std::string& dir, const std::string& keys) {
  e2e::RunResult r = e2e::RunCaptured({e2e::VolantisBinary(), "--print-screen", keys}, dir);
  EXPECT_EQ(r.status, 0) << r.err;
  return r.out;
}

// Waits until the terminal shows what the console holds after `keys`.
bool Shows(e2e::Session& s, const std::string& dir, const std::string& keys) {
  const std::string expected = ScreenAfter(dir, keys);
  if (s.WaitFor([&](const e2e::Session& t) { return t.DumpText() == expected; })) return true;
  ADD_FAILURE() << keys << ":\n" << s.Text() << "\nexpected:\n" << expected;
  return false;
}

TEST(PublisherEdition, FromASpreadsheetToTheStockBrowser) {
  e2e::TempDir dir;
  const std::string csv = dir.Write("items.csv", Spreadsheet());
  e2e::RunResult built =
      e2e::RunCaptured({VOLANTIS_EDITION_TOOL, "build", csv, dir.path() + "/mine"});
  ASSERT_EQ(built.status, 0) << built.err;
  EXPECT_EQ(built.err, "");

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
  for (const auto& [row, text] : profile) EXPECT_EQ(Trimmed(s.Row(row)), text) << s.Text();
  s.SendFKey(10);
  ASSERT_TRUE(s.WaitForText("F10 Exit from this")) << s.Text();

  // KEYWORD and GEO mode find the edition's keywords and locations, each
  // shown with its count, on the screen the console holds after the same keys.
  const std::string mine = dir.path() + "/mine";
  struct Look {
    int mode, box_row;
    std::string text, shown, count;
  };
  const Look looks[] = {{4, 19, "CRAFTS", "CRAFTS", "3"}, {4, 19, "books", "BOOKS", "5"},
                        {4, 19, "OWN29", "OWN29", "1"},   {5, 22, "PERU", "PERU", "2"},
                        {5, 22, "NY", "NY", "3"},         {5, 22, "902", "902", "3"}};
  int mode = 0;
  std::string keys;  // every key since the main menu, for --print-screen
  for (const Look& l : looks) {
    SCOPED_TRACE(l.text);
    if (mode != l.mode) {
      if (mode != 0) {
        s.SendFKey(10);
        keys += " F10 ";
        ASSERT_TRUE(Shows(s, mine, keys));
      }
      s.SendFKey(l.mode);
      keys += "F" + std::to_string(l.mode);
      ASSERT_TRUE(Shows(s, mine, keys));
      mode = l.mode;
    }
    ASSERT_TRUE(e2e::Find(s, l.box_row, l.text));
    keys += " F6 '" + l.text + "' Enter";
    ASSERT_TRUE(Shows(s, mine, keys));
    const std::string row = Trimmed(s.Row(l.box_row));
    EXPECT_NE(row.find("\u2551 " + l.shown + " "), std::string::npos) << row;
    EXPECT_TRUE(row.ends_with(" " + l.count + "    \u2551 \u2551")) << row;
  }
  s.SendFKey(10);
  ASSERT_TRUE(s.WaitForText("F10 Exit from this"));
  s.SendFKey(10);
  EXPECT_TRUE(s.WaitExit().Exited(0));
}

}  // namespace

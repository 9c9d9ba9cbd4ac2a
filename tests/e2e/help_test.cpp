// The help menu, its pages and the profile page in a real terminal: each is
// opened and closed from the main menu and from the modes, and must show
// exactly the expected screens of the headless tests.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "harness.h"
#include "support/screen.h"

namespace {

std::string Screen(const std::string& name) {
  std::string text = vol::test::ReadScreenFile(name);
  EXPECT_FALSE(text.empty()) << "no expected screen " << name;
  return text;
}

e2e::Options InEdition() {
  e2e::Options o;
  o.dir = e2e::EditionDir();
  return o;
}

// Waits for the main screen after start-up and returns it.
std::string MainScreen(e2e::Session& s) {
  EXPECT_TRUE(s.WaitForText("F10 Exit from this")) << s.Text();
  EXPECT_TRUE(s.WaitQuiet(0.3));
  return s.Dump();
}

// Waits for a whole screen; on a timeout the test reports what was shown.
void ExpectScreen(e2e::Session& s, const std::string& expected, const std::string& what) {
  EXPECT_TRUE(s.WaitForScreen(expected)) << what << "\n--- expected\n"
                                         << expected << "--- shown\n"
                                         << s.Dump();
}

void ExpectEndsOnF10(e2e::Session& s) {
  s.SendFKey(10);
  e2e::ExitStatus st = s.WaitExit();
  EXPECT_TRUE(st.Exited(0)) << st.Describe();
}

TEST(HelpInTerminal, EveryPageOpensAndClosesFromTheHelpMenu) {
  e2e::Session s(InEdition());
  const std::string main_screen = MainScreen(s);
  const std::string menu = Screen("help_menu.screen");
  s.SendFKey(1);
  ExpectScreen(s, menu, "help menu");
  const std::vector<std::pair<int, std::string>> pages = {
      {2, "help_item.screen"},
      {3, "help_name.screen"},
      {4, "help_keyword.screen"},
      {5, "help_geo.screen"},
      {6, "help_your_database.screen"},
      {7, "help_ordering.screen"},
      {8, "help_other_databases.screen"},
      {9, "help_author.screen"},
  };
  for (const auto& [key, screen] : pages) {
    s.SendFKey(key);
    ExpectScreen(s, Screen(screen), screen);
    // F10 closes the page and must not also leave the help menu.
    s.SendFKey(10);
    ExpectScreen(s, menu, "help menu after " + screen);
  }
  s.SendFKey(1);  // ignored by the help menu
  s.SendText("x");
  ASSERT_TRUE(s.WaitQuiet(0.3));
  EXPECT_EQ(s.Dump(), menu);
  s.SendFKey(10);
  ExpectScreen(s, main_screen, "main screen after the help menu");
  ExpectEndsOnF10(s);
}

TEST(HelpInTerminal, F1InEachModeShowsItsPagesAndReturnsToTheMode) {
  struct Mode {
    int key;
    const char* menu_line;
    std::vector<std::string> screens;
  };
  const std::vector<Mode> modes = {
      {2, "F2  First Item", {"help_item_keys.screen", "help_item.screen"}},
      {3, "F2  First Name", {"help_name.screen"}},
      {4, "F2  First Keyword", {"help_keyword.screen"}},
      {5, "F2  First Geo", {"help_geo.screen"}},
  };
  e2e::Session s(InEdition());
  const std::string main_screen = MainScreen(s);
  for (const Mode& m : modes) {
    SCOPED_TRACE(m.menu_line);
    s.SendFKey(m.key);
    ASSERT_TRUE(s.WaitForText(m.menu_line)) << s.Text();
    ASSERT_TRUE(s.WaitQuiet(0.3));
    const std::string in_mode = s.Dump();
    s.SendFKey(1);
    for (const std::string& screen : m.screens) {
      ExpectScreen(s, Screen(screen), screen);
      s.SendFKey(10);  // closes the page, not the mode
    }
    ExpectScreen(s, in_mode, "the mode's screen after its help");
    s.SendFKey(10);
    ASSERT_TRUE(s.WaitForText("F10 Exit from this")) << s.Text();
  }
  // Only the menu is repainted after a mode; a help menu visit redraws all.
  s.SendFKey(1);
  ExpectScreen(s, Screen("help_menu.screen"), "help menu");
  s.SendFKey(10);
  ExpectScreen(s, main_screen, "main screen");
  ExpectEndsOnF10(s);
}

// The number after a label on a profile row, or -1.
long NumberAfter(const std::string& row, const std::string& label) {
  if (row.rfind("    " + label, 0) != 0) return -1;
  const std::string rest = row.substr(4 + label.size());
  if (rest.size() < 2 || rest[0] != ' ' || !isdigit(static_cast<unsigned char>(rest[1]))) return -1;
  return std::stol(rest.substr(1));
}

TEST(HelpInTerminal, ProfileOpensAndClosesFromTheMainMenu) {
  e2e::Session s(InEdition());
  const std::string main_screen = MainScreen(s);
  s.SendFKey(9);
  ASSERT_TRUE(s.WaitForText("Press any key to return to the previous screen...")) << s.Text();
  auto row = [&](int r) {
    std::string t = s.Row(r);
    return t.substr(0, t.find_last_not_of(' ') + 1);
  };
  EXPECT_EQ(row(2), "    Name of database: VDB");
  EXPECT_EQ(row(3), "    Date created: September 18, 1992");
  const long records = NumberAfter(row(4), "Number of records:");
  const long rp_size = static_cast<long>(std::filesystem::file_size(e2e::EditionDir() + "/VDB.RP"));
  EXPECT_EQ(records, rp_size / 4) << row(4);
  EXPECT_GT(NumberAfter(row(5), "Number of keywords:"), 0) << row(5);
  EXPECT_GE(NumberAfter(row(6), "Number of GEO's:"), 0) << row(6);
  EXPECT_GE(NumberAfter(row(7), "Number of SCF's:"), 0) << row(7);
  EXPECT_GE(NumberAfter(row(8), "Number of states:"), 0) << row(8);
  EXPECT_GE(NumberAfter(row(9), "Number of countries:"), 0) << row(9);
  const long with = NumberAfter(row(10), "Records with an address:");
  const long without = NumberAfter(row(11), "Records with no address:");
  EXPECT_GE(with, 0) << row(10);
  EXPECT_GE(without, 0) << row(11);
  EXPECT_EQ(with + without, records);
  EXPECT_EQ(row(23), "  Press any key to return to the previous screen...");
  for (int r : {1, 12, 13, 20, 22, 24, 25}) EXPECT_EQ(row(r), "") << "row " << r;
  // F10 closes the page; it must not also end the program.
  s.SendFKey(10);
  ExpectScreen(s, main_screen, "main screen after the profile");
  EXPECT_TRUE(s.Running());
  ExpectEndsOnF10(s);
}

}  // namespace

// The help menu and its pages, reached from the main menu and from the modes
// of the whole program, headless, over the sample edition.
#include "help/help.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "app/mainloop.h"
#include "base/key_codes.h"
#include "support/headless.h"
#include "support/screen.h"

namespace vol {
namespace {

using test::F;
using test::Headless;
using test::RunUntilOutOfKeys;

// The screen at which the program waits after the given keys.
std::string ScreenAfter(const std::vector<std::string>& keys) {
  Headless h;
  h.Keys(keys);
  EXPECT_TRUE(RunUntilOutOfKeys(h)) << "the program ended";
  EXPECT_EQ(h.device.pending(), 0u);
  return h.con.Dump();
}

std::vector<std::string> Concat(std::vector<std::string> a, const std::vector<std::string>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

TEST(HelpMenu, ShowsTheSubjects) {
  EXPECT_TRUE(test::ScreenMatches(ScreenAfter({"F1"}), "help_menu.screen"));
}

struct MenuPage {
  const char* key;
  const char* screen;
};

const MenuPage kMenuPages[] = {
    {"F2", "help_item.screen"},
    {"F3", "help_name.screen"},
    {"F4", "help_keyword.screen"},
    {"F5", "help_geo.screen"},
    {"F6", "help_your_database.screen"},
    {"F7", "help_ordering.screen"},
    {"F8", "help_other_databases.screen"},
    {"F9", "help_author.screen"},
};

TEST(HelpMenu, EachSubjectKeyShowsItsPageAndAnyKeyBringsTheMenuBack) {
  const std::string menu = test::ReadScreenFile("help_menu.screen");
  for (const MenuPage& p : kMenuPages) {
    SCOPED_TRACE(p.key);
    EXPECT_TRUE(test::ScreenMatches(ScreenAfter({"F1", p.key}), p.screen));
    // The key that closes the page is consumed: F10 does not leave the help
    // menu and the page's own key does not open it again.
    EXPECT_EQ(ScreenAfter({"F1", p.key, "F10"}), menu);
    EXPECT_EQ(ScreenAfter({"F1", p.key, p.key}), menu);
  }
}

TEST(HelpMenu, IgnoresF1AndKeysOtherThanF2ToF10) {
  const std::string menu = test::ReadScreenFile("help_menu.screen");
  const std::string main_screen = ScreenAfter({});
  const std::vector<std::vector<std::string>> arrivals = {
      {F(1)},      {"x"}, {test::kEnter}, {test::kEsc}, {FunctionKeyCode(11)},
      {F(1), "x"},  // two at once: each is read and ignored
  };
  for (const auto& keys : arrivals) {
    Headless h;
    h.Keys({"F1"});
    h.device.PushTogether({keys.begin(), keys.end()});
    EXPECT_TRUE(RunUntilOutOfKeys(h));
    EXPECT_EQ(h.device.pending(), 0u);
    EXPECT_EQ(h.con.Dump(), menu) << keys.size() << " key(s), first " << int(keys[0].back());
    // F10 still leaves the menu afterwards, back to the main screen.
    Headless g;
    g.Keys({"F1"});
    g.device.PushTogether({keys.begin(), keys.end()});
    g.Keys({"F10"});
    EXPECT_TRUE(RunUntilOutOfKeys(g));
    EXPECT_EQ(g.con.Dump(), main_screen);
  }
}

TEST(HelpMenu, F10RedrawsTheMainScreenAndLeavesTheKeyEmpty) {
  const std::string main_screen = ScreenAfter({});
  EXPECT_EQ(ScreenAfter({"F1", "F10"}), main_screen);
  EXPECT_EQ(ScreenAfter({"F1", "F4", "'x'", "F7", "Enter", "F10"}), main_screen);
  // A second F10 in the main menu ends the program.
  Headless h;
  h.Keys({"F1", "F10", "F10"});
  EXPECT_FALSE(RunUntilOutOfKeys(h));

  // Called on its own, the help menu returns with the key variable empty.
  Headless k;
  k.s.db.base_name = "VDB";
  BuildKeyTable(k.s);
  k.Keys({"F3", "'x'", "F10"});
  HelpMenu(k.s);
  EXPECT_TRUE(k.s.key.empty());
  EXPECT_EQ(k.device.pending(), 0u);
}

TEST(HelpMenu, APageTakesTheKeyThatClosesItAndEmptiesTheKeyVariable) {
  Headless h;
  h.s.key = "left over";
  h.device.PushTogether({F(3), F(4)});
  ShowItemHelpPage(h.s);
  EXPECT_TRUE(h.s.key.empty());
  // The second key of the two stays waiting for the next read.
  EXPECT_EQ(h.device.pending(), 1u);
}

struct ModeHelp {
  const char* mode;
  std::vector<std::string> screens;
};

TEST(HelpPages, F1InEachModeShowsItsPagesThenTheModeScreenAgain) {
  const std::vector<ModeHelp> modes = {
      {"F2", {"help_item_keys.screen", "help_item.screen"}},
      {"F3", {"help_name.screen"}},
      {"F4", {"help_keyword.screen"}},
      {"F5", {"help_geo.screen"}},
  };
  for (const ModeHelp& m : modes) {
    SCOPED_TRACE(m.mode);
    // One step away from the start, so the repaint must use the positions.
    const std::vector<std::string> in_mode = {m.mode, "F3"};
    const std::string before = ScreenAfter(in_mode);
    std::vector<std::string> keys = Concat(in_mode, {"F1"});
    for (const std::string& screen : m.screens) {
      EXPECT_TRUE(test::ScreenMatches(ScreenAfter(keys), screen)) << screen;
      // F10 closes the page; it must not also leave the mode.
      keys.push_back("F10");
    }
    EXPECT_EQ(ScreenAfter(keys), before);
    // Still in the mode: its F10 returns to the main menu, a second F10 ends.
    Headless h;
    h.Keys(Concat(keys, {"F10", "F10"}));
    EXPECT_FALSE(RunUntilOutOfKeys(h));
  }
}

TEST(HelpPages, ItemModeShowsTheKeysPageThenTheExplanation) {
  const std::vector<std::string> keys_page = test::DumpRows(ScreenAfter({"F2", "F1"}));
  EXPECT_EQ(keys_page[0].substr(0, 35), std::string(14, ' ') + "Help for Item Keys...");
  const std::vector<std::string> help = test::DumpRows(ScreenAfter({"F2", "F1", "'x'"}));
  EXPECT_EQ(help[0].rfind("A database is made up of ITEMs.", 0), 0u) << help[0];
  EXPECT_EQ(help[22].substr(6, 28), "Press any key to continue...");
}

TEST(HelpPages, OrderingPageNamesTheBaseAndTheCreationDate) {
  const std::vector<std::string> rows = test::DumpRows(ScreenAfter({"F1", "F7"}));
  const std::string line = "  This database, VDB, was created September 18, 1992.";
  EXPECT_EQ(rows[2], line + std::string(80 - line.size(), ' '));
}

// Where each non-blank row of a publisher page starts: row -> column.
struct PublisherLayout {
  const char* key;
  std::map<int, int> rows;
  // Rows that may be left blank (paragraph breaks of the biography).
  std::vector<int> optional;
};

TEST(HelpPages, PublisherPagesKeepTheirLayout) {
  auto rows_at = [](std::map<int, int> m, int from, int to, int col) {
    for (int r = from; r <= to; ++r) m[r] = col;
    return m;
  };
  std::map<int, int> your, order, other, author;
  your = rows_at(rows_at(rows_at(rows_at({}, 3, 5, 1), 7, 8, 1), 10, 11, 1), 13, 16, 29);
  order =
      rows_at(rows_at({{3, 3}, {5, 3}, {11, 3}, {13, 3}, {15, 3}, {16, 3}}, 7, 9, 20), 23, 23, 7);
  your[23] = 7;
  other = rows_at(rows_at(rows_at({{3, 3}}, 5, 10, 15), 15, 16, 3), 18, 21, 20);
  other[23] = 7;
  author = rows_at({{21, 1}, {23, 7}}, 1, 19, 1);
  const std::vector<PublisherLayout> pages = {
      {"F6", your, {}},
      {"F7", order, {}},
      {"F8", other, {}},
      {"F9", author, {2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17}},
  };
  for (const PublisherLayout& p : pages) {
    SCOPED_TRACE(p.key);
    const std::vector<std::string> rows = test::DumpRows(ScreenAfter({"F1", p.key}));
    ASSERT_EQ(rows.size(), 25u);
    for (int r = 1; r <= 25; ++r) {
      const std::string& text = rows[r - 1];
      const size_t first = text.find_first_not_of(' ');
      auto it = p.rows.find(r);
      if (it == p.rows.end()) {
        EXPECT_EQ(first, std::string::npos) << "row " << r << ": " << text;
        continue;
      }
      const bool optional = std::find(p.optional.begin(), p.optional.end(), r) != p.optional.end();
      if (first == std::string::npos && optional) continue;
      EXPECT_EQ(first, static_cast<size_t>(it->second - 1)) << "row " << r << ": " << text;
    }
  }
  // The biography: lines of at most 76 characters; the mail address on row 21
  // uses a domain reserved for examples.
  const std::vector<std::string> bio = test::DumpRows(ScreenAfter({"F1", "F9"}));
  for (int r = 1; r <= 19; ++r) {
    EXPECT_EQ(bio[r - 1].find_last_not_of(' ') == std::string::npos ||
                  bio[r - 1].find_last_not_of(' ') < 76,
              true)
        << "row " << r;
  }
  EXPECT_NE(bio[20].find('@'), std::string::npos);
  EXPECT_NE(bio[20].find(".example "), std::string::npos) << bio[20];
}

}  // namespace
}  // namespace vol

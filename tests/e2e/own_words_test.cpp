// An edition with its own words: built from a source that gives its title,
// credit line and the three publisher pages, and shown by the stock browser
// in a terminal on the start screen and on F1 F6, F7 and F8, laid out as
// the stock texts are. Texts that do not fit are refused at their line.
#include <gtest/gtest.h>

#include <string>

#include "harness.h"
#include "support/files.h"

namespace {

// Words in the places the stock ones take, with a character of the code
// page beyond ASCII.
constexpr const char* kWords =
    "title\n"
    ">    The Zither\n"
    "> MAKERS' GUIDE!\n"
    ">   \u00c9dition 2025\n"
    "credit\n"
    "> Zither Guild of Vermont, 2025.  Esc, then 1 ... 9 or 0, gives F1 ... F10.\n"
    "page your-database\n"
    ">\n"
    ">\n"
    "> Keep a list of your own?  The Guild will build it for you.\n"
    ">\n"
    ">                             Zither Guild, Box 5\n"
    "page ordering\n"
    ">\n"
    ">\n"
    ">\n"
    ">\n"
    ">\n"
    ">\n"
    ">   Order this guide from the Guild for 5 dollars.\n"
    "page other-databases\n"
    ">\n"
    ">\n"
    ">   The Guild publishes no other databases.\n"
    ">\n"
    ">                   Burlington VT 05401\n";

std::string Source(const std::string& words) {
  std::string src =
      vol::test::ReadFile(std::string(VOLANTIS_SOURCE_DIR) + "/tests/fixtures/twenty.ved");
  const std::string date = "date: March 3, 2025\n";
  src.replace(src.find(date), date.size(), date + words);
  return src;
}

std::string Trimmed(std::string t) { return t.substr(0, t.find_last_not_of(' ') + 1); }

// The text of row `row` from column `col` on, trimmed.
std::string At(const e2e::Session& s, int row, int col) {
  std::string r = s.Row(row);
  // Columns are characters: skip col - 1 of them (UTF-8 aware).
  size_t at = 0;
  for (int c = 1; c < col && at < r.size(); ++c) {
    ++at;
    while (at < r.size() && (static_cast<unsigned char>(r[at]) & 0xC0) == 0x80) ++at;
  }
  return Trimmed(r.substr(at));
}

TEST(OwnWords, StartScreenAndPublisherPagesShowTheEditionsOwn) {
  vol::test::TempDir dir;
  const std::string src = dir.Write("own.ved", Source(kWords));
  e2e::RunResult built = e2e::RunCaptured({VOLANTIS_EDITION_TOOL, "build", src, dir.File("ed")});
  ASSERT_EQ(built.status, 0) << built.err;

  e2e::Options o;
  o.dir = dir.File("ed");
  e2e::Session s(o);
  ASSERT_TRUE(s.WaitForText("F10 Exit from this")) << s.Text();
  // The start screen went out before the main screen, with the own words
  // and none of the stock ones.
  const std::string& out = s.Output();
  const size_t main_screen = out.find("Database profile");
  ASSERT_NE(main_screen, std::string::npos);
  for (const char* own :
       {"The Zither", "MAKERS' GUIDE!", "dition 2025", "Zither Guild of Vermont"}) {
    const size_t at = out.find(own);
    EXPECT_NE(at, std::string::npos) << own;
    EXPECT_LT(at, main_screen) << own;
  }
  EXPECT_EQ(out.find("VOLANTIS!"), std::string::npos);
  // (The main menu's hint goes to the title later, with the main screen.)
  EXPECT_EQ(out.substr(0, main_screen).find("No F-keys?"), std::string::npos);
  EXPECT_LT(out.find("to return to the previous screen."), main_screen);

  // F1, then each publisher page: its rows where the source put them.
  struct Page {
    int key;
    std::vector<std::tuple<int, int, std::string>> rows;
  };
  const Page pages[] = {
      {6,
       {{3, 1, "Keep a list of your own?  The Guild will build it for you."},
        {5, 29, "Zither Guild, Box 5"}}},
      // Rows 3 and 5 of the ordering page are every edition's.
      {7,
       {{7, 3, "Order this guide from the Guild for 5 dollars."},
        {5, 3, "You can order the latest version from:"},
        {3, 3, "This database, VDB, was created March 3, 2025."}}},
      {8, {{3, 3, "The Guild publishes no other databases."}, {5, 19, "Burlington VT 05401"}}},
  };
  for (const Page& p : pages) {
    SCOPED_TRACE(p.key);
    s.SendFKey(1);
    ASSERT_TRUE(s.WaitForText("F6   Your database...")) << s.Text();
    s.SendFKey(p.key);
    const auto& [row, col, text] = p.rows[0];
    ASSERT_TRUE(s.WaitFor([&, row = row, col = col, text = text](const e2e::Session& t) {
      return At(t, row, col) == text;
    })) << s.Text();
    // Nothing else on the page: every other row is empty but the help
    // pages' own last line.
    for (int r = 1; r <= 25; ++r) {
      std::string want = r == 23 ? "      Press any key to continue..." : "";
      for (const auto& [pr, pc, pt] : p.rows) {
        if (pr == r) want = std::string(static_cast<size_t>(pc - 1), ' ') + pt;
      }
      EXPECT_EQ(Trimmed(s.Row(r)), want) << "row " << r << "\n" << s.Text();
    }
    // The page is the one the console holds after the same keys.
    e2e::RunResult shot = e2e::RunCaptured(
        {e2e::VolantisBinary(), "--print-screen", "F1 F" + std::to_string(p.key)}, dir.File("ed"));
    EXPECT_EQ(s.DumpText(), shot.out);
    s.SendFKey(10);  // back to the help menu
    ASSERT_TRUE(s.WaitForText("F6   Your database...")) << s.Text();
    s.SendFKey(10);
    ASSERT_TRUE(s.WaitForText("F10 Exit from this")) << s.Text();
  }
  s.SendFKey(10);
  EXPECT_TRUE(s.WaitExit().Exited(0));
}

// What does not fit where it is shown is refused at its line, with the
// reason; nothing is built.
TEST(OwnWords, TextsThatDoNotFitAreRefusedAtTheirLine) {
  const struct {
    std::string words;
    std::string message;
  } cases[] = {
      {"title\n> A\n> B\n", "own.ved:6: the title has 2 lines; it takes exactly 3"},
      {"title\n> A\n> " + std::string(46, 'X') + "\n> C\n",
       "own.ved:8: the title: 46 characters, and a title line has (columns 35 to 79 of the "
       "start screen) room for 45"},
      {"credit\n> " + std::string(77, 'c') + "\n", "own.ved:7: the credit line: 77 characters"},
      {"credit\n> A\n> B\n", "own.ved:8: the credit line has room for 1 line"},
      {"page ordering\n" +
           [] {
             std::string s;
             for (int i = 0; i < 23; ++i) s += "> row\n";
             return s;
           }(),
       "own.ved:29: the page \"Ordering this database\" has room for 22 lines (rows 1 to 22)"},
      {"page ordering\n> \u20ac5\n",
       "own.ved:7: the page \"Ordering this database\": character 1 (U+20AC) is not one of the "
       "code page's 256"},
      {"page ordering\n> \u263a\n",
       "own.ved:7: the page \"Ordering this database\": character 1 is the glyph of a control "
       "character"},
      {"page orders\n> X\n", "own.ved:6: \"page\" names one of the help menu's publisher pages"},
      {"> X\n", "own.ved:6: a \">\" line belongs to the edition's own words"},
      {"title\n> A\n> B\n> C\ntitle\n> A\n> B\n> C\n",
       "own.ved:10: the title is given twice (first on line 6)"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.words);
    vol::test::TempDir dir;
    const std::string src = dir.Write("own.ved", Source(c.words));
    e2e::RunResult r = e2e::RunCaptured({VOLANTIS_EDITION_TOOL, "build", src, dir.File("ed")});
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("nothing was created"), std::string::npos) << r.err;
  }
}

}  // namespace

// An edition's own tables (VDB.TBL): a new edition built by the tool from a
// spreadsheet is browsed by the stock browser with its own date, counts,
// keywords and locations; the sample looks the same with and without its
// VDB.TBL; a VDB.TBL that cannot be used ends the browser with one line,
// nothing drawn.
#include <gtest/gtest.h>

#include <filesystem>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "harness.h"

namespace {

namespace fs = std::filesystem;

std::string Tool() { return VOLANTIS_EDITION_TOOL; }

// F6 in a mode, `typed` once the entry bar shows, Enter: then the box on
// `row` shows `text` and, unless empty, the count `count`.
void FindInBox(e2e::Session& s, const std::string& typed, int row, const std::string& text,
               const std::string& count) {
  s.SendFKey(6);
  ASSERT_TRUE(s.WaitFor([&](const e2e::Session& t) {
    return t.Row(row).find("\u2588\u2588\u2588") != std::string::npos;
  })) << s.DumpText();
  s.SendText(typed);
  s.SendKey(VTERM_KEY_ENTER);
  EXPECT_TRUE(s.WaitFor([&](const e2e::Session& t) {
    const std::string r = t.Row(row);
    return r.find(text + " ") != std::string::npos &&
           (count.empty() || r.find(" " + count + " ") != std::string::npos);
  })) << s.DumpText();
}

// The twenty-item edition of tests/fixtures, built by the tool from the
// spreadsheet a publisher would write (twenty.csv, the export of twenty.ved).
std::string BuildTwenty(const e2e::TempDir& tmp) {
  const std::string src = std::string(VOLANTIS_SOURCE_DIR) + "/tests/fixtures/twenty.csv";
  const std::string out = tmp.path() + "/edition";
  const e2e::RunResult r = e2e::RunCaptured({Tool(), "build", src, out});
  EXPECT_EQ(r.status, 0) << r.err;
  return out;
}

TEST(EditionTables, ANewEditionIsBrowsedWithItsOwnTables) {
  e2e::TempDir tmp;
  const std::string dir = BuildTwenty(tmp);
  const e2e::RunResult check = e2e::RunCaptured({Tool(), "check", dir});
  EXPECT_EQ(check.status, 0) << check.out << check.err;
  EXPECT_NE(check.out.find("consistent with " + dir + "/VDB.TBL: 20 items"), std::string::npos)
      << check.out;

  e2e::Options o;
  o.dir = dir;
  e2e::Session s(o);
  // The main screen: the first item, its keyword and its state.
  ASSERT_TRUE(s.WaitForText("ZEPHYR WORKSHOP A")) << s.DumpText();
  ASSERT_TRUE(s.WaitForText("1 ELM ST")) << s.DumpText();
  EXPECT_TRUE(s.WaitForText("WOODWORK-0")) << s.DumpText();
  EXPECT_TRUE(s.WaitForText("VT")) << s.DumpText();
  // The profile: the edition's own date and counts.
  s.SendFKey(9);
  ASSERT_TRUE(s.WaitForText("Date created: March 3, 2025")) << s.DumpText();
  EXPECT_TRUE(s.WaitForText("Number of records: 20")) << s.DumpText();
  EXPECT_TRUE(s.WaitForText("Number of keywords: 5")) << s.DumpText();
  EXPECT_TRUE(s.WaitForText("Number of states: 5")) << s.DumpText();
  EXPECT_TRUE(s.WaitForText("Number of countries: 1")) << s.DumpText();
  EXPECT_TRUE(s.WaitForText("Records with an address: 18")) << s.DumpText();
  EXPECT_TRUE(s.WaitForText("Records with no address: 2")) << s.DumpText();
  EXPECT_EQ(s.Text().find("1992"), std::string::npos) << "the compiled-in date shows";
  s.SendText("x");
  ASSERT_TRUE(s.WaitForText("Geo (State/SCF/Country)")) << s.DumpText();
  // KEYWORD mode finds a keyword of this edition with its item count, GEO
  // mode the country and its first item.
  s.SendFKey(4);
  ASSERT_TRUE(s.WaitForText("Skip 100 Keywords")) << s.DumpText();
  FindInBox(s, "zither", 19, "ZITHER-MAKERS", "20");
  s.SendFKey(10);
  ASSERT_TRUE(s.WaitForText("Geo (State/SCF/Country)")) << s.DumpText();
  s.SendFKey(5);
  ASSERT_TRUE(s.WaitForText("First Geo")) << s.DumpText();
  FindInBox(s, "canada", 22, "CANADA", "");
  EXPECT_TRUE(s.WaitForText("TORONTO CANADA")) << s.DumpText();
  s.SendFKey(10);
  ASSERT_TRUE(s.WaitForText("Geo (State/SCF/Country)")) << s.DumpText();
  s.SendFKey(10);
  EXPECT_TRUE(s.WaitExit().Exited(0));
}

// The sample's files with and without its VDB.TBL: the same final screen
// and status after the tour of every mode and after random key lists.
TEST(EditionTables, TheSampleLooksTheSameWithoutItsTablesFile) {
  const std::string sample = vol::test::EditionDir();
  if (!fs::exists(sample + "/VDB.TBL")) GTEST_SKIP() << "the sample edition is not built yet";
  e2e::TempDir bare;
  for (const char* f : {"VDB.CDB", "VDB.RP", "VDB.KP", "VDB.NP"}) {
    fs::copy_file(sample + "/" + f, bare.path() + "/" + f);
  }
  std::vector<std::string> lists;
  std::istringstream tour(
      e2e::ReadFile(std::string(VOLANTIS_SOURCE_DIR) + "/tests/fuzz/tour.keys"));
  for (std::string l; std::getline(tour, l);) lists.push_back(l);
  ASSERT_GE(lists.size(), 5u);
  const char* keys[] = {"F1",   "F2",  "F3",    "F4",  "F5",   "F6",   "F7",    "F8",
                        "F9",   "F10", "Enter", "Esc", "Up",   "Down", "PgUp",  "PgDn",
                        "Home", "End", "'a'",   "'m'", "'co'", "'ma'", "'021'", "Bksp"};
  std::mt19937 random(20251220);
  for (int n = 0; n < 200; ++n) {
    std::string l;
    const int length = 5 + static_cast<int>(random() % 40);
    for (int k = 0; k < length; ++k)
      l += std::string(k ? " " : "") + keys[random() % std::size(keys)];
    lists.push_back(l);
  }
  for (const auto& l : lists) {
    SCOPED_TRACE(l);
    const e2e::RunResult with =
        e2e::RunCaptured({e2e::VolantisBinary(), "--print-screen", l}, sample);
    const e2e::RunResult without =
        e2e::RunCaptured({e2e::VolantisBinary(), "--print-screen", l}, bare.path());
    EXPECT_EQ(with.status, without.status);
    ASSERT_EQ(with.out, without.out);
    EXPECT_EQ(with.err, without.err);
  }
}

// Damages the browser must refuse before it draws: status 1, no screen on
// standard output, one line on standard error that names the file, says
// what is wrong and what to run.
TEST(EditionTables, AnUnusableTablesFileEndsTheBrowserWithOneLine) {
  e2e::TempDir tmp;
  const std::string dir = BuildTwenty(tmp);
  const std::string tbl = e2e::ReadFile(dir + "/VDB.TBL");
  const std::string rp = e2e::ReadFile(dir + "/VDB.RP");
  struct Case {
    const char* damage;
    std::string file, bytes;
    const char* words;
  } cases[] = {
      {"a flipped bit in a row", "VDB.TBL",
       tbl.substr(0, 100) + char(tbl[100] ^ 4) + tbl.substr(101),
       "damaged: its checksum does not match its contents"},
      {"cut short", "VDB.TBL", tbl.substr(0, tbl.size() / 2), "damaged: it is"},
      {"not a tables file", "VDB.TBL", "hello\n", "does not begin as a tables file"},
      {"a later format version", "VDB.TBL", tbl.substr(0, 8) + '\x07' + tbl.substr(9),
       "format version 7, and this program reads versions 1 to 2"},
      {"VDB.RP of another build", "VDB.RP", rp + rp.substr(0, 4),
       "written for a VDB.RP of 80 bytes, and VDB.RP has 84"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.damage);
    e2e::TempDir copy;
    for (const char* f : {"VDB.CDB", "VDB.RP", "VDB.KP", "VDB.NP", "VDB.TBL"}) {
      copy.Write(f, c.file == f ? c.bytes : e2e::ReadFile(dir + "/" + f));
    }
    const e2e::RunResult r =
        e2e::RunCaptured({e2e::VolantisBinary(), "--print-screen", "F9"}, copy.path());
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err.rfind("volantis: VDB.TBL: ", 0), 0u) << r.err;
    EXPECT_NE(r.err.find(c.words), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("'volantis-edition build SOURCE DIR'"), std::string::npos) << r.err;
    EXPECT_EQ(r.err.find('\n'), r.err.size() - 1) << "not one line: " << r.err;
  }
  // On a terminal: the one line and nothing else, the full screen never started.
  e2e::TempDir copy;
  for (const char* f : {"VDB.CDB", "VDB.RP", "VDB.KP", "VDB.NP"}) {
    copy.Write(f, e2e::ReadFile(dir + "/" + f));
  }
  copy.Write("VDB.TBL", tbl.substr(0, 8) + '\x07' + tbl.substr(9));
  e2e::Options o;
  o.args = {"-C", copy.path()};
  e2e::Session s(o);
  EXPECT_TRUE(s.WaitExit().Exited(1));
  EXPECT_EQ(s.Output().rfind("volantis: " + copy.path() + "/VDB.TBL: format version 7", 0), 0u)
      << s.Output();
  EXPECT_EQ(s.Output().find('\x1b'), std::string::npos) << "something was drawn: " << s.Output();
  EXPECT_FALSE(s.AltScreen());
}

}  // namespace

// What the browser does with files that are not what their tables were
// made for, in a real terminal: the four files without their VDB.TBL are
// refused before the terminal is taken; a block changed in place stops the
// program through the fatal-error stop before anything of it is painted.
// And an edition without keywords or locations is browsed sanely.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "find_entry.h"
#include "harness.h"
#include "support/bytes.h"
#include "support/screen.h"

namespace {

using e2e::Options;
using e2e::Session;

constexpr const char* kFour[] = {"VDB.CDB", "VDB.RP", "VDB.KP", "VDB.NP"};

// A 20-item edition's four files, copied without their VDB.TBL.
TEST(Integrity, TheFourFilesWithoutTheirTablesAreRefusedBeforeTheTerminalIsTaken) {
  e2e::TempDir src, copy;
  const std::string built = src.path() + "/ed";
  const e2e::RunResult b =
      e2e::RunCaptured({VOLANTIS_EDITION_TOOL, "build",
                        std::string(VOLANTIS_SOURCE_DIR) + "/tests/fixtures/twenty.ved", built});
  ASSERT_EQ(b.status, 0) << b.err;
  for (const char* f : kFour) copy.Write(f, e2e::ReadFile(built + "/" + f));
  Options o;
  o.args = {"-C", copy.path()};
  Session s(o);
  const e2e::ExitStatus st = s.WaitExit(15);
  EXPECT_TRUE(st.Exited(1)) << st.Describe();
  // Nothing drawn: the alternate screen never entered, no bell, one line.
  EXPECT_EQ(s.Output().find("\x1b[?1049h"), std::string::npos) << s.Output();
  EXPECT_EQ(s.Bells(), 0);
  const std::string line = "volantis: " + copy.path() +
                           ": it has no VDB.TBL, and its files are not those of the edition "
                           "compiled into this program (VDB.CDB has ";
  EXPECT_EQ(s.Output().rfind(line, 0), 0u) << s.Output();
  EXPECT_NE(s.Output().find("restore its VDB.TBL, or build it from its source with "
                            "'volantis-edition build SOURCE DIR'"),
            std::string::npos)
      << s.Output();
  EXPECT_EQ(std::count(s.Output().begin(), s.Output().end(), '\n'), 1) << s.Output();
  // `info` says the same.
  const e2e::RunResult info = e2e::RunCaptured({VOLANTIS_EDITION_TOOL, "info", copy.path()});
  EXPECT_EQ(info.status, 1);
  EXPECT_EQ(info.out, "");
  EXPECT_NE(info.err.find(line.substr(std::string("volantis: ").size())), std::string::npos)
      << info.err;
}

// The sample, a byte changed at the same size at the start of the first
// item that lies in a block start-up does not read: the main screen comes;
// ITEM mode's F3 walks to that item, and the program stops with the words
// before its text is painted (the item before it still on the screen).
TEST(Integrity, AByteChangedInPlaceStopsTheProgramBeforeItIsShown) {
  const std::string cdb = e2e::ReadFile(e2e::EditionDir() + "/VDB.CDB");
  const std::string rp = e2e::ReadFile(e2e::EditionDir() + "/VDB.RP");
  const int items = static_cast<int>(rp.size() / 4);
  e2e::TempDir copy;
  for (const char* f : {"VDB.RP", "VDB.KP", "VDB.NP", "VDB.TBL"}) {
    copy.Write(f, e2e::ReadFile(e2e::EditionDir() + "/" + f));
  }
  int item = 0;
  size_t block = 0;
  for (size_t b = 4096; b < cdb.size() && item == 0; b += 4096) {
    int m = 2;
    while (m <= items && static_cast<size_t>(vol::test::Int32At(rp, m) - 1) < b) ++m;
    if (m > items) break;
    std::string changed = cdb;
    const size_t at = static_cast<size_t>(vol::test::Int32At(rp, m) - 1);
    if (at >= b + 4096) continue;
    changed[at] = changed[at] == 'Q' ? 'X' : 'Q';
    copy.Write("VDB.CDB", changed);
    const e2e::RunResult start =
        e2e::RunCaptured({e2e::VolantisBinary(), "-C", copy.path(), "--print-screen", ""});
    if (start.status == 0) {
      item = m;
      block = b;
    }
  }
  ASSERT_GT(item, 1) << "no block of VDB.CDB that start-up leaves unread";
  // The item's first byte is the one changed, in the block found.
  const size_t at = static_cast<size_t>(vol::test::Int32At(rp, item) - 1);
  ASSERT_TRUE(at >= block && at < block + 4096) << at << " is not in the block at " << block;
  // What the intact edition shows there.
  std::string keys = "F2";
  for (int m = 2; m <= item; ++m) keys += " F3";
  const e2e::RunResult intact =
      e2e::RunCaptured({e2e::VolantisBinary(), "-C", e2e::EditionDir(), "--print-screen", keys});
  ASSERT_EQ(intact.status, 0) << intact.err;
  const std::string intact_first = vol::test::DumpSlice(intact.out, 3, 33, 77);
  Options o;
  o.args = {"-C", copy.path()};
  Session s(o);
  ASSERT_TRUE(s.WaitForText("F9  Database profile")) << s.Text();
  s.SendFKey(2);
  ASSERT_TRUE(s.WaitForText("F5  Last Item")) << s.Text();
  // Item 1 is shown; each F3 waits for the ITEM box's first line to change.
  for (int m = 2; m < item; ++m) {
    const std::string first = s.Span(3, 33, 77);
    s.SendFKey(3);
    ASSERT_TRUE(s.WaitFor([&](const Session& t) { return t.Span(3, 33, 77) != first; }))
        << "item " << m << "\n"
        << s.Text();
  }
  const size_t mark = s.BytesReceived();
  s.SendFKey(3);
  const e2e::ExitStatus st = s.WaitExit(15);
  EXPECT_TRUE(st.Exited(1)) << st.Describe();
  EXPECT_GE(s.Bells(), 3);
  const std::string text = s.Text();
  EXPECT_NE(text.find("volantis: VDB.CDB is damaged: its bytes " + std::to_string(block) + " to " +
                      std::to_string(std::min(block + 4095, cdb.size() - 1)) + " (counted from 0)"),
            std::string::npos)
      << text;
  EXPECT_NE(text.find(" 12 "), std::string::npos) << text;
  // Nothing of the damaged item went out after its key: not its first line.
  ASSERT_FALSE(intact_first.empty());
  EXPECT_EQ(s.OutputSince(mark).find(intact_first), std::string::npos) << intact_first << "\n"
                                                                       << s.OutputSince(mark);
}

// An edition of names and lines only: no keyword, no location.
TEST(Integrity, AnEditionWithoutKeywordsOrLocationsIsBrowsedSanely) {
  e2e::TempDir dir;
  dir.Write("bare.ved",
            "date: June 1, 1993\n\n"
            "item\nwhere: none\n| ACME AID LINE\n| 12 MAIN STREET\n\n"
            "item\nwhere: none\n| BETA HELP CENTER\n| 40 HIGH ROAD\n\n"
            "item\nwhere: none\n| GAMMA INFORMATION\n");
  const std::string ed = dir.path() + "/ed";
  const e2e::RunResult b =
      e2e::RunCaptured({VOLANTIS_EDITION_TOOL, "build", dir.path() + "/bare.ved", ed});
  ASSERT_EQ(b.status, 0) << b.err;
  Options o;
  o.args = {"-C", ed};
  Session s(o);
  ASSERT_TRUE(s.WaitForText("(this edition has no locations)")) << s.Text();
  // The KEYWORD box (row 19) and the GEO box (row 22): the words, no count,
  // no blank keyword, no ".".
  EXPECT_EQ(s.Span(19, 33, 77), "(this edition has no keywords)");
  EXPECT_EQ(s.Span(22, 33, 77), "(this edition has no locations)");
  // The profile agrees.
  s.SendFKey(9);
  ASSERT_TRUE(s.WaitForText("Number of keywords:")) << s.Text();
  EXPECT_NE(s.Text().find("Number of keywords: 0"), std::string::npos) << s.Text();
  EXPECT_NE(s.Text().find("Number of GEO's: 0"), std::string::npos) << s.Text();
  EXPECT_NE(s.Text().find("Records with an address: 0"), std::string::npos) << s.Text();
  EXPECT_NE(s.Text().find("Records with no address: 3"), std::string::npos) << s.Text();
  s.SendText(" ");
  ASSERT_TRUE(s.WaitForText("F9  Database profile")) << s.Text();
  // KEYWORD mode: its keys keep the words and item 1; F9 walks nothing.
  // Each key waits for the last one's output, so that each screen is read.
  auto words_and_item_one = [](const Session& t) {
    return t.Span(19, 33, 77) == "(this edition has no keywords)" &&
           t.Span(22, 33, 77) == "(this edition has no locations)" &&
           t.Span(3, 33, 77) == "ACME AID LINE";
  };
  s.SendFKey(4);
  ASSERT_TRUE(s.WaitForText("Next Item<--Keyword")) << s.Text();
  for (int k : {3, 5, 7, 9}) {
    s.SendFKey(k);
    s.WaitQuiet(0.3);
    ASSERT_TRUE(s.WaitFor(words_and_item_one)) << "F" << k << "\n" << s.Text();
  }
  ASSERT_TRUE(e2e::Find(s, 19, "B"));
  ASSERT_TRUE(s.WaitFor([&](const Session& t) {
    return words_and_item_one(t) && t.Row(9).find("then PRESS") == std::string::npos;
  })) << s.Text();
  s.SendFKey(10);
  ASSERT_TRUE(s.WaitForText("F9  Database profile")) << s.Text();
  // GEO mode: F9, the first non-address item, is item 1.
  s.SendFKey(5);
  ASSERT_TRUE(s.WaitForText("First Non-Address Item")) << s.Text();
  s.SendFKey(9);
  s.WaitQuiet(0.3);
  ASSERT_TRUE(s.WaitFor(words_and_item_one)) << s.Text();
  s.SendFKey(10);
  ASSERT_TRUE(s.WaitForText("F9  Database profile")) << s.Text();
  s.SendFKey(10);
  EXPECT_TRUE(s.WaitExit(15).Exited(0));
}

}  // namespace

// Read-only, end to end: while the real program waits for a key in the main
// menu, each mode, the help menu, the profile page and a find entry, it holds
// each of the four files open exactly once, for reading only; after the
// session their bytes and times are unchanged and nothing new stands beside
// them.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <span>
#include <string>

#include "harness.h"
#include "support/proc.h"

namespace {

namespace fs = std::filesystem;
using e2e::Session;

void ExpectHeldForReading(const Session& s, const std::string& dir, const std::string& where) {
  SCOPED_TRACE(where);
  const auto open = vol::test::OpenFilesIn(s.pid(), dir);
  for (const char* name : {"VDB.CDB", "VDB.RP", "VDB.KP", "VDB.NP"}) {
    EXPECT_EQ(open.count(name), 1u) << name;
  }
  EXPECT_EQ(open.size(), 4u);
  for (const auto& [name, flags] : open) {
    EXPECT_EQ(flags & O_ACCMODE, O_RDONLY) << name << " flags 0" << std::oct << flags;
  }
}

TEST(ReadOnlyInTerminal, EveryModeHoldsTheFilesForReadingAndChangesNothing) {
  e2e::TempDir dir;
  for (const char* f : {"VDB.CDB", "VDB.RP", "VDB.KP", "VDB.NP"}) {
    dir.Write(f, e2e::ReadFile(e2e::EditionDir() + "/" + f));
  }
  const auto before = vol::test::StampFiles(dir.path());
  for (const auto& [name, was] : before) EXPECT_TRUE(was.found) << name;
  ASSERT_EQ(before.size(), 4u);
  ::usleep(20000);  // a write during the session would show in the times

  e2e::Options o;
  o.dir = dir.path();
  Session s(o);
  // Each step: keys, the text that shows the program is waiting there.
  struct Step {
    std::vector<int> fkeys;
    const char* text;
    const char* where;
  };
  const Step steps[] = {
      {{}, "F10 Exit from this", "main menu"},
      {{1}, "F10  Return to the previous screen", "help menu"},
      {{2}, "Press any key to continue", "a help page"},
      {{10, 10}, "F10 Exit from this", "help menu closed"},
      {{2, 3, 5}, "F2  First Item", "ITEM mode"},
      {{10, 3, 3}, "F6  Find Name", "NAME mode"},
      {{6}, "few characters) you want to find,", "the NAME find entry"},
  };
  // Each step's keys, one at a time, then what the files are held for there.
  auto play = [&](std::span<const Step> walk) {
    for (const Step& st : walk) {
      for (int k : st.fkeys) {
        ASSERT_TRUE(s.WaitQuiet(0.1));
        s.SendFKey(k);
      }
      ASSERT_TRUE(s.WaitForText(st.text)) << st.where << "\n" << s.Text();
      ASSERT_TRUE(s.WaitQuiet(0.1));
      ExpectHeldForReading(s, dir.path(), st.where);
    }
  };
  play(steps);
  if (HasFatalFailure()) return;
  s.SendText("b");
  s.SendKey(VTERM_KEY_ENTER);
  ASSERT_TRUE(s.WaitQuiet(0.2));
  const Step more[] = {
      {{10, 4, 9, 9}, "F6  Find Keyword", "KEYWORD mode"},
      {{10, 5, 7, 8}, "F6  Find Geo", "GEO mode"},
      {{10, 9}, "Press any key to return", "the profile page"},
  };
  play(more);
  s.SendKey(VTERM_KEY_ENTER);
  ASSERT_TRUE(s.WaitForText("F10 Exit from this"));
  ASSERT_TRUE(s.WaitQuiet(0.1));
  s.SendFKey(10);
  const e2e::ExitStatus st = s.WaitExit();
  EXPECT_TRUE(st.Exited(0)) << st.Describe();

  const auto after = vol::test::StampFiles(dir.path());
  for (const auto& [name, now] : after) EXPECT_TRUE(now.found) << name;
  ASSERT_EQ(after.size(), 4u) << "the session left a file behind";
  for (const auto& [name, was] : before) {
    SCOPED_TRACE(name);
    ASSERT_TRUE(after.count(name));
    const vol::test::FileStamp& now = after.at(name);
    EXPECT_TRUE(now.bytes == was.bytes);
    EXPECT_EQ(now.mtime.tv_sec, was.mtime.tv_sec);
    EXPECT_EQ(now.mtime.tv_nsec, was.mtime.tv_nsec);
    EXPECT_EQ(now.ctime.tv_sec, was.ctime.tv_sec);
    EXPECT_EQ(now.ctime.tv_nsec, was.ctime.tv_nsec);
  }
}

}  // namespace

// The fatal-error stop in a real terminal: the report on the screen, three
// beeps, the terminal given back, the report and its words on stderr, and
// exit status 1.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <regex>
#include <string>
#include <vector>

#include "harness.h"
#include "support/bytes.h"

namespace {

// Two items, or the files of the case when it gives them.
struct Case {
  const char* what;
  std::string missing;  // a file to leave out
  std::string cdb;      // item texts, "" for the default two items
  std::vector<int32_t> offsets;
  int code;
  int location;
  std::string words;
};

std::string HundredLines() {
  std::string t = "MANY LINES";
  for (int i = 2; i <= 100; ++i) t += "*LINE " + std::to_string(i);
  return t;
}

void PrintTo(const Case& c, std::ostream* os) { *os << c.what; }

class FatalStopE2E : public ::testing::TestWithParam<Case> {};

TEST_P(FatalStopE2E, ReportsRestoresAndExitsWithStatus1) {
  const Case& c = GetParam();
  e2e::TempDir dir;
  const std::string first = c.cdb.empty() ? "ALPHA*1 MAIN ST" : c.cdb;
  const std::string second = "BETA*2 MAIN ST";
  const std::vector<int32_t> offsets =
      c.offsets.empty() ? std::vector<int32_t>{1, static_cast<int32_t>(first.size() + 1)}
                        : c.offsets;
  const std::vector<std::pair<std::string, std::string>> files = {
      {"VDB.CDB", first + second},
      {"VDB.RP", vol::test::Int32Le(offsets)},
      {"VDB.KP", ""},
      {"VDB.NP", vol::test::Int16Le({2, 2})}};
  for (const auto& [name, bytes] : files)
    if (name != c.missing) dir.Write(name, bytes);
  vol::test::SealWithEditionTables(dir.path());

  e2e::Options o;
  o.dir = dir.path();
  e2e::Session s(o);
  // The time of day stands on the program's screen for half a second
  // before the error code and location follow.
  const std::regex time(R"(\d\d:\d\d:\d\d)");
  EXPECT_TRUE(s.WaitFor([&](const e2e::Session& t) {
    return t.AltScreen() && std::regex_search(t.Text(), time);
  })) << s.Text();
  e2e::ExitStatus st = s.WaitExit(15);
  EXPECT_TRUE(st.Exited(1)) << st.Describe();
  EXPECT_FALSE(s.AltScreen());
  EXPECT_TRUE(s.CursorVisible());
  EXPECT_GE(s.Bells(), 3);
  // Given back, the terminal shows the two lines again and the words.
  char numbers[64];
  std::snprintf(numbers, sizeof numbers, " %-13d %d ", c.code, c.location);
  const std::string text = s.Text();
  const std::regex report(std::string(R"(\d\d:\d\d:\d\d *\n)") + numbers + " *\nvolantis: [^\n]*" +
                          c.words);
  EXPECT_TRUE(std::regex_search(text, report)) << text;
}

INSTANTIATE_TEST_SUITE_P(
    FatalStop, FatalStopE2E,
    ::testing::Values(
        Case{"no item text file", "VDB.CDB", "", {}, 10, 1, "VDB.CDB.*No such file"},
        Case{"no item offset file", "VDB.RP", "", {}, 10, 2, "VDB.RP.*No such file"},
        Case{"no keyword posting file", "VDB.KP", "", {}, 10, 3, "VDB.KP.*No such file"},
        Case{"no name order file", "VDB.NP", "", {}, 10, 4, "VDB.NP.*No such file"},
        Case{"an item offset below 1", "", "", {0, 16}, 20, 1, "item 1"},
        Case{"a text of 100 lines", "", HundredLines(), {}, 30, 1, "99 lines"}),
    [](const auto& info) { return "Case" + std::to_string(info.index); });

}  // namespace

namespace {

// In a terminal too small for the screen F10 leaves at once, but not while
// the fatal-error stop pauses between its beeps: that stop ends the program
// itself, with status 1.
TEST(FatalStopSmall, F10DuringTheStopKeepsStatus1) {
  e2e::TempDir dir;  // no database files at all
  e2e::Options o;
  o.dir = dir.path();
  o.rows = 20;
  o.cols = 70;
  e2e::Session s(o);
  EXPECT_TRUE(s.WaitFor([](const e2e::Session& t) { return t.Bells() >= 1; })) << s.Text();
  s.SendFKey(10);
  e2e::ExitStatus st = s.WaitExit(15);
  EXPECT_TRUE(st.Exited(1)) << st.Describe();
  EXPECT_FALSE(s.AltScreen());
}

}  // namespace

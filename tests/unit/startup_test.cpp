// The start screen and the fatal-error stop, alone and in whole runs.
#include "app/startup.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <filesystem>

#include "run_support.h"
#include "screen/frame.h"
#include "support/edition.h"
#include "support/headless.h"
#include "support/screen.h"

namespace vol {
namespace {

using test::Cells;

TEST(StartScreen, PaintsWithoutReadingAKeyOrPausing) {
  ScriptDevice device;
  device.Push(test::F(2));
  Console con(&device);
  State s(con);
  ShowStartScreen(s);
  EXPECT_EQ(s.db.base_name, "VDB");
  EXPECT_EQ(device.waits(), 0);
  EXPECT_EQ(device.pending(), 1u);
  EXPECT_EQ(device.paused(), 0);
  EXPECT_EQ(device.shows(), 1);  // on the terminal while the database opens
  EXPECT_TRUE(test::ScreenMatches(con.Dump(), "start_screen.screen"));
  // The normal colour stays in force for the main screen.
  EXPECT_EQ(con.fg(), kNormalFg);
}

TEST(StartScreen, TitleWordsGoOverWhateverTheScreenShows) {
  ScriptDevice device;
  Console con(&device);
  State s(con);
  con.SetColour(kNormalFg, 0);
  con.MoveCursor(7, 30);
  con.WriteText(std::string(20, 'x'));
  ShowTitleWords(s);
  EXPECT_EQ(s.db.base_name, "VDB");
  EXPECT_EQ(Cells(con, 7, 30, 49), "xxxxxVOLANTIS!xxxxxx");
  EXPECT_EQ(Cells(con, 5, 35, 41), "    The");
  EXPECT_EQ(Cells(con, 9, 35, 43), " Database");
}

// A device that logs beeps and pauses, and what the screen showed at each.
class LoggingDevice : public ScriptDevice {
 public:
  std::vector<std::string> log;
  void Beep(const Console& con) override {
    log.push_back("beep" + Marks(con));
    ScriptDevice::Beep(con);
  }
  void Pause(const Console& con, double seconds) override {
    log.push_back("pause " + std::to_string(seconds).substr(0, 3));
    ScriptDevice::Pause(con, seconds);
  }

 private:
  // Which of the two report lines are on the screen yet.
  static std::string Marks(const Console& con) {
    const std::string text = con.DumpText();
    std::string m;
    if (text.find("07:08:09") != std::string::npos) m += " time";
    if (text.find(" 30            12 ") != std::string::npos) m += " numbers";
    return m;
  }
};

struct FatalStop : ::testing::Test {
  LoggingDevice device;
  Console con{&device};
  State s{con};
  void SetUp() override { device.set_time_text("07:08:09"); }
};

TEST_F(FatalStop, BeepsHalfASecondApartAroundTheTwoLines) {
  con.SetColour(kInitialFg, 0);  // the report keeps the current colour
  con.MoveCursor(10, 5);
  const std::string lines = FatalErrorStop(s, FatalError{30, 12, "words"});
  EXPECT_EQ(lines, "07:08:09\n 30            12 \n");
  const std::vector<std::string> expected = {"beep", "pause 0.5", "beep time", "pause 0.5",
                                             "beep time numbers"};
  EXPECT_EQ(device.log, expected);
  EXPECT_EQ(Cells(con, 10, 5, 12), "07:08:09");
  EXPECT_EQ(Cells(con, 11, 1, 18), " 30            12 ");
  for (int col = 1; col <= 18; ++col) EXPECT_EQ(con.cell(11, col).fg, kInitialFg) << col;
  EXPECT_EQ(con.row(), 12);
  EXPECT_EQ(con.col(), 1);
}

TEST_F(FatalStop, ReportOnTheLastRowsScrollsTheScreen) {
  con.SetColour(kNormalFg, 0);
  for (int row = 1; row <= 25; ++row) {
    con.MoveCursor(row, 1);
    con.WriteText("row " + std::to_string(row));
  }
  con.MoveCursor(24, 1);
  FatalErrorStop(s, FatalError{10, 2, "words"});
  // Two ends of line on row 24: rows 1-24 scroll up twice, row 25 stays.
  EXPECT_EQ(Cells(con, 1, 1, 5), "row 3");
  EXPECT_EQ(Cells(con, 21, 1, 6), "row 23");
  EXPECT_EQ(Cells(con, 22, 1, 8), "07:08:09");
  EXPECT_EQ(Cells(con, 23, 1, 17), " 10            2 ");
  EXPECT_EQ(Cells(con, 24, 1, 10), std::string(10, ' '));
  EXPECT_EQ(Cells(con, 25, 1, 6), "row 25");
}

TEST_F(FatalStop, ReportBehindTextOnTheMainScreenStartsWhereTheTextEnds) {
  // An error while the main screen shows leaves it and adds the lines at
  // the cursor; a time that does not fit in the row goes to the next one.
  con.SetColour(kNormalFg, 0);
  con.MoveCursor(5, 76);
  FatalErrorStop(s, FatalError{21, 3, "words"});
  EXPECT_EQ(Cells(con, 6, 1, 8), "07:08:09");
  EXPECT_EQ(Cells(con, 7, 1, 17), " 21            3 ");
}

// Whole runs that end in the fatal stop: the status, the report and the words.
struct ErrorRun {
  const char* what;
  std::string missing;             // a file to leave out, or ""
  std::vector<std::string> texts;  // the items
  std::vector<int32_t> offsets;    // offsets to write instead, when given
  int code;
  int location;
  std::string words;  // a part of the words
};

void PrintTo(const ErrorRun& c, std::ostream* os) { *os << c.what; }

class ProgramErrors : public ::testing::TestWithParam<ErrorRun> {};

TEST_P(ProgramErrors, EndInTheFatalStop) {
  const ErrorRun& c = GetParam();
  test::TempDir dir;
  test::EditionFiles f = test::MakeEdition(c.texts);
  if (!c.offsets.empty()) f.rp = test::Int32Le(c.offsets);
  test::WriteEdition(dir.path(), f);
  if (!c.missing.empty()) std::filesystem::remove(dir.File(c.missing));
  test::Recorded r;
  r.device.set_time_text("23:59:58");
  r.Push({test::F(10)});
  std::string report;
  const int status = test::RunIn(dir.path(), r.s, &report);
  EXPECT_EQ(status, 1);
  char numbers[64];
  std::snprintf(numbers, sizeof numbers, " %-13d %d \n", c.code, c.location);
  const std::string lines = "23:59:58\n" + std::string(numbers);
  EXPECT_EQ(report.substr(0, lines.size()), lines) << report;
  EXPECT_NE(report.find(c.words, lines.size()), std::string::npos) << report;
  EXPECT_EQ(r.device.beeps(), 3);
  EXPECT_DOUBLE_EQ(r.device.paused(), 1.0);
  // The two lines stand on the screen, the time above the numbers.
  const std::string text = r.con.DumpText();
  const size_t time_at = text.find("23:59:58");
  ASSERT_NE(time_at, std::string::npos) << text;
  const size_t numbers_at = text.find(std::string(numbers, std::strlen(numbers) - 1));
  ASSERT_NE(numbers_at, std::string::npos) << text;
  EXPECT_LT(time_at, numbers_at);
}

const std::vector<std::string> kTwoItems = {"ALPHA*1 MAIN ST", "BETA*2 MAIN ST"};

std::string HundredLines() {
  std::string t = "MANY LINES";
  for (int i = 2; i <= 100; ++i) t += "*LINE " + std::to_string(i);
  return t;
}

INSTANTIATE_TEST_SUITE_P(
    FatalStop, ProgramErrors,
    ::testing::Values(
        ErrorRun{"no item text file", "VDB.CDB", kTwoItems, {}, 10, 1, "VDB.CDB"},
        ErrorRun{"no item offset file", "VDB.RP", kTwoItems, {}, 10, 2, "VDB.RP"},
        ErrorRun{"no keyword posting file", "VDB.KP", kTwoItems, {}, 10, 3, "VDB.KP"},
        ErrorRun{"no name order file", "VDB.NP", kTwoItems, {}, 10, 4, "No such file or directory"},
        ErrorRun{"an item offset below 1", "", kTwoItems, {0, 7}, 20, 1, "item 1"},
        ErrorRun{"a text of 100 lines", "", {HundredLines(), "BETA"}, {}, 30, 1, "99 lines"}),
    [](const auto& info) { return "Case" + std::to_string(info.index); });

}  // namespace
}  // namespace vol

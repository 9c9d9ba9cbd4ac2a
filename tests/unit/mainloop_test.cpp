// The main loop over whole headless runs: which keys act, which are
// ignored, leaving a mode, ending the program, and the first key read.
#include <gtest/gtest.h>

#include "base/key_codes.h"
#include "run_support.h"
#include "support/headless.h"
#include "support/sample.h"
#include "support/screen.h"

namespace vol {
namespace {

using test::F;

struct Arrival {
  std::deque<std::string> keys;  // delivered together
};

// Runs the program with the given arrivals and stops it at the next wait.
struct ProgramRun {
  test::Recorded r;
  int status = -2;
  std::string report;
  explicit ProgramRun(const std::vector<Arrival>& arrivals) {
    for (const auto& a : arrivals) r.device.PushTogether(a.keys);
    try {
      status = test::RunIn(test::EditionDir(), r.s, &report);
    } catch (const KeysExhausted&) {
      status = -1;  // stopped while waiting for a key
    }
  }
  const std::vector<std::string>& shots() const { return r.device.shots; }
};

TEST(MainLoop, KeysThatChangeNothing) {
  const struct {
    const char* what;
    std::vector<Arrival> arrivals;
  } cases[] = {
      {"F2 and F10 together", {{{F(2), F(10)}}}},
      {"F6, F7 and F8 together", {{{F(6), F(7), F(8)}}}},
      {"a letter", {{{"a"}}}},
      {"Enter", {{{"\r"}}}},
      {"Esc", {{{"\x1b"}}}},
      {"a cursor key", {{{CursorKeyCode(CursorKey::kUp)}}}},
      {"F6", {{{F(6)}}}},
      {"F7", {{{F(7)}}}},
      {"F8", {{{F(8)}}}},
      {"F2 then F10 without a move", {{{F(2)}}, {{F(10)}}}},
  };
  for (const auto& c : cases) {
    ProgramRun run(c.arrivals);
    ASSERT_EQ(run.status, -1) << c.what << ": " << run.report;
    ASSERT_GE(run.shots().size(), 2u) << c.what;
    // The screen at the next wait is the main screen as it was first shown.
    EXPECT_EQ(run.shots().back(), run.shots().front()) << c.what;
    EXPECT_EQ(run.r.device.beeps(), 0) << c.what;
  }
}

// Keys that arrive together, in one read, are read one at a time in every
// loop: the main menu, a mode, the help menu, a page, a find line. The
// screens are those of the same keys arriving one by one.
TEST(MainLoop, KeysArrivingTogetherActAsTheyDoOneByOne) {
  const struct {
    const char* what;
    std::vector<std::deque<std::string>> together;
  } cases[] = {
      {"a mode and a move", {{F(2), F(3)}}},
      {"a move held down", {{F(3)}, {F(3), F(3), F(3), F(3), F(3)}}},
      {"F10 twice: out of a mode and the end", {{F(4)}, {F(10), F(10)}}},
      {"the help menu, a page and the key that closes it", {{F(1), F(3), test::kEnter, F(10)}}},
      {"a find and its text", {{F(3)}, {F(6), "s", "m", "i", test::kEnter}}},
      {"a find typed with the text and a move after it",
       {{F(4), F(6), "c", "o", test::kEnter, F(9)}}},
      {"the profile and the key that closes it", {{F(9), "x", F(5), F(3)}}},
  };
  for (const auto& c : cases) {
    std::vector<Arrival> bunched, single;
    for (const auto& keys : c.together) {
      bunched.push_back({keys});
      for (const auto& k : keys) single.push_back({{k}});
    }
    ProgramRun a(bunched), b(single);
    EXPECT_EQ(a.status, b.status) << c.what;
    EXPECT_EQ(a.r.con.Dump(), b.r.con.Dump()) << c.what;
    EXPECT_EQ(a.r.device.pending(), 0u) << c.what;
    EXPECT_EQ(a.r.device.beeps(), b.r.device.beeps()) << c.what;
  }
  // And they act: the moves are made.
  ProgramRun held({{{F(2)}}, {{F(3), F(3), F(3), F(3), F(3)}}});
  EXPECT_EQ(held.r.s.current_item, 6);
}

TEST(MainLoop, F10InAModeReturnsAndASecondF10EndsTheProgram) {
  ProgramRun run({{{F(2)}}, {{F(10)}}, {{F(10)}}});
  EXPECT_EQ(run.status, 0) << run.report;
  EXPECT_EQ(run.shots().size(), 3u);
  // Closed files, a blank screen in the normal colour, one beep.
  for (int id = kTextFile; id <= kNameFile; ++id)
    EXPECT_FALSE(run.r.s.db.files.is_open(FileId(id)));
  std::string blank;
  for (int i = 0; i < 25; ++i) blank += std::string(80, ' ') + "\n";
  EXPECT_EQ(run.r.con.DumpText(), blank);
  EXPECT_EQ(run.r.con.DumpColours().find_first_not_of(".\n"), std::string::npos);
  EXPECT_EQ(run.r.device.beeps(), 1);
}

TEST(MainLoop, AfterAModeTheItemBoxKeepsItsItemAndTheModeContinuesThere) {
  ProgramRun run({{{F(2)}}, {{F(3)}}, {{F(10)}}, {{F(2)}}, {{F(3)}}, {{F(10)}}});
  ASSERT_EQ(run.status, -1) << run.report;
  const auto& shots = run.shots();
  ASSERT_EQ(shots.size(), 7u);
  // Back in the main menu: item 2 still shows, the main menu replaced the
  // ITEM menu and its marker.
  const std::string& back = shots[3];
  EXPECT_EQ(test::DumpSlice(back, 3, 1, 31), test::DumpSlice(shots[0], 3, 1, 31));
  EXPECT_EQ(test::DumpSlice(back, 11, 1, 31), test::DumpSlice(shots[0], 11, 1, 31));
  EXPECT_NE(test::DumpSlice(back, 3, 31, 80), test::DumpSlice(shots[0], 3, 31, 80));
  EXPECT_EQ(test::DumpSlice(back, 3, 31, 80), test::DumpSlice(shots[2], 3, 31, 80));
  // Entering again continues from item 2.
  EXPECT_EQ(run.r.s.current_item, 3);
}

// A device on which one key is already waiting before the program starts,
// as when a key is pressed while the start screen stands.
class EarlyKeyDevice : public Device {
 public:
  std::deque<std::string> waiting{F(2)};
  std::deque<std::string> later{F(10), F(10)};
  const Console* con = nullptr;
  std::string screen_at_first_take;
  int waits = 0;

  bool KeyWaiting() override { return !waiting.empty(); }
  std::string TakeKey() override {
    if (waiting.empty()) return "";
    if (screen_at_first_take.empty()) screen_at_first_take = con->Dump();
    std::string k = waiting.front();
    waiting.pop_front();
    return k;
  }
  void WaitForKey(const Console&) override {
    ++waits;
    if (later.empty()) throw KeysExhausted();
    waiting.push_back(later.front());
    later.pop_front();
  }
  void Beep(const Console&) override {}
  void Pause(const Console&, double) override {}
  std::string TimeText() override { return "00:00:00"; }
};

TEST(MainLoop, AKeyPressedDuringTheStartScreenIsReadByTheFirstKeyRead) {
  EarlyKeyDevice device;
  Console con(&device);
  device.con = &con;
  State s(con, CompiledTables());
  std::string report;
  EXPECT_EQ(test::RunIn(test::EditionDir(), s, &report), 0) << report;
  // The key was first taken with the main screen shown, and it was F2:
  // ITEM mode and the main menu each waited once for their F10.
  EXPECT_NE(device.screen_at_first_take.find("F5  Geo (State/SCF/Country)"), std::string::npos);
  EXPECT_EQ(device.screen_at_first_take.find("VOLANTIS!"), std::string::npos);
  EXPECT_EQ(device.waits, 2);
}

TEST(MainLoop, MainScreenOfTheSampleEdition) {
  SKIP_UNLESS_SAMPLE_EDITION();
  ProgramRun run({});
  ASSERT_EQ(run.status, -1) << run.report;
  EXPECT_TRUE(test::ScreenMatches(run.r.con.Dump(), "main_screen_sample.screen"));
}

}  // namespace
}  // namespace vol

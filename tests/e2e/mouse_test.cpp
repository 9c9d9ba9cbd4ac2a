// The mouse in a real terminal: clicks on the function-key lines of every
// menu and the wheel in every mode give the screens of their keys, in the
// SGR form of the reports and in the older one; every other mouse event
// changes nothing; the reports are asked for only where they are wanted and
// switched off on every way out.
#include <gtest/gtest.h>
#include <signal.h>

#include <string>
#include <vector>

#include "harness.h"
#include "terminal_state.h"

namespace {

using e2e::ScreenAfter;

using e2e::Options;
using e2e::Session;

constexpr const char* kMouseOn = "\x1b[?1000h\x1b[?1006h";
constexpr const char* kMouseOff = "\x1b[?1006l\x1b[?1000l";

Options InEdition() {
  Options o;
  o.dir = e2e::EditionDir();
  return o;
}

// The screen after KEYS, from --print-screen.
// A mouse report as the terminal sends it: the button (0 the first, 64 and
// 65 the wheel; +4 Shift), where (from 1), and press or release.
std::string Report(bool sgr, int button, int row, int col, bool release) {
  if (sgr) {
    return "\x1b[<" + std::to_string(button) + ";" + std::to_string(col) + ";" +
           std::to_string(row) + (release ? "m" : "M");
  }
  const int b = release ? 3 | (button & ~3) : button;
  return std::string("\x1b[M") + static_cast<char>(32 + b) + static_cast<char>(32 + col) +
         static_cast<char>(32 + row);
}

std::string Click(bool sgr, int row, int col) {
  return Report(sgr, 0, row, col, false) + Report(sgr, 0, row, col, true);
}

std::string Wheel(bool sgr, bool up, int steps, int row = 10, int col = 40) {
  std::string out;
  for (int i = 0; i < steps; ++i) out += Report(sgr, up ? 64 : 65, row, col, false);
  return out;
}

// A session that plays mouse events and keys and compares each screen with
// the one the same keys give headless.
struct Player {
  Session s;
  std::string keys;  // the keys so far, in the notation
  explicit Player(const Options& o = InEdition()) : s(o) {
    EXPECT_TRUE(
        s.WaitFor([](const Session& t) { return t.Text().find("F1  Help") != std::string::npos; }));
  }
  // Sends `bytes`, which are to do what `as_keys` does.
  void Play(const std::string& bytes, const std::string& as_keys) {
    s.SendBytes(bytes);
    if (!as_keys.empty()) keys += (keys.empty() ? "" : " ") + as_keys;
    ASSERT_TRUE(s.WaitAnswered()) << "after " << keys << ":\n" << s.Text();
    // The repaint's frame may still be on its way.
    const std::string want = ScreenAfter(keys);
    ASSERT_TRUE(s.WaitFor([&](const Session& t) { return t.DumpText() == want; }))
        << "after " << keys << ":\n"
        << s.Text();
  }
};

// The rows of the function-key lines: the menus of the main screen, and the
// help menu.
int MenuRow(int key) { return 3 + 2 * (key - 1); }
int HelpMenuRow(int key) { return 4 + 2 * (key - 2); }

class Mouse : public ::testing::TestWithParam<bool> {};  // the SGR form or the older one

TEST_P(Mouse, AClickOnEveryMenuLineIsItsKey) {
  const bool sgr = GetParam();
  Player p;
  // The main menu: F1 (closed by F10 of the help menu), F2 to F5 (each
  // mode left by a click on its F10 line, or on the line's second row), F6
  // to F8 (nothing to see), F9 (the profile, closed by a click anywhere).
  p.Play(Click(sgr, MenuRow(1), 5), "F1");
  p.Play(Click(sgr, HelpMenuRow(10), 30), "F10");
  for (int mode = 2; mode <= 5; ++mode) {
    SCOPED_TRACE(mode);
    p.Play(Click(sgr, MenuRow(mode), 12), "F" + std::to_string(mode));
    // Each line of the mode's menu; F1's help pages are closed by clicks.
    for (int k = 1; k <= 9; ++k) {
      if (k == 6) continue;  // a find: below
      p.Play(Click(sgr, MenuRow(k), 2 + (k * 3) % 29), "F" + std::to_string(k));
      if (k == 1) {  // ITEM mode has two help pages, the others one
        for (int page = 0; page < (mode == 2 ? 2 : 1); ++page)
          p.Play(Click(sgr, 1 + page * 7, 70), "Enter");
      }
    }
    p.Play(Click(sgr, MenuRow(10) + (mode % 2), 20), "F10");
  }
  p.Play(Click(sgr, MenuRow(6), 30), "F6");
  p.Play(Click(sgr, MenuRow(7), 2), "F7");
  p.Play(Click(sgr, MenuRow(8), 8), "F8");
  p.Play(Click(sgr, MenuRow(9), 8), "F9");
  p.Play(Click(sgr, 12, 60), "Enter");
  // The help menu: each page, closed by a click.
  p.Play(Click(sgr, MenuRow(1), 3), "F1");
  for (int k = 2; k <= 9; ++k) {
    p.Play(Click(sgr, HelpMenuRow(k), 1 + k * 8), "F" + std::to_string(k));
    p.Play(Click(sgr, 25, 80), "Enter");
  }
  p.Play(Click(sgr, HelpMenuRow(10), 15), "F10");
  // F10 of the main menu ends the program, and the reports with it.
  const size_t mark = p.s.BytesReceived();
  p.s.SendBytes(Click(sgr, MenuRow(10), 4));
  const e2e::ExitStatus st = p.s.WaitExit();
  EXPECT_TRUE(st.Exited(0)) << st.Describe();
  EXPECT_NE(p.s.OutputSince(mark).find(kMouseOff), std::string::npos);
  EXPECT_TRUE(e2e::ModesLeftChanged(p.s.Output()).empty());
}

TEST_P(Mouse, TheWheelIsNextAndPreviousInAMode) {
  const bool sgr = GetParam();
  Player p;
  p.Play(Wheel(sgr, false, 3), "");  // the main menu: nothing
  for (int mode = 2; mode <= 5; ++mode) {
    SCOPED_TRACE(mode);
    p.Play(Click(sgr, MenuRow(mode), 4), "F" + std::to_string(mode));
    // One turn sends several steps at once: each moves once.
    p.Play(Wheel(sgr, false, 3), "F3 F3 F3");
    p.Play(Wheel(sgr, true, 1), "F4");
    p.Play(Wheel(sgr, false, 1), "F3");
    p.Play(Wheel(sgr, true, 2, 25, 1), "F4 F4");
    p.Play(Click(sgr, MenuRow(10), 4), "F10");
  }
  // A find line takes no mouse input: neither the wheel nor clicks.
  p.Play(Click(sgr, MenuRow(3), 4), "F3");
  p.Play(Click(sgr, MenuRow(6), 4), "F6");
  p.Play("ab" + Wheel(sgr, false, 2) + Click(sgr, MenuRow(10), 4) + Click(sgr, MenuRow(2), 4),
         "'ab'");
  p.Play("\r", "Enter");
  // A help page does not close on the wheel.
  p.Play(Click(sgr, MenuRow(1), 4), "F1");
  p.Play(Wheel(sgr, false, 2), "");
  p.Play(Click(sgr, 3, 3), "Enter");
}

TEST_P(Mouse, EveryOtherEventChangesNothing) {
  const bool sgr = GetParam();
  Player p;
  const int line = MenuRow(2);
  const std::vector<std::pair<const char*, std::string>> events = {
      {"a click in the item box", Click(sgr, 5, 50)},
      {"a click between two lines", Click(sgr, line + 1, 5)},
      {"a click on the frame", Click(sgr, 1, 10)},
      {"a release without a press", Report(sgr, 0, line, 5, true)},
      // (the press stays waiting, and the next press takes its place)
      {"a press without a release", Report(sgr, 0, line, 5, false)},
      {"press and release on other lines",
       Report(sgr, 0, line, 5, false) + Report(sgr, 0, MenuRow(3), 5, true)},
      {"the second button", Report(sgr, 1, line, 5, false) + Report(sgr, 1, line, 5, true)},
      {"the third button", Report(sgr, 2, line, 5, false) + Report(sgr, 2, line, 5, true)},
      {"Shift and a click", Report(sgr, 4, line, 5, false) + Report(sgr, 4, line, 5, true)},
      {"Ctrl and a click", Report(sgr, 16, line, 5, false) + Report(sgr, 16, line, 5, true)},
      {"a click past the screen", Click(sgr, 26, 10)},
  };
  for (const auto& [what, bytes] : events) {
    SCOPED_TRACE(what);
    p.Play(bytes, "");
  }
  // A press left waiting makes no click of a later release.
  p.Play(Report(sgr, 0, line, 5, false), "");
  p.Play(Report(sgr, 0, MenuRow(4), 5, false) + Report(sgr, 0, line, 5, true), "");
  // Keys are read as ever.
  p.Play("\x1b[15~", "F5");
}

INSTANTIATE_TEST_SUITE_P(Forms, Mouse, ::testing::Values(true, false),
                         [](const auto& info) { return info.param ? "Sgr" : "Older"; });

// A click and a key in one read: each is read on its own, the click first.
TEST(MouseAndKeys, AClickBeforeAKeyIsReadAlone) {
  Player p;
  p.Play(Click(true, MenuRow(2), 4) + "\x1b[17~", "F2 F6");
}

// A click while the start screen stands is read by the first key read.
TEST(MouseAndKeys, AClickDuringTheStartIsTheFirstKey) {
  Session s(InEdition());
  s.SendBytes(Click(true, MenuRow(4), 6));
  ASSERT_TRUE(s.WaitFor([&](const Session& t) { return t.DumpText() == ScreenAfter("F4"); }))
      << s.Text();
}

// Where the reports are asked for, and in which form.
TEST(MouseReports, AskedForOnlyWhereWantedAndKnown) {
  struct Case {
    const char* name;
    std::string term;
    std::vector<std::pair<std::string, std::string>> env;
    std::vector<std::string> args;
    const char* start;  // what the first frames hold, or "" for no mouse at all
  };
  const Case cases[] = {
      {"xterm", "xterm-256color", {}, {}, kMouseOn},
      {"tmux names the older form but takes SGR", "tmux-256color", {}, {}, kMouseOn},
      {"rxvt knows only the older form", "rxvt", {}, {}, "\x1b[?1000h"},
      {"no mouse in the description", "vt100", {}, {}, ""},
      {"--no-mouse", "xterm-256color", {}, {"--no-mouse"}, ""},
      {"VOLANTIS_MOUSE=0", "xterm-256color", {{"VOLANTIS_MOUSE", "0"}}, {}, ""},
      {"VOLANTIS_MOUSE=1", "xterm-256color", {{"VOLANTIS_MOUSE", "1"}}, {}, kMouseOn},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Options o = InEdition();
    o.term = c.term;
    o.env = c.env;
    o.args = c.args;
    Session s(o);
    ASSERT_TRUE(s.WaitForText("F1  Help")) << s.Text();
    ASSERT_TRUE(s.WaitQuiet(0.2));
    const std::string start = s.Output();
    if (*c.start) {
      EXPECT_NE(start.find(c.start), std::string::npos);
      EXPECT_EQ(start.find("\x1b[?1006") != std::string::npos, c.start == std::string(kMouseOn));
    } else {
      EXPECT_EQ(start.find("\x1b[?1000"), std::string::npos);
      EXPECT_EQ(start.find("\x1b[?1006"), std::string::npos);
    }
    s.SendBytes("\x1b[21~");
    const e2e::ExitStatus st = s.WaitExit();
    EXPECT_TRUE(st.Exited(0)) << st.Describe();
    EXPECT_TRUE(e2e::ModesLeftChanged(s.Output()).empty());
  }
  // Any other value of the variable is refused before the terminal is touched.
  Options o = InEdition();
  o.env = {{"VOLANTIS_MOUSE", "yes"}};
  Session s(o);
  const e2e::ExitStatus st = s.WaitExit();
  EXPECT_TRUE(st.Exited(2)) << st.Describe();
  EXPECT_NE(s.Text().find("volantis: VOLANTIS_MOUSE must be 0 (no mouse) or 1 (it is 'yes')"),
            std::string::npos)
      << s.Text();
  EXPECT_FALSE(s.AltScreen());
  // --print-screen never asks for it, even on a terminal.
  Options print = InEdition();
  print.args = {"--print-screen", "F2 Click(3,5)"};
  Session t(print);
  EXPECT_TRUE(t.WaitExit().Exited(0));
  EXPECT_EQ(t.Output().find("\x1b[?1000"), std::string::npos);
}

// Off wherever the terminal is given back, on again where it is taken back.
TEST(MouseReports, OffOnEveryWayOut) {
  for (int sig : {SIGTERM, SIGHUP, SIGINT, SIGSEGV, SIGQUIT}) {
    SCOPED_TRACE(sig);
    Session s(InEdition());
    ASSERT_TRUE(s.WaitForText("F1  Help"));
    ASSERT_TRUE(s.WaitAnswered());
    ASSERT_NE(s.Output().find(kMouseOn), std::string::npos);
    const size_t mark = s.BytesReceived();
    s.Signal(sig);
    s.WaitExit();
    EXPECT_NE(s.OutputSince(mark).find(kMouseOff), std::string::npos);
    EXPECT_TRUE(e2e::ModesLeftChanged(s.Output()).empty());
  }
  // A terminal too small for the screen: the notice, and the mouse is the
  // terminal's until the screen is back.
  Session s(InEdition());
  ASSERT_TRUE(s.WaitForText("F1  Help"));
  ASSERT_TRUE(s.WaitAnswered());
  size_t mark = s.BytesReceived();
  s.Resize(20, 70);
  ASSERT_TRUE(s.WaitFor([&](const Session& t) {
    return t.OutputSince(mark).find(kMouseOff) != std::string::npos;
  })) << s.Text();
  mark = s.BytesReceived();
  s.Resize(25, 80);
  ASSERT_TRUE(s.WaitFor([&](const Session& t) {
    return t.OutputSince(mark).find(kMouseOn) != std::string::npos;
  })) << s.Text();
  s.SendBytes(Click(true, MenuRow(2), 4));
  ASSERT_TRUE(s.WaitFor([&](const Session& t) { return t.DumpText() == ScreenAfter("F2"); }));
}

// Ctrl-Z gives the mouse back with the terminal; fg takes it again.
TEST(MouseReports, OffWhileSuspended) {
  Session s(e2e::JobControlShell());
  ASSERT_TRUE(s.WaitForText("$ "));
  s.SendText(e2e::ProgramCommandLine());
  ASSERT_TRUE(s.WaitForText("F1  Help")) << s.Text();
  ASSERT_TRUE(s.WaitAnswered());
  size_t mark = s.BytesReceived();
  s.SendBytes("\x1a");
  ASSERT_TRUE(s.WaitFor([](const Session& t) {
    return !t.AltScreen() && t.Text().find("Stopped") != std::string::npos;
  })) << s.Text();
  EXPECT_NE(s.OutputSince(mark).find(kMouseOff), std::string::npos);
  EXPECT_TRUE(e2e::ModesLeftChanged(s.Output()).empty());
  mark = s.BytesReceived();
  s.SendText("fg\r");
  ASSERT_TRUE(s.WaitFor([&](const Session& t) {
    return t.AltScreen() && t.OutputSince(mark).find(kMouseOn) != std::string::npos;
  })) << s.Text();
  s.SendBytes(Click(true, MenuRow(3), 4));
  ASSERT_TRUE(s.WaitFor([&](const Session& t) { return t.DumpText() == ScreenAfter("F3"); }));
  s.SendBytes("\x1b[21~");
  ASSERT_TRUE(s.WaitFor([&](const Session& t) { return t.DumpText() == ScreenAfter("F3 F10"); }));
  mark = s.BytesReceived();
  s.SendBytes("\x1b[21~");
  ASSERT_TRUE(s.WaitFor([&](const Session& t) {
    return !t.AltScreen() && t.OutputSince(mark).find(kMouseOff) != std::string::npos;
  })) << s.Text();
  // Typing is safe once the shell prompts again: the program drops unread
  // bytes as it gives the terminal back.
  ASSERT_TRUE(s.WaitFor([](const Session& t) { return t.Row(t.CursorRow()).rfind("$ ", 0) == 0; }))
      << s.Text();
  s.SendText("exit\r");
  EXPECT_TRUE(s.WaitExit().exited);
}

// The mouse costs the terminal one sequence at the start and one at the
// end, and not a byte per key: the same keys with the mouse on and off send
// the same bytes but for those two.
TEST(MouseReports, CostOneSequenceAtTheStartAndOneAtTheEnd) {
  const std::vector<std::pair<std::string, std::string>> steps = {
      {"\x1bOQ", "F2"},
      {"\x1bOR", "F2 F3"},
      {"\x1bOR", "F2 F3 F3"},
      {"\x1bOP", "F2 F3 F3 F1"},
      {"\r", "F2 F3 F3 F1 Enter"},
      {"\r", "F2 F3 F3 F1 Enter Enter"},
      {"\x1b[21~", "F2 F3 F3 F1 Enter Enter F10"},
      {"\x1bOR", "F2 F3 F3 F1 Enter Enter F10 F3"},
      {"\x1b[17~", "F2 F3 F3 F1 Enter Enter F10 F3 F6"},
      {"ab\r", "F2 F3 F3 F1 Enter Enter F10 F3 F6 'ab' Enter"},
      {"\x1b[21~", "F2 F3 F3 F1 Enter Enter F10 F3 F6 'ab' Enter F10"},
  };
  std::string out[2];
  for (int on = 0; on < 2; ++on) {
    Options o = InEdition();
    o.env = {{"VOLANTIS_MOUSE", on ? "1" : "0"}};
    Session s(o);
    ASSERT_TRUE(s.WaitFor([&](const Session& t) { return t.DumpText() == ScreenAfter(""); }));
    for (const auto& [bytes, keys] : steps) {
      s.SendBytes(bytes);
      const std::string want = ScreenAfter(keys);
      ASSERT_TRUE(s.WaitFor([&](const Session& t) { return t.DumpText() == want; })) << keys;
      ASSERT_TRUE(s.WaitQuiet(0.05));
    }
    s.SendBytes("\x1b[21~");
    ASSERT_TRUE(s.WaitExit().Exited(0));
    out[on] = s.Output();
  }
  std::string with = out[1];
  const size_t start = with.find(kMouseOn), end = with.rfind(kMouseOff);
  ASSERT_NE(start, std::string::npos);
  ASSERT_NE(end, std::string::npos);
  EXPECT_EQ(with.find(kMouseOn, start + 1), std::string::npos) << "asked for twice";
  with.erase(end, std::string(kMouseOff).size());
  with.erase(start, std::string(kMouseOn).size());
  EXPECT_EQ(with.size(), out[0].size());
  EXPECT_EQ(with, out[0]);
  RecordProperty("bytes_with_mouse", std::to_string(out[1].size()));
  RecordProperty("bytes_without", std::to_string(out[0].size()));
}

}  // namespace

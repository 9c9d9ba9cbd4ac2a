// The real program in a pseudo-terminal: what it draws, how keys reach it,
// and that every way out gives the terminal back.
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <regex>
#include <string>

#include "harness.h"
#include "support/bytes.h"

namespace {

using e2e::Options;
using e2e::Session;

constexpr const char* kMenuLine = "F1  Help";

Options InEdition() {
  Options o;
  o.dir = e2e::EditionDir();
  return o;
}

// The main screen as text, from --print-screen with no keys.
std::string MainScreenText() {
  e2e::RunResult r =
      e2e::RunCaptured({e2e::VolantisBinary(), "--print-screen", ""}, e2e::EditionDir());
  EXPECT_EQ(r.status, 0) << r.err;
  return r.out;
}

// Row `r` (1-based) of a 25-line text dump.
std::string DumpRow(const std::string& text, int r) {
  size_t pos = 0;
  for (int k = 1; k < r; ++k) pos = text.find('\n', pos) + 1;
  return text.substr(pos, text.find('\n', pos) - pos);
}

// The screen's text as words: rows trimmed and joined by blanks, so that a
// notice wrapped at any width reads as one text.
std::string Words(const Session& s) {
  std::string out;
  for (int r = 1; r <= s.rows(); ++r) {
    std::string row = s.Row(r);
    size_t a = row.find_first_not_of(' '), b = row.find_last_not_of(' ');
    if (a == std::string::npos) continue;
    if (!out.empty()) out += ' ';
    out += row.substr(a, b - a + 1);
  }
  return out;
}

bool WaitForWords(Session& s, const std::string& words, double timeout_s = e2e::kDefaultTimeout) {
  return s.WaitFor([&](const Session& t) { return Words(t).find(words) != std::string::npos; },
                   timeout_s);
}

bool Restored(const Session& s) { return !s.AltScreen() && s.CursorVisible(); }

// True when some SGR sequence in the output sets a foreground or background colour.
bool SetsAColour(const std::string& out) {
  static const std::regex sgr("\x1b\\[([0-9;]*)m");
  for (auto it = std::sregex_iterator(out.begin(), out.end(), sgr); it != std::sregex_iterator();
       ++it) {
    std::string params = (*it)[1];
    size_t pos = 0;
    while (pos <= params.size()) {
      size_t end = params.find(';', pos);
      if (end == std::string::npos) end = params.size();
      std::string p = params.substr(pos, end - pos);
      int v = p.empty() ? 0 : std::stoi(p);
      if ((v >= 30 && v <= 38) || (v >= 40 && v <= 48) || (v >= 90 && v <= 97) ||
          (v >= 100 && v <= 107))
        return true;
      pos = end + 1;
    }
  }
  return false;
}

TEST(Terminal, ShowsTheConsoleAndEndsOnF10) {
  std::string expected = MainScreenText();
  Session s(InEdition());
  ASSERT_TRUE(s.WaitFor([&](const Session& t) { return t.DumpText() == expected; }))
      << s.Text() << "\nexpected:\n"
      << expected;
  EXPECT_TRUE(s.AltScreen());
  EXPECT_FALSE(s.CursorVisible());
  // The frame is drawn in the normal colour, green on black.
  EXPECT_EQ(s.Cell(1, 1).ch, U'╔');
  EXPECT_EQ(s.Cell(1, 1).Letter(), '.');
  EXPECT_EQ(s.Cell(25, 80).ch, U'╝');
  s.SendFKey(10);
  e2e::ExitStatus st = s.WaitExit();
  EXPECT_TRUE(st.Exited(0)) << st.Describe();
  EXPECT_TRUE(Restored(s));
  EXPECT_GE(s.Bells(), 1);
}

// The start screen goes out as soon as it is painted, before the database
// is opened, and the main screen replaces it.
TEST(Terminal, TheStartScreenIsSentBeforeTheMainScreen) {
  Session s(InEdition());
  ASSERT_TRUE(s.WaitForText(kMenuLine));
  const std::string& out = s.Output();
  const size_t start = out.find("No F-keys?");
  const size_t main_screen = out.find("Database profile");
  ASSERT_NE(start, std::string::npos) << "the start screen was never sent";
  ASSERT_NE(main_screen, std::string::npos);
  EXPECT_LT(start, main_screen);
  EXPECT_LT(out.find("to return to the previous screen."), main_screen);
}

TEST(Terminal, TheScreenIsTheConsoleCellForCell) {
  // Text and colours after F2 (ITEM mode: the marker is highlighted).
  e2e::RunResult r =
      e2e::RunCaptured({e2e::VolantisBinary(), "--print-screen", "F2"}, e2e::EditionDir());
  ASSERT_EQ(r.status, 0);
  Session s(InEdition());
  ASSERT_TRUE(s.WaitForText(kMenuLine));
  s.SendFKey(2);
  ASSERT_TRUE(s.WaitFor([&](const Session& t) { return t.DumpText() == r.out; })) << s.Text();
  std::string colours = s.DumpColours();
  // The marker at row 3, column 29 is the only highlighted cell; the rest is green.
  EXPECT_EQ(s.Cell(3, 29).ch, U'►');
  EXPECT_EQ(s.Cell(3, 29).Letter(), 'H');
  EXPECT_EQ(s.Cell(3, 29).fg, 10);
  EXPECT_TRUE(s.Cell(3, 29).blink);
  EXPECT_EQ(std::count(colours.begin(), colours.end(), 'H'), 1);
  EXPECT_EQ(std::count(colours.begin(), colours.end(), '?'), 0);
}

TEST(Terminal, At24RowsRow24IsLeftOut) {
  std::string expected = MainScreenText();
  Options o = InEdition();
  o.rows = 24;
  Session s(o);
  ASSERT_TRUE(s.WaitFor([&](const Session& t) {
    for (int r = 1; r <= 23; ++r)
      if (t.Row(r) != DumpRow(expected, r)) return false;
    return t.Row(24) == DumpRow(expected, 25);
  })) << s.Text();
  s.SendFKey(10);
  EXPECT_TRUE(s.WaitExit().Exited(0));
}

TEST(Terminal, ALargeTerminalShowsTheScreenCentred) {
  std::string expected = MainScreenText();
  Options o = InEdition();
  o.rows = 40;
  o.cols = 100;
  Session s(o);
  // (40 - 25) / 2 = 7 rows and (100 - 80) / 2 = 10 columns before it.
  ASSERT_TRUE(s.WaitFor([&](const Session& t) { return t.DumpText(8, 11) == expected; }))
      << s.Text();
  for (int r : {1, 7, 34, 40}) EXPECT_EQ(s.Row(r), std::string(100, ' ')) << r;
  // The row under the screen is the status line: the main menu's hint.
  EXPECT_EQ(s.Row(33),
            std::string(10, ' ') + "No F-keys? Esc, then the digit" + std::string(60, ' '));
  for (int r = 8; r <= 32; ++r) {
    EXPECT_EQ(s.Row(r).substr(0, 10), std::string(10, ' '));
  }
  s.SendFKey(10);
  EXPECT_TRUE(s.WaitExit().Exited(0));
}

TEST(Terminal, ASmallTerminalGetsANoticeUntilItGrows) {
  std::string expected = MainScreenText();
  Options o = InEdition();
  o.rows = 20;
  o.cols = 70;
  Session s(o);
  ASSERT_TRUE(
      WaitForWords(s, "at least 80 columns and 24 rows; this one has 70 columns and 20 rows"))
      << s.Text();
  // Keys typed now do not reach the program: F2 would enter ITEM mode.
  // Ctrl-L after it redraws the notice, which shows that F2 has been read.
  s.SendFKey(2);
  size_t mark = s.BytesReceived();
  s.SendBytes("\x0c");
  ASSERT_TRUE(s.WaitFor([&](const Session& t) {
    return t.OutputSince(mark).find("80 columns") != std::string::npos;
  }));
  s.Resize(25, 80);
  ASSERT_TRUE(s.WaitFor([&](const Session& t) { return t.DumpText() == expected; })) << s.Text();
  s.SendFKey(10);
  EXPECT_TRUE(s.WaitExit().Exited(0));
  EXPECT_TRUE(Restored(s));
}

TEST(Terminal, F10LeavesWhileTheTerminalIsTooSmall) {
  Options o = InEdition();
  o.rows = 10;
  o.cols = 30;
  Session s(o);
  ASSERT_TRUE(WaitForWords(s, "this one has 30 columns and 10 rows")) << s.Text();
  s.SendFKey(10);
  EXPECT_TRUE(s.WaitExit().Exited(0));
  EXPECT_TRUE(Restored(s));
}

TEST(Terminal, AResizeStormKeepsTheScreen) {
  std::string expected = MainScreenText();
  Session s(InEdition());
  ASSERT_TRUE(s.WaitForText(kMenuLine));
  e2e::RunResult r =
      e2e::RunCaptured({e2e::VolantisBinary(), "--print-screen", "F2"}, e2e::EditionDir());
  const std::string item_mode = r.out;
  s.SendFKey(2);  // ITEM mode, so that the position must survive
  ASSERT_TRUE(s.WaitFor([&](const Session& t) { return t.DumpText() == item_mode; }));
  const int sizes[][2] = {{24, 80}, {5, 5},   {1, 1},   {50, 200},
                          {23, 79}, {25, 80}, {30, 81}, {25, 80}};
  for (int round = 0; round < 5; ++round)
    for (const auto& sz : sizes) s.Resize(sz[0], sz[1]);
  ASSERT_TRUE(s.WaitFor([&](const Session& t) { return t.DumpText() == item_mode; })) << s.Text();
  EXPECT_TRUE(s.Running());
  s.SendFKey(10);
  ASSERT_TRUE(s.WaitFor([&](const Session& t) { return t.DumpText() == expected; }));
  s.SendFKey(10);
  EXPECT_TRUE(s.WaitExit().Exited(0));
}

TEST(Terminal, EscDigitIsAFunctionKey) {
  Session s(InEdition());
  ASSERT_TRUE(s.WaitForText(kMenuLine));
  s.SendBytes(
      "\x1b"
      "2");  // F2: ITEM mode
  ASSERT_TRUE(s.WaitForText("First Item")) << s.Text();
  s.SendBytes(
      "\x1b"
      "0");  // F10: back to the main menu
  ASSERT_TRUE(
      s.WaitFor([](const Session& t) { return t.Text().find("First Item") == std::string::npos; }));
  std::string main_screen = MainScreenText();
  ASSERT_TRUE(s.WaitFor([&](const Session& t) { return t.DumpText() == main_screen; }));
  s.SendBytes(
      "\x1b"
      "1");  // F1: the help menu, which covers the whole screen
  ASSERT_TRUE(s.WaitFor([](const Session& t) {
    return t.Text().find(kMenuLine) == std::string::npos;
  })) << s.Text();
  s.SendBytes(
      "\x1b"
      "0");  // F10: leave the help menu
  ASSERT_TRUE(s.WaitFor([&](const Session& t) { return t.DumpText() == main_screen; })) << s.Text();
  s.SendBytes(
      "\x1b"
      "0");  // F10: end
  e2e::ExitStatus st = s.WaitExit();
  EXPECT_TRUE(st.Exited(0)) << st.Describe() << "\n" << s.Text();
}

TEST(Terminal, LoneEscIsEscAfterTheDelay) {
  // Esc in ITEM mode's find would clear the input; here it must simply not
  // be taken for the start of a function key: F2 after it still works.
  Session s(InEdition());
  ASSERT_TRUE(s.WaitForText(kMenuLine));
  s.SendKey(VTERM_KEY_ESCAPE);
  ASSERT_TRUE(s.WaitQuiet(0.2));
  s.SendFKey(2);
  ASSERT_TRUE(s.WaitForText("First Item")) << s.Text();
}

TEST(Terminal, CtrlCEndsWithStatus130) {
  Session s(InEdition());
  ASSERT_TRUE(s.WaitForText(kMenuLine));
  s.SendBytes("\x03");
  e2e::ExitStatus st = s.WaitExit();
  EXPECT_TRUE(st.Exited(130)) << st.Describe();
  EXPECT_TRUE(Restored(s));
}

TEST(Terminal, CtrlLRepaintsASpoiltScreen) {
  std::string expected = MainScreenText();
  Session s(InEdition());
  ASSERT_TRUE(s.WaitFor([&](const Session& t) { return t.DumpText() == expected; }));
  s.Scribble("\x1b[5;5HSPOILT SPOILT\x1b[20;40H\x1b[2K");
  ASSERT_NE(s.DumpText(), expected);
  s.SendBytes("\x0c");
  ASSERT_TRUE(s.WaitFor([&](const Session& t) { return t.DumpText() == expected; })) << s.Text();
}

TEST(Terminal, EightColoursMakeTheHighlightBold) {
  Options o = InEdition();
  o.term = "xterm";
  Session s(o);
  ASSERT_TRUE(s.WaitForText(kMenuLine));
  s.SendFKey(2);
  ASSERT_TRUE(s.WaitFor([](const Session& t) { return t.Cell(3, 29).ch == U'►'; })) << s.Text();
  e2e::CellInfo marker = s.Cell(3, 29);
  EXPECT_EQ(marker.fg, 2);
  EXPECT_TRUE(marker.bold);
  EXPECT_TRUE(marker.blink);
  EXPECT_EQ(marker.Letter(), 'H');
  EXPECT_EQ(s.Cell(1, 1).Letter(), '.');
}

TEST(Terminal, OutsideUtf8LinesComeFromTheLineDrawingSet) {
  Options o = InEdition();
  o.lang = "C";
  Session s(o);
  ASSERT_TRUE(s.WaitForText(kMenuLine));
  s.SendFKey(2);
  ASSERT_TRUE(s.WaitForText("First Item"));
  // Double lines drawn as the terminal's single lines; the marker as ASCII.
  EXPECT_EQ(s.Cell(1, 1).ch, U'┌');
  EXPECT_EQ(s.Cell(1, 2).ch, U'─');
  EXPECT_EQ(s.Cell(2, 1).ch, U'│');
  EXPECT_EQ(s.Cell(25, 80).ch, U'┘');
  EXPECT_EQ(s.Cell(3, 29).ch, U'>');
  // Not one byte of UTF-8 (or any byte above 0x7F) went out.
  for (unsigned char c : s.Output()) ASSERT_LT(c, 0x80);
  s.SendFKey(10);
  ASSERT_TRUE(
      s.WaitFor([](const Session& t) { return t.Text().find("First Item") == std::string::npos; }));
  s.SendFKey(10);
  EXPECT_TRUE(s.WaitExit().Exited(0));
}

TEST(Terminal, NoColorKeepsBlinkAndBold) {
  Options o = InEdition();
  o.env = {{"NO_COLOR", "1"}};
  Session s(o);
  ASSERT_TRUE(s.WaitForText(kMenuLine));
  s.SendFKey(2);
  ASSERT_TRUE(s.WaitFor([](const Session& t) { return t.Cell(3, 29).ch == U'►'; }));
  e2e::CellInfo marker = s.Cell(3, 29), frame = s.Cell(1, 1);
  EXPECT_EQ(marker.fg, -1);
  EXPECT_TRUE(marker.blink);
  EXPECT_TRUE(marker.bold);
  EXPECT_EQ(frame.fg, -1);
  EXPECT_EQ(frame.bg, -1);
  EXPECT_FALSE(frame.bold);
  EXPECT_FALSE(SetsAColour(s.Output()));
}

TEST(Terminal, UnknownTermIsOneLineAndStatus2) {
  // A TERM holding terminal commands is named, not obeyed.
  for (auto [term, shown] :
       {std::pair{"no-such-terminal", "no-such-terminal"},
        std::pair{"no-such\x1b]0;PWN\x07\x1b[2J", "no-such\\x1B]0;PWN\\x07\\x1B[2J"}}) {
    SCOPED_TRACE(shown);
    Options o = InEdition();
    o.term = term;
    Session s(o);
    e2e::ExitStatus st = s.WaitExit();
    EXPECT_TRUE(st.Exited(2)) << st.Describe();
    EXPECT_NE(
        s.Text().find("volantis: unknown terminal type '" + std::string(shown) + "' (set TERM"),
        std::string::npos)
        << s.Text();
    EXPECT_EQ(std::count(s.Output().begin(), s.Output().end(), '\n'), 1) << s.Text();
    EXPECT_FALSE(s.AltScreen());
    EXPECT_EQ(s.Output().find("\x1b"), std::string::npos);  // nothing was drawn
  }
}

TEST(Terminal, StdoutNotATerminalIsOneLineAndStatus2) {
  e2e::TempDir tmp;
  Options o = InEdition();
  o.stdout_file = tmp.path() + "/out";
  Session s(o);
  e2e::ExitStatus st = s.WaitExit();
  EXPECT_TRUE(st.Exited(2)) << st.Describe();
  EXPECT_NE(s.Text().find("volantis: standard input and output must be a terminal"),
            std::string::npos)
      << s.Text();
  EXPECT_EQ(std::count(s.Output().begin(), s.Output().end(), '\n'), 1) << s.Text();
  EXPECT_EQ(e2e::ReadFile(o.stdout_file), "");
}

TEST(Terminal, SignalsEndCleanlyAndRestore) {
  struct Case {
    int sig;
    bool exits;  // false: dies by the signal
    int status;
  };
  for (Case c : {Case{SIGTERM, true, 143}, Case{SIGHUP, true, 129}, Case{SIGINT, true, 130},
                 Case{SIGSEGV, false, 0}, Case{SIGABRT, false, 0}, Case{SIGBUS, false, 0}}) {
    SCOPED_TRACE(strsignal(c.sig));
    Session s(InEdition());
    ASSERT_TRUE(s.WaitForText(kMenuLine));
    ASSERT_TRUE(s.AltScreen());
    s.Signal(c.sig);
    e2e::ExitStatus st = s.WaitExit();
    if (c.exits) {
      EXPECT_TRUE(st.Exited(c.status)) << st.Describe();
    } else {
      EXPECT_TRUE(st.Signalled(c.sig)) << st.Describe();
    }
    EXPECT_TRUE(Restored(s));
  }
}

TEST(Terminal, CtrlZSuspendsAndFgRepaints) {
  // Under a job-control shell, as a user runs it.
  std::string expected = MainScreenText();
  Session s(e2e::JobControlShell());
  ASSERT_TRUE(s.WaitForText("$ "));
  s.SendText(e2e::ProgramCommandLine());
  ASSERT_TRUE(s.WaitFor([&](const Session& t) { return t.DumpText() == expected; })) << s.Text();
  s.SendBytes("\x1a");  // Ctrl-Z
  ASSERT_TRUE(s.WaitFor([](const Session& t) {
    return !t.AltScreen() && t.Text().find("Stopped") != std::string::npos;
  })) << s.Text();
  EXPECT_TRUE(s.CursorVisible());
  s.Scribble("\x1b[2J");
  s.SendText("fg\r");
  ASSERT_TRUE(s.WaitFor([&](const Session& t) {
    return t.AltScreen() && t.DumpText() == expected;
  })) << s.Text();
  EXPECT_FALSE(s.CursorVisible());
  s.SendFKey(10);
  // Typing is safe once the shell prompts again (unread bytes are dropped
  // when the program gives the terminal back).
  ASSERT_TRUE(s.WaitFor([](const Session& t) {
    return !t.AltScreen() && t.Row(t.CursorRow()).rfind("$ ", 0) == 0;
  })) << s.Text();
  EXPECT_TRUE(Restored(s));
  s.SendText("echo \"status=$?\"\r");
  ASSERT_TRUE(s.WaitForText("status=0")) << s.Text();
  s.SendText("exit\r");
  EXPECT_TRUE(s.WaitExit().exited);
}

TEST(Terminal, MissingDatabaseFileIsStatus1WithWords) {
  e2e::TempDir dir;
  e2e::WriteTinyEdition(dir.path());
  std::remove((dir.path() + "/VDB.KP").c_str());
  Options o;
  o.dir = dir.path();
  Session s(o);
  e2e::ExitStatus st = s.WaitExit(15);
  EXPECT_TRUE(st.Exited(1)) << st.Describe();
  EXPECT_TRUE(Restored(s));
  EXPECT_GE(s.Bells(), 3);
  EXPECT_NE(s.Text().find("volantis: cannot open VDB.KP"), std::string::npos) << s.Text();
}

// On the terminal too: after the report, where it looked and what to do.
TEST(Terminal, WithoutADatabaseTheWordsSayWhereToLook) {
  e2e::TempDir empty;
  Options o;
  o.dir = empty.path();
  Session s(o);
  e2e::ExitStatus st = s.WaitExit(15);
  EXPECT_TRUE(st.Exited(1)) << st.Describe();
  EXPECT_TRUE(Restored(s));
  const std::string text = Words(s);
  EXPECT_NE(text.find("volantis: there is no database in "), std::string::npos) << s.Text();
  EXPECT_NE(text.find("volantis -C DIR"), std::string::npos) << s.Text();
  EXPECT_NE(text.find("volantis: the sample database is in "), std::string::npos) << s.Text();
}

TEST(Terminal, AKeyThatChangesNothingSendsNothing) {
  Session s(InEdition());
  ASSERT_TRUE(s.WaitForText(kMenuLine));
  ASSERT_TRUE(s.WaitQuiet(0.3));
  size_t before = s.BytesReceived();
  s.SendFKey(8);  // F8 in the main menu does nothing
  s.SendFKey(6);  // F6 repaints the menu with what it already shows
  s.WaitQuiet(0.3);
  std::string sent = s.OutputSince(before);
  // At most cursor movements, never a cell.
  EXPECT_LT(sent.size(), 40u) << sent.size();
  EXPECT_EQ(sent.find("F1"), std::string::npos);
  // One key that changes the menu sends far less than a whole screen.
  size_t full = before;
  before = s.BytesReceived();
  s.SendFKey(2);
  ASSERT_TRUE(s.WaitForText("First Item"));
  s.WaitQuiet(0.3);
  EXPECT_LT(s.BytesReceived() - before, full / 2);
}

TEST(Terminal, TypedTextReachesTheProgramAsCodePage437) {
  // NAME mode's find (F3 then F6) echoes what is typed.
  Session s(InEdition());
  ASSERT_TRUE(s.WaitForText(kMenuLine));
  s.SendFKey(3);
  ASSERT_TRUE(s.WaitFor([](const Session& t) { return t.Cell(16, 29).ch == U'►'; })) << s.Text();
  s.SendFKey(6);
  ASSERT_TRUE(s.WaitQuiet(0.2));
  s.SendText("ÉA€");  // the euro sign has no code page 437 byte: dropped
  ASSERT_TRUE(s.WaitForText("ÉA")) << s.Text();
  EXPECT_EQ(s.Text().find("€"), std::string::npos);
}

}  // namespace

namespace {

TEST(Terminal, FunctionKeysOfEachTerminalFamily) {
  // F1 and F10 as each family sends them, with TERM set to match.
  struct Case {
    const char* term;
    const char* f1;
    const char* f10;
  } cases[] = {
      {"xterm-256color", "\x1bOP", "\x1b[21~"}, {"screen", "\x1bOP", "\x1b[21~"},
      {"tmux-256color", "\x1bOP", "\x1b[21~"},  {"vte-256color", "\x1bOP", "\x1b[21~"},
      {"konsole", "\x1bOP", "\x1b[21~"},        {"rxvt-unicode-256color", "\x1b[11~", "\x1b[21~"},
      {"rxvt", "\x1b[11~", "\x1b[21~"},         {"putty", "\x1b[11~", "\x1b[21~"},
      {"linux", "\x1b[[A", "\x1b[21~"},
  };
  const std::string help_line = "Press the Function Key";
  int tried = 0;
  for (const Case& c : cases) {
    if (e2e::RunCaptured({"/usr/bin/infocmp", c.term}).status != 0) continue;  // not installed here
    SCOPED_TRACE(c.term);
    ++tried;
    Options o = InEdition();
    o.term = c.term;
    Session s(o);
    ASSERT_TRUE(s.WaitForText(kMenuLine)) << s.Text();
    s.SendBytes(c.f1);
    ASSERT_TRUE(s.WaitForText(help_line)) << s.Text();
    s.SendBytes(c.f10);
    ASSERT_TRUE(s.WaitFor([&](const Session& t) {
      return t.Text().find(help_line) == std::string::npos &&
             t.Text().find("F10 Exit from this") != std::string::npos;
    })) << s.Text();
    s.SendBytes(c.f10);
    e2e::ExitStatus st = s.WaitExit();
    EXPECT_TRUE(st.Exited(0)) << st.Describe();
  }
  EXPECT_GE(tried, 5);
}

}  // namespace

namespace {

// Copies the edition into dir with item 1's stored text replaced by `text`
// (padded with blanks to the old length, so that every offset stays right).
void EditionWithItem1(const std::string& dir, std::string text) {
  std::string src = e2e::EditionDir();
  std::string cdb = e2e::ReadFile(src + "/VDB.CDB"), rp = e2e::ReadFile(src + "/VDB.RP");
  ASSERT_GE(rp.size(), 8u);
  const int32_t second = vol::test::Int32At(rp, 2);
  size_t len = static_cast<size_t>(second - 1);
  ASSERT_LE(text.size(), len);
  text.resize(len, ' ');
  cdb.replace(0, len, text);
  for (const char* ext : {".RP", ".KP", ".NP"}) {
    std::string bytes = e2e::ReadFile(src + "/VDB" + ext);
    std::FILE* f = std::fopen((dir + "/VDB" + ext).c_str(), "wb");
    std::fwrite(bytes.data(), 1, bytes.size(), f);
    std::fclose(f);
  }
  std::FILE* f = std::fopen((dir + "/VDB.CDB").c_str(), "wb");
  std::fwrite(cdb.data(), 1, cdb.size(), f);
  std::fclose(f);
  vol::test::SealWithEditionTables(dir);
}

TEST(Terminal, ControlBytesFromTheDatabaseAreGlyphs) {
  // Every C0 control byte in an item text (bytes from 123 up are
  // two-character codes): none may steer the terminal (no bell, no cursor
  // move, no clear, no title, no screen switch); each is drawn as its glyph.
  std::string hostile = "X";
  for (int b = 1; b < 0x20; ++b) hostile.push_back(static_cast<char>(b));
  hostile += "Y*\x1b[2J\x1b]0;T\x07\x1b[?1049l\x1b[1m";
  e2e::TempDir dir;
  EditionWithItem1(dir.path(), hostile);
  e2e::RunResult printed =
      e2e::RunCaptured({e2e::VolantisBinary(), "--print-screen", ""}, dir.path());
  ASSERT_EQ(printed.status, 0) << printed.err;
  Options o;
  o.dir = dir.path();
  Session s(o);
  ASSERT_TRUE(s.WaitFor([&](const Session& t) { return t.DumpText() == printed.out; }))
      << s.Text() << "\nexpected:\n"
      << printed.out;
  // The ITEM box: X, the glyphs of bytes 1..31 and Y; then the sequences
  // as plain text, ESC as ← and BEL as •.
  EXPECT_NE(s.Row(3).find("X☺☻♥♦♣♠•◘○◙♂♀♪♫☼►◄↕‼¶§▬↨↑↓→←∟↔▲▼Y"), std::string::npos) << s.Row(3);
  EXPECT_NE(s.Row(4).find("←[2J←]0;T•←[?1049l←[1m"), std::string::npos) << s.Row(4);
  EXPECT_FALSE(s.Cell(4, 40).bold);
  EXPECT_EQ(s.Bells(), 0);
  EXPECT_TRUE(s.AltScreen());
  s.SendFKey(10);
  EXPECT_TRUE(s.WaitExit().Exited(0));
}

}  // namespace

namespace {

TEST(Terminal, CleanUnderValgrind) {
  // The terminal layer's memory use across resizes, a repaint and both exits,
  // in the browser linked against the shared libraries (memcheck watches the
  // heap only where it can replace malloc).
  if (access("/usr/bin/valgrind", X_OK) != 0) GTEST_SKIP() << "valgrind is not installed";
  Options o = InEdition();
  o.program = "/usr/bin/valgrind";
  o.args = {"-q", "--error-exitcode=99", "--leak-check=no", VOLANTIS_SHARED_BINARY};
  Session s(o);
  ASSERT_TRUE(s.WaitForText(kMenuLine, 60)) << s.Text();
  s.SendFKey(2);
  ASSERT_TRUE(s.WaitForText("First Item", 30));
  s.Resize(40, 120);
  ASSERT_TRUE(
      s.WaitFor([](const Session& t) { return t.Row(8).find("╔") != std::string::npos; }, 30));
  s.Resize(10, 40);
  ASSERT_TRUE(WaitForWords(s, "this one has 40 columns and 10 rows", 30)) << s.Text();
  s.Resize(25, 80);
  ASSERT_TRUE(s.WaitFor([](const Session& t) { return t.Row(1).find("╔") == 0; }, 30));
  s.SendBytes(
      "\x0c\x1b"
      "0");  // Ctrl-L, then F10 back to the main menu
  ASSERT_TRUE(s.WaitForText("F10 Exit from this", 30)) << s.Text();
  s.SendFKey(10);
  e2e::ExitStatus st = s.WaitExit(60);
  EXPECT_TRUE(st.Exited(0)) << st.Describe() << "\n" << s.Text();
}

}  // namespace

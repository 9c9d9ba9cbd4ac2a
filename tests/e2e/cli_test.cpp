// The command line: options, --print-screen, errors and exit statuses; the
// terminal's screen against the expected-screen files; the program under
// tmux; and that a waiting program is idle.
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "harness.h"
#include "support/screen.h"

namespace {

using e2e::RunCaptured;
using e2e::RunResult;

std::string Bin() { return e2e::VolantisBinary(); }

std::string ScreenFile(const std::string& name) { return vol::test::ReadScreenFile(name); }

// The text part (25 lines) of an expected-screen file.
std::string TextPart(const std::string& screen) {
  size_t pos = screen.find("~~ colours\n");
  return pos == std::string::npos ? screen : screen.substr(0, pos);
}

std::vector<std::string> Lines(const std::string& s) {
  std::vector<std::string> v;
  std::istringstream in(s);
  std::string line;
  while (std::getline(in, line)) v.push_back(line);
  return v;
}

size_t Glyphs(const std::string& utf8) {
  return static_cast<size_t>(std::count_if(utf8.begin(), utf8.end(), [](char c) {
    return (static_cast<unsigned char>(c) & 0xC0) != 0x80;
  }));
}

TEST(CommandLine, HelpAndVersion) {
  RunResult r = RunCaptured({Bin(), "--help"});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out.rfind("Usage: volantis", 0), 0u) << r.out;
  EXPECT_NE(r.out.find("--print-screen KEYS"), std::string::npos);
  EXPECT_EQ(r.err, "");
  EXPECT_NE(r.out.find("VOLANTIS_ESC_WINDOW"), std::string::npos);
  const std::string help = r.out;
  r = RunCaptured({Bin(), "-h"});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, help);
  r = RunCaptured({Bin(), "--version"});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out.rfind("volantis ", 0), 0u);
  EXPECT_EQ(Lines(r.out).size(), 1u);
  const std::string version = r.out;
  r = RunCaptured({Bin(), "-V"});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, version);
}

// Output that cannot be written (a full disk here) is an error with words
// and status 1, never a silent success.
TEST(CommandLine, OutputThatCannotBeWrittenFails) {
  for (const std::vector<std::string>& args :
       std::vector<std::vector<std::string>>{{"--help"}, {"-V"}, {"--print-screen", "F3"}}) {
    SCOPED_TRACE(args[0]);
    std::vector<std::string> argv = {"/bin/sh", "-c", "exec \"$0\" \"$@\" >/dev/full", Bin()};
    argv.insert(argv.end(), args.begin(), args.end());
    RunResult r = RunCaptured(argv, e2e::EditionDir());
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "volantis: cannot write the standard output: No space left on device\n");
  }
}

// Started where there is no database, the program says where it looked,
// how to name a directory, and where the sample database is, after the
// fatal-error report. A directory whose database lacks another file gets
// the report alone.
TEST(CommandLine, NoDatabaseSaysWhereToFindOne) {
  e2e::TempDir empty;
  RunResult r = RunCaptured({Bin(), "--print-screen", ""}, empty.path());
  EXPECT_EQ(r.status, 1) << r.err;
  const std::vector<std::string> lines = Lines(r.err);
  ASSERT_EQ(lines.size(), 6u) << r.err;
  EXPECT_EQ(lines[2], "volantis: cannot open VDB.CDB for reading: No such file or directory");
  char real[PATH_MAX];
  ASSERT_TRUE(realpath(empty.path().c_str(), real));
  EXPECT_EQ(lines[3],
            "volantis: there is no database in " + std::string(real) + " (it has no VDB.CDB)");
  EXPECT_NE(lines[4].find("volantis -C DIR"), std::string::npos) << lines[4];
  const std::string prefix = "volantis: the sample database is in ";
  ASSERT_EQ(lines[5].rfind(prefix, 0), 0u) << lines[5];
  const std::string sample =
      lines[5].substr(prefix.size(), lines[5].find(": volantis -C ") - prefix.size());
  EXPECT_EQ(lines[5], prefix + sample + ": volantis -C " + sample);
  // That is a database the program shows.
  RunResult shown = RunCaptured({Bin(), "-C", sample, "--print-screen", "F2"}, empty.path());
  EXPECT_EQ(shown.status, 0) << shown.err;
  EXPECT_NE(shown.out.find("First Item"), std::string::npos);

  e2e::WriteTinyEdition(empty.path());
  std::remove((empty.path() + "/VDB.NP").c_str());
  r = RunCaptured({Bin(), "--print-screen", ""}, empty.path());
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(Lines(r.err).size(), 3u) << r.err;
  EXPECT_NE(r.err.find("cannot open VDB.NP"), std::string::npos) << r.err;
}

TEST(CommandLine, BadUsageIsStatus2WithWords) {
  struct Case {
    std::vector<std::string> args;
    const char* words;
  } cases[] = {
      {{"--bogus"}, "unknown option '--bogus'"},
      {{"-x"}, "unknown option '-x'"},
      {{"stray"},
       "unexpected argument 'stray' (volantis takes no operand; -C DIR reads the "
       "edition in DIR)"},
      // A directory given as an operand was meant for -C.
      {{"/"},
       "unexpected argument '/': to read the edition in that directory, use -C: "
       "volantis -C /\n"},
      {{"/tmp/"}, "use -C: volantis -C /tmp/\n"},
      {{"-C"}, "'-C' needs a directory"},
      {{"--print-screen"}, "'--print-screen' needs a list of keys"},
      {{"--print-screen", "F1 F99"}, "unknown key name 'F99'"},
      {{"--print-screen", "'open"}, "not closed"},
      {{"-C", "/no/such/directory", "--print-screen", "F10"},
       "cannot change to directory '/no/such/directory'"},
      // What the command line brings is shown, never obeyed by the terminal.
      {{"--print-screen", "F1 \x1b]0;PWN\x07+F2"}, "unknown key name '\\x1B]0;PWN\\x07'"},
      {{"--print-screen", "F1 \x7f"}, "unknown key name '\\x7F'"},
      {{"--print-screen", "'a\x1b[2J'"}, "the character '\\x1B', which has no key"},
      {{"--print-screen", "'\xc2\x9b'"}, "the character '\\xC2\\x9B', which has no key"},  // C1 CSI
      {{"--bogus\x1b[2J"}, "unknown option '--bogus\\x1B[2J'"},
      {{"stray\r\x1b[K"}, "unexpected argument 'stray\\x0D\\x1B[K'"},
      {{"-C", "/no/such/\x1b]0;x\x07", "--print-screen", "F10"},
       "cannot change to directory '/no/such/\\x1B]0;x\\x07'"},
  };
  for (const auto& c : cases) {
    std::vector<std::string> argv = {Bin()};
    argv.insert(argv.end(), c.args.begin(), c.args.end());
    RunResult r = RunCaptured(argv);
    EXPECT_EQ(r.status, 2) << c.words;
    EXPECT_NE(r.err.find(c.words), std::string::npos) << r.err;
    EXPECT_EQ(r.err.rfind("volantis: ", 0), 0u) << r.err;
    EXPECT_EQ(r.out, "") << c.words;
    for (unsigned char b : r.err) {
      if ((b < 0x20 && b != '\n') || b >= 0x7F) {
        ADD_FAILURE() << "byte " << int(b) << " in: " << r.err;
        break;
      }
    }
  }
}

// A character the locale prints is named as itself; in a locale without
// it, and for anything that acts on a terminal, its bytes are named.
TEST(CommandLine, MessagesNameAPrintableCharacterAsItself) {
  struct Case {
    const char* locale;
    std::string keys;
    std::string named;
  } cases[] = {
      {"C.UTF-8", "F5 F6 '\xE2\x82\xACx'", "the character '\xE2\x82\xAC', which has no key"},
      {"C", "F5 F6 '\xE2\x82\xACx'", "the character '\\xE2\\x82\\xAC', which has no key"},
      {"C.UTF-8",
       "F1 \xE2\x80\xAE"
       "F2",
       "unknown key name '\\xE2\\x80\\xAEF2'"},
      {"C.UTF-8", "'\xC2\x9B'", "the character '\\xC2\\x9B', which has no key"},
      {"C.UTF-8", "\xC3\xA9\xC3", "unknown key name '\xC3\xA9\\xC3'"},
  };
  for (const auto& c : cases) {
    RunResult r = RunCaptured({Bin(), "--print-screen", c.keys}, ".",
                              {{"LC_ALL", c.locale}, {"LANG", c.locale}});
    EXPECT_EQ(r.status, 2) << c.named;
    EXPECT_NE(r.err.find(c.named), std::string::npos) << c.locale << ": " << r.err;
  }
}

TEST(PrintScreen, MatchesTheExpectedScreens) {
  // The help menu and a help page do not depend on the edition's contents.
  for (auto [keys, file] : {std::pair{"F1", "help_menu.screen"},
                            {"F1 F9", "help_author.screen"},
                            {"F1 F2", "help_item.screen"}}) {
    std::string expected = ScreenFile(file);
    ASSERT_FALSE(expected.empty()) << file;
    RunResult r = RunCaptured({Bin(), "-C", e2e::EditionDir(), "--print-screen", keys});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, TextPart(expected)) << keys;
    EXPECT_EQ(r.err, "");
  }
}

TEST(PrintScreen, PrintsTwentyFiveLinesOfEighty) {
  for (const char* keys : {"", "F2 F3 F3", "F3 F6 'b' Enter", "F2+F3", "F10"}) {
    RunResult r =
        RunCaptured({Bin(), "--print-screen=" + std::string(keys), "-C" + e2e::EditionDir()});
    EXPECT_EQ(r.status, 0) << keys << r.err;
    std::vector<std::string> lines = Lines(r.out);
    ASSERT_EQ(lines.size(), 25u) << keys;
    for (const auto& l : lines) EXPECT_EQ(Glyphs(l), 80u) << keys << ": " << l;
  }
  // F10 ends the program: the screen it leaves is blank.
  RunResult r = RunCaptured({Bin(), "-C", e2e::EditionDir(), "--print-screen", "F10"});
  std::string blank;
  for (int i = 0; i < 25; ++i) blank += std::string(80, ' ') + "\n";
  EXPECT_EQ(r.out, blank);
}

TEST(PrintScreen, FatalErrorIsStatus1ScreenThenWords) {
  e2e::TempDir empty;
  RunResult r = RunCaptured({Bin(), "-C", empty.path(), "--print-screen", "F10"});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(Lines(r.out).size(), 25u);
  EXPECT_NE(r.out.find("VOLANTIS!"), std::string::npos);  // the start screen, with the report
  std::vector<std::string> err = Lines(r.err);
  // The report's two lines, the words, and three on where a database is.
  ASSERT_EQ(err.size(), 6u) << r.err;
  ASSERT_EQ(err[0].size(), 8u);  // the time of day, HH:MM:SS
  // The clock's own time, not a made-up one: within a few seconds of now.
  int h = 0, m = 0, sec = 0;
  ASSERT_EQ(std::sscanf(err[0].c_str(), "%2d:%2d:%2d", &h, &m, &sec), 3) << err[0];
  std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  int diff = (local.tm_hour * 3600 + local.tm_min * 60 + local.tm_sec) - (h * 3600 + m * 60 + sec);
  diff = ((diff % 86400) + 86400) % 86400;
  EXPECT_TRUE(diff <= 5 || diff >= 86400 - 5) << err[0];
  EXPECT_EQ(err[1].rfind(" 10 ", 0), 0u) << err[1];
  EXPECT_EQ(err[2].rfind("volantis: cannot open VDB.CDB", 0), 0u) << err[2];
}

TEST(Terminal, TheScreenMatchesTheExpectedScreenInColour) {
  // The help menu through the whole terminal path: text and colours.
  std::string expected = ScreenFile("help_menu.screen");
  e2e::Options o;
  o.dir = e2e::EditionDir();
  e2e::Session s(o);
  ASSERT_TRUE(s.WaitForText("F1  Help"));
  s.SendFKey(1);
  ASSERT_TRUE(s.WaitForScreen(expected)) << s.Dump() << "\nexpected:\n" << expected;
}

TEST(Terminal, AWaitingProgramIsIdle) {
  e2e::Options o;
  o.dir = e2e::EditionDir();
  e2e::Session s(o);
  ASSERT_TRUE(s.WaitForText("F1  Help"));
  ASSERT_TRUE(s.WaitQuiet(0.2));
  auto switches = [&] {
    std::ifstream f("/proc/" + std::to_string(s.pid()) + "/status");
    std::string line;
    long n = 0;
    while (std::getline(f, line))
      if (line.rfind("voluntary_ctxt_switches:", 0) == 0) n = std::stol(line.substr(24));
    return n;
  };
  long before = switches();
  // Half a second of waiting for a key: no wake-up, no output.
  ASSERT_TRUE(s.WaitQuiet(0.5));
  EXPECT_EQ(switches(), before);
  EXPECT_TRUE(s.Running());
}

// ---- tmux as the terminal

struct Tmux {
  e2e::TempDir dir;
  std::string socket = "volantis-test-" + std::to_string(getpid());
  std::string conf;
  Tmux() {
    conf = dir.Write("tmux.conf",
                     "set -g remain-on-exit on\nset -g status off\nset -s escape-time 10\n");
  }
  ~Tmux() { Run({"kill-server"}); }
  RunResult Run(std::vector<std::string> args) {
    std::vector<std::string> argv = {"/usr/bin/tmux", "-L", socket, "-f", conf};
    argv.insert(argv.end(), args.begin(), args.end());
    return RunCaptured(argv, ".", {{"TMUX", ""}});
  }
  std::string Capture() { return Run({"capture-pane", "-p", "-N", "-t", "t"}).out; }
  // Polls until pred holds on two captures in a row.
  bool WaitFor(const std::function<bool(const std::string&)>& pred, double timeout_s = 10) {
    auto deadline =
        e2e::Clock::now() + std::chrono::milliseconds(static_cast<int>(timeout_s * 1000));
    std::string last;
    while (e2e::Clock::now() < deadline) {
      std::string now = Capture();
      if (pred(now) && now == last) return true;
      last = now;
    }
    return false;
  }
};

std::string RightTrimmed(const std::string& text) {
  std::string out;
  for (auto& l : Lines(text)) {
    size_t end = l.find_last_not_of(' ');
    out += (end == std::string::npos ? "" : l.substr(0, end + 1)) + "\n";
  }
  return out;
}

TEST(Tmux, KeysScreenAndExitUnderTmux) {
  if (access("/usr/bin/tmux", X_OK) != 0) GTEST_SKIP() << "tmux is not installed";
  Tmux t;
  RunResult r = t.Run({"new-session", "-d", "-s", "t", "-x", "80", "-y", "25", "-e", "LANG=C.UTF-8",
                       "-e", "LC_ALL=C.UTF-8", "-c", e2e::EditionDir(), "/bin/sh", "-c",
                       "\"$0\"; echo volantis-exit=$?", Bin()});
  ASSERT_EQ(r.status, 0) << r.err;
  ASSERT_TRUE(t.WaitFor([](const std::string& s) {
    return s.find("F1  Help") != std::string::npos;
  })) << t.Capture();
  t.Run({"send-keys", "-t", "t", "F1"});
  std::string help = RightTrimmed(TextPart(ScreenFile("help_menu.screen")));
  ASSERT_TRUE(t.WaitFor([&](const std::string& s) { return RightTrimmed(s) == help; }))
      << t.Capture();
  t.Run({"send-keys", "-t", "t", "F10"});
  ASSERT_TRUE(
      t.WaitFor([](const std::string& s) { return s.find("F1  Help") != std::string::npos; }));
  t.Run({"send-keys", "-t", "t", "F10"});
  // The status comes from the shell around the program: this tmux now and
  // then misses the exit of a pane's process and never shows its status.
  // The shell's line can end up above the pane's last screen: read the history too.
  std::string all;
  ASSERT_TRUE(t.WaitFor([&](const std::string&) {
    all = t.Run({"capture-pane", "-p", "-N", "-S", "-100", "-t", "t"}).out;
    return all.find("volantis-exit=0") != std::string::npos;
  })) << all;
}

}  // namespace

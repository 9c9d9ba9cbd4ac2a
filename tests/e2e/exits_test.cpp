// Every way out gives the terminal back: SIGTERM, SIGHUP, SIGINT and SIGSEGV
// sent while the main menu, each mode, the help menu or a find entry waits
// for a key, and the fatal-error stop inside a mode. Each time the terminal
// must be back on its main screen, its cursor shown, its modes set back, and
// its line discipline (echo, canonical input, signals) as it was before.
//
// The program runs under a shell that saves the tty settings before it and
// after it (`stty -g`) and its exit status, so the test sees the terminal as
// the next program in it would.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/types.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "harness.h"
#include "support/bytes.h"
#include "terminal_state.h"

namespace {

using e2e::Session;

// The sample edition, copied, with item n's stored text replaced when n > 0.
void WriteEdition(const e2e::TempDir& dir, int n = 0, const std::string& stored = "",
                  bool empty_postings = false) {
  const std::string src = e2e::EditionDir();
  std::string cdb = e2e::ReadFile(src + "/VDB.CDB"), rp = e2e::ReadFile(src + "/VDB.RP");
  if (n > 0) {
    auto offset = [&](size_t k) {
      return static_cast<int64_t>(vol::test::Int32At(rp, static_cast<int>(k) + 1));
    };
    const size_t items = rp.size() / 4;
    std::string new_cdb, new_rp;
    for (size_t k = 0; k < items; ++k) {
      const int64_t start = offset(k),
                    end = k + 1 < items ? offset(k + 1) : static_cast<int64_t>(cdb.size()) + 1;
      const std::string text =
          static_cast<int>(k) + 1 == n ? stored : cdb.substr(start - 1, end - start);
      new_rp += vol::test::Int32Le({static_cast<int32_t>(new_cdb.size() + 1)});
      new_cdb += text;
    }
    cdb = new_cdb;
    rp = new_rp;
  }
  dir.Write("VDB.CDB", cdb);
  dir.Write("VDB.RP", rp);
  dir.Write("VDB.KP", empty_postings ? "" : e2e::ReadFile(src + "/VDB.KP"));
  dir.Write("VDB.NP", e2e::ReadFile(src + "/VDB.NP"));
  vol::test::SealWithEditionTables(dir.path());
}

// The program under a shell that keeps the tty settings around it; `first`
// runs in that shell before it.
e2e::Options UnderShell(const std::string& dir, const std::string& first = "") {
  e2e::Options o;
  o.program = "/bin/sh";
  o.args = {"-c", first + "stty -g > tty.before; \"$0\"; echo $? > status; stty -g > tty.after",
            e2e::VolantisBinary()};
  o.dir = dir;
  return o;
}

// The program's pid: the shell's child.
pid_t ProgramPid(const Session& s) {
  const std::string path =
      "/proc/" + std::to_string(s.pid()) + "/task/" + std::to_string(s.pid()) + "/children";
  std::ifstream in(path);
  pid_t pid = 0;
  in >> pid;
  return pid;
}

std::string Trimmed(const std::string& path) {
  std::string t = e2e::ReadFile(path);
  while (!t.empty() && (t.back() == '\n' || t.back() == ' ')) t.pop_back();
  return t;
}

// After the shell has ended: the terminal and the program's status.
void ExpectTerminalBack(const Session& s, const std::string& dir, const std::string& status) {
  EXPECT_FALSE(s.AltScreen()) << "still on the alternate screen";
  EXPECT_TRUE(s.CursorVisible()) << "the cursor is left hidden";
  for (const auto& [mode, seq] : e2e::ModesLeftChanged(s.Output())) {
    ADD_FAILURE() << "left changed: " << mode << " by " << seq;
  }
  const std::string before = Trimmed(dir + "/tty.before"), after = Trimmed(dir + "/tty.after");
  EXPECT_FALSE(before.empty());
  EXPECT_EQ(after, before) << "the tty settings were not restored";
  EXPECT_EQ(Trimmed(dir + "/status"), status);
}

struct Waiting {
  const char* name;
  std::vector<int> fkeys;  // function keys from the main menu, each after the last screen
  const char* text;        // shown once the program waits there
};

const Waiting kWaits[] = {
    {"MainMenu", {}, "F10 Exit from this"},
    {"ItemMode", {2}, "F2  First Item"},
    {"NameMode", {3}, "F6  Find Name"},
    {"KeywordMode", {4}, "F6  Find Keyword"},
    {"GeoMode", {5}, "F6  Find Geo"},
    {"HelpMenu", {1}, "F10  Return to the previous screen"},
    {"NameFindEntry", {3, 6}, "few characters) you want to find,"},
};

struct Ending {
  const char* name;
  int sig;
  const char* status;  // the exit status the shell sees
};

const Ending kEndings[] = {
    {"Sigterm", SIGTERM, "143"},
    {"Sighup", SIGHUP, "129"},
    {"Sigint", SIGINT, "130"},
    {"Sigsegv", SIGSEGV, "139"},  // dies by the signal: 128 + 11
};

// Brings the program to the place `w` and waits there.
void GoTo(Session& s, const Waiting& w) {
  ASSERT_TRUE(s.WaitForText("F10 Exit from this")) << s.Text();
  for (int k : w.fkeys) {
    ASSERT_TRUE(s.WaitQuiet(0.1));
    s.SendFKey(k);
  }
  ASSERT_TRUE(s.WaitForText(w.text)) << s.Text();
  ASSERT_TRUE(s.WaitQuiet(0.1));
}

void PrintTo(const Waiting& w, std::ostream* os) { *os << w.name; }
void PrintTo(const Ending& e, std::ostream* os) { *os << e.name; }

class Exits : public ::testing::TestWithParam<std::tuple<Waiting, Ending>> {};

TEST_P(Exits, SignalWhileWaitingGivesTheTerminalBack) {
  const auto& [w, e] = GetParam();
  e2e::TempDir dir;
  WriteEdition(dir);
  Session s(UnderShell(dir.path()));
  GoTo(s, w);
  const pid_t pid = ProgramPid(s);
  ASSERT_GT(pid, 0);
  ASSERT_EQ(::kill(pid, e.sig), 0) << std::strerror(errno);
  const e2e::ExitStatus st = s.WaitExit();
  ASSERT_TRUE(st.Exited(0)) << "the shell: " << st.Describe();
  ExpectTerminalBack(s, dir.path(), e.status);
}

INSTANTIATE_TEST_SUITE_P(Everywhere, Exits,
                         ::testing::Combine(::testing::ValuesIn(kWaits),
                                            ::testing::ValuesIn(kEndings)),
                         [](const auto& info) {
                           return std::string(std::get<0>(info.param).name) + "_" +
                                  std::get<1>(info.param).name;
                         });

// Every terminal the program refuses, whether before curses has taken it or
// after: the refusal's words, status 2, and the terminal as it was.
TEST(Refusal, EveryRefusedTerminalIsLeftAsItWas) {
  struct Case {
    const char* name;
    const char* first;  // shell words run before the program
    const char* words;
  };
  const Case cases[] = {
      {"dumb", "TERM=dumb; ", "the terminal type 'dumb' cannot move the cursor"},
      {"printing", "TERMINFO=$PWD/terminfo; TERM=printer; export TERMINFO; ",
       "the terminal type 'printer' is a printing terminal, not a screen"},
      {"no cursor motion", "TERMINFO=$PWD/terminfo; TERM=glass; export TERMINFO; ",
       "the terminal type 'glass' cannot move the cursor"},
      {"unknown", "TERM=no-such-terminal; ", "unknown terminal type 'no-such-terminal'"},
      {"empty", "TERM=; ", "TERM is not set"},
      {"unset", "unset TERM; ", "TERM is not set"},
      {"bad Esc window", "VOLANTIS_ESC_WINDOW=soon; export VOLANTIS_ESC_WINDOW; ",
       "VOLANTIS_ESC_WINDOW must be a number"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    e2e::TempDir dir;
    WriteEdition(dir);
    dir.Write("printer.ti", "printer|a printing terminal,\n\tam, hc, cols#80,\n");
    dir.Write("glass.ti",
              "glass|a screen without cursor motion,\n\tam, cols#80, lines#24, "
              "clear=\\E[H\\E[J,\n");
    const std::string tic = "tic -o " + dir.path() + "/terminfo ";
    ASSERT_EQ(std::system((tic + dir.path() + "/printer.ti").c_str()), 0);
    ASSERT_EQ(std::system((tic + dir.path() + "/glass.ti").c_str()), 0);
    Session s(UnderShell(dir.path(), std::string(c.first) + "export TERM 2>/dev/null; "));
    const e2e::ExitStatus st = s.WaitExit();
    ASSERT_TRUE(st.Exited(0)) << "the shell: " << st.Describe();
    ExpectTerminalBack(s, dir.path(), "2");
    EXPECT_NE(s.Text().find(c.words), std::string::npos) << s.Text();
  }
}

// Every signal whose default action ends a process, sent while the main
// menu waits: the terminal is given back first, and the shell sees the
// status of that signal (128 + N) whether the program exits with it or dies
// by it.
struct Fatal {
  std::string name;
  int sig;
};

// Every signal but those whose default action is to be ignored or to stop
// the process (and KILL and STOP, which nothing can catch), so that a signal
// left out of the program's own lists shows here.
std::vector<Fatal> FatalSignals() {
  const std::vector<int> not_ending = {SIGKILL,  SIGSTOP, SIGCHLD, SIGCONT, SIGURG,
                                       SIGWINCH, SIGTSTP, SIGTTIN, SIGTTOU};
  std::vector<Fatal> all;
  for (int s = 1; s < SIGRTMIN; ++s) {
    const char* abbrev = sigabbrev_np(s);
    if (abbrev == nullptr ||
        std::find(not_ending.begin(), not_ending.end(), s) != not_ending.end()) {
      continue;  // numbers without a signal of their own (the C library's own real-time ones)
    }
    std::string name = abbrev;
    for (size_t i = 1; i < name.size(); ++i) name[i] = static_cast<char>(std::tolower(name[i]));
    all.push_back({name, s});
  }
  for (int s = SIGRTMIN; s <= SIGRTMAX; ++s)
    all.push_back({"Rtmin" + std::to_string(s - SIGRTMIN), s});
  return all;
}

void PrintTo(const Fatal& f, std::ostream* os) { *os << f.name; }

class FatalSignal : public ::testing::TestWithParam<Fatal> {};

TEST_P(FatalSignal, GivesTheTerminalBackAndEndsWithItsStatus) {
  const Fatal& f = GetParam();
  e2e::TempDir dir;
  WriteEdition(dir);
  Session s(UnderShell(dir.path()));
  GoTo(s, kWaits[0]);
  ASSERT_TRUE(s.AltScreen());
  const pid_t pid = ProgramPid(s);
  ASSERT_GT(pid, 0);
  ASSERT_EQ(::kill(pid, f.sig), 0) << std::strerror(errno);
  const e2e::ExitStatus st = s.WaitExit();
  ASSERT_TRUE(st.Exited(0)) << "the shell: " << st.Describe();
  ExpectTerminalBack(s, dir.path(), std::to_string(128 + f.sig));
}

INSTANTIATE_TEST_SUITE_P(Every, FatalSignal, ::testing::ValuesIn(FatalSignals()),
                         [](const auto& info) { return info.param.name; });

// A signal that the parent ignores stays ignored: it cannot end the
// program, so the program must not end on it either.
TEST(FatalSignalIgnored, StaysIgnored) {
  e2e::TempDir dir;
  WriteEdition(dir);
  Session s(UnderShell(dir.path(), "trap '' USR1 PIPE ALRM; "));
  GoTo(s, kWaits[0]);
  const pid_t pid = ProgramPid(s);
  ASSERT_GT(pid, 0);
  for (int sig : {SIGUSR1, SIGPIPE, SIGALRM})
    ASSERT_EQ(::kill(pid, sig), 0) << std::strerror(errno);
  s.SendFKey(10);
  const e2e::ExitStatus st = s.WaitExit();
  ASSERT_TRUE(st.Exited(0)) << "the shell: " << st.Describe();
  ExpectTerminalBack(s, dir.path(), "0");
}

// A line table overflow in ITEM mode and a posting run without its end in
// KEYWORD mode: the fatal-error stop beeps three times, gives the terminal
// back and leaves its report where the shell continues.
TEST(ExitsFatalStop, InItemModeAndInKeywordMode) {
  std::string hundred = "L";
  for (int i = 1; i < 100; ++i) hundred += "*L";
  struct Case {
    const char* name;
    int item;
    std::string stored;
    bool empty_postings;
    std::vector<int> fkeys;
    const char* report;  // the second line of the report
  };
  for (const Case& c : {Case{"item of 100 lines", 2, hundred, false, {2, 3}, " 30            2 "},
                        Case{"no posting file", 0, "", true, {4, 3}, " 40            2 "}}) {
    SCOPED_TRACE(c.name);
    e2e::TempDir dir;
    WriteEdition(dir, c.item, c.stored, c.empty_postings);
    Session s(UnderShell(dir.path()));
    ASSERT_TRUE(s.WaitForText("F10 Exit from this")) << s.Text();
    for (int k : c.fkeys) {
      ASSERT_TRUE(s.WaitQuiet(0.1));
      s.SendFKey(k);
    }
    const e2e::ExitStatus st = s.WaitExit(15);
    ASSERT_TRUE(st.Exited(0)) << "the shell: " << st.Describe();
    ExpectTerminalBack(s, dir.path(), "1");
    EXPECT_EQ(s.Bells(), 3);
    EXPECT_NE(s.Text().find(c.report), std::string::npos) << s.Text();
  }
}

}  // namespace

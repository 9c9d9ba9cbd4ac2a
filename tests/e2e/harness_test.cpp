// The harness itself, against small shell scripts: what it reads back from
// the emulated terminal must be what the child drew.
#include "harness.h"

#include <gtest/gtest.h>
#include <signal.h>

#include <chrono>
#include <filesystem>

namespace {

// Many of the scripts end in "read x", which keeps the child alive until the test sends a newline.
e2e::Options Shell(const std::string& script) {
  e2e::Options o;
  o.program = "/bin/sh";
  o.args = {"-c", script};
  return o;
}

TEST(Harness, ReadsTextColoursAndAttributes) {
  // Green "ab", blinking bold green "H", grey "i", then red "x".
  e2e::Session s(Shell("printf '\\033[32mab\\033[1;5mH\\033[0;37mi\\033[31mx'; read x"));
  ASSERT_TRUE(s.WaitForText("abHix"));
  EXPECT_EQ(s.Cell(1, 1).Letter(), '.');
  EXPECT_EQ(s.Cell(1, 3).Letter(), 'H');
  EXPECT_TRUE(s.Cell(1, 3).blink);
  EXPECT_TRUE(s.Cell(1, 3).bold);
  EXPECT_EQ(s.Cell(1, 4).Letter(), 'i');
  EXPECT_EQ(s.Cell(1, 5).Letter(), '?');
  EXPECT_EQ(s.Cell(1, 5).fg, 1);
  std::string dump = s.Dump();
  // 81 bytes are one row: 80 columns and the newline.
  EXPECT_EQ(dump.substr(0, 81), "abHix" + std::string(75, ' ') + "\n");
  EXPECT_NE(dump.find("~~ colours\n..Hi?i"), std::string::npos);
  s.SendText("\n");
  EXPECT_TRUE(s.WaitExit().Exited(0));
}

// dd takes exactly the 14 bytes sent: 3 for F1, 5 for F5, 3 for Up, 2 for the accented letter and
// 1 for "z". Raw mode delivers them without a newline, and echo is off so that only od's listing
// shows them.
TEST(Harness, SendsKeysAsXtermDoes) {
  // od shows the bytes the child received from F1, F5, Up and typed text.
  e2e::Session s(
      Shell("stty raw -echo; echo ready; dd bs=1 count=14 2>/dev/null | od -An -c | tr -s ' '; "
            "stty sane; read x"));
  // "ready" is printed after stty, so no key arrives while the terminal still echoes.
  ASSERT_TRUE(s.WaitForText("ready"));
  s.SendFKey(1);
  s.SendFKey(5);
  s.SendKey(VTERM_KEY_UP);
  s.SendText("é");
  s.SendBytes("z");
  ASSERT_TRUE(s.WaitForText("033 O P 033 [ 1 5 ~ 033 [ A 303 251 z")) << s.Text();
  s.SendText("\n");
  EXPECT_TRUE(s.WaitExit().Exited(0));
}

TEST(Harness, TracksAltScreenCursorAndBells) {
  e2e::Session s(
      Shell("printf '\\033[?1049h\\033[?25l\\a\\a'; read x; printf '\\033[?25h\\033[?1049l'"));
  ASSERT_TRUE(s.WaitFor([](const e2e::Session& t) { return t.AltScreen() && t.Bells() == 2; }));
  EXPECT_FALSE(s.CursorVisible());
  s.SendText("\n");
  EXPECT_TRUE(s.WaitExit().Exited(0));
  // The script restores the screen just before it exits; WaitExit reads that last output, so no
  // further wait is needed.
  EXPECT_FALSE(s.AltScreen());
  EXPECT_TRUE(s.CursorVisible());
}

TEST(Harness, ResizesAndSignals) {
  // A shell runs its trap only after the current command ends, so the sleeps are short. "ready"
  // shows that the trap is in place before the resize.
  e2e::Options o = Shell("trap 'stty size' WINCH; echo ready; while :; do sleep 0.05; done");
  o.rows = 30;
  o.cols = 100;
  e2e::Session s(o);
  EXPECT_EQ(s.rows(), 30);
  ASSERT_TRUE(s.WaitForText("ready"));
  s.Resize(40, 120);
  ASSERT_TRUE(s.WaitForText("40 120")) << s.Text();
  EXPECT_EQ(s.cols(), 120);
  s.Signal(SIGTERM);
  e2e::ExitStatus st = s.WaitExit();
  EXPECT_TRUE(st.Signalled(SIGTERM)) << st.Describe();
}

TEST(Harness, WaitReturnsFalseAtDeadline) {
  e2e::Session s(Shell("printf 'nothing'; read x"));
  EXPECT_FALSE(s.WaitForText("never", 0.3));
  EXPECT_TRUE(s.WaitForText("nothing"));
  // The child is still blocked in read, so the wait times out, and the destructor kills it.
  EXPECT_TRUE(s.WaitExit(0.2).timed_out);
}

TEST(Harness, RunCapturedKeepsStreamsApart) {
  e2e::RunResult r = e2e::RunCaptured({"/bin/sh", "-c", "echo out; echo err >&2; exit 3"});
  EXPECT_EQ(r.status, 3);
  EXPECT_EQ(r.out, "out\n");
  EXPECT_EQ(r.err, "err\n");
}

TEST(Harness, RunShellRunsInItsDirectoryWithItsVariablesAndStopsALateChild) {
  e2e::TempDir d;
  vol::test::RunResult r = vol::test::RunShell("pwd; echo \"$ONE\"", d.path(), {{"ONE", "1 2"}});
  EXPECT_EQ(r.status, 0);
  // canonical() resolves symbolic links in the temporary path, to match what pwd prints. The two
  // spaced words show that the variable's value arrives whole.
  EXPECT_EQ(r.out, std::filesystem::canonical(d.path()).string() + "\n1 2\n");
  EXPECT_EQ(vol::test::RunShell("kill -TERM $$").status, 128 + SIGTERM);
  // The shell and the child it started are both stopped, by their group.
  const auto start = std::chrono::steady_clock::now();
  r = vol::test::RunShell("sleep 30 & wait", ".", {}, 1);
  // The bound lies well under the 30 seconds of the sleep, so it holds only if the limit of 1
  // second cut the command short.
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(20));
  EXPECT_EQ(r.status, -1);
  EXPECT_NE(r.err.find("still running after 1 s"), std::string::npos) << r.err;
}

TEST(Harness, TinyEditionHasFourFiles) {
  e2e::TempDir d;
  e2e::WriteTinyEdition(d.path());
  // Three offsets of 4 bytes make 12; below, three 2-byte values make 6 and two make 4.
  EXPECT_EQ(e2e::ReadFile(d.path() + "/VDB.RP").size(), 12u);
  EXPECT_EQ(e2e::ReadFile(d.path() + "/VDB.NP").size(), 6u);
  EXPECT_EQ(e2e::ReadFile(d.path() + "/VDB.KP").size(), 4u);
  EXPECT_FALSE(e2e::ReadFile(d.path() + "/VDB.CDB").empty());
}

}  // namespace

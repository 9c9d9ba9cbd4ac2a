// End-to-end test harness: runs the real program in a pseudo-terminal and
// reads what it draws through libvterm, a terminal emulator in memory.
//
//   e2e::Options o;                       // volantis, 80x25, xterm-256color, C.UTF-8
//   o.dir = e2e::EditionDir();            // the build's VDB.CDB/.RP/.KP/.NP
//   e2e::Session s(o);                    // forkpty() + exec
//   ASSERT_TRUE(s.WaitForText("VOLANTIS"));
//   s.SendFKey(10);                       // F10 as xterm sends it
//   e2e::ExitStatus st = s.WaitExit();
//   EXPECT_TRUE(st.Exited(0));
//   EXPECT_FALSE(s.AltScreen());
//
// Every wait polls the pty with a deadline and returns as soon as its
// condition holds; nothing sleeps for a fixed time. A wait that times out
// returns false (or a timed-out status), so a test can report what the screen
// showed: Dump() and Text() stay readable after the child has ended.
//
// Rows and columns count from 1, as in the program's console.
//
// Linking: test groups link the CMake target `volantis_e2e_harness`; it
// carries the path of build/volantis and links the test support library.
#pragma once
#include <sys/types.h>
#include <vterm.h>

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "support/edition.h"
#include "support/files.h"
#include "support/run.h"
#include "support/sample.h"

namespace e2e {

// The program under test (build/volantis).
std::string VolantisBinary();

// From the test support library: a directory removed with its contents
// when the object goes, whole-file reads, and the build's edition (the
// directory of its four files).
using vol::test::EditionDir;
using vol::test::ReadFile;
using vol::test::TempDir;

// Writes a tiny but well-formed edition (three items) into dir.
void WriteTinyEdition(const std::string& dir);

struct Options {
  std::string program = VolantisBinary();
  std::vector<std::string> args;  // arguments after the program name
  std::string dir = ".";          // working directory of the child
  int rows = 25;
  int cols = 80;
  std::string term = "xterm-256color";                   // TERM; "" leaves TERM unset
  std::string lang = "C.UTF-8";                          // LANG and LC_ALL
  std::vector<std::pair<std::string, std::string>> env;  // further variables to set
  std::vector<std::string> unset;                        // further variables to remove
  // The child's stdout goes to this file instead of the terminal ("" = terminal).
  std::string stdout_file;
  // Feed the output to libvterm in UTF-8 mode (off: bytes 0x80-0x9F act as C1).
  bool utf8_terminal = true;
};

// An interactive bash with job control, as a user runs the program from it:
// no start-up files, the prompt "$ ", no history file.
Options JobControlShell();
// What to type at that shell's prompt to run the program in the build's
// edition (ends in the Enter key).
std::string ProgramCommandLine();

// One cell as the emulated terminal shows it.
struct CellInfo {
  char32_t ch = U' ';  // the glyph; a blank cell reads as U' '
  int fg = -1;         // palette index, -1 for the default colour, -2 for RGB
  int bg = -1;
  bool bold = false;
  bool blink = false;
  bool reverse = false;
  // The expected-screen colour letter: '.' green (2) on black, 'H' bright
  // green (10, or 2 + bold) blinking on black, 'i' light grey (7) or the
  // default colour, plain, on black, '?' anything else.
  char Letter() const;
};

struct ExitStatus {
  bool timed_out = false;
  bool exited = false;  // ended by exit(); code holds the status
  int code = -1;
  int signal = 0;  // ended by this signal
  bool Exited(int c) const { return !timed_out && exited && code == c; }
  bool Signalled(int s) const { return !timed_out && !exited && signal == s; }
  std::string Describe() const;
};

using Clock = std::chrono::steady_clock;
constexpr double kDefaultTimeout = 10.0;  // seconds

class Session {
 public:
  explicit Session(const Options& options);
  ~Session();  // a child still running is killed (SIGKILL, by its pid)
  Session(const Session&) = delete;
  Session& operator=(const Session&) = delete;

  pid_t pid() const { return pid_; }
  int rows() const { return rows_; }
  int cols() const { return cols_; }

  // ---- input to the program
  // F1..F12 (with modifiers) exactly as xterm sends them.
  void SendFKey(int n, VTermModifier mod = VTERM_MOD_NONE);
  // A named key (VTERM_KEY_ENTER, VTERM_KEY_ESCAPE, VTERM_KEY_UP, ...) as xterm sends it.
  void SendKey(VTermKey key, VTermModifier mod = VTERM_MOD_NONE);
  // UTF-8 text, typed character by character as the terminal sends it.
  void SendText(std::string_view utf8);
  // Bytes written to the pty unchanged (escape sequences, control bytes).
  void SendBytes(std::string_view bytes);
  // The same for more bytes than the pty holds: its output is read and
  // emulated while they go, so that a program that answers as it reads
  // never waits on a full terminal.
  void StreamBytes(std::string_view bytes);
  // A gap in what is sent, as a slow link leaves one: output is read and
  // emulated meanwhile, for `seconds`.
  void Gap(double seconds);

  // ---- waiting (each returns false / timed_out when the deadline passes)
  // Waits until pred(*this) holds; output is read and emulated meanwhile.
  bool WaitFor(const std::function<bool(const Session&)>& pred, double timeout_s = kDefaultTimeout);
  // Waits until the screen text contains `needle` (UTF-8).
  bool WaitForText(std::string_view needle, double timeout_s = kDefaultTimeout);
  // Waits until Dump(top, left) equals `expected` (the expected-screen format).
  bool WaitForScreen(const std::string& expected, int top = 1, int left = 1,
                     double timeout_s = kDefaultTimeout);
  // Asks for a repaint (Ctrl-L), and when it is seen, for another: the
  // program reads the second only when it waits for a key again, so once
  // both are seen, everything sent before them has been read and answered.
  bool WaitAnswered(double timeout_s = kDefaultTimeout);
  // Waits until the program has sent no output for `quiet_s` seconds (and at
  // least one byte since the call when `need_output`); for measuring what a
  // key makes the program send. Returns false when the deadline passes.
  bool WaitQuiet(double quiet_s, bool need_output = false, double timeout_s = kDefaultTimeout);
  // Waits for the child to end and reads its last output. The status is
  // also kept: a second call returns it again.
  ExitStatus WaitExit(double timeout_s = kDefaultTimeout);
  bool Running() const { return !reaped_; }

  // ---- the screen
  CellInfo Cell(int row, int col) const;
  // One row's text, UTF-8, trailing blanks kept (cols characters).
  std::string Row(int row) const;
  // Columns first..last of one row, UTF-8, blanks at the end removed.
  std::string Span(int row, int first, int last) const;
  // All rows, each ended by '\n'.
  std::string Text() const;
  // A 25x80 region from (top, left) in the format of Console::Dump():
  // 25 text lines, "~~ colours", 25 colour lines. Columns past the
  // terminal's edge read as blanks of the default colour.
  std::string Dump(int top = 1, int left = 1) const;
  std::string DumpText(int top = 1, int left = 1) const;
  std::string DumpColours(int top = 1, int left = 1) const;

  bool AltScreen() const { return altscreen_; }
  // Whether the last cursor-visibility sequence (ESC [?25h / ESC [?25l) the
  // program sent shows the cursor. (libvterm's own flag is not used: it also
  // saves and restores the flag with the cursor, unlike real terminals.)
  bool CursorVisible() const { return cursor_visible_; }
  int CursorRow() const;  // 1-based
  int CursorCol() const;
  int Bells() const { return bells_; }

  // ---- the raw output
  size_t BytesReceived() const { return output_.size(); }
  const std::string& Output() const { return output_; }
  // Output since the given byte count (as BytesReceived() gave it).
  std::string OutputSince(size_t mark) const { return output_.substr(mark); }

  // ---- control
  // Feeds bytes to the emulated terminal as if the program had written them
  // (to spoil the screen before testing a repaint); the child sees nothing.
  void Scribble(std::string_view bytes);
  // Sets the pty's size (the child gets SIGWINCH) and the emulator's.
  void Resize(int rows, int cols);
  // Sends a signal to the child by its pid.
  void Signal(int sig);
  // Closes the terminal's other side, as a closed terminal window does: the
  // child's terminal hangs up. Output after it is not read.
  void CloseTerminal();

 private:
  // Reads what the pty has, waiting at most until `deadline`; returns false
  // when the pty is closed (the child and its terminal are gone).
  bool Pump(Clock::time_point deadline);
  void Feed(const char* bytes, size_t n);
  // libvterm 0.1.4 leaves a false pending wrap after REP (ESC [ n b) at the
  // right margin; the harness expands REP into the repeated character.
  std::string ExpandRep(const char* bytes, size_t n);
  void Reap(bool block);
  void Flush();

  static void OutputCallback(const char* s, size_t len, void* user);
  static int SetTermProp(VTermProp prop, VTermValue* val, void* user);
  static int BellCallback(void* user);

  pid_t pid_ = -1;
  int master_ = -1;
  bool pty_closed_ = false;
  bool reaped_ = false;
  ExitStatus status_;
  int rows_, cols_;
  VTerm* vt_ = nullptr;
  VTermScreen* screen_ = nullptr;
  bool altscreen_ = false;
  bool cursor_visible_ = true;
  int bells_ = 0;
  std::string output_;
  std::string carry_;          // an unfinished escape sequence or character
  std::string last_glyph_;     // the last character printed, for REP
  std::string pending_input_;  // key bytes libvterm produced, to be written
  Clock::time_point last_output_ = Clock::now();
};

// Runs a command line without a terminal (support/run.h).
using vol::test::RunCaptured;
using vol::test::RunResult;

// The console's screen text after `keys` in `dir`, from --print-screen
// (a failure of the run is a test failure that names the keys).
std::string ScreenAfter(const std::string& keys, const std::string& dir = EditionDir());

}  // namespace e2e

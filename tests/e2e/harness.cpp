/*
 * Runs a child program on a pseudo-terminal and plays the terminal for it. What the child writes
 * passes through Pump, Feed and ExpandRep into libvterm's screen, from which Cell and the text and
 * dump readers built on it take their answers. Keys go the other way: libvterm encodes them into
 * pending_input_, and Flush writes them to the pty. Nothing runs in the background, so the child's
 * output reaches the screen only during a call that pumps; the waits alternate a test with a Pump
 * up to one deadline. Once pty_closed_ is set the pty is left alone, but the screen stays
 * readable.
 */
#include "harness.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include "base/cp437.h"
#include "support/bytes.h"

#ifndef VOLANTIS_BINARY
#error "VOLANTIS_BINARY must name the program under test"
#endif

namespace e2e {
namespace fs = std::filesystem;

std::string VolantisBinary() { return VOLANTIS_BINARY; }

namespace {

// Goes negative once the deadline has passed, so callers compare with zero or clamp.
double Remaining(Clock::time_point deadline) {
  return std::chrono::duration<double>(deadline - Clock::now()).count();
}

Clock::time_point After(double seconds) {
  return Clock::now() +
         std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(seconds));
}

// The default flags are tested first because libvterm sets them beside a colour value: a default
// colour can carry an index or RGB as well.
int ColourIndex(const VTermColor& c, bool is_fg) {
  if (is_fg ? VTERM_COLOR_IS_DEFAULT_FG(&c) : VTERM_COLOR_IS_DEFAULT_BG(&c)) return -1;
  if (VTERM_COLOR_IS_INDEXED(&c)) return c.indexed.idx;
  return -2;
}

// The descriptor is non-blocking, so a full pty gives EAGAIN; the loop then waits up to a second
// for room and tries again. A short write just drops the part that went.
void WriteAll(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    ssize_t n = write(fd, bytes.data(), bytes.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      if (errno == EAGAIN) {
        pollfd p{fd, POLLOUT, 0};
        poll(&p, 1, 1000);
        continue;
      }
      return;  // the child has gone; nothing more to deliver
    }
    bytes.remove_prefix(static_cast<size_t>(n));
  }
}

}  // namespace

// ---------------------------------------------------------------- files

void WriteTinyEdition(const std::string& dir) {
  const std::vector<std::string> items = {
      "ALPHA AID LINE*12 MAIN STREET*BOSTON MA 02101:(617) 555-0101*24-HOUR",
      "BETA HELP CENTER*40 HIGH ROAD*LONDON ENGLAND:44 20 5550 0102*24-HOUR",
      "GAMMA INFORMATION*NO ADDRESS:(800) 555-0103*24-HOUR",
  };
  std::string cdb;
  std::vector<int32_t> offsets;
  for (const auto& t : items) {
    // Offsets count from 1 and the items lie end to end with no separator: the first two texts are
    // 68 bytes each, so the offsets are 1, 69 and 137.
    offsets.push_back(static_cast<int32_t>(cdb.size() + 1));
    cdb += t;
  }
  vol::test::WriteFile(dir + "/VDB.CDB", cdb);
  vol::test::WriteFile(dir + "/VDB.RP", vol::test::Int32Le(offsets));
  vol::test::WriteFile(dir + "/VDB.KP", vol::test::Int16Le({2, -3}));
  vol::test::WriteFile(dir + "/VDB.NP", vol::test::Int16Le({1, 2, 3}));
  vol::test::SealWithEditionTables(dir);
}

Options JobControlShell() {
  Options o;
  o.program = "/bin/bash";
  // With no start-up file read, nothing replaces the PS1 that the next line puts in the
  // environment.
  o.args = {"--norc", "--noprofile", "-i"};
  o.env = {{"PS1", "$ "}, {"HISTFILE", "/dev/null"}};
  return o;
}

std::string ProgramCommandLine() {
  // The quotes keep a path with blanks in one word, and the carriage return is the byte a terminal
  // sends for Enter.
  return "cd '" + EditionDir() + "' && '" + VolantisBinary() + "'\r";
}

// ---------------------------------------------------------------- cells

char CellInfo::Letter() const {
  if (bg != -1 && bg != 0) return '?';
  if (reverse) return '?';
  // Plain green (2) gives '.', green with bold and blink gives 'H', and green with bold alone
  // falls through to '?', so a lost blink shows up in a dump.
  if (!bold && !blink) {
    if (fg == 2) return '.';
    if (fg == 7 || fg == -1) return 'i';
    return '?';
  }
  if (blink && (fg == 10 || (fg == 2 && bold))) return 'H';
  return '?';
}

std::string ExitStatus::Describe() const {
  // Tested first: a timed-out status has its other fields at their defaults and would otherwise
  // read as killed by signal 0.
  if (timed_out) return "still running at the deadline";
  if (exited) return "exited with status " + std::to_string(code);
  return std::string("killed by signal ") + std::to_string(signal) + " (" + strsignal(signal) + ")";
}

// ---------------------------------------------------------------- session

namespace {

// The child's environment: this one's, less what would change how the
// program runs (the terminal, the locale, the size, the key timings) and
// what the options unset or set, then the options' own.
std::vector<std::string> ChildEnvironment(const Options& o) {
  std::vector<std::string> env_s;
  auto skip = [&](const std::string& name) {
    static const char* removed[] = {
        "TERM",     "LANG",     "LC_ALL", "LINES",    "COLUMNS",
        "NO_COLOR", "LANGUAGE", "TMUX",   "ESCDELAY", "VOLANTIS_ESC_WINDOW"};
    for (const char* r : removed)
      if (name == r) return true;
    for (const auto& u : o.unset)
      if (name == u) return true;
    // An inherited variable that the options set is left out, because the options' value is
    // appended later and a lookup would normally find the earlier entry.
    for (const auto& e : o.env)
      if (name == e.first) return true;
    return false;
  };
  for (char** e = environ; *e; ++e) {
    std::string kv = *e;
    std::string name = kv.substr(0, kv.find('='));
    // Every LC_ variable goes, LC_CTYPE for example, so that the LANG and LC_ALL pushed below
    // decide the locale.
    if (name.rfind("LC_", 0) == 0) continue;
    if (!skip(name)) env_s.push_back(kv);
  }
  if (!o.term.empty()) env_s.push_back("TERM=" + o.term);
  env_s.push_back("LANG=" + o.lang);
  env_s.push_back("LC_ALL=" + o.lang);
  for (const auto& e : o.env) env_s.push_back(e.first + "=" + e.second);
  return env_s;
}

}  // namespace

Session::Session(const Options& o) : rows_(o.rows), cols_(o.cols) {
  vt_ = vterm_new(rows_, cols_);
  vterm_set_utf8(vt_, o.utf8_terminal ? 1 : 0);
  vterm_output_set_callback(vt_, &Session::OutputCallback, this);
  screen_ = vterm_obtain_screen(vt_);
  // Static because libvterm keeps the pointer, not a copy; one table serves all sessions, and
  // `this` goes along as the user data.
  static const VTermScreenCallbacks callbacks = [] {
    VTermScreenCallbacks cb{};
    cb.settermprop = &Session::SetTermProp;
    cb.bell = &Session::BellCallback;
    return cb;
  }();
  vterm_screen_set_callbacks(screen_, &callbacks, this);
  // Without this libvterm ignores a switch to the alternate screen, and SetTermProp would not hear
  // of it.
  vterm_screen_enable_altscreen(screen_, 1);
  vterm_screen_reset(screen_, 1);

  winsize ws{};
  ws.ws_row = static_cast<unsigned short>(rows_);
  ws.ws_col = static_cast<unsigned short>(cols_);

  // Everything the child needs is prepared before fork: after it, only
  // async-signal-safe calls are made.
  std::vector<std::string> argv_s;
  argv_s.push_back(o.program);
  for (const auto& a : o.args) argv_s.push_back(a);
  // These pointers lead into the strings of argv_s, so argv_s must not grow or change from here
  // until execve. The same holds for envp and env_s.
  std::vector<char*> argv;
  for (auto& a : argv_s) argv.push_back(a.data());
  argv.push_back(nullptr);

  std::vector<std::string> env_s = ChildEnvironment(o);
  std::vector<char*> envp;
  for (auto& e : env_s) envp.push_back(e.data());
  envp.push_back(nullptr);

  int out_fd = -1;
  if (!o.stdout_file.empty()) {
    // Opened before the fork so that a failure can throw in the test. Close-on-exec does not reach
    // the copy that dup2 makes on descriptor 1, so the child keeps its stdout.
    out_fd = open(o.stdout_file.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (out_fd < 0) throw std::runtime_error("cannot create " + o.stdout_file);
  }

  pid_ = forkpty(&master_, nullptr, nullptr, &ws);
  if (pid_ < 0) throw std::runtime_error(std::string("forkpty: ") + strerror(errno));
  if (pid_ == 0) {
    // Child: default signal handling, the test's directory, then the program.
    sigset_t none;
    // A blocked mask and ignored signals survive exec, so without this the program would inherit
    // whatever the test runner had set.
    sigemptyset(&none);
    sigprocmask(SIG_SETMASK, &none, nullptr);
    for (int s = 1; s < NSIG; ++s) signal(s, SIG_DFL);
    if (out_fd >= 0) {
      dup2(out_fd, 1);
      close(out_fd);
    }
    // Status 126 means the directory could not be entered, 127 that the program could not be run.
    // _exit skips the exit handlers and stdio buffers copied from the parent.
    if (chdir(o.dir.c_str()) != 0) _exit(126);
    // execve searches no PATH, and a relative program path is resolved after the chdir, from the
    // options' directory.
    execve(argv[0], argv.data(), envp.data());
    _exit(127);
  }
  if (out_fd >= 0) close(out_fd);
  // Pump reads until EAGAIN, so a blocking descriptor would hang it after the last byte.
  fcntl(master_, F_SETFL, fcntl(master_, F_GETFL) | O_NONBLOCK);
  // Keeps programs started later from inheriting the master side, which would hold the terminal
  // open after CloseTerminal.
  fcntl(master_, F_SETFD, FD_CLOEXEC);
}

Session::~Session() {
  // After a reap the pid may belong to another process, so it is signalled only while unreaped.
  // The blocking Reap then leaves no zombie.
  if (!reaped_ && pid_ > 0) {
    kill(pid_, SIGKILL);
    Reap(true);
  }
  if (master_ >= 0) close(master_);
  if (vt_) vterm_free(vt_);
}

// libvterm calls this while it encodes a key and while it answers a query; the bytes are only
// gathered here, and Flush sends them afterwards.
void Session::OutputCallback(const char* s, size_t len, void* user) {
  static_cast<Session*>(user)->pending_input_.append(s, len);
}

int Session::SetTermProp(VTermProp prop, VTermValue* val, void* user) {
  auto* self = static_cast<Session*>(user);
  if (prop == VTERM_PROP_ALTSCREEN) self->altscreen_ = val->boolean;
  return 1;
}

int Session::BellCallback(void* user) {
  ++static_cast<Session*>(user)->bells_;
  return 1;
}

void Session::Flush() {
  // Key bytes and answers to the program's queries go to the child.
  if (pending_input_.empty() || master_ < 0 || pty_closed_) {
    pending_input_.clear();
    return;
  }
  std::string bytes;
  bytes.swap(pending_input_);
  WriteAll(master_, bytes);
}

void Session::SendFKey(int n, VTermModifier mod) {
  vterm_keyboard_key(vt_, static_cast<VTermKey>(VTERM_KEY_FUNCTION(n)), mod);
  Flush();
}

void Session::SendKey(VTermKey key, VTermModifier mod) {
  vterm_keyboard_key(vt_, key, mod);
  Flush();
}

void Session::SendText(std::string_view utf8) {
  // Decodes the UTF-8 and lets the emulator encode each character; a byte
  // that begins no character is passed over.
  char32_t cp = 0;
  // The loop has no step of its own: NextUtf8 moves i forward, also past a byte it rejects.
  for (size_t i = 0; i < utf8.size();) {
    if (vol::NextUtf8(utf8, i, cp)) vterm_keyboard_unichar(vt_, cp, VTERM_MOD_NONE);
  }
  Flush();
}

void Session::SendBytes(std::string_view bytes) {
  // Sends anything still pending first, so that bytes reach the child in the order of the calls.
  Flush();
  if (!pty_closed_) WriteAll(master_, bytes);
}

void Session::StreamBytes(std::string_view bytes) {
  Flush();
  while (!bytes.empty() && !pty_closed_) {
    pollfd p{master_, POLLIN | POLLOUT, 0};
    if (poll(&p, 1, 1000) < 0 && errno != EINTR) return;
    if (p.revents & POLLIN) {
      // A deadline of now makes Pump take what is there without waiting for more.
      if (!Pump(Clock::now())) return;
    }
    if (p.revents & POLLOUT) {
      // Small pieces let the loop come back to reading between writes; one long write could fill
      // the pty while the child is itself blocked on its output.
      const ssize_t n = write(master_, bytes.data(), std::min<size_t>(bytes.size(), 1024));
      if (n > 0) bytes.remove_prefix(static_cast<size_t>(n));
      if (n < 0 && errno != EINTR && errno != EAGAIN) return;
    }
    if (p.revents & (POLLERR | POLLHUP)) return;
  }
}

void Session::Gap(double seconds) {
  const auto deadline = After(seconds);
  // Pump returns as soon as some output has come, so it is called again until the time is up or
  // the pty closes.
  while (Remaining(deadline) > 0 && Pump(deadline)) {
  }
}

// Copies the stream piece by piece, replacing REP by real characters: "x" followed by ESC [ 3 b
// comes out as "xxxx". A sequence or character cut off by the end of a read stays in carry_ and is
// put before the next bytes, so the result does not depend on where reads split.
std::string Session::ExpandRep(const char* bytes, size_t n) {
  std::string data = carry_ + std::string(bytes, n);
  carry_.clear();
  std::string out;
  size_t i = 0;
  while (i < data.size()) {
    auto c = static_cast<unsigned char>(data[i]);
    if (c == 0x1B) {
      if (i + 1 >= data.size()) break;
      char k = data[i + 1];
      size_t end;  // one past the sequence
      if (k == '[') {
        end = i + 2;
        while (end < data.size() && !(data[end] >= 0x40 && data[end] <= 0x7E)) ++end;
        if (end >= data.size()) break;
        ++end;
        // Leaves out ESC, the bracket and the final byte: for ESC [ 1 2 b, end is i + 5, the
        // length is 2 and params is "12".
        std::string params = data.substr(i + 2, end - i - 3);
        if (data[end - 1] == 'b' && params.find_first_not_of("0123456789") == std::string::npos) {
          // A missing count means one repeat, and a count above 10000 is cut to that.
          int count = params.empty() ? 1 : std::min(std::stoi(params), 10000);
          for (int r = 0; r < count; ++r) out += last_glyph_;
          i = end;
          continue;
        }
        if (params == "?25" && data[end - 1] == 'h') cursor_visible_ = true;
        if (params == "?25" && data[end - 1] == 'l') cursor_visible_ = false;
      } else if (k == ']') {
        end = i + 2;
        // An OSC string ends with BEL or with ESC and a backslash; both are accepted.
        while (end < data.size() && data[end] != '\a' &&
               !(data[end] == '\\' && data[end - 1] == 0x1B))
          ++end;
        if (end >= data.size()) break;
        ++end;
      } else if (k == '(' || k == ')' || k == '*' || k == '+' || k == '#') {
        // These sequences, such as ESC ( B, have one more byte after the second.
        if (i + 2 >= data.size()) break;
        end = i + 3;
      } else {
        end = i + 2;
      }
      out.append(data, i, end - i);
      i = end;
      continue;
    }
    size_t len = 1;
    if (c >= 0xF0)
      len = 4;
    else if (c >= 0xE0)
      len = 3;
    else if (c >= 0xC0)
      len = 2;
    if (i + len > data.size()) break;
    out.append(data, i, len);
    // Control characters leave last_glyph_ alone, so a REP after a line break still repeats the
    // character printed before it.
    if (c >= 0x20 && c != 0x7F) last_glyph_ = data.substr(i, len);
    i += len;
  }
  // Each break above leaves i at the start of the unfinished piece; when all was used, this stores
  // an empty string.
  carry_ = data.substr(i);
  return out;
}

void Session::Feed(const char* bytes, size_t n) {
  // Keeps the bytes as the program sent them, before REP is expanded, so BytesReceived measures
  // real traffic.
  output_.append(bytes, n);
  std::string expanded = ExpandRep(bytes, n);
  vterm_input_write(vt_, expanded.data(), expanded.size());
  vterm_screen_flush_damage(screen_);
  last_output_ = Clock::now();
  // The input just emulated may have held a query, and the program may be waiting for the answer.
  Flush();
}

// True means the pty is still open, not that anything came: a deadline that passes in silence also
// returns true.
bool Session::Pump(Clock::time_point deadline) {
  if (pty_closed_) return false;
  for (;;) {
    // Rounds up to whole milliseconds: 0.2 ms left gives a wait of 1 ms instead of a busy loop of
    // zero waits, while a passed deadline gives 0.
    int ms = static_cast<int>(std::max(0.0, Remaining(deadline)) * 1000.0 + 0.999);
    pollfd p{master_, POLLIN, 0};
    int r = poll(&p, 1, ms);
    if (r < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    if (r == 0) return true;  // deadline: nothing came
    char buf[8192];
    bool got = false;
    for (;;) {
      ssize_t n = read(master_, buf, sizeof buf);
      if (n > 0) {
        Feed(buf, static_cast<size_t>(n));
        got = true;
        continue;
      }
      if (n < 0 && errno == EINTR) continue;
      if (n < 0 && errno == EAGAIN) break;
      // EIO (or end of file): every holder of the terminal has closed it.
      pty_closed_ = true;
      return false;
    }
    if (got) return true;
  }
}

void Session::Reap(bool block) {
  if (reaped_ || pid_ <= 0) return;
  int st = 0;
  pid_t r;
  do {
    r = waitpid(pid_, &st, block ? 0 : WNOHANG);
  } while (r < 0 && errno == EINTR);
  // With WNOHANG a child still running gives 0, and reaped_ stays false for a later try.
  if (r != pid_) return;
  reaped_ = true;
  status_ = ExitStatus{};
  if (WIFEXITED(st)) {
    status_.exited = true;
    status_.code = WEXITSTATUS(st);
  } else if (WIFSIGNALED(st)) {
    status_.signal = WTERMSIG(st);
  }
}

bool Session::WaitFor(const std::function<bool(const Session&)>& pred, double timeout_s) {
  auto deadline = After(timeout_s);
  for (;;) {
    // Tested before any reading, so a condition the old screen already meets returns at once.
    // After a key, wait for something the earlier screen did not show.
    if (pred(*this)) return true;
    if (Remaining(deadline) <= 0) return false;
    if (!Pump(deadline)) {
      // No more output can come: the screen is final.
      return pred(*this);
    }
  }
}

bool Session::WaitForText(std::string_view needle, double timeout_s) {
  // Text puts a line feed after each row, so a needle without one matches only within a single
  // row.
  return WaitFor([&](const Session& s) { return s.Text().find(needle) != std::string::npos; },
                 timeout_s);
}

bool Session::WaitForScreen(const std::string& expected, int top, int left, double timeout_s) {
  return WaitFor([&](const Session& s) { return s.Dump(top, left) == expected; }, timeout_s);
}

bool Session::WaitAnswered(double timeout_s) {
  // Clears received before the mark are not counted; the second wait asks for two because it still
  // counts from this same mark.
  const size_t mark = BytesReceived();
  auto repaints = [&](const Session& t) {
    const std::string out = t.OutputSince(mark);
    int n = 0;
    for (size_t at = out.find("\x1b[2J"); at != std::string::npos; at = out.find("\x1b[2J", at + 1))
      ++n;
    return n;
  };
  SendBytes("\x0c");
  if (!WaitFor([&](const Session& t) { return repaints(t) >= 1; }, timeout_s)) return false;
  SendBytes("\x0c");
  return WaitFor([&](const Session& t) { return repaints(t) >= 2; }, timeout_s);
}

bool Session::WaitQuiet(double quiet_s, bool need_output, double timeout_s) {
  auto deadline = After(timeout_s);
  size_t start = output_.size();
  auto quiet_since = Clock::now();
  for (;;) {
    auto now = Clock::now();
    bool have = !need_output || output_.size() > start;
    // Quiet counts from the later of the call and the last output. With quiet_s at 0.2, output
    // 0.15 s into the call moves the earliest return to 0.35 s.
    auto since = std::max(quiet_since, last_output_);
    if (have && std::chrono::duration<double>(now - since).count() >= quiet_s) return true;
    if (now >= deadline) return false;
    auto until = std::min(deadline, since + std::chrono::duration_cast<Clock::duration>(
                                                std::chrono::duration<double>(quiet_s)));
    // Silence alone cannot end the wait while output is still required, so Pump may wait up to the
    // full deadline.
    if (!have) until = deadline;
    if (!Pump(until)) return have;
  }
}

ExitStatus Session::WaitExit(double timeout_s) {
  auto deadline = After(timeout_s);
  while (!reaped_) {
    Reap(false);
    if (reaped_) break;
    if (Remaining(deadline) <= 0) {
      ExitStatus t;
      t.timed_out = true;
      return t;
    }
    // Short slices, because the child's end need not close the pty: another process may still hold
    // it, and only Reap would notice.
    if (!Pump(std::min(deadline, After(0.02)))) {
      // The pty is closed; the child is ending. Wait for it, within the deadline.
      while (!reaped_ && Remaining(deadline) > 0) {
        Reap(false);
        if (!reaped_) {
          pollfd none{-1, 0, 0};
          // A poll on no descriptors is just a pause of 5 ms between the tries.
          poll(&none, 0, 5);
        }
      }
    }
  }
  // Read whatever output is left in the pty.
  while (!pty_closed_) {
    pollfd p{master_, POLLIN, 0};
    // The child's last bytes can still sit in the pty after it is reaped. The zero timeout takes
    // them without waiting on another process that keeps the terminal open.
    if (poll(&p, 1, 0) <= 0 || !Pump(Clock::now())) break;
  }
  return status_;
}

CellInfo Session::Cell(int row, int col) const {
  CellInfo c;
  // Outside the terminal a cell is a blank in default colours, which is what lets the dumps read
  // past the edge.
  if (row < 1 || row > rows_ || col < 1 || col > cols_) return c;
  VTermScreenCell vc;
  vterm_screen_get_cell(screen_, VTermPos{row - 1, col - 1}, &vc);
  // An erased cell holds 0 and reads as a blank. Only the first code point is taken, so combining
  // marks are dropped.
  c.ch = vc.chars[0] ? static_cast<char32_t>(vc.chars[0]) : U' ';
  c.fg = ColourIndex(vc.fg, true);
  c.bg = ColourIndex(vc.bg, false);
  c.bold = vc.attrs.bold;
  c.blink = vc.attrs.blink;
  c.reverse = vc.attrs.reverse;
  return c;
}

std::string Session::Row(int row) const {
  std::string out;
  for (int c = 1; c <= cols_; ++c) vol::AppendUtf8(out, Cell(row, c).ch);
  return out;
}

std::string Session::Span(int row, int first, int last) const {
  std::string out;
  for (int c = first; c <= last; ++c) vol::AppendUtf8(out, Cell(row, c).ch);
  // In an all-blank span the search gives npos, and npos + 1 is 0, so everything is erased. A span
  // whose last column lies before its first is empty too.
  out.erase(out.find_last_not_of(' ') + 1);
  return out;
}

std::string Session::Text() const {
  std::string out;
  for (int r = 1; r <= rows_; ++r) {
    out += Row(r);
    out.push_back('\n');
  }
  return out;
}

std::string Session::DumpText(int top, int left) const {
  std::string out;
  for (int r = top; r < top + 25; ++r) {
    for (int c = left; c < left + 80; ++c) vol::AppendUtf8(out, Cell(r, c).ch);
    out.push_back('\n');
  }
  return out;
}

std::string Session::DumpColours(int top, int left) const {
  std::string out;
  for (int r = top; r < top + 25; ++r) {
    // Cells past the edge come out as 'i', the letter for default colours.
    for (int c = left; c < left + 80; ++c) out.push_back(Cell(r, c).Letter());
    out.push_back('\n');
  }
  return out;
}

std::string Session::Dump(int top, int left) const {
  return DumpText(top, left) + "~~ colours\n" + DumpColours(top, left);
}

int Session::CursorRow() const {
  VTermPos p;
  vterm_state_get_cursorpos(vterm_obtain_state(vt_), &p);
  // libvterm counts rows and columns from 0, the harness from 1.
  return p.row + 1;
}

int Session::CursorCol() const {
  VTermPos p;
  vterm_state_get_cursorpos(vterm_obtain_state(vt_), &p);
  return p.col + 1;
}

void Session::Resize(int rows, int cols) {
  // Cell checks its arguments against these, so they must change together with libvterm's size.
  rows_ = rows;
  cols_ = cols;
  vterm_set_size(vt_, rows, cols);
  winsize ws{};
  ws.ws_row = static_cast<unsigned short>(rows);
  ws.ws_col = static_cast<unsigned short>(cols);
  if (!pty_closed_) ioctl(master_, TIOCSWINSZ, &ws);
}

void Session::Scribble(std::string_view bytes) {
  // Goes round Feed, so the byte count, the time of the last output and cursor_visible_ stay as
  // the child left them.
  vterm_input_write(vt_, bytes.data(), bytes.size());
  vterm_screen_flush_damage(screen_);
  pending_input_.clear();  // answers to the scribble are not the child's business
}

void Session::Signal(int sig) {
  if (!reaped_ && pid_ > 0) kill(pid_, sig);
}

void Session::CloseTerminal() {
  if (master_ >= 0) close(master_);
  // Keeps the destructor from closing the descriptor a second time, while pty_closed_ makes later
  // pumps return false at once.
  master_ = -1;
  pty_closed_ = true;
}

std::string ScreenAfter(const std::string& keys, const std::string& dir) {
  RunResult r = RunCaptured({VolantisBinary(), "--print-screen", keys}, dir);
  // EXPECT rather than ASSERT, which cannot be used in a function that returns a value; the caller
  // still gets whatever the run printed.
  EXPECT_EQ(r.status, 0) << keys << ": " << r.err;
  return r.out;
}

}  // namespace e2e

#include "term/terminal.h"

// ncurses with wide characters; its macros (erase, move, ...) stay in this file.
#ifndef NCURSES_WIDECHAR
#define NCURSES_WIDECHAR 1
#endif
#include <curses.h>
#include <fcntl.h>
#include <langinfo.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <term.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <map>
#include <string_view>

#include "base/console.h"
#include "base/cp437.h"
#include "base/shown.h"
#include "term/glyphs.h"
#include "term/notice.h"

namespace vol::term {
namespace {

// ---------------------------------------------------------------- signals
//
// SIGINT, SIGTERM and SIGHUP end the program through its main loop: their
// handler only notes the signal and writes a byte to the self-pipe, which
// wakes the poll() the program waits in, and the program gives the terminal
// back and exits with 128 + N. Every other signal whose default action ends
// the process cannot wait for that (a crash, or a signal nobody asked for):
// its handler writes the saved restore strings and the saved tty modes
// itself, with nothing but async-signal-safe calls, then lets the signal take
// its default course, so that the parent sees the signal.

volatile sig_atomic_t g_exit_signal = 0;
volatile sig_atomic_t g_winch = 0;
volatile sig_atomic_t g_tstp = 0;
volatile sig_atomic_t g_cont = 0;
volatile sig_atomic_t g_active = 0;  // the terminal is in program mode
int g_pipe[2] = {-1, -1};
char g_restore[512];
size_t g_restore_len = 0;
termios g_saved_termios;

constexpr int kNotifySignals[] = {SIGINT, SIGTERM, SIGHUP, SIGWINCH, SIGTSTP, SIGCONT};
// Caught even where the parent ignores them: a fault ends the process anyway.
constexpr int kCrashSignals[] = {SIGSEGV, SIGABRT, SIGBUS,  SIGFPE,
                                 SIGILL,  SIGQUIT, SIGTRAP, SIGSYS};
// Caught unless the parent ignores them (then they cannot end the program).
constexpr int kEndSignals[] = {
    SIGUSR1,   SIGUSR2, SIGALRM, SIGPIPE, SIGXCPU, SIGXFSZ, SIGVTALRM, SIGPROF,
#ifdef SIGPWR
    SIGPWR,
#endif
#ifdef SIGSTKFLT
    SIGSTKFLT,
#endif
#ifdef SIGIO
    SIGIO,  // the same as SIGPOLL
#endif
};
struct sigaction g_old_actions[NSIG];
bool g_installed[NSIG];
stack_t g_old_altstack;
char g_altstack[64 * 1024];

void NotifyHandler(int sig) {
  int saved = errno;
  switch (sig) {
    case SIGWINCH:
      g_winch = 1;
      break;
    case SIGTSTP:
      g_tstp = 1;
      break;
    case SIGCONT:
      g_cont = 1;
      break;
    default:
      if (!g_exit_signal) g_exit_signal = sig;
      break;
  }
  if (g_pipe[1] >= 0) {
    ssize_t r = write(g_pipe[1], "s", 1);
    (void)r;
  }
  errno = saved;
}

// Runs with every other signal blocked, so that a second one cannot end the
// process halfway through the restore.
void RestoreAndDie(int sig) {
  if (g_active) {
    g_active = 0;
    size_t off = 0;
    while (off < g_restore_len) {
      ssize_t n = write(STDOUT_FILENO, g_restore + off, g_restore_len - off);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) break;
      off += static_cast<size_t>(n);
    }
    tcsetattr(STDIN_FILENO, TCSANOW, &g_saved_termios);
  }
  // SA_RESETHAND has put back the default action; let this signal through.
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, sig);
  sigprocmask(SIG_UNBLOCK, &set, nullptr);
  raise(sig);
}

void Install(int sig, void (*handler)(int), int flags, bool keep_ignored) {
  struct sigaction sa {};
  sa.sa_handler = handler;
  sa.sa_flags = flags;
  if (handler == RestoreAndDie)
    sigfillset(&sa.sa_mask);
  else
    sigemptyset(&sa.sa_mask);
  if (keep_ignored) {
    if (sigaction(sig, nullptr, &g_old_actions[sig]) != 0 ||
        g_old_actions[sig].sa_handler == SIG_IGN)
      return;
  }
  g_installed[sig] = sigaction(sig, &sa, &g_old_actions[sig]) == 0;
}

void InstallHandlers() {
  stack_t ss{};
  ss.ss_sp = g_altstack;
  ss.ss_size = sizeof g_altstack;
  sigaltstack(&ss, &g_old_altstack);
  // SA_RESTART: other reads (the database files) go on undisturbed.
  for (int s : kNotifySignals) Install(s, NotifyHandler, SA_RESTART, false);
  constexpr int kDie = SA_RESETHAND | SA_ONSTACK;
  for (int s : kCrashSignals) Install(s, RestoreAndDie, kDie, true);
  for (int s : kEndSignals) Install(s, RestoreAndDie, kDie, true);
  for (int s = SIGRTMIN; s <= SIGRTMAX; ++s) Install(s, RestoreAndDie, kDie, true);
}

void RemoveHandlers() {
  for (int s = 1; s < NSIG; ++s) {
    if (g_installed[s]) sigaction(s, &g_old_actions[s], nullptr);
    g_installed[s] = false;
  }
  sigaltstack(&g_old_altstack, nullptr);
}

void AppendCap(const char* name) {
  char* s = tigetstr(const_cast<char*>(name));
  if (!s || s == reinterpret_cast<char*>(-1)) return;
  size_t n = strlen(s);
  if (g_restore_len + n > sizeof g_restore) return;
  memcpy(g_restore + g_restore_len, s, n);
  g_restore_len += n;
}

long long NowMs() {
  timespec ts;
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<long long>(ts.tv_sec) * 1000 + ts.tv_nsec / 1000000;
}

bool EnvSet(const char* name) {
  const char* v = getenv(name);
  return v && *v;
}

// PC colour numbers (blue = 1, red = 4) to curses colour numbers.
constexpr short kPcToCurses[8] = {COLOR_BLACK, COLOR_BLUE,    COLOR_GREEN,  COLOR_CYAN,
                                  COLOR_RED,   COLOR_MAGENTA, COLOR_YELLOW, COLOR_WHITE};

// For each line-drawing letter, the byte the terminal is sent for it inside
// its alternate character set (terminfo acsc: pairs of letter and byte), or 0.
std::array<unsigned char, 128> AcsBytes() {
  std::array<unsigned char, 128> sent{};
  const char* on = tigetstr(const_cast<char*>("smacs"));
  const char* map = tigetstr(const_cast<char*>("acsc"));
  auto have = [](const char* cap) { return cap && cap != reinterpret_cast<char*>(-1); };
  if (!have(on) || !have(map)) return sent;
  for (size_t i = 0; map[i] && map[i + 1]; i += 2) {
    const auto letter = static_cast<unsigned char>(map[i]);
    if (letter < 128) sent[letter] = static_cast<unsigned char>(map[i + 1]);
  }
  return sent;
}

// Ends curses mode. Curses ends with the colour pair that the terminal's
// description calls the original one, which some spell as fixed colours
// (pcansi: white on black); sgr0 after it gives the terminal back its own
// default colours and plain characters. All of it goes to fd, where curses
// writes.
std::string g_plain;
int AddToPlain(int c) {
  g_plain.push_back(static_cast<char>(c));
  return c;
}
void GiveBack(int fd) {
  curs_set(1);
  endwin();
  const char* plain = tigetstr(const_cast<char*>("sgr0"));
  if (plain && plain != reinterpret_cast<char*>(-1)) {
    g_plain.clear();
    tputs(plain, 1, AddToPlain);
    ssize_t r = write(fd, g_plain.data(), g_plain.size());
    (void)r;
  }
}

}  // namespace

// ---------------------------------------------------------------- output

class Terminal::Sink : public CellSink {
 public:
  Sink(bool utf8, bool colour, bool can_hide)
      : utf8_(utf8),
        colour_(colour),
        colours16_(colour && COLORS >= 16),
        can_hide_(can_hide),
        visible_(!can_hide) {
    for (int b = 0; b < 256; ++b) {
      const char32_t u = b == 0 ? U' ' : Cp437ToUnicode(static_cast<uint8_t>(b));
      ascii_[b] = u >= 0x20 && u < 0x7F ? static_cast<chtype>(u) : 0;
    }
    if (!utf8_) {
      // A line-drawing character only where the terminal's own map sends a
      // printable ASCII byte for it: some (pcansi, ansi, cygwin) send
      // control bytes and PC code page bytes, which would act or show
      // something else. Everything else gets its ASCII stand-in.
      const std::array<unsigned char, 128> sent = AcsBytes();
      for (int b = 0; b < 256; ++b) {
        const auto byte = static_cast<uint8_t>(b);
        const auto letter = static_cast<unsigned char>(AcsLetter(byte));
        narrow_[b] = letter && sent[letter] >= 0x20 && sent[letter] < 0x7F
                         ? NCURSES_ACS(letter)
                         : static_cast<unsigned char>(AsciiStandIn(byte));
      }
    }
  }

  void Clear() override { erase(); }

  void Put(int y, int x, const Cell* cells, int n) override {
    if (!utf8_) {
      for (int i = 0; i < n; ++i) mvaddch(y, x + i, narrow_[cells[i].ch] | Look(cells[i]).bits);
      return;
    }
    // A stretch of cells goes to curses in one call (no cursor motion, no
    // wrapping to work out per cell). ASCII characters go as chtype, which
    // curses stores without working out each character's width; the others
    // as cchar_t, each value made into its curses form once.
    for (int i = 0; i < n;) {
      int k = 0;
      for (; i + k < n && k < kRun; ++k) {
        const Cell& c = cells[i + k];
        const CellLook& l = Look(c);
        if (!ascii_[c.ch] || !l.narrow) break;
        narrow_run_[k] = ascii_[c.ch] | l.bits;
      }
      if (k > 0) {
        mvaddchnstr(y, x + i, narrow_run_, k);
        i += k;
        continue;
      }
      for (; i + k < n && k < kRun; ++k) {
        const Cell& c = cells[i + k];
        if (ascii_[c.ch] && Look(c).narrow) break;
        wide_run_[k] = Wide(c);
      }
      mvadd_wchnstr(y, x + i, wide_run_, k);
      i += k;
    }
  }

  void Notice(int rows, int cols) override {
    // One block in the middle, its lines starting in one column.
    std::vector<std::string> notice = NoticeLines(rows, cols);
    size_t width = 0;
    for (const auto& l : notice) width = std::max(width, l.size());
    int top = (rows - static_cast<int>(notice.size())) / 2;
    int left = (cols - static_cast<int>(width)) / 2;
    for (size_t k = 0; k < notice.size(); ++k)
      mvaddnstr(top + static_cast<int>(k), left, notice[k].c_str(), cols);
  }

  void Flush(int y, int x) override {
    // The cursor shows at the console's cursor while a line is read, and
    // hides otherwise. A hidden cursor is not moved: curses leaves it where
    // the frame's last change ends (moving it would cost bytes every frame).
    const bool show = can_hide_ ? show_cursor_ && y >= 0 && x >= 0 : y >= 0 && x >= 0;
    if (visible_ && !show) SetVisible(false);
    if (show) move(y, x);
    leaveok(stdscr, show ? FALSE : TRUE);
    wnoutrefresh(stdscr);
    doupdate();
    if (show && !visible_) SetVisible(true);
  }

  // Whether the next frames show the cursor (while a line is read).
  void ShowCursor(bool on) { show_cursor_ = on; }
  // After the terminal was given away and taken back: the cursor is hidden.
  void CursorHidden() { visible_ = !can_hide_; }

 private:
  static constexpr int kRun = 256;

  // What a cell's colours and blinking are in curses: its attributes and
  // colour pair, made once per look.
  struct CellLook {
    bool made = false;
    bool narrow = false;  // the pair fits a chtype
    attr_t attr = A_NORMAL;
    short pair = 0;
    chtype bits = 0;  // attr and the pair, as a chtype's
  };
  const CellLook& Look(const Cell& c) {
    CellLook& l = looks_[(c.fg & 31) << 3 | (c.bg & 7)];
    if (!l.made) [[unlikely]]
      MakeLook(l, c);
    return l;
  }
  [[gnu::noinline]] void MakeLook(CellLook& l, const Cell& c) {
    l.attr = Attr(c, &l.pair);
    l.narrow = l.pair < 256;
    l.bits = l.attr | static_cast<chtype>(COLOR_PAIR(l.narrow ? l.pair : 0));
    l.made = true;
  }

  // The curses form of a cell: made once per value and kept (a direct-mapped
  // table; a frame has few distinct values).
  const cchar_t& Wide(const Cell& c) {
    const uint32_t key = 0x1000000u | (uint32_t{c.ch} << 16) | (uint32_t{c.fg} << 8) | c.bg;
    Cached& e = wide_[(c.ch * 31u + c.fg * 7u + c.bg) % kCached];
    if (e.key != key) {
      const CellLook& l = Look(c);
      wchar_t w[2] = {c.ch == 0 ? L' ' : static_cast<wchar_t>(Cp437ToUnicode(c.ch)), 0};
      setcchar(&e.cc, w, l.attr, l.pair, nullptr);
      e.key = key;
    }
    return e.cc;
  }

  attr_t Attr(const Cell& c, short* pair) {
    int fg = c.fg & 15;
    attr_t a = (c.fg & 16) ? A_BLINK : A_NORMAL;
    if (!colour_) {
      if (fg >= 8) a |= A_BOLD;
      *pair = 0;
      return a;
    }
    short cf = kPcToCurses[fg & 7];
    if (fg >= 8) {
      if (colours16_)
        cf = static_cast<short>(cf + 8);
      else
        a |= A_BOLD;  // eight colours: bright is bold
    }
    *pair = Pair(cf, kPcToCurses[c.bg & 7]);
    return a;
  }

  short Pair(short fg, short bg) {
    if (fg == COLOR_GREEN && bg == COLOR_BLACK) return 0;  // see assume_default_colors
    int key = fg * 16 + bg;
    auto it = pairs_.find(key);
    if (it != pairs_.end()) return it->second;
    if (next_pair_ >= COLOR_PAIRS || next_pair_ > 32767) return 0;
    short p = static_cast<short>(next_pair_++);
    init_pair(p, fg, bg);
    pairs_.emplace(key, p);
    return p;
  }

  void SetVisible(bool on) {
    if (can_hide_) curs_set(on ? 1 : 0);
    visible_ = on;
  }

  bool utf8_, colour_, colours16_;
  bool can_hide_;             // the terminal can hide its cursor
  bool visible_;              // the cursor shows now
  bool show_cursor_ = false;  // a line is being read
  chtype narrow_[256] = {};   // outside UTF-8: what each code page byte is drawn as
  static constexpr unsigned kCached = 509;
  struct Cached {
    uint32_t key = 0;
    cchar_t cc{};
  };
  Cached wide_[kCached];
  CellLook looks_[32 * 8];
  // The printable ASCII character each code page byte is (byte 0 a blank),
  // or 0.
  chtype ascii_[256] = {};
  chtype narrow_run_[kRun];
  cchar_t wide_run_[kRun];
  std::map<int, short> pairs_;
  int next_pair_ = 1;
};

// ---------------------------------------------------------------- checks

namespace {

// What can be told without reading the terminal's description.
bool TerminalPresent(std::string* error) {
  if (!isatty(STDIN_FILENO) || !isatty(STDOUT_FILENO)) {
    *error = "standard input and output must be a terminal (or use --print-screen)";
    return false;
  }
  const char* term = getenv("TERM");
  if (!term || !*term) {
    *error = "TERM is not set; set it to your terminal's type, e.g. xterm-256color";
    return false;
  }
  return true;
}

}  // namespace

bool TerminalUsable(std::string* error) {
  if (!TerminalPresent(error)) return false;
  const char* term = getenv("TERM");
  int err = 0;
  if (setupterm(const_cast<char*>(term), STDOUT_FILENO, &err) != OK) {
    if (err == -1)
      *error = "no terminal descriptions (terminfo) were found for TERM=" + Shown(term);
    else if (err == 1)
      *error = "the terminal type '" + Shown(term) + "' is a printing terminal, not a screen";
    else
      *error = "unknown terminal type '" + Shown(term) + "' (set TERM to your terminal's type)";
    return false;
  }
  char* cup = tigetstr(const_cast<char*>("cup"));
  bool ok = cup && cup != reinterpret_cast<char*>(-1);
  del_curterm(cur_term);
  cur_term = nullptr;
  if (!ok) {
    *error = "the terminal type '" + Shown(term) + "' cannot move the cursor";
    return false;
  }
  return true;
}

// ---------------------------------------------------------------- device

Terminal::Terminal() = default;

Terminal::~Terminal() { Stop(); }

namespace {

// The window for Esc and a digit, when VOLANTIS_ESC_WINDOW is set: false
// with words when it is no number of milliseconds from 0 to 10000.
bool ReadFKeyWindow(int* window_ms, std::string* error) {
  if (const char* w = getenv(kFKeyWindowVariable); w && *w) {
    char* end = nullptr;
    errno = 0;
    long ms = strtol(w, &end, 10);
    if (*w < '0' || *w > '9' || *end || errno || ms > 10000) {
      *error = std::string(kFKeyWindowVariable) +
               " must be a number of milliseconds from 0 to 10000 (it is '" + Shown(w) + "')";
      return false;
    }
    *window_ms = static_cast<int>(ms);
  }
  return true;
}

// Why the terminal curses has started cannot serve as the screen, or ""
// when it can.
std::string ScreenFault(const char* term) {
  const char* cup = tigetstr(const_cast<char*>("cup"));
  if (!cup || cup == reinterpret_cast<const char*>(-1) || tigetflag(const_cast<char*>("hc")) > 0) {
    return tigetflag(const_cast<char*>("hc")) > 0
               ? "the terminal type '" + Shown(term) + "' is a printing terminal, not a screen"
               : "the terminal type '" + Shown(term) + "' cannot move the cursor";
  }
  return "";
}

// From here on a signal that ends the process gives the terminal back:
// these are the strings its handler writes.
void ArmRestore() {
  g_restore_len = 0;
  AppendCap("sgr0");
  AppendCap("cnorm");
  AppendCap("rmkx");
  AppendCap("rmcup");
  g_active = 1;
}

// Keys one at a time and not echoed, no newline translation, no scrolling.
void SetCursesModes() {
  cbreak();
  noecho();
  nonl();
  intrflush(stdscr, FALSE);
  typeahead(-1);  // never cut a frame short because a key is waiting
  scrollok(stdscr, FALSE);
}

// Key bytes pass unchanged: no flow control (Ctrl-S, Ctrl-Q), no literal
// next (Ctrl-V), no CR/LF translation, eight bits. Ctrl-C, Ctrl-Z and
// Ctrl-\ still raise their signals. Returns the modes set.
termios SetKeyModes() {
  termios t;
  tcgetattr(STDIN_FILENO, &t);
  t.c_iflag &= ~static_cast<tcflag_t>(IXON | IXOFF | ICRNL | INLCR | IGNCR | ISTRIP | INPCK);
  t.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO | IEXTEN);
  t.c_lflag |= ISIG;
  t.c_cflag = (t.c_cflag & ~static_cast<tcflag_t>(CSIZE | PARENB)) | CS8;
  t.c_cc[VMIN] = 1;
  t.c_cc[VTIME] = 0;
  tcsetattr(STDIN_FILENO, TCSADRAIN, &t);
  def_prog_mode();
  return t;
}

// Starts the colours where the terminal has them and NO_COLOR is not set;
// true when it did.
bool StartColour() {
  bool colour = has_colors() && !EnvSet("NO_COLOR");
  if (colour) {
    start_color();
    // Pair 0 is the screen's normal colour, green on black: most cells are
    // drawn in it, so the attribute reset that ends every update costs
    // nothing and the next frame need not set the colour again.
    assume_default_colors(COLOR_GREEN, COLOR_BLACK);
  }
  return colour;
}

// ESCDELAY, when it is set: how long a lone Esc waits, at most a second.
void ReadEscDelay(int* esc_delay_ms) {
  if (const char* d = getenv("ESCDELAY"); d && *d) {
    char* end = nullptr;
    long ms = strtol(d, &end, 10);
    if (end && !*end && ms >= 0) *esc_delay_ms = static_cast<int>(ms > 1000 ? 1000 : ms);
  }
}

// The key decoder of the terminal type; outside UTF-8 it knows the
// locale's characters of the bytes 128 to 255.
KeyDecoder MakeDecoder(const char* term, bool utf8) {
  KeyDecoder decoder(KeyFamilyForTerm(term), utf8);
  if (!utf8) {
    std::array<char32_t, 128> high{};
    for (int b = 0x80; b < 0x100; ++b) {
      wint_t w = btowc(b);
      if (w != WEOF) high[b - 0x80] = static_cast<char32_t>(w);
    }
    decoder.SetHighBytes(high);
  }
  return decoder;
}

}  // namespace

bool Terminal::Start(std::string* error) {
  if (started_) return true;
  if (!ReadFKeyWindow(&fkey_window_ms_, error)) return false;
  // The description is read once, by curses; TerminalUsable reads it again
  // only to tell what is wrong with it.
  if (!TerminalPresent(error)) return false;
  const char* term = getenv("TERM");
  utf8_ = strcmp(nl_langinfo(CODESET), "UTF-8") == 0;
  if (tcgetattr(STDIN_FILENO, &g_saved_termios) != 0) {
    *error = std::string("cannot read the terminal's modes: ") + strerror(errno);
    return false;
  }
  if (!OpenOutput()) {
    *error = std::string("cannot create a pipe: ") + strerror(errno);
    return false;
  }
  if (pipe2(g_pipe, O_CLOEXEC | O_NONBLOCK) != 0) {
    *error = std::string("cannot create a pipe: ") + strerror(errno);
    CloseOutput();
    return false;
  }
  g_exit_signal = 0;
  g_winch = 0;
  g_tstp = 0;
  g_cont = 0;
  // Installed before curses starts, so that curses leaves these signals to us.
  InstallHandlers();

  SCREEN* scr = newterm(term, curses_out_, stdin);
  auto fail = [&] {
    RemoveHandlers();
    close(g_pipe[0]);
    close(g_pipe[1]);
    g_pipe[0] = g_pipe[1] = -1;
    CloseOutput();
    return false;
  };
  if (!scr) {
    if (TerminalUsable(error)) *error = "cannot start the terminal '" + Shown(term) + "'";
    return fail();
  }
  set_term(scr);
  if (std::string fault = ScreenFault(term); !fault.empty()) {
    // Nothing has been sent yet; what curses would send on closing goes
    // into the pipe and is dropped.
    *error = fault;
    CaptureOutput(true);
    delscreen(scr);
    return fail();
  }
  screen_ = scr;
  ArmRestore();
  SetCursesModes();
  prog_termios_ = SetKeyModes();

  // From here on what curses sends collects in the pipe, and each frame
  // leaves it in one write (SendOutput).
  CaptureOutput(true);
  keypad(stdscr, FALSE);  // keys are read and decoded here, not by curses
  // Where the cursor cannot be hidden it is left where the console's cursor is.
  const bool can_hide = curs_set(0) != ERR;
  const bool colour = StartColour();
  ReadEscDelay(&esc_delay_ms_);
  decoder_ = MakeDecoder(term, utf8_);
  sink_ = new Sink(utf8_, colour, can_hide);
  rows_ = LINES;
  cols_ = COLS;
  started_ = true;
  Resize();
  return true;
}

bool Terminal::OpenOutput() {
  curses_fd_ = fcntl(STDOUT_FILENO, F_DUPFD_CLOEXEC, 3);
  if (curses_fd_ < 0) return false;
  curses_out_ = fdopen(curses_fd_, "w");
  if (!curses_out_ || pipe2(out_pipe_, O_CLOEXEC | O_NONBLOCK) != 0) {
    CloseOutput();
    return false;
  }
  // Room for far more than a frame: curses never waits for the pipe, and
  // the pipe is emptied after every frame.
  fcntl(out_pipe_[1], F_SETPIPE_SZ, 1 << 20);
  return true;
}

void Terminal::CloseOutput() {
  if (curses_out_)
    fclose(curses_out_);  // closes curses_fd_
  else if (curses_fd_ >= 0)
    close(curses_fd_);
  curses_out_ = nullptr;
  curses_fd_ = -1;
  for (int& fd : out_pipe_) {
    if (fd >= 0) close(fd);
    fd = -1;
  }
}

void Terminal::CaptureOutput(bool on) {
  // curses keeps writing to curses_fd_; what it refers to changes. The
  // terminal modes and the size are asked of it too, so it is the terminal
  // itself while curses resumes after a stop.
  dup3(on ? out_pipe_[1] : STDOUT_FILENO, curses_fd_, O_CLOEXEC);
}

void Terminal::SendOutput() {
  // curses writes a frame in pieces (one at every cursor motion): the
  // pieces are collected here and go to the terminal in one write.
  if (out_pipe_[0] < 0) return;
  for (;;) {
    ssize_t n = read(out_pipe_[0], out_buf_.data() + out_len_, out_buf_.size() - out_len_);
    if (n > 0) {
      out_len_ += static_cast<size_t>(n);
      if (out_len_ == out_buf_.size()) out_buf_.resize(out_buf_.size() * 2);
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    break;
  }
  size_t off = 0;
  while (off < out_len_) {
    ssize_t n = write(STDOUT_FILENO, out_buf_.data() + off, out_len_ - off);
    if (n > 0) {
      off += static_cast<size_t>(n);
    } else if (n < 0 && errno == EINTR) {
      continue;
    } else if (n < 0 && errno == EAGAIN) {
      pollfd p{STDOUT_FILENO, POLLOUT, 0};
      poll(&p, 1, 1000);
    } else {
      break;  // the terminal has gone; the next read of a key notices
    }
  }
  out_len_ = 0;
}

void Terminal::Stop() {
  if (!started_) return;
  started_ = false;
  g_active = 0;
  GiveBack(curses_fd_);
  SendOutput();
  tcsetattr(STDIN_FILENO, TCSAFLUSH, &g_saved_termios);  // unread key bytes are dropped
  delscreen(static_cast<SCREEN*>(screen_));
  screen_ = nullptr;
  CloseOutput();
  delete sink_;
  sink_ = nullptr;
  RemoveHandlers();
  close(g_pipe[0]);
  close(g_pipe[1]);
  g_pipe[0] = g_pipe[1] = -1;
}

void Terminal::Present(const Console& con, bool send) {
  con_ = &con;
  if (!started_) return;
  presenter_.Present(con, rows_, cols_, *sink_);
  if (send) SendOutput();
}

void Terminal::Repaint() {
  presenter_.Invalidate();
  clearok(curscr, TRUE);
  if (con_) Present(*con_);
}

void Terminal::Resize() {
  winsize ws{};
  if (ioctl(STDOUT_FILENO, TIOCGWINSZ, &ws) == 0 && ws.ws_row > 0 && ws.ws_col > 0) {
    int rows = ws.ws_row, cols = ws.ws_col;
    if (rows != LINES || cols != COLS) resizeterm(rows, cols);
    rows_ = rows;
    cols_ = cols;
  }
  Repaint();
}

void Terminal::Suspend() {
  // Give the terminal back, stop, and on SIGCONT take it again.
  g_active = 0;
  GiveBack(curses_fd_);
  SendOutput();
  tcsetattr(STDIN_FILENO, TCSADRAIN, &g_saved_termios);
  struct sigaction dfl {
  }, mine{};
  dfl.sa_handler = SIG_DFL;
  sigemptyset(&dfl.sa_mask);
  sigaction(SIGTSTP, &dfl, &mine);
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, SIGTSTP);
  sigprocmask(SIG_UNBLOCK, &set, nullptr);
  raise(SIGTSTP);
  // Continued. curses resumes on the terminal itself (it asks the size and
  // sets the modes), then its output is collected again.
  sigaction(SIGTSTP, &mine, nullptr);
  tcsetattr(STDIN_FILENO, TCSADRAIN, &prog_termios_);
  CaptureOutput(false);
  reset_prog_mode();
  curs_set(0);
  sink_->CursorHidden();
  g_active = 1;
  g_cont = 0;
  Resize();  // the size may have changed meanwhile; repaint everything
  CaptureOutput(true);
}

void Terminal::HandleSignals() {
  if (g_exit_signal) throw ProgramExit{128 + g_exit_signal};
  if (g_tstp) {
    g_tstp = 0;
    Suspend();
  }
  if (g_winch || g_cont) {
    g_winch = 0;
    g_cont = 0;
    Resize();
  }
}

void Terminal::TakeEvents(std::vector<KeyEvent>& events, bool esc_alone) {
  bool too_small = rows_ < kRows - 1 || cols_ < kCols;
  bool hold = !later_.empty();
  for (auto& e : events) {
    if (e.kind == KeyEvent::kRepaint) {
      Repaint();
      continue;
    }
    if (too_small) {
      // The screen cannot be seen: keys would act blind. F10 leaves.
      // Not during a pause: only the fatal-error stop pauses, and it ends
      // the program itself, with its own status.
      if (e.code == FunctionKeyCode(10) && !pausing_) throw ProgramExit{0};
      continue;
    }
    (hold ? later_ : keys_).push_back(std::move(e.code));
    hold = hold || esc_alone;
  }
  events.clear();
}

bool Terminal::NextArrival() {
  if (keys_.empty() && !later_.empty()) keys_.swap(later_);
  return !keys_.empty();
}

long long Terminal::PendingDeadline() const {
  int wait = esc_delay_ms_;
  // Where any key closes the page, Esc is taken at the escape delay: only a
  // digit that comes within it still makes F1..F10.
  if (decoder_.LoneEsc() && !decoder_.line_mode() && !any_key_) {
    wait = std::max(wait, fkey_window_ms_);
  }
  return pending_since_ms_ + wait;
}

void Terminal::SetReading(Reading r) {
  decoder_.SetLineMode(r == Reading::kLine);
  any_key_ = r == Reading::kAnyKey;
  if (sink_) sink_->ShowCursor(r == Reading::kLine);
}

void Terminal::Show(const Console& con) { Present(con); }

void Terminal::Service(int timeout_ms) {
  HandleSignals();
  std::vector<KeyEvent> events;
  bool esc_alone = false;
  int t = timeout_ms;
  if (decoder_.Pending()) {
    long long left = PendingDeadline() - NowMs();
    if (left < 0) left = 0;
    if (t < 0 || left < t) t = static_cast<int>(left);
  }
  pollfd p[2] = {{STDIN_FILENO, POLLIN, 0}, {g_pipe[0], POLLIN, 0}};
  int r = poll(p, 2, t);
  if (r < 0 && errno != EINTR) throw ProgramExit{129};
  if (r > 0 && (p[1].revents & POLLIN)) {
    char drain[64];
    while (read(g_pipe[0], drain, sizeof drain) > 0) {
    }
  }
  HandleSignals();
  if (r > 0 && (p[0].revents & (POLLIN | POLLHUP | POLLERR | POLLNVAL))) {
    char buf[4096];
    ssize_t n = read(STDIN_FILENO, buf, sizeof buf);
    if (n > 0) {
      // An Esc that has waited for a digit and is followed by another key
      // arrives on its own, as it would have after a short delay: a key read
      // takes it alone, and the key after it is read next, not lost with it.
      esc_alone = decoder_.LoneEsc() && !decoder_.line_mode();
      // Typed after a wait, a character other than a digit makes no Alt
      // key with the Esc: the Esc is Esc. A sequence may come in pieces.
      const char first = buf[0];
      if (esc_alone && (first < '0' || first > '9') && first != '[' && first != 'O' &&
          first != '\x1b')
        decoder_.Flush(events);
      decoder_.Feed(std::string_view(buf, static_cast<size_t>(n)), events);
      esc_alone = esc_alone && events.size() > 1 && events[0].kind == KeyEvent::kKey &&
                  events[0].code == "\x1b";
      if (decoder_.Pending()) pending_since_ms_ = NowMs();
    } else if (n == 0 || (errno != EINTR && errno != EAGAIN)) {
      throw ProgramExit{129};  // the terminal has gone away
    }
  }
  if (decoder_.Pending() && NowMs() >= PendingDeadline()) decoder_.Flush(events);
  TakeEvents(events, esc_alone);
}

bool Terminal::KeyWaiting() {
  if (NextArrival()) return true;
  if (started_) Service(0);
  return NextArrival();
}

std::string Terminal::TakeKey() {
  if (keys_.empty()) return "";
  std::string k = std::move(keys_.front());
  keys_.pop_front();
  return k;
}

void Terminal::WaitForKey(const Console& con) {
  Present(con);
  while (!NextArrival()) Service(-1);
}

void Terminal::Beep(const Console& con) {
  Present(con, false);
  beep();
  SendOutput();  // the frame and the bell in one write
}

void Terminal::Pause(const Console& con, double seconds) {
  Present(con);
  pausing_ = true;
  long long end = NowMs() + static_cast<long long>(seconds * 1000.0);
  for (long long now = NowMs(); now < end; now = NowMs()) Service(static_cast<int>(end - now));
  pausing_ = false;
}

std::string Terminal::TimeText() {
  time_t now = time(nullptr);
  tm local{};
  localtime_r(&now, &local);
  char buf[16];
  snprintf(buf, sizeof buf, "%02d:%02d:%02d", local.tm_hour, local.tm_min, local.tm_sec);
  return buf;
}

}  // namespace vol::term

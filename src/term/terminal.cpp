// The terminal's life: the checks that refuse a terminal, taking it over and
// giving it back (also around Ctrl-Z, and after a resize), and the Device the
// program reads keys from: key bytes decoded, arrivals, the Esc windows and
// the signals noted meanwhile.
#include "term/terminal.h"

// ncurses with wide characters; its macros (erase, move, ...) stay in the term files.
#ifndef NCURSES_WIDECHAR
#define NCURSES_WIDECHAR 1
#endif
#include <curses.h>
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
#include <string_view>

#include "base/console.h"
#include "base/cp437.h"
#include "base/shown.h"
#include "base/utf8.h"
#include "term/glyphs.h"
#include "term/output.h"
#include "term/signals.h"

namespace vol::term {
namespace {

long long NowMs() {
  timespec ts;
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<long long>(ts.tv_sec) * 1000 + ts.tv_nsec / 1000000;
}

bool EnvSet(const char* name) {
  const char* v = getenv(name);
  return v && *v;
}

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
      *error = "no terminal descriptions (terminfo) were found for TERM=" + EscapeBytes(term);
    else if (err == 1)
      *error = "the terminal type '" + EscapeBytes(term) + "' is a printing terminal, not a screen";
    else
      *error =
          "unknown terminal type '" + EscapeBytes(term) + "' (set TERM to your terminal's type)";
    return false;
  }
  char* cup = tigetstr(const_cast<char*>("cup"));
  bool ok = cup && cup != reinterpret_cast<char*>(-1);
  del_curterm(cur_term);
  cur_term = nullptr;
  if (!ok) {
    *error = "the terminal type '" + EscapeBytes(term) + "' cannot move the cursor";
    return false;
  }
  return true;
}

Terminal::Terminal() = default;

TitleSequences::TitleSequences(const char* term) {
  // The title where the description says the terminal has one: a status
  // line it shows as the window's title (hs, tsl, fsl), or xterm's title
  // (the extended flag XT), with xterm's stack of titles to give the
  // user's back; tmux keeps the same stack.
  const bool xt = tigetflag(const_cast<char*>("XT")) > 0;
  const bool tmux = std::string_view(term).substr(0, 4) == "tmux";
  if (tigetflag(const_cast<char*>("hs")) > 0 && !Capability("tsl").empty()) {
    start = Capability("tsl");
    end = Capability("fsl");
    if (end.empty()) end = "\x07";
  } else if (xt) {
    start = "\x1b]0;";
    end = "\x07";
  }
  if (start.empty()) return;
  if (xt || tmux) {
    // Where the alternate screen keeps the titles already (xterm's smcup
    // and rmcup), that is all it takes.
    if (Capability("smcup").find("\x1b[22;") == std::string::npos) {
      save = "\x1b[22;0t";
      give_back = "\x1b[23;0t";
    }
  } else {
    // No stack: the title is emptied again, as the status line is switched off.
    give_back = Capability("dsl");
    if (give_back.empty()) give_back = start + end;
  }
}

std::string TitleSequences::Text(const std::string& words, bool utf8) {
  std::string out;
  for (char c : words) {
    const char32_t cp = Cp437ToUnicode(static_cast<uint8_t>(c));
    // Every byte as its glyph, never a control character.
    if (utf8 && cp >= 0x20 && cp != 0x7F) {
      AppendUtf8(out, cp);
    } else {
      out += cp >= 0x20 && cp < 0x7F ? static_cast<char>(cp) : '?';
    }
  }
  return out;
}

void Terminal::ShowTitle(const Console& con) {
  if (title_.start.empty()) return;
  // Only where the screen fills the terminal: with rows to spare the words
  // stand on the status line instead.
  const bool wanted = rows_ == kRows && cols_ == kCols && presenter_.placement().fits;
  std::string out;
  if (wanted && (!title_shown_ || con.status() != title_words_)) {
    out = title_.start + TitleSequences::Text(con.status(), utf8_) + title_.end;
    title_words_ = con.status();
    title_shown_ = true;
  } else if (!wanted && title_shown_) {
    out = title_.give_back + title_.save;  // the user's title, kept again
    title_shown_ = false;
  }
  if (out.empty()) return;
  ssize_t r = write(output_.fd(), out.data(), out.size());
  (void)r;
}

void Terminal::TitleSaved() {
  ssize_t r = write(output_.fd(), title_.save.data(), title_.save.size());
  (void)r;
  title_shown_ = false;
}

void Terminal::TitleGivenBack() {
  // With a stack the user's title is taken from it; without one the title
  // is emptied, where it was set.
  if (title_.save.empty() && !title_shown_) return;
  ssize_t r = write(output_.fd(), title_.give_back.data(), title_.give_back.size());
  (void)r;
  title_shown_ = false;
}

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
               " must be a number of milliseconds from 0 to 10000 (it is '" + EscapeBytes(w) + "')";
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
               ? "the terminal type '" + EscapeBytes(term) +
                     "' is a printing terminal, not a screen"
               : "the terminal type '" + EscapeBytes(term) + "' cannot move the cursor";
  }
  return "";
}

// From here on a signal that ends the process gives the terminal back:
// these are the strings its handler writes.
void ArmRestore(const std::string& mouse_end, const std::string& title_end) {
  signals::ArmRestore(mouse_end + title_end + Capability("sgr0") + Capability("cnorm") +
                      Capability("rmkx") + Capability("rmcup"));
}

// VOLANTIS_MOUSE, when it is set: 1 (the default) or 0, which leaves the
// mouse to the terminal; false with words for any other value.
bool ReadMouseVariable(bool* wanted, std::string* error) {
  const char* v = getenv(kMouseVariable);
  if (!v || !*v) return true;
  if (strcmp(v, "0") != 0 && strcmp(v, "1") != 0) {
    *error =
        std::string(kMouseVariable) + " must be 0 (no mouse) or 1 (it is '" + EscapeBytes(v) + "')";
    return false;
  }
  *wanted = *wanted && v[0] == '1';
  return true;
}

// The terminal entries known to take the SGR form of mouse reports (ESC [ <)
// although their descriptions name the older one or none.
bool TakesSgrMouse(std::string_view term) {
  static constexpr std::string_view kFamilies[] = {
      "xterm", "tmux", "screen", "rxvt-unicode", "putty",   "alacritty", "foot",
      "kitty", "vte",  "gnome",  "konsole",      "wezterm", "mintty",    "st-"};
  for (std::string_view f : kFamilies)
    if (term.substr(0, f.size()) == f) return true;
  return false;
}

// What asks the terminal for the mouse's button presses and releases (no
// motion), in the SGR form where the terminal takes it, and what ends them;
// both empty where the terminal reports no mouse. A terminal that does not
// know the SGR form ignores it and reports in the older one, which is read too.
void MouseSequences(const char* term, std::string* start, std::string* end) {
  const std::string kmous = Capability("kmous");
  const bool sgr = kmous == "\x1b[<" || TakesSgrMouse(term);
  if (sgr) {
    *start = "\x1b[?1000h\x1b[?1006h";
    *end = "\x1b[?1006l\x1b[?1000l";
  } else if (!kmous.empty()) {
    *start = "\x1b[?1000h";
    *end = "\x1b[?1000l";
  }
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
termios SetKeyModes(bool curses = true) {
  termios t;
  tcgetattr(STDIN_FILENO, &t);
  t.c_iflag &= ~static_cast<tcflag_t>(IXON | IXOFF | ICRNL | INLCR | IGNCR | ISTRIP | INPCK);
  t.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO | IEXTEN);
  t.c_lflag |= ISIG;
  t.c_cflag = (t.c_cflag & ~static_cast<tcflag_t>(CSIZE | PARENB)) | CS8;
  t.c_cc[VMIN] = 1;
  t.c_cc[VTIME] = 0;
  tcsetattr(STDIN_FILENO, TCSADRAIN, &t);
  if (curses) def_prog_mode();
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
    assume_default_colors(CursesColour(kNormalFg), CursesColour(kNormalBg));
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

bool Terminal::StartPlain(std::string* error) {
  if (!isatty(STDIN_FILENO) || !isatty(STDOUT_FILENO)) {
    *error = "standard input and output must be a terminal (or use --print-screen)";
    return false;
  }
  const char* term = getenv("TERM");
  utf8_ = strcmp(nl_langinfo(CODESET), "UTF-8") == 0;
  if (!signals::SaveShellModes()) {
    *error = std::string("cannot read the terminal's modes: ") + strerror(errno);
    return false;
  }
  if (!signals::OpenPipe()) {
    *error = std::string("cannot create a pipe: ") + strerror(errno);
    return false;
  }
  signals::Install();
  // An ending signal gives back the tty modes; nothing else was changed.
  signals::ArmRestore("");
  prog_termios_ = SetKeyModes(false);
  ReadEscDelay(&esc_delay_ms_);
  decoder_ = MakeDecoder(term && *term ? term : "dumb", utf8_);
  mouse_wanted_ = false;
  decoder_.SetMouse(false);
  started_ = true;
  return true;
}

bool Terminal::Start(std::string* error) {
  if (started_) return true;
  if (!ReadFKeyWindow(&fkey_window_ms_, error)) return false;
  if (plain_) return StartPlain(error);
  if (!ReadMouseVariable(&mouse_wanted_, error)) return false;
  // The description is read once, by curses; TerminalUsable reads it again
  // only to tell what is wrong with it.
  if (!TerminalPresent(error)) return false;
  const char* term = getenv("TERM");
  utf8_ = strcmp(nl_langinfo(CODESET), "UTF-8") == 0;
  if (!signals::SaveShellModes()) {
    *error = std::string("cannot read the terminal's modes: ") + strerror(errno);
    return false;
  }
  if (!output_.Open()) {
    *error = std::string("cannot create a pipe: ") + strerror(errno);
    return false;
  }
  if (!signals::OpenPipe()) {
    *error = std::string("cannot create a pipe: ") + strerror(errno);
    output_.Close();
    return false;
  }
  // Installed before curses starts, so that curses leaves these signals to us.
  signals::Install();

  SCREEN* scr = newterm(term, output_.stream(), stdin);
  // newterm may already have set the tty's modes (no echo, no CR
  // translation): a refusal gives them back as they were.
  auto fail = [&] {
    tcsetattr(STDIN_FILENO, TCSADRAIN, &signals::ShellModes());
    signals::Remove();
    signals::ClosePipe();
    output_.Close();
    return false;
  };
  if (!scr) {
    if (TerminalUsable(error)) *error = "cannot start the terminal '" + EscapeBytes(term) + "'";
    return fail();
  }
  set_term(scr);
  if (std::string fault = ScreenFault(term); !fault.empty()) {
    // Nothing has been sent yet; what curses would send on closing goes
    // into the pipe and is dropped.
    *error = fault;
    output_.Capture(true);
    delscreen(scr);
    return fail();
  }
  screen_ = scr;
  if (mouse_wanted_) MouseSequences(term, &mouse_start_, &mouse_end_);
  mouse_wanted_ = !mouse_start_.empty();
  title_ = TitleSequences(term);
  ArmRestore(mouse_end_, title_.give_back);
  SetCursesModes();
  prog_termios_ = SetKeyModes();

  // From here on what curses sends collects in the pipe, and each frame
  // leaves it in one write (OutputPipe::Send).
  output_.Capture(true);
  TitleSaved();           // with the first frame
  keypad(stdscr, FALSE);  // keys are read and decoded here, not by curses
  // Where the cursor cannot be hidden it is left where the console's cursor is.
  const bool can_hide = curs_set(0) != ERR;
  const bool colour = StartColour();
  ReadEscDelay(&esc_delay_ms_);
  decoder_ = MakeDecoder(term, utf8_);
  decoder_.SetMouse(mouse_wanted_);
  sink_ = whole_lines_ ? CursesSink::MakeWholeLines(utf8_, colour, can_hide, output_.fd())
                       : CursesSink::Make(utf8_, colour, can_hide);
  presenter_.set_whole_lines(whole_lines_);
  rows_ = LINES;
  cols_ = COLS;
  started_ = true;
  Resize();
  return true;
}

void Terminal::Stop() {
  if (!started_) return;
  started_ = false;
  signals::Disarm();
  if (plain_) {
    SendPlain();
    tcsetattr(STDIN_FILENO, TCSAFLUSH, &signals::ShellModes());
    signals::Remove();
    signals::ClosePipe();
    return;
  }
  MouseReporting(false);
  TitleGivenBack();
  GiveBack(output_.fd());
  output_.Send();
  // Unread key bytes are dropped.
  tcsetattr(STDIN_FILENO, TCSAFLUSH, &signals::ShellModes());
  delscreen(static_cast<SCREEN*>(screen_));
  screen_ = nullptr;
  output_.Close();
  sink_.reset();
  signals::Remove();
  signals::ClosePipe();
}

void Terminal::Present(const Console& con, bool send) {
  con_ = &con;
  if (!started_) return;
  if (plain_) {
    SendPlain();
    return;
  }
  presenter_.Present(con, rows_, cols_, *sink_);
  ShowTitle(con);
  // While the notice of a small terminal stands, the mouse is the
  // terminal's; it is ours again with the screen.
  MouseReporting(presenter_.placement().fits);
  if (send) output_.Send();
}

void Terminal::Repaint() {
  if (plain_) return;  // what was written stays in the terminal's scrolling
  presenter_.Invalidate();
  clearok(curscr, TRUE);
  if (con_) Present(*con_);
}

void Terminal::Resize() {
  if (plain_) return;  // lines fit any width: the terminal wraps them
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
  // Give the terminal back, stop, and on SIGCONT take it again (the mouse
  // and the title with it, at the repaint).
  signals::Disarm();
  if (!plain_) {
    MouseReporting(false);
    TitleGivenBack();
    GiveBack(output_.fd());
    output_.Send();
  }
  tcsetattr(STDIN_FILENO, TCSADRAIN, &signals::ShellModes());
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
  if (plain_) {
    signals::Rearm();
    signals::TakeContinue();
    return;
  }
  output_.Capture(false);
  reset_prog_mode();
  curs_set(0);
  sink_->CursorHidden();
  TitleSaved();
  signals::Rearm();
  signals::TakeContinue();
  Resize();  // the size may have changed meanwhile; repaint everything
  output_.Capture(true);
}

void Terminal::HandleSignals() {
  if (const int sig = signals::ExitSignal()) throw ProgramExit{128 + sig};
  if (signals::TakeStop()) Suspend();
  // Both are taken, whichever came.
  const bool resized = signals::TakeResize();
  if (signals::TakeContinue() || resized) Resize();
}

void Terminal::TakeEvents(std::vector<KeyEvent>& events) {
  bool too_small = rows_ < kRows - 1 || cols_ < kCols;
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
    if (e.kind == KeyEvent::kMouse) {
      // A click, or one step of the wheel: a turn of the wheel moves once
      // per step.
      if (std::string code = MouseKey(e); !code.empty()) keys_.push_back(std::move(code));
      continue;
    }
    // Every key waits its turn, however many came in one read.
    keys_.push_back(std::move(e.code));
  }
  events.clear();
}

std::string Terminal::MouseKey(const KeyEvent& e) {
  // A click or a step of the wheel is made here whatever reads it: the
  // keys read with it may be read in another loop than the one that reads
  // now, and a line ignores them when it reads them.
  if (!mouse_on_) {
    press_row_ = 0;
    return "";
  }
  int row = 0, col = 0;
  const bool on_screen = presenter_.placement().ConsoleCell(e.y - 1, e.x - 1, &row, &col);
  // Shift, Alt, Ctrl and motion make no click and no step of the wheel.
  constexpr int kModifiers = 4 | 8 | 16 | 32;
  if (e.button & kModifiers) {
    press_row_ = 0;
    return "";
  }
  if (e.button == 64 || e.button == 65) return e.release ? "" : WheelCode(e.button == 64);
  if (e.release) {
    // A press and a release of the first button on one line; the older
    // form names no button on release.
    const bool click =
        press_row_ > 0 && (e.button == 0 || e.button == 3) && on_screen && row == press_row_;
    const int press_row = press_row_, press_col = press_col_;
    press_row_ = 0;
    return click ? ClickCode(press_row, press_col) : "";
  }
  press_row_ = e.button == 0 && on_screen ? row : 0;
  press_col_ = col;
  return "";
}

void Terminal::MouseReporting(bool on) {
  if (on == mouse_on_ || (on && !mouse_wanted_)) return;
  mouse_on_ = on;
  press_row_ = 0;
  const std::string& seq = on ? mouse_start_ : mouse_end_;
  ssize_t r = write(output_.fd(), seq.data(), seq.size());
  (void)r;
}

long long Terminal::PendingDeadline() const {
  int wait = esc_delay_ms_;
  if (decoder_.LoneEsc()) {
    // Where any key closes the page, Esc is taken at the escape delay (the
    // rest of a key it began is dropped when it comes, see Service);
    // elsewhere a digit, or the rest of a key that comes in pieces, may
    // follow within the window. In a line too: the Esc that clears it
    // must not be the first piece of a cursor or function key.
    if (!any_key_) wait = std::max(wait, fkey_window_ms_);
  } else {
    // A key whose bytes come in pieces (a slow line, ssh): the rest may
    // come within the same window.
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
  int t = timeout_ms;
  if (decoder_.Pending()) {
    long long left = PendingDeadline() - NowMs();
    if (left < 0) left = 0;
    if (t < 0 || left < t) t = static_cast<int>(left);
  }
  pollfd p[2] = {{STDIN_FILENO, POLLIN, 0}, {signals::PipeFd(), POLLIN, 0}};
  int r = poll(p, 2, t);
  if (r < 0 && errno != EINTR) throw ProgramExit{129};
  if (r > 0 && (p[1].revents & POLLIN)) signals::DrainPipe();
  HandleSignals();
  if (r > 0 && (p[0].revents & (POLLIN | POLLHUP | POLLERR | POLLNVAL))) {
    char buf[4096];
    ssize_t n = read(STDIN_FILENO, buf, sizeof buf);
    std::string_view bytes(buf, n > 0 ? static_cast<size_t>(n) : 0);
    // What comes within the window after an Esc that closed a page belongs
    // to that Esc: a digit made it F1..F10, a "[" or an "O" begins the rest
    // of a cursor or function key whose first byte came alone. That key
    // has closed the page; the rest of it is read and dropped.
    if (!bytes.empty() && esc_closed_ms_ >= 0 && !decoder_.Pending() &&
        NowMs() - esc_closed_ms_ <= fkey_window_ms_) {
      if (bytes[0] >= '0' && bytes[0] <= '9') {
        bytes.remove_prefix(1);
      } else if (bytes[0] == '[' || bytes[0] == 'O') {
        decoder_.Feed("\x1b", events);
        drop_resumed_ = true;
      }
    }
    if (n > 0) esc_closed_ms_ = -1;
    if (n > 0) {
      // Typed after a wait, a character other than a digit makes no Alt
      // key with the Esc: the Esc is Esc. A sequence may come in pieces.
      const bool esc_waiting = decoder_.LoneEsc() && !decoder_.line_mode();
      const char first = bytes.empty() ? '\0' : bytes[0];
      if (esc_waiting && (first < '0' || first > '9') && first != '[' && first != 'O' &&
          first != '\x1b')
        decoder_.Flush(events);
      decoder_.Feed(bytes, events);
      // Each piece of a key that comes in pieces gives the rest a new window.
      if (decoder_.Pending()) pending_since_ms_ = NowMs();
    } else if (n == 0 || (errno != EINTR && errno != EAGAIN)) {
      throw ProgramExit{129};  // the terminal has gone away
    }
  }
  if (decoder_.Pending() && NowMs() >= PendingDeadline()) {
    if (decoder_.LoneEsc() && any_key_) esc_closed_ms_ = pending_since_ms_;
    decoder_.Flush(events);
  }
  if (drop_resumed_ && !events.empty()) {
    // The first key decoded is the one whose Esc closed a page.
    events.erase(events.begin());
    drop_resumed_ = false;
  }
  TakeEvents(events);
}

bool Terminal::KeyWaiting() {
  if (!keys_.empty()) return true;
  if (started_) Service(0);
  return !keys_.empty();
}

std::string Terminal::TakeKey() {
  if (keys_.empty()) return "";
  std::string k = std::move(keys_.front());
  keys_.pop_front();
  return k;
}

void Terminal::WaitForKey(const Console& con) {
  Present(con);
  while (keys_.empty()) Service(-1);
}

void Terminal::Beep(const Console& con) {
  if (plain_) {
    Present(con);
    plain_out_ = "\a";
    SendPlain();
    return;
  }
  Present(con, false);
  beep();
  output_.Send();  // the frame and the bell in one write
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

void Terminal::Text(std::string_view cp437) { AppendPlainText(plain_out_, cp437, utf8_); }

// The terminal's own output processing makes it a new line (as for any
// program that writes lines).
void Terminal::EndLine() { plain_out_ += '\n'; }

void Terminal::TakeBack(int n) {
  for (int i = 0; i < n; ++i) plain_out_ += "\b \b";
}

void Terminal::SendPlain() {
  WriteToTerminal(plain_out_);
  plain_out_.clear();
}

}  // namespace vol::term

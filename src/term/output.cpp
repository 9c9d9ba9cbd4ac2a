#include "term/output.h"

// ncurses with wide characters; its macros (erase, move, ...) stay in this file.
#ifndef NCURSES_WIDECHAR
#define NCURSES_WIDECHAR 1
#endif
#include <curses.h>
#include <fcntl.h>
#include <poll.h>
#include <term.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <map>

#include "base/cp437.h"
#include "term/glyphs.h"
#include "term/notice.h"

namespace vol::term {
namespace {

// The notice that the terminal is too small: one block in the middle of
// the rows and columns there are, its lines starting in one column.
// (term.h names its capabilities as macros: no field is called lines.)
struct NoticeBlock {
  std::vector<std::string> text;
  int row, col;
};
NoticeBlock NoticeBlockOf(int rows, int cols) {
  NoticeBlock n{NoticeLines(rows, cols), 0, 0};
  size_t width = 0;
  for (const auto& l : n.text) width = std::max(width, l.size());
  n.row = (rows - static_cast<int>(n.text.size())) / 2;
  n.col = (cols - static_cast<int>(width)) / 2;
  return n;
}

// Whether a frame that puts the cursor at (y, x) (negative: nowhere) shows
// it: where it stands on a cell and a line is read, or it cannot be hidden.
bool ShowsCursor(int y, int x, bool can_hide, bool show_cursor) {
  return y >= 0 && x >= 0 && (!can_hide || show_cursor);
}

// curses' update of the frame, the cursor left at (y, x) when it stands on
// a cell. The cursor stands on the console's focus after every frame,
// hidden or not, so that a screen reader or a braille display that follows
// it reads what the key brought.
void UpdateCurses(int y, int x) {
  const bool placed = y >= 0 && x >= 0;
  if (placed) move(y, x);
  leaveok(stdscr, placed ? FALSE : TRUE);
  wnoutrefresh(stdscr);
  doupdate();
}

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

class Sink final : public CursesSink {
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
    const NoticeBlock n = NoticeBlockOf(rows, cols);
    for (size_t k = 0; k < n.text.size(); ++k)
      mvaddnstr(n.row + static_cast<int>(k), n.col, n.text[k].c_str(), cols);
  }

  void Flush(int y, int x) override {
    // The cursor shows while a line is read (there the focus is the end of
    // the typed text), and where it cannot be hidden.
    const bool show = ShowsCursor(y, x, can_hide_, show_cursor_);
    if (visible_ && !show) SetVisible(false);
    UpdateCurses(y, x);
    if (show && !visible_) SetVisible(true);
  }

  void ShowCursor(bool on) override { show_cursor_ = on; }
  void CursorHidden() override { visible_ = !can_hide_; }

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
    short cf = CursesColour(fg & 7);
    if (fg >= 8) {
      if (colours16_)
        cf = static_cast<short>(cf + 8);
      else
        a |= A_BOLD;  // eight colours: bright is bold
    }
    *pair = Pair(cf, CursesColour(c.bg & 7));
    return a;
  }

  short Pair(short fg, short bg) {
    // The normal colours are pair 0 (StartColour).
    if (fg == CursesColour(kNormalFg) && bg == CursesColour(kNormalBg)) return 0;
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

// The cells as they are, written in the terminal's own strings: a line
// sent whole reads as one line to a screen reader. curses is told nothing
// of the cells; it keeps the cursor (moved to where it is wanted before
// the frame's own bytes, which end by putting it there again) and its
// visibility, so that it gives the terminal back as it found it.
class WholeLineSink final : public CursesSink {
 public:
  WholeLineSink(bool utf8, bool colour, bool can_hide, int fd)
      : utf8_(utf8),
        colour_(colour),
        colours16_(colour && COLORS >= 16),
        can_hide_(can_hide),
        visible_(!can_hide),
        fd_(fd),
        cup_(Capability("cup")),
        clear_(Capability("clear")),
        sgr0_(Capability("sgr0")),
        bold_(Capability("bold")),
        setaf_(Capability("setaf")),
        setab_(Capability("setab")) {}

  void Clear() override {
    erase();
    Add(clear_);
    look_ = -1;
  }

  void Put(int y, int x, const Cell* cells, int n) override {
    Move(y, x);
    for (int i = 0; i < n; ++i) {
      SetLook(cells[i]);
      const uint8_t ch = cells[i].ch;
      const char32_t u = ch == 0 ? U' ' : Cp437ToUnicode(ch);
      if (utf8_)
        AppendUtf8(out_, u);
      else
        out_.push_back(u >= 0x20 && u < 0x7F ? static_cast<char>(u) : AsciiStandIn(ch));
    }
  }

  void Notice(int rows, int cols) override {
    const NoticeBlock n = NoticeBlockOf(rows, cols);
    Normal();
    for (size_t k = 0; k < n.text.size(); ++k) {
      Move(n.row + static_cast<int>(k), n.col);
      out_ += n.text[k].substr(0, static_cast<size_t>(cols));
    }
  }

  void Flush(int y, int x) override {
    const bool placed = y >= 0 && x >= 0;
    const bool show = ShowsCursor(y, x, can_hide_, show_cursor_);
    if (visible_ && !show) SetVisible(false);
    // curses' motion first, from where it left the cursor; then the cells,
    // and the cursor put where curses now thinks it is.
    UpdateCurses(y, x);
    if (!out_.empty()) {
      Normal();
      if (placed) Move(y, x);
      for (size_t off = 0; off < out_.size();) {
        const ssize_t w = write(fd_, out_.data() + off, out_.size() - off);
        if (w > 0) {
          off += static_cast<size_t>(w);
        } else if (w < 0 && errno == EINTR) {
          continue;
        } else {
          break;
        }
      }
      out_.clear();
    }
    if (show && !visible_) SetVisible(true);
  }

  void ShowCursor(bool on) override { show_cursor_ = on; }
  void CursorHidden() override {
    visible_ = !can_hide_;
    look_ = -1;
  }

 private:
  void Add(const std::string& cap) {
    g_plain.clear();
    if (!cap.empty()) tputs(cap.c_str(), 1, AddToPlain);
    out_ += g_plain;
  }
  void Move(int y, int x) {
    if (!cup_.empty()) Add(tiparm(cup_.c_str(), y, x));
  }
  // The normal colour, as curses leaves the terminal after each update.
  void Normal() { SetLook(Cell{' ', kNormalFg, kNormalBg}); }
  // A cell's colours, without blinking: sgr0, then bold where a bright
  // colour is bold, then the colours.
  void SetLook(const Cell& c) {
    const int fg = c.fg & 15, bg = c.bg & 7;
    const int look = fg << 3 | bg;
    if (look == look_) return;
    look_ = look;
    Add(sgr0_);
    if (!colour_) {
      if (fg >= 8) Add(bold_);
      return;
    }
    int cf = CursesColour(fg & 7);
    if (fg >= 8) {
      if (colours16_)
        cf += 8;
      else
        Add(bold_);
    }
    if (!setaf_.empty()) Add(tiparm(setaf_.c_str(), cf));
    if (!setab_.empty()) Add(tiparm(setab_.c_str(), CursesColour(bg)));
  }
  void SetVisible(bool on) {
    if (can_hide_) curs_set(on ? 1 : 0);
    visible_ = on;
  }

  // Where tputs puts what it sends (the same as GiveBack's).
  static std::string g_plain;
  static int AddToPlain(int c) {
    g_plain.push_back(static_cast<char>(c));
    return c;
  }

  bool utf8_, colour_, colours16_, can_hide_;
  bool visible_;
  bool show_cursor_ = false;
  int fd_;
  std::string cup_, clear_, sgr0_, bold_, setaf_, setab_;
  std::string out_;  // the frame's bytes so far
  int look_ = -1;    // the colours the terminal writes in now; -1: not known
};
std::string WholeLineSink::g_plain;

std::string g_plain;  // where tputs puts what it sends
int AddToPlain(int c) {
  g_plain.push_back(static_cast<char>(c));
  return c;
}

}  // namespace

short CursesColour(int pc) {
  // PC colour numbers (blue = 1, red = 4) to curses colour numbers.
  static constexpr short kPcToCurses[8] = {COLOR_BLACK, COLOR_BLUE,    COLOR_GREEN,  COLOR_CYAN,
                                           COLOR_RED,   COLOR_MAGENTA, COLOR_YELLOW, COLOR_WHITE};
  return kPcToCurses[pc & 7];
}

std::unique_ptr<CursesSink> CursesSink::Make(bool utf8, bool colour, bool can_hide) {
  return std::make_unique<Sink>(utf8, colour, can_hide);
}

std::unique_ptr<CursesSink> CursesSink::MakeWholeLines(bool utf8, bool colour, bool can_hide,
                                                       int fd) {
  return std::make_unique<WholeLineSink>(utf8, colour, can_hide, fd);
}

bool OutputPipe::Open() {
  fd_ = fcntl(STDOUT_FILENO, F_DUPFD_CLOEXEC, 3);
  if (fd_ < 0) return false;
  out_ = fdopen(fd_, "w");
  if (!out_ || pipe2(pipe_, O_CLOEXEC | O_NONBLOCK) != 0) {
    const int saved = errno;
    Close();
    errno = saved;
    return false;
  }
  // Room for far more than a frame: curses never waits for the pipe, and
  // the pipe is emptied after every frame.
  fcntl(pipe_[1], F_SETPIPE_SZ, 1 << 20);
  return true;
}

void OutputPipe::Close() {
  if (out_)
    fclose(out_);  // closes fd_
  else if (fd_ >= 0)
    close(fd_);
  out_ = nullptr;
  fd_ = -1;
  for (int& fd : pipe_) {
    if (fd >= 0) close(fd);
    fd = -1;
  }
  len_ = 0;
}

void OutputPipe::Capture(bool on) {
  // curses keeps writing to fd_; what it refers to changes. The terminal
  // modes and the size are asked of it too, so it is the terminal itself
  // while curses resumes after a stop.
  if (fd_ >= 0) dup3(on ? pipe_[1] : STDOUT_FILENO, fd_, O_CLOEXEC);
}

void OutputPipe::Send() {
  // curses writes a frame in pieces (one at every cursor motion): the
  // pieces are collected here and go to the terminal in one write.
  if (pipe_[0] < 0) return;
  for (;;) {
    ssize_t n = read(pipe_[0], buf_.data() + len_, buf_.size() - len_);
    if (n > 0) {
      len_ += static_cast<size_t>(n);
      if (len_ == buf_.size()) buf_.resize(buf_.size() * 2);
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    break;
  }
  WriteToTerminal(std::string_view(buf_.data(), len_));
  len_ = 0;
}

void WriteToTerminal(std::string_view bytes) {
  size_t off = 0;
  while (off < bytes.size()) {
    const ssize_t n = write(STDOUT_FILENO, bytes.data() + off, bytes.size() - off);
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
}

std::string Capability(const char* name) {
  const char* s = tigetstr(const_cast<char*>(name));
  if (!s || s == reinterpret_cast<const char*>(-1)) return "";
  return s;
}

// Curses ends with the colour pair that the terminal's description calls the
// original one, which some spell as fixed colours (pcansi: white on black);
// sgr0 after it gives the terminal back its own default colours and plain
// characters.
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

}  // namespace vol::term

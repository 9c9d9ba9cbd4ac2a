// The ncurses reference for a frame: the least work a program can do to
// show the tour's screens through ncursesw, for the bytes and instructions
// per key that ncurses itself costs on the terminal's entry.
//
//   curses_floor FRAMES [--start-up] [--cursor-left]
//
// FRAMES is the tour's screens (curses_frames.h, written by the tour). The
// terminal is taken as the browser takes it (newterm on a stream of its
// own, cbreak, no echo, nonl, no typeahead check, no keypad, hidden cursor,
// colours with green on black as pair 0), and what ncurses writes is
// collected in a pipe and goes to the terminal in one write per frame, as
// the browser does. Everything a frame needs is made before the first key:
// each cell's curses form, the colour pairs, and for every step the runs of
// cells that change. For each key then: the key is read, the runs go to
// ncurses (stretches of ASCII characters with mvaddchnstr, the others with
// mvadd_wchnstr), the cursor is put on the console's focus (shown while a
// line is read, hidden otherwise), doupdate, and the output is sent. The first frame is
// drawn whole; the key after the last frame ends the program. With
// --start-up the second frame follows the first without a key, as the
// browser's main screen follows its start screen: the start-up reference.
// With --cursor-left the hidden cursor is left where the update ends
// (leaveok) and put on the console's focus only while a line is read: what
// the frames cost without the cursor placed for a reader.
//
#ifndef NCURSES_WIDECHAR
#define NCURSES_WIDECHAR 1
#endif
#include <curses.h>
#include <fcntl.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <vector>

#include "curses_frames.h"

namespace {

using vol::bench::CursesCell;
using vol::bench::CursesFrame;
using vol::bench::kFrameCols;
using vol::bench::kFrameRows;

struct Run {
  int y, x, len;
  const cchar_t* cells;
  const chtype* narrow;  // the same cells as chtype when all are ASCII
};

struct Prepared {
  cchar_t cells[kFrameRows][kFrameCols];
  chtype narrow[kFrameRows][kFrameCols];
  std::vector<Run> runs;  // what changes from the frame before
  int row, col;
  bool cursor_shown;
};

int g_curses_fd = -1;
int g_pipe[2] = {-1, -1};
char g_buf[1 << 16];

// Everything curses wrote since the last call, in one write to the terminal.
void SendOutput() {
  size_t len = 0;
  for (;;) {
    ssize_t n = read(g_pipe[0], g_buf + len, sizeof g_buf - len);
    if (n > 0) {
      len += static_cast<size_t>(n);
      if (len < sizeof g_buf) continue;
    }
    if (n < 0 && errno == EINTR) continue;
    size_t off = 0;
    while (off < len) {
      ssize_t w = write(STDOUT_FILENO, g_buf + off, len - off);
      if (w <= 0) break;
      off += static_cast<size_t>(w);
    }
    if (len < sizeof g_buf) return;
    len = 0;
  }
}

// One key: a byte, or an escape sequence (Esc O x, Esc [ ... final).
bool ReadKey() {
  char buf[64];
  size_t have = 0;
  for (;;) {
    ssize_t n = read(STDIN_FILENO, buf + have, sizeof buf - have);
    if (n <= 0) {
      if (n < 0 && errno == EINTR) continue;
      return false;
    }
    have += static_cast<size_t>(n);
    if (buf[0] != '\x1b') return true;
    if (have < 3) continue;
    if (buf[1] == 'O') return true;
    for (size_t i = 2; i < have; ++i)
      if (buf[i] >= 0x40 && buf[i] <= 0x7e) return true;
    if (have == sizeof buf) return true;
  }
}

class Pairs {
 public:
  short Get(int fg, int bg) {
    if (fg == COLOR_GREEN && bg == COLOR_BLACK) return 0;
    auto it = pairs_.find(fg * 16 + bg);
    if (it != pairs_.end()) return it->second;
    short p = next_++;
    init_pair(p, static_cast<short>(fg), static_cast<short>(bg));
    pairs_.emplace(fg * 16 + bg, p);
    return p;
  }

 private:
  std::map<int, short> pairs_;
  short next_ = 1;
};

cchar_t Wide(const CursesCell& c, Pairs& pairs) {
  cchar_t cc{};
  wchar_t w[2] = {static_cast<wchar_t>(c.glyph), 0};
  setcchar(&cc, w, c.blink ? A_BLINK : A_NORMAL, pairs.Get(c.fg, c.bg), nullptr);
  return cc;
}

chtype Narrow(const CursesCell& c, Pairs& pairs) {
  if (c.glyph < 0x20 || c.glyph >= 0x7f) return 0;
  return static_cast<chtype>(c.glyph) | (c.blink ? A_BLINK : A_NORMAL) |
         static_cast<chtype>(COLOR_PAIR(pairs.Get(c.fg, c.bg)));
}

bool SameCell(const cchar_t& a, const cchar_t& b) { return std::memcmp(&a, &b, sizeof a) == 0; }

// The frames file, whole; empty when it cannot be read.
std::vector<CursesFrame> ReadFrames(const char* path) {
  std::vector<CursesFrame> frames;
  if (FILE* f = std::fopen(path, "rb")) {
    CursesFrame fr;
    while (std::fread(&fr, sizeof fr, 1, f) == 1) frames.push_back(fr);
    std::fclose(f);
  }
  return frames;
}

// curses on the terminal, in raw mode, its output going to the pipe that
// SendOutput empties. Null (and said) when it cannot be started.
SCREEN* StartTerminal() {
  std::setlocale(LC_CTYPE, "");
  g_curses_fd = fcntl(STDOUT_FILENO, F_DUPFD_CLOEXEC, 3);
  FILE* out = g_curses_fd >= 0 ? fdopen(g_curses_fd, "w") : nullptr;
  if (!out || pipe2(g_pipe, O_CLOEXEC | O_NONBLOCK) != 0) {
    std::fprintf(stderr, "curses_floor: cannot make the output pipe\n");
    return nullptr;
  }
  fcntl(g_pipe[1], F_SETPIPE_SZ, 1 << 20);
  SCREEN* scr = newterm(std::getenv("TERM"), out, stdin);
  if (!scr) {
    std::fprintf(stderr, "curses_floor: cannot start the terminal\n");
    return nullptr;
  }
  set_term(scr);
  cbreak();
  noecho();
  nonl();
  intrflush(stdscr, FALSE);
  typeahead(-1);
  scrollok(stdscr, FALSE);
  idlok(stdscr, FALSE);
  termios t;
  tcgetattr(STDIN_FILENO, &t);
  t.c_iflag &= ~static_cast<tcflag_t>(IXON | IXOFF | ICRNL | INLCR | IGNCR | ISTRIP | INPCK);
  t.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO | IEXTEN);
  t.c_cc[VMIN] = 1;
  t.c_cc[VTIME] = 0;
  tcsetattr(STDIN_FILENO, TCSADRAIN, &t);
  def_prog_mode();
  dup3(g_pipe[1], g_curses_fd, O_CLOEXEC);
  keypad(stdscr, FALSE);
  curs_set(0);
  start_color();
  assume_default_colors(COLOR_GREEN, COLOR_BLACK);
  return scr;
}

// Each frame's cells, as cchar_t and (for ASCII) as chtype.
std::vector<Prepared> PrepareCells(const std::vector<CursesFrame>& frames) {
  Pairs pairs;
  std::vector<Prepared> prep(frames.size());
  for (size_t k = 0; k < frames.size(); ++k) {
    Prepared& p = prep[k];
    p.row = frames[k].row;
    p.col = frames[k].col;
    p.cursor_shown = frames[k].cursor_shown != 0;
    for (int r = 0; r < kFrameRows; ++r)
      for (int c = 0; c < kFrameCols; ++c) {
        p.cells[r][c] = Wide(frames[k].cells[r][c], pairs);
        p.narrow[r][c] = Narrow(frames[k].cells[r][c], pairs);
      }
  }
  return prep;
}

// The runs of frame k: the stretches of each row that differ from frame
// k - 1 (all of them for the first), ASCII stretches as chtype, the others
// as cchar_t.
void FindRuns(std::vector<Prepared>& prep, size_t k) {
  Prepared& p = prep[k];
  for (int r = 0; r < kFrameRows; ++r) {
    for (int c = 0; c < kFrameCols;) {
      if (k > 0 && SameCell(p.cells[r][c], prep[k - 1].cells[r][c])) {
        ++c;
        continue;
      }
      int e = c + 1;
      while (e < kFrameCols && (k == 0 || !SameCell(p.cells[r][e], prep[k - 1].cells[r][e]))) ++e;
      for (int a = c; a < e;) {
        const bool ascii = p.narrow[r][a] != 0;
        int b = a + 1;
        while (b < e && (p.narrow[r][b] != 0) == ascii) ++b;
        p.runs.push_back({r, a, b - a, &p.cells[r][a], ascii ? &p.narrow[r][a] : nullptr});
        a = b;
      }
      c = e;
    }
  }
}

// Shows prepared frames one after another, the cursor placed on each
// frame's focus (or, with cursor_left, only where it is shown).
class Presenter {
 public:
  explicit Presenter(bool cursor_left) : cursor_left_(cursor_left) {}

  void operator()(const Prepared& p) {
    for (const Run& r : p.runs) {
      if (r.narrow)
        mvaddchnstr(r.y, r.x, r.narrow, r.len);
      else
        mvadd_wchnstr(r.y, r.x, r.cells, r.len);
    }
    const bool show = p.cursor_shown;
    if (visible_ && !show) curs_set(0), visible_ = false;
    const bool place = show || !cursor_left_;
    if (place) move(p.row - 1, (p.col > kFrameCols ? kFrameCols : p.col) - 1);
    leaveok(stdscr, place ? FALSE : TRUE);
    wnoutrefresh(stdscr);
    doupdate();
    if (show && !visible_) curs_set(1), visible_ = true;
    SendOutput();
  }

 private:
  bool cursor_left_;
  bool visible_ = false;
};

}  // namespace

int main(int argc, char** argv) {
  const char* path = argc >= 2 ? argv[1] : nullptr;
  bool start_up = false, cursor_left = false, bad = !path;
  for (int i = 2; i < argc; ++i) {
    if (std::strcmp(argv[i], "--start-up") == 0)
      start_up = true;
    else if (std::strcmp(argv[i], "--cursor-left") == 0)
      cursor_left = true;
    else
      bad = true;
  }
  if (bad) {
    std::fprintf(stderr, "usage: %s FRAMES [--start-up] [--cursor-left]\n", argv[0]);
    return 2;
  }
  const std::vector<CursesFrame> frames = ReadFrames(path);
  if (frames.empty()) {
    std::fprintf(stderr, "curses_floor: %s: no frames\n", path);
    return 2;
  }
  SCREEN* scr = StartTerminal();
  if (!scr) return 1;

  // Everything a frame needs, before the first key.
  std::vector<Prepared> prep = PrepareCells(frames);
  for (size_t k = 0; k < prep.size(); ++k) FindRuns(prep, k);

  Presenter present(cursor_left);
  erase();
  present(prep[0]);
  for (size_t k = 1; k < prep.size(); ++k) {
    if (!(start_up && k == 1) && !ReadKey()) break;
    present(prep[k]);
  }
  ReadKey();
  curs_set(1);
  endwin();
  SendOutput();
  delscreen(scr);
  return 0;
}

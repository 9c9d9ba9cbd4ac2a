#include "screen_cost.h"

// terminfo (ncurses' low-level part) for the entry's strings; its macros
// stay in this file.
#include <curses.h>
#include <term.h>

#include <algorithm>
#include <climits>
#include <cstring>
#include <map>
#include <memory>
#include <vector>

#include "base/cp437.h"

namespace vol::bench {
namespace {

constexpr int kInf = INT_MAX / 4;
constexpr int kCells = kRows * kCols;

// PC colour numbers to the terminal's (ANSI) numbers.
constexpr int kPcToAnsi[8] = {0, 4, 2, 6, 1, 5, 3, 7};

int TermFg(const Cell& c) {
  int pc = c.fg & 15;
  return kPcToAnsi[pc & 7] + (pc >= 8 ? 8 : 0);
}
int TermBg(const Cell& c) { return kPcToAnsi[c.bg & 7]; }
int TermBlink(const Cell& c) { return (c.fg & 16) ? 1 : 0; }
bool Blank(const Cell& c) { return c.ch == ' ' || c.ch == 0; }

char32_t Glyph(const Cell& c) { return Blank(c) ? U' ' : Cp437ToUnicode(c.ch); }

int GlyphBytes(const Cell& c) {
  char32_t u = Glyph(c);
  return u < 0x80 ? 1 : u < 0x800 ? 2 : u < 0x10000 ? 3 : 4;
}

// ------------------------------------------------------------ the entry

// The lengths of the entry's strings for every argument the screen needs.
struct Caps {
  int cup[kRows][kCols];
  int hpa[kCols], vpa[kRows];
  int cuf[kCols + 1], cub[kCols + 1], cud[kRows + 1], cuu[kRows + 1];  // by count
  int cr = kInf, home = kInf, el = kInf;
  int ech[kCols + 1], rep[kCols + 1];  // by count; rep includes the character
  // SGR parameters as ANSI text, when the entry's strings are "\E[...m":
  // then changes join in one sequence.
  bool ansi_sgr = false;
  int fg_param[16], bg_param[8], blink_on = 1, blink_off = 2;
};

const char* Str(const char* name) {
  char* s = tigetstr(const_cast<char*>(name));
  return s && s != reinterpret_cast<char*>(-1) ? s : nullptr;
}

int Len1(const char* cap, int a) {
  if (!cap) return kInf;
  const char* s = tiparm(cap, a);
  return s ? static_cast<int>(std::strlen(s)) : kInf;
}
int Len2(const char* cap, int a, int b) {
  if (!cap) return kInf;
  const char* s = tiparm(cap, a, b);
  return s ? static_cast<int>(std::strlen(s)) : kInf;
}
int Plain(const char* cap) { return cap ? static_cast<int>(std::strlen(cap)) : kInf; }

// "\E[32m" -> length of "32"; -1 when not of that form.
int AnsiParam(const char* s) {
  if (!s) return -1;
  size_t n = std::strlen(s);
  if (n < 4 || s[0] != '\033' || s[1] != '[' || s[n - 1] != 'm') return -1;
  for (size_t i = 2; i + 1 < n; ++i)
    if (!(s[i] >= '0' && s[i] <= '9') && s[i] != ';') return -1;
  return static_cast<int>(n - 3);
}

Caps LoadCaps(const std::string& term) {
  Caps c{};
  TERMINAL* saved = cur_term;
  int err = 0;
  bool ok = setupterm(const_cast<char*>(term.c_str()), -1, &err) == OK;
  auto min_rep = [](int one, int n) { return one >= kInf ? kInf : one * n; };
  const char* cup = ok ? Str("cup") : nullptr;
  const char* hpa = ok ? Str("hpa") : nullptr;
  const char* vpa = ok ? Str("vpa") : nullptr;
  const char* cuf = ok ? Str("cuf") : nullptr;
  const char* cub = ok ? Str("cub") : nullptr;
  const char* cud = ok ? Str("cud") : nullptr;
  const char* cuu = ok ? Str("cuu") : nullptr;
  const char* ech = ok ? Str("ech") : nullptr;
  const char* rep = ok ? Str("rep") : nullptr;
  const int cuf1 = Plain(ok ? Str("cuf1") : nullptr), cub1 = Plain(ok ? Str("cub1") : nullptr);
  const int cud1 = Plain(ok ? Str("cud1") : nullptr), cuu1 = Plain(ok ? Str("cuu1") : nullptr);
  for (int r = 0; r < kRows; ++r)
    for (int k = 0; k < kCols; ++k) c.cup[r][k] = Len2(cup, r, k);
  for (int k = 0; k < kCols; ++k) c.hpa[k] = Len1(hpa, k);
  for (int r = 0; r < kRows; ++r) c.vpa[r] = Len1(vpa, r);
  c.cuf[0] = c.cub[0] = c.cud[0] = c.cuu[0] = 0;
  c.ech[0] = c.rep[0] = kInf;
  for (int n = 1; n <= kCols; ++n) {
    c.cuf[n] = std::min(Len1(cuf, n), min_rep(cuf1, n));
    c.cub[n] = std::min(Len1(cub, n), min_rep(cub1, n));
    c.ech[n] = Len1(ech, n);
    c.rep[n] = rep ? Len2(rep, 'x', n) : kInf;
  }
  for (int n = 1; n <= kRows; ++n) {
    c.cud[n] = std::min(Len1(cud, n), min_rep(cud1, n));
    c.cuu[n] = std::min(Len1(cuu, n), min_rep(cuu1, n));
  }
  c.cr = Plain(ok ? Str("cr") : nullptr);
  c.home = Plain(ok ? Str("home") : nullptr);
  c.el = Plain(ok ? Str("el") : nullptr);
  const char* setaf = ok ? Str("setaf") : nullptr;
  const char* setab = ok ? Str("setab") : nullptr;
  c.ansi_sgr = setaf && setab;
  for (int k = 0; k < 16 && c.ansi_sgr; ++k) {
    c.fg_param[k] = setaf ? AnsiParam(tiparm(setaf, k)) : -1;
    c.ansi_sgr = c.fg_param[k] > 0;
  }
  for (int k = 0; k < 8 && c.ansi_sgr; ++k) {
    c.bg_param[k] = setab ? AnsiParam(tiparm(setab, k)) : -1;
    c.ansi_sgr = c.bg_param[k] > 0;
  }
  if (!c.ansi_sgr) {
    // Not an ANSI entry: the xterm figures, as the tour's terminal is one.
    for (int k = 0; k < 16; ++k) c.fg_param[k] = 2;
    for (int k = 0; k < 8; ++k) c.bg_param[k] = 2;
  }
  if (ok) del_curterm(cur_term);
  set_curterm(saved);
  return c;
}

const Caps& CapsFor(const std::string& term) {
  static std::map<std::string, Caps> cache;
  auto it = cache.find(term);
  if (it == cache.end()) it = cache.emplace(term, LoadCaps(term)).first;
  return it->second;
}

// ------------------------------------------------------------ attributes

// The terminal's attributes, each -1 while unknown.
struct Sgr {
  int fg = -1, bg = -1, blink = -1;
  int Index() const { return ((fg + 1) * 9 + (bg + 1)) * 3 + (blink + 1); }
  static Sgr FromIndex(int i) { return Sgr{i / 27 - 1, (i / 3) % 9 - 1, i % 3 - 1}; }
};
constexpr int kSgrStates = 17 * 9 * 3;

// One SGR that sets the attributes of `to` that differ from `from`.
int SgrCost(const Caps& caps, const Sgr& from, const Sgr& to) {
  int params = 0, len = 0;
  if (to.bg != from.bg) ++params, len += caps.bg_param[to.bg];
  if (to.fg != from.fg) ++params, len += caps.fg_param[to.fg];
  if (to.blink != from.blink) ++params, len += to.blink ? caps.blink_on : caps.blink_off;
  if (params == 0) return 0;
  return 2 + len + (params - 1) + 1;
}

// ------------------------------------------------------------ the search

int Horizontal(const Caps& c, int from, int to) {
  if (from == to) return 0;
  int best = c.hpa[to];
  best = std::min(best, c.cr + c.cuf[to]);
  if (to > from) best = std::min(best, c.cuf[to - from]);
  if (to < from) best = std::min(best, c.cub[from - to]);
  return best;
}

// Cursor motion from (pr, pc) (pr < 0: unknown; pending: column 80 was just
// written and the wrap waits) to (r, k), all from 0.
int Motion(const Caps& c, int pr, int pc, bool pending, int r, int k) {
  if (pr == r && pc == k && !pending) return 0;
  int best = c.cup[r][k];
  if (r == 0 && k == 0) best = std::min(best, c.home);
  if (pr < 0) return best;
  if (pr == r) return std::min(best, Horizontal(c, pc, k));
  int vertical = std::min(c.vpa[r], r > pr ? c.cud[r - pr] : c.cuu[pr - r]);
  return std::min(best, vertical + Horizontal(c, pc, k));
}

struct Search {
  const Caps& caps;
  const Grid& before;
  const Grid& after;
  bool changed[kCells];
  int next_changed[kCells + 1];
  // cost[i][sgr][pending]: all work before cell i is done and the next
  // write lands on cell i; pending: the cursor waits at the end of the row
  // before (column 80 was written).
  std::vector<int> cost;
  int best_done = kInf;
  TermModel best_end;
  int park_row = -1, park_col = -1;  // where the cursor is left, from 0; -1: anywhere

  Search(const Caps& c, const Grid& b, const Grid& a)
      : caps(c), before(b), after(a), cost((kCells + 1) * kSgrStates * 2, kInf) {
    next_changed[kCells] = kCells;
    for (int i = kCells - 1; i >= 0; --i) {
      changed[i] = !LooksSame(b[i / kCols][i % kCols], a[i / kCols][i % kCols]);
      next_changed[i] = changed[i] ? i : next_changed[i + 1];
    }
  }

  const Cell& At(int i) const { return after[i / kCols][i % kCols]; }
  int& Cost(int i, int sgr, bool pending) { return cost[(i * kSgrStates + sgr) * 2 + pending]; }
  void Relax(int i, const Sgr& s, bool pending, int v) {
    int& c = Cost(i, s.Index(), pending);
    if (v < c) c = v;
  }
  void Done(int v, int row, int col, const Sgr& s) {
    if (park_row >= 0) {
      // col is kCols where the cursor waits at the end of the row.
      const bool pending = col >= kCols;
      v += Motion(caps, row, pending ? kCols - 1 : col, pending, park_row, park_col);
      row = park_row;
      col = park_col;
    }
    if (v >= best_done) return;
    best_done = v;
    best_end = TermModel{row + 1, col + 1, s.fg, s.bg, s.blink};
  }

  // From the cursor at (pr, pc) with attributes s, nothing left to do
  // before cell `from`: on to every cell where the next work may begin.
  void Skip(int v, int pr, int pc, bool pending, const Sgr& s, int from) {
    const int n = next_changed[from];
    if (n == kCells) {
      Done(v, pr, pending ? kCols : pc, s);
      return;
    }
    const int first = std::max(from, n / kCols * kCols);
    for (int j = first; j <= n; ++j) {
      const int r = j / kCols, k = j % kCols;
      if (pending && k == 0 && r == pr + 1) Relax(j, s, true, v);  // the wrap takes it there
      int m = Motion(caps, pr, pending ? kCols - 1 : pc, pending, r, k);
      if (m < kInf) Relax(j, s, false, v + m);
    }
  }

  void Expand(int i, int sgr, bool pending) {
    const int v = Cost(i, sgr, pending);
    if (v >= kInf) return;
    const Sgr s = Sgr::FromIndex(sgr);
    const int r = i / kCols, k = i % kCols;
    if (next_changed[i] == kCells) {
      Done(v, pending ? r - 1 : r, pending ? kCols : k, s);
      return;
    }
    const Cell& cell = At(i);
    const bool blank = Blank(cell);
    const bool ends_row = k == kCols - 1;
    // Write the cell in its attributes.
    const Sgr look{TermFg(cell), TermBg(cell), TermBlink(cell)};
    Relax(i + 1, look, ends_row, v + SgrCost(caps, s, look) + GlyphBytes(cell));
    if (!pending) {
      // Repeat an ASCII character over the cells that look like it.
      if (Glyph(cell) < 0x80 && caps.rep[2] < kInf) {
        const Sgr t = look;
        const int sgr_cost = SgrCost(caps, s, t);
        for (int n = 2; k + n <= kCols && LooksSame(At(i + n - 1), cell); ++n)
          Relax(i + n, t, k + n == kCols, v + sgr_cost + caps.rep[n]);
      }
      // Erase cells with the current attributes; the cursor stays.
      if (blank && s.bg == look.bg && s.fg == look.fg && s.blink == look.blink) {
        int n = 0;
        while (k + n < kCols && LooksSame(At(i + n), cell)) ++n;
        if (caps.ech[1] < kInf)
          for (int e = 1; e <= n; ++e) Skip(v + caps.ech[e], r, k, false, s, i + e);
        if (k + n == kCols && caps.el < kInf) Skip(v + caps.el, r, k, false, s, (r + 1) * kCols);
      }
    }
    // Pass an unchanged cell without writing it.
    if (!changed[i]) Skip(v, pending ? r - 1 : r, pending ? kCols - 1 : k, pending, s, i + 1);
  }

  size_t Run(const TermModel& t) {
    const Sgr s0{t.fg, t.bg, t.blink};
    const bool pending0 = t.col == kCols + 1;
    Skip(0, t.row - 1, pending0 ? kCols - 1 : t.col - 1, pending0, s0, 0);
    for (int i = 0; i < kCells; ++i)
      for (int sgr = 0; sgr < kSgrStates; ++sgr)
        for (int p = 0; p < 2; ++p) Expand(i, sgr, p);
    for (int sgr = 0; sgr < kSgrStates; ++sgr)
      for (int p = 0; p < 2; ++p)
        if (Cost(kCells, sgr, p) < kInf) {
          const Sgr s = Sgr::FromIndex(sgr);
          Done(Cost(kCells, sgr, p), kRows - 1, kCols, s);
        }
    return static_cast<size_t>(best_done);
  }
};

// ------------------------------------------------------------ full repaint

size_t SgrBytesFull(TermModel& t, const Cell& c) {
  const bool blank = false;  // a blank's colours count too
  size_t params = 0, len = 0;
  auto add = [&](size_t n) {
    ++params;
    len += n;
  };
  if (t.bg != TermBg(c)) add(2);
  if (!blank) {
    if (t.fg != TermFg(c)) add(2);
    if (t.blink != TermBlink(c)) add(TermBlink(c) ? 1 : 2);
  }
  t.bg = TermBg(c);
  if (!blank) {
    t.fg = TermFg(c);
    t.blink = TermBlink(c);
  }
  return params == 0 ? 0 : 2 + len + (params - 1) + 1;
}

}  // namespace

bool LooksSame(const Cell& a, const Cell& b) {
  // A blank's colour and blinking count: the screens are defined with them.
  if (Blank(a) && Blank(b))
    return TermBg(a) == TermBg(b) && TermFg(a) == TermFg(b) && TermBlink(a) == TermBlink(b);
  return a.ch == b.ch && TermFg(a) == TermFg(b) && TermBg(a) == TermBg(b) &&
         TermBlink(a) == TermBlink(b);
}

size_t LeastBytes(const Grid& before, const Grid& after, TermModel& t, int row, int col,
                  const std::string& term) {
  auto search = std::make_unique<Search>(CapsFor(term), before, after);
  if (row > 0) {
    search->park_row = row - 1;
    search->park_col = std::min(col, kCols) - 1;
  }
  size_t n = search->Run(t);
  if (search->best_done < kInf) t = search->best_end;
  return n;
}

size_t FullRepaintBytes(const Grid& g) {
  TermModel t;
  size_t n = 2 + 1;  // CUP to the top left
  for (int r = 1; r <= kRows; ++r) {
    if (r > 1) n += 2;  // CR LF
    for (int c = 1; c <= kCols; ++c)
      n += SgrBytesFull(t, g[r - 1][c - 1]) + GlyphBytes(g[r - 1][c - 1]);
  }
  return n;
}

}  // namespace vol::bench

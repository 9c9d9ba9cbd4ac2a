#include "screen_cost.h"

#include <algorithm>
#include <climits>

#include "base/cp437.h"

namespace vol::bench {
namespace {

// PC colour numbers to the terminal's (ANSI) numbers.
constexpr int kPcToAnsi[8] = {0, 4, 2, 6, 1, 5, 3, 7};

int TermFg(const Cell& c) {
  int pc = c.fg & 15;
  return kPcToAnsi[pc & 7] + (pc >= 8 ? 8 : 0);
}
int TermBg(const Cell& c) { return kPcToAnsi[c.bg & 7]; }
int TermBlink(const Cell& c) { return (c.fg & 16) ? 1 : 0; }
bool Blank(const Cell& c) { return c.ch == ' ' || c.ch == 0 || c.ch == 0xFF; }

int Digits(int n) {
  int d = 1;
  while (n >= 10) {
    n /= 10;
    ++d;
  }
  return d;
}

size_t GlyphBytes(const Cell& c) {
  char32_t u = c.ch == 0 ? U' ' : Cp437ToUnicode(c.ch);
  return u < 0x80 ? 1 : u < 0x800 ? 2 : u < 0x10000 ? 3 : 4;
}

// One SGR that sets just the attributes that differ (0 when none does).
// A blank needs only its background.
size_t SgrBytes(const TermModel& t, const Cell& c, bool blank_only_bg) {
  size_t params = 0, len = 0;
  auto add = [&](size_t n) {
    ++params;
    len += n;
  };
  if (t.bg != TermBg(c)) add(2);
  if (!blank_only_bg) {
    if (t.fg != TermFg(c)) add(2);
    if (t.blink != TermBlink(c)) add(TermBlink(c) ? 1 : 2);
  }
  if (params == 0) return 0;
  return 2 + len + (params - 1) + 1;
}

void ApplySgr(TermModel& t, const Cell& c, bool blank_only_bg) {
  t.bg = TermBg(c);
  if (!blank_only_bg) {
    t.fg = TermFg(c);
    t.blink = TermBlink(c);
  }
}

// Writes one cell at the cursor.
size_t WriteCell(TermModel& t, const Cell& c) {
  bool blank = Blank(c);
  size_t n = SgrBytes(t, c, blank) + GlyphBytes(c);
  ApplySgr(t, c, blank);
  ++t.col;  // 81: the wrap waits, as on xterm
  return n;
}

size_t Cup(int r, int c) {
  return 2 + (r > 1 ? Digits(r) : 0) + (c > 1 ? 1 + Digits(c) : 0) + 1;
}
size_t Csi1(int n) { return n == 1 ? 3 : 3 + Digits(n); }  // CUF, CUB, CUD, ECH, REP, HPA, VPA

// The cheapest motion within a row from column c0 (known) to c.
size_t Horizontal(int c0, int c) {
  if (c0 == c) return 0;
  size_t best = Csi1(c) /* HPA */;
  best = std::min(best, 1 + (c > 1 ? Csi1(c - 1) : 0) /* CR, CUF */);
  if (c0 <= 80) {
    if (c > c0) best = std::min(best, Csi1(c - c0));
    if (c < c0) best = std::min({best, Csi1(c0 - c), static_cast<size_t>(c0 - c) /* BS */});
  }
  return best;
}

// Cursor motion to (r, c), or rewriting the cells between when that is
// cheaper (same row, cells that need no attribute change).
size_t Move(TermModel& t, const Grid& after, int r, int c) {
  size_t best = Cup(r, c);
  if (t.row > 0 && t.col > 0) {
    if (t.row == r) {
      best = std::min(best, Horizontal(t.col, c));
      if (t.col < c) {
        size_t gap = 0;
        bool ok = true;
        for (int x = t.col; x < c && ok; ++x) {
          const Cell& g = after[r - 1][x - 1];
          ok = SgrBytes(t, g, Blank(g)) == 0;
          gap += GlyphBytes(g);
        }
        if (ok) best = std::min(best, gap);
      }
    } else {
      int down = r - t.row;
      size_t vert = Csi1(r) /* VPA */;
      if (down > 0) vert = std::min(vert, std::min(static_cast<size_t>(down) /* LF */, Csi1(down)));
      if (down < 0) vert = std::min(vert, Csi1(-down) /* CUU */);
      // Vertical motion keeps the column (80 when a wrap was waiting).
      size_t from_col = Horizontal(std::min(t.col, 80), c);
      best = std::min(best, vert + from_col);
    }
  }
  t.row = r;
  t.col = c;
  return best;
}

// Row r's changed cells, each written in turn.
size_t Row(TermModel& t, const Grid& before, const Grid& after, int r) {
  size_t n = 0;
  for (int c = 1; c <= kCols; ++c) {
    if (LooksSame(before[r - 1][c - 1], after[r - 1][c - 1])) continue;
    n += Move(t, after, r, c);
    n += WriteCell(t, after[r - 1][c - 1]);
  }
  return n;
}

}  // namespace

bool LooksSame(const Cell& a, const Cell& b) {
  if (Blank(a) && Blank(b)) return TermBg(a) == TermBg(b);
  return a.ch == b.ch && TermFg(a) == TermFg(b) && TermBg(a) == TermBg(b) &&
         TermBlink(a) == TermBlink(b);
}

size_t LeastBytes(const Grid& before, const Grid& after, TermModel& t) {
  size_t n = 0;
  for (int r = 1; r <= kRows; ++r) n += Row(t, before, after, r);
  return n;
}

size_t FullRepaintBytes(const Grid& g) {
  TermModel t;
  size_t n = Cup(1, 1);
  for (int r = 1; r <= kRows; ++r) {
    if (r > 1) n += 2;  // CR LF
    for (int c = 1; c <= kCols; ++c) n += WriteCell(t, g[r - 1][c - 1]);
  }
  return n;
}

}  // namespace vol::bench

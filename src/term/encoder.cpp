/*
 * Brings a terminal from what it shows to what is wanted in few bytes. Put, Clear and Notice set
 * the wanted cells and mark rows dirty; Flush runs EncodeRow on those rows, which finds the
 * cheapest mix of writing, repeating, erasing and moving and sends it through MoveTo and Sgr into
 * the output string. The recorded cursor, attributes and shown cells must mirror the terminal,
 * since the next choice builds on them; Forget drops them. Resize must run before drawing, as it
 * makes the grids and length tables.
 */
#include "term/encoder.h"

// terminfo only (ncurses' low-level part); its macros stay in this file.
#ifndef NCURSES_WIDECHAR
#define NCURSES_WIDECHAR 1
#endif
#include <curses.h>
#include <term.h>

#include <algorithm>
#include <climits>
#include <cstring>

#include "base/cp437.h"
#include "term/notice.h"

namespace vol::term {
namespace {

// The cost of what the terminal cannot do. A quarter of INT_MAX lets up to four such costs be
// added without overflow.
constexpr int kInf = INT_MAX / 4;

// PC colour numbers (blue = 1, red = 4) to the terminal's (ANSI) numbers.
constexpr int8_t kPcToAnsi[8] = {0, 4, 2, 6, 1, 5, 3, 7};

// tigetstr gives null for an absent capability and (char*)-1 for a name that is no string
// capability; both become the empty string, which stands for absent from here on.
std::string Cap(const char* name) {
  char* s = tigetstr(const_cast<char*>(name));
  return s && s != reinterpret_cast<char*>(-1) ? std::string(s) : std::string();
}

// "\E[32m" -> "32"; "" when not an ANSI SGR.
std::string SgrParam(const char* s) {
  if (!s) return "";
  size_t n = std::strlen(s);
  if (n < 4 || s[0] != '\033' || s[1] != '[' || s[n - 1] != 'm') return "";
  for (size_t i = 2; i + 1 < n; ++i)
    if (!(s[i] >= '0' && s[i] <= '9')) return "";
  return std::string(s + 2, n - 3);
}

// The result of tiparm lies in a buffer that its next call may reuse, hence the copy into a
// string.
std::string Parm1(const std::string& cap, int a) {
  if (cap.empty()) return "";
  const char* s = tiparm(cap.c_str(), a);
  return s ? s : "";
}
std::string Parm2(const std::string& cap, int a, int b) {
  if (cap.empty()) return "";
  const char* s = tiparm(cap.c_str(), a, b);
  return s ? s : "";
}
int Len(const std::string& s) { return s.empty() ? kInf : static_cast<int>(s.size()); }

void Utf8(char32_t u, std::string* out) {
  if (u < 0x80) {
    out->push_back(static_cast<char>(u));
  } else if (u < 0x800) {
    out->push_back(static_cast<char>(0xC0 | (u >> 6)));
    out->push_back(static_cast<char>(0x80 | (u & 0x3F)));
  } else {
    out->push_back(static_cast<char>(0xE0 | (u >> 12)));
    out->push_back(static_cast<char>(0x80 | ((u >> 6) & 0x3F)));
    out->push_back(static_cast<char>(0x80 | (u & 0x3F)));
  }
}
// Must agree with Utf8, as EncodeRow prices a character with it. U+2500 takes three bytes: E2 94
// 80.
int Utf8Len(char32_t u) { return u < 0x80 ? 1 : u < 0x800 ? 2 : 3; }

}  // namespace

// Fills a local copy and moves it into *e at the end, so a refusal leaves *e as it was. Refused
// are terminals without cup, clear, setaf or setab, with fewer than 16 colours, or with a colour
// not set by a single SGR number.
bool LoadEntryStrings(EntryStrings* e) {
  EntryStrings s;
  s.cup = Cap("cup");
  if (s.cup.empty() || tigetnum(const_cast<char*>("colors")) < 16) return false;
  s.hpa = Cap("hpa");
  s.vpa = Cap("vpa");
  s.cuf = Cap("cuf");
  s.cub = Cap("cub");
  s.cud = Cap("cud");
  s.cuu = Cap("cuu");
  s.cuf1 = Cap("cuf1");
  s.cub1 = Cap("cub1");
  s.cud1 = Cap("cud1");
  s.cuu1 = Cap("cuu1");
  s.cr = Cap("cr");
  s.home = Cap("home");
  s.el = Cap("el");
  s.ech = Cap("ech");
  s.rep = Cap("rep");
  s.clear = Cap("clear");
  s.bel = Cap("bel");
  const std::string setaf = Cap("setaf"), setab = Cap("setab");
  if (setaf.empty() || setab.empty() || s.clear.empty()) return false;
  for (int k = 0; k < 16; ++k) {
    s.fg[k] = SgrParam(tiparm(setaf.c_str(), k));
    if (s.fg[k].empty()) return false;
  }
  for (int k = 0; k < 8; ++k) {
    s.bg[k] = SgrParam(tiparm(setab.c_str(), k));
    if (s.bg[k].empty()) return false;
  }
  s.blink = Cap("blink") == "\033[5m";
  s.bce = tigetflag(const_cast<char*>("bce")) > 0;
  *e = std::move(s);
  return true;
}

Encoder::Encoder(EntryStrings strings, std::string* out, bool can_hide)
    : s_(std::move(strings)), out_(out), can_hide_(can_hide), visible_(!can_hide) {}

Encoder::~Encoder() = default;

// Makes the grids and works out the byte lengths of motions, erases and repeats once, so that
// EncodeRow can compare costs by table lookup. Wanted cells start as blanks in green on black, and
// the next Flush redraws everything.
void Encoder::Resize(int rows, int cols) {
  rows_ = rows;
  cols_ = cols;
  shown_.assign(static_cast<size_t>(rows) * cols, Shown{});
  wanted_.assign(static_cast<size_t>(rows) * cols, Shown{U' ', 2, 0, 0, true});
  dirty_rows_.assign(static_cast<size_t>(rows), 1);
  cup_len_.resize(static_cast<size_t>(rows) * cols);
  for (int y = 0; y < rows; ++y)
    for (int x = 0; x < cols; ++x) cup_len_[static_cast<size_t>(y) * cols + x] = Len(Parm2(s_.cup, y, x));
  // The cheaper of one counted string and n single steps. With "\E[3D" and a one-byte backspace,
  // three steps left cost 3 bytes, not 4; ten cost 5, not 10.
  auto by_count = [](const std::string& cap, const std::string& one, int n) {
    int best = Len(Parm1(cap, n));
    if (!one.empty() && one.size() * static_cast<size_t>(n) < static_cast<size_t>(best))
      best = static_cast<int>(one.size()) * n;
    return best;
  };
  hpa_len_.assign(static_cast<size_t>(cols) + 1, kInf);
  cuf_len_.assign(static_cast<size_t>(cols) + 1, 0);
  cub_len_.assign(static_cast<size_t>(cols) + 1, 0);
  ech_len_.assign(static_cast<size_t>(cols) + 1, kInf);
  rep_len_.assign(static_cast<size_t>(cols) + 1, kInf);
  for (int n = 0; n < cols; ++n) hpa_len_[n] = Len(Parm1(s_.hpa, n));
  for (int n = 1; n <= cols; ++n) {
    cuf_len_[n] = by_count(s_.cuf, s_.cuf1, n);
    cub_len_[n] = by_count(s_.cub, s_.cub1, n);
    ech_len_[n] = Len(Parm1(s_.ech, n));
    if (n >= 2 && !s_.rep.empty()) rep_len_[n] = Len(Parm2(s_.rep, 'x', n));
  }
  vpa_len_.assign(static_cast<size_t>(rows) + 1, kInf);
  cud_len_.assign(static_cast<size_t>(rows) + 1, 0);
  cuu_len_.assign(static_cast<size_t>(rows) + 1, 0);
  for (int n = 0; n < rows; ++n) vpa_len_[n] = Len(Parm1(s_.vpa, n));
  for (int n = 1; n <= rows; ++n) {
    cud_len_[n] = by_count(s_.cud, s_.cud1, n);
    cuu_len_[n] = by_count(s_.cuu, s_.cuu1, n);
  }
  cr_len_ = Len(s_.cr);
  el_len_ = Len(s_.el);
  Forget();
}

// For when the terminal's contents are no longer known. A cursor at -1 leaves cup as the only
// motion, and an unknown cell matches nothing, so the next Flush draws all of it again; the wanted
// cells stay.
void Encoder::Forget() {
  cy_ = cx_ = -1;
  attr_ = Attr{};
  for (Shown& c : shown_) c.known = false;
  std::fill(dirty_rows_.begin(), dirty_rows_.end(), 1);
}

bool Encoder::Looks(const Shown& a, const Shown& b) const {
  // A blank's colour and blinking count too: the screens are defined with them.
  if (!a.known || !b.known) return false;
  return a.ch == b.ch && a.fg == b.fg && a.bg == b.bg && (!s_.blink || a.blink == b.blink);
}

void Encoder::Clear() {
  // Erased in green on black, the screen's normal colours.
  Sgr(Attr{2, 0, 0});
  *out_ += s_.clear;
  cy_ = cx_ = 0;
  for (size_t i = 0; i < shown_.size(); ++i) {
    // Only with bce do erased cells take the current background, so only then are they recorded as
    // shown blanks in green on black.
    shown_[i] = s_.bce ? Shown{U' ', 2, 0, 0, true} : Shown{};
    wanted_[i] = Shown{U' ', 2, 0, 0, true};
  }
  std::fill(dirty_rows_.begin(), dirty_rows_.end(), 1);
}

// Cells outside the screen are ignored. The low four bits of c.fg are the colour and the value 16
// is blinking: 28 is 16 + 12, blinking light red, and 12 becomes kPcToAnsi[4] + 8 = 9.
void Encoder::Put(int y, int x, const Cell& c) {
  if (y < 0 || y >= rows_ || x < 0 || x >= cols_) return;
  const int fg = c.fg & 15;
  Shown w;
  w.ch = c.ch == 0 || c.ch == ' ' ? U' ' : Cp437ToUnicode(c.ch);
  w.fg = static_cast<int8_t>(kPcToAnsi[fg & 7] + (fg >= 8 ? 8 : 0));
  w.bg = kPcToAnsi[c.bg & 7];
  w.blink = (c.fg & 16) && s_.blink ? 1 : 0;
  w.known = true;
  wanted_[static_cast<size_t>(y) * cols_ + x] = w;
  dirty_rows_[static_cast<size_t>(y)] = 1;
}

void Encoder::Notice(int rows, int cols) {
  // One block in the middle, its lines starting in one column.
  const std::vector<std::string> text = NoticeLines(rows, cols);
  size_t width = 0;
  for (const auto& l : text) width = std::max(width, l.size());
  const int top = std::max(0, (rows - static_cast<int>(text.size())) / 2);
  const int left = std::max(0, (cols - static_cast<int>(width)) / 2);
  for (size_t k = 0; k < text.size() && top + static_cast<int>(k) < rows_; ++k) {
    const int y = top + static_cast<int>(k);
    for (size_t i = 0; i < text[k].size() && left + static_cast<int>(i) < cols_; ++i) {
      const auto ch = static_cast<unsigned char>(text[k][i]);
      wanted_[static_cast<size_t>(y) * cols_ + left + i] = Shown{ch, 2, 0, 0, true};
    }
    dirty_rows_[static_cast<size_t>(y)] = 1;
  }
}

// ------------------------------------------------------------ motion

int Encoder::Horizontal(int from, int to) const {
  if (from == to) return 0;
  int best = hpa_len_[to];
  if (cr_len_ < kInf) best = std::min(best, cr_len_ + cuf_len_[to]);
  if (to > from) best = std::min(best, cuf_len_[to - from]);
  if (to < from) best = std::min(best, cub_len_[from - to]);
  return best;
}

// The length in bytes of the motion MoveTo will look for, so the two must consider the same
// candidates. A negative place is an unknown one, which only cup can leave.
int Encoder::MotionCost(int fy, int fx, int y, int x) const {
  if (fy == y && fx == x) return 0;
  int best = cup_len_[static_cast<size_t>(y) * cols_ + x];
  if (fy < 0 || fx < 0) return best;
  const int from_x = std::min(fx, cols_ - 1);  // a waiting wrap is the last column to a motion
  if (fy == y) return std::min(best, Horizontal(from_x, x));
  const int vertical = std::min(vpa_len_[y], y > fy ? cud_len_[y - fy] : cuu_len_[fy - y]);
  return std::min(best, vertical + Horizontal(from_x, x));
}

void Encoder::MoveTo(int y, int x) {
  if (cy_ == y && cx_ == x) return;
  const int target = MotionCost(cy_, cx_, y, x);
  auto horizontal = [&](int from, int to, std::string* out) {
    if (from == to) return;
    const int best = Horizontal(from, to);
    auto counted = [&](const std::string& cap, const std::string& one, int n) {
      std::string p = Parm1(cap, n);
      if (!one.empty() && (p.empty() || one.size() * static_cast<size_t>(n) < p.size())) {
        p.clear();
        for (int i = 0; i < n; ++i) p += one;
      }
      return p;
    };
    if (to > from && cuf_len_[to - from] == best) *out += counted(s_.cuf, s_.cuf1, to - from);
    else if (to < from && cub_len_[from - to] == best) *out += counted(s_.cub, s_.cub1, from - to);
    else if (hpa_len_[to] == best) *out += Parm1(s_.hpa, to);
    else *out += s_.cr + (to > 0 ? counted(s_.cuf, s_.cuf1, to) : std::string());
  };
  std::string m;
  if (cy_ >= 0 && cx_ >= 0) {
    const int from_x = std::min(cx_, cols_ - 1);
    if (cy_ == y) {
      if (Horizontal(from_x, x) == target) horizontal(from_x, x, &m);
    } else {
      const int dv = y > cy_ ? cud_len_[y - cy_] : cuu_len_[cy_ - y];
      const int v = std::min(vpa_len_[y], dv);
      if (v + Horizontal(from_x, x) == target) {
        if (vpa_len_[y] <= dv) {
          m = Parm1(s_.vpa, y);
        } else {
          const int n = y > cy_ ? y - cy_ : cy_ - y;
          const std::string& cap = y > cy_ ? s_.cud : s_.cuu;
          const std::string& one = y > cy_ ? s_.cud1 : s_.cuu1;
          std::string p = Parm1(cap, n);
          if (!one.empty() && (p.empty() || one.size() * static_cast<size_t>(n) < p.size())) {
            p.clear();
            for (int i = 0; i < n; ++i) p += one;
          }
          m = p;
        }
        horizontal(from_x, x, &m);
      }
    }
  }
  // cup covers the rest: an unknown place, a cost that was cup's own, and a cursor waiting past
  // the last column that is sent to that column, for which no other motion was built.
  if (m.empty() || static_cast<int>(m.size()) != target) m = Parm2(s_.cup, y, x);
  *out_ += m;
  cy_ = y;
  cx_ = x;
}

// ------------------------------------------------------------ attributes

void Encoder::Sgr(const Attr& to) {
  // Sends only what differs from attr_, joined into one sequence: with the ANSI numbers,
  // background 4 and foreground 7 give "\E[44;37m". A negative field in `to` sends nothing.
  std::string p;
  auto add = [&](const std::string& param) {
    if (!p.empty()) p += ';';
    p += param;
  };
  if (to.bg != attr_.bg && to.bg >= 0) add(s_.bg[to.bg]);
  if (to.fg != attr_.fg && to.fg >= 0) add(s_.fg[to.fg]);
  if (s_.blink && to.blink != attr_.blink && to.blink >= 0) add(to.blink ? "5" : "25");
  if (p.empty()) return;
  *out_ += "\033[" + p + "m";
  attr_ = to;
}

// ------------------------------------------------------------ one row

void Encoder::EncodeRow(int y) {
  // Finds the shortest byte string for the row as a cheapest path. A node is a column reached with
  // certain attributes, with or without a pending wrap; an edge is a write, repeat, erase or skip
  // priced in bytes. Edges lead only to higher columns, so one pass from left to right settles a
  // node's cost before the node is used.
  const int w = cols_;
  const Shown* want = &wanted_[static_cast<size_t>(y) * w];
  Shown* shown = &shown_[static_cast<size_t>(y) * w];
  // need[k]: the cell must change; next[k]: the first such at k or after;
  // last[k]: the last such at k or before; a run: like cells side by side.
  const size_t n1 = static_cast<size_t>(w) + 1;
  next_.resize(n1);
  last_.resize(n1);
  run_end_.resize(n1);
  run_start_.resize(n1);
  need_.resize(n1);
  head_.assign(n1, -1);
  nodes_.clear();
  int* next = next_.data();
  int* last = last_.data();
  int* run_end = run_end_.data();
  int* run_start = run_start_.data();
  uint8_t* need = need_.data();
  next[w] = w;
  for (int k = w - 1; k >= 0; --k) {
    need[k] = !Looks(shown[k], want[k]);
    next[k] = need[k] ? k : next[k + 1];
  }
  if (next[0] == w) return;
  for (int k = 0; k < w; ++k) last[k] = need[k] ? k : (k > 0 ? last[k - 1] : -1);
  run_end[w - 1] = w;
  for (int k = w - 2; k >= 0; --k) run_end[k] = Looks(want[k], want[k + 1]) ? run_end[k + 1] : k + 1;
  run_start[0] = 0;
  for (int k = 1; k < w; ++k) run_start[k] = Looks(want[k - 1], want[k]) ? run_start[k - 1] : k;

  std::vector<Node>& nodes = nodes_;
  int best_end = -1, best_cost = kInf, end_x = 0;
  Op end_op = kWrite;
  int end_n = 0;  // for an erase at the end: its count (0: el)
  // Offers a way to reach column k in a given state. Each state has one node, and a later offer
  // replaces its cost and origin only if it is strictly cheaper.
  auto add = [&](int k, int8_t fg, int8_t bg, int8_t blink, bool wrap, int cost, int prev, Op op,
                 int from, int n) {
    for (int i = head_[k]; i >= 0; i = nodes[i].link) {
      Node& o = nodes[i];
      if (o.fg == fg && o.bg == bg && o.blink == blink && o.wrap == wrap) {
        if (cost < o.cost) {
          o.cost = cost;
          o.prev = prev;
          o.op = op;
          o.at = static_cast<int16_t>(from);
          o.n = static_cast<int16_t>(n);
        }
        return;
      }
    }
    nodes.push_back(Node{fg, bg, blink, wrap, op, static_cast<int16_t>(from), static_cast<int16_t>(n),
                         cost, prev, head_[k]});
    head_[k] = static_cast<int>(nodes.size()) - 1;
  };
  auto end_at = [&](int node, int cost, int x, Op op, int n) {
    if (cost < best_cost) {
      best_cost = cost;
      best_end = node;
      end_x = x;
      end_op = op;
      end_n = n;
    }
  };
  // Must match the length of what Sgr sends. ESC and [ are 2, and the separators plus the final m
  // number as many as the parameters: "\E[44;37m" is 2 + 4 + 2 = 8.
  auto sgr_cost = [&](const Node& a, int8_t fg, int8_t bg, int8_t blink) {
    int params = 0, len = 0;
    if (bg != a.bg) ++params, len += static_cast<int>(s_.bg[bg].size());
    if (fg != a.fg) ++params, len += static_cast<int>(s_.fg[fg].size());
    if (s_.blink && blink != a.blink) ++params, len += blink ? 1 : 2;
    return params ? 2 + len + params : 0;
  };
  // Entries: to the first cell to change, or to the start of the run of
  // like cells that holds it.
  {
    const int n = next[0];
    // Starting at the head of the run lets one erase or repeat cover it whole, even over cells
    // that are already right.
    const int targets[2] = {run_start[n], n};
    for (int t = run_start[n] == n ? 1 : 0; t < 2; ++t) {
      const int j = targets[t];
      // The cursor waits after the last column of the row above, and the next character written
      // wraps to column 0 here, so entering is free. Erases and repeats do not start from this
      // state, hence the wrap flag.
      if (cy_ == y - 1 && cx_ == w && j == 0)
        add(0, attr_.fg, attr_.bg, attr_.blink, true, 0, -1, kEnter, 0, 0);
      add(j, attr_.fg, attr_.bg, attr_.blink, false, MotionCost(cy_, cx_, y, j), -1, kEnter, j, 0);
    }
  }
  for (int k = 0; k <= w; ++k) {
    for (int ni = head_[k]; ni >= 0; ni = nodes[ni].link) {
      // A copy, because add can grow the vector and move its nodes.
      const Node a = nodes[ni];
      if (k == w || next[k] == w) {
        end_at(ni, a.cost, k, kWrite, 0);
        continue;
      }
      const Shown& c = want[k];
      const bool blank = c.ch == U' ';
      const int8_t fg = c.fg, bl = c.blink;
      const int sc = sgr_cost(a, fg, c.bg, bl);
      // Write the cell.
      add(k + 1, fg, c.bg, bl, false, a.cost + sc + Utf8Len(c.ch), ni, kWrite, k, 1);
      if (!a.wrap) {
        const int run = run_end[k] - k;
        // The shorter count stops at the last cell of the run that must change. At k = 5, with a
        // run up to column 14 and the last change at 11, run is 10 and upto is 7. It can be zero
        // or negative, which the tests below leave out.
        const int upto = last[run_end[k] - 1] - k + 1;
        const int counts[2] = {run, upto};
        // Repeat an ASCII character.
        if (c.ch >= 0x20 && c.ch < 0x7F)
          for (int n : counts)
            if (n >= 2 && rep_len_[n] < kInf)
              add(k + n, fg, c.bg, bl, false, a.cost + sc + rep_len_[n], ni, kRep, k, n);
        // Erase in the current background; the cursor stays.
        if (blank && s_.bce && a.bg == c.bg && a.fg == c.fg && (!s_.blink || a.blink == c.blink)) {
          for (int n : counts) {
            if (n < 1 || ech_len_[n] >= kInf) continue;
            // ech leaves the cursor in place, so going on costs a motion over the erased cells;
            // when nothing more has to change, that motion is saved.
            if (next[k + n] == w) end_at(ni, a.cost + ech_len_[n], k, kEchMove, n);
            else add(k + n, a.fg, a.bg, a.blink, false, a.cost + ech_len_[n] + cuf_len_[n], ni, kEchMove, k, n);
          }
          // el erases to the edge of the screen, so the like blanks must reach it. Count 0 marks
          // it for the replay.
          if (run_end[k] == w && el_len_ < kInf) end_at(ni, a.cost + el_len_, k, kEchMove, 0);
        }
      }
      // Move past an unchanged cell.
      if (!need[k]) {
        const int n = next[k];
        const int targets[2] = {run_start[n], n};
        for (int t = run_start[n] > k && run_start[n] != n ? 0 : 1; t < 2; ++t) {
          const int j = targets[t];
          // With a wrap pending the cursor is still on the row above, so a full motion is priced.
          const int m = a.wrap ? MotionCost(y - 1, w, y, j) : Horizontal(k, j);
          if (m < kInf) add(j, a.fg, a.bg, a.blink, false, a.cost + m, ni, kSkip, k, j - k);
        }
      }
    }
  }
  if (best_end < 0) return;

  // Replay the cheapest path.
  std::vector<int> path;
  for (int i = best_end; i >= 0; i = nodes[i].prev) path.push_back(i);
  std::reverse(path.begin(), path.end());
  for (int i : path) {
    const Node& nd = nodes[i];
    switch (nd.op) {
      case kEnter:
        if (!nd.wrap) MoveTo(y, nd.at);
        break;
      case kSkip:
        MoveTo(y, nd.at + nd.n);
        break;
      case kWrite: {
        Sgr(Attr{nd.fg, nd.bg, nd.blink});
        Utf8(want[nd.at].ch, out_);
        cy_ = y;
        // After the last column this becomes w, the state of waiting to wrap, which the entry to
        // the next row looks for.
        cx_ = nd.at + 1;
        break;
      }
      case kRep: {
        Sgr(Attr{nd.fg, nd.bg, nd.blink});
        *out_ += Parm2(s_.rep, static_cast<int>(want[nd.at].ch), nd.n);
        cy_ = y;
        cx_ = nd.at + nd.n;
        break;
      }
      case kEchMove:
        *out_ += Parm1(s_.ech, nd.n);
        cy_ = y;
        cx_ = nd.at;
        MoveTo(y, nd.at + nd.n);
        break;
    }
    if (cx_ > w) cx_ = w;
  }
  if (end_op == kEchMove) {
    // The row ends with an erase: ech (end_n cells) or el.
    *out_ += end_n ? Parm1(s_.ech, end_n) : s_.el;
    cy_ = y;
    cx_ = end_x;
  }
  for (int k = 0; k < w; ++k) shown[k] = want[k];
}

void Encoder::Flush(int y, int x) {
  // The cursor shows at the console's cursor while a line is read, and
  // hides otherwise. A hidden cursor is not moved: that would cost bytes
  // on every frame. curses shows and hides it; its bytes go out before the
  // frame's and may reset the attributes.
  const bool at = y >= 0 && x >= 0 && y < rows_ && x < cols_;
  const bool show = can_hide_ ? show_cursor_ && at : at;
  if (can_hide_ && show != visible_) {
    curs_set(show ? 1 : 0);
    visible_ = show;
    attr_ = Attr{};
  }
  // Top to bottom, so that a row written to its last column can run on into the next one. Rows not
  // marked are not looked at.
  for (int r = 0; r < rows_; ++r) {
    if (!dirty_rows_[static_cast<size_t>(r)]) continue;
    EncodeRow(r);
    dirty_rows_[static_cast<size_t>(r)] = 0;
  }
  // Last, because encoding the rows moves the cursor.
  if (show) MoveTo(y, x);
}

}  // namespace vol::term

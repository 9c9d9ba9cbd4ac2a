// Turns frames into the bytes for an ANSI terminal of 16 colours or more,
// as few as it can: the cells that look different, reached with the
// cheapest of the entry's cursor motions, erased with el or ech, repeated
// with rep, attributes changed in one joined SGR. Each changed row is
// planned as a whole (a shortest path over its columns), so writing a few
// unchanged cells, erasing a run of blanks or moving past them is chosen by
// what it costs.
//
// It keeps what the terminal shows, so it must be told when something else
// writes to the terminal (Forget).
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "term/presenter.h"

namespace vol::term {

// A sink that draws on the real terminal, with its cursor.
class TerminalSink : public CellSink {
 public:
  // Whether the next frames show the cursor (while a line is read).
  virtual void ShowCursor(bool on) = 0;
  // After the terminal was given away and taken back: the cursor is hidden.
  virtual void CursorHidden() = 0;
};

// The strings of the terminal's entry that the encoder uses, each "" when
// the entry has none. Loaded from the current terminfo entry.
struct EntryStrings {
  std::string cup, hpa, vpa, cuf, cub, cud, cuu, cuf1, cub1, cud1, cuu1, cr, home;
  std::string el, ech, rep, clear, bel;
  // SGR parameters: the text between "\E[" and "m" of setaf 0-15, setab 0-7.
  std::string fg[16], bg[8];
  bool blink = false;  // "\E[5m": blink on is 5, off 25
  bool bce = false;    // erasing fills with the current background
};

// The entry's strings, or false when the encoder cannot serve it (no cursor
// addressing, colours that are not ANSI SGRs, fewer than 16 colours).
bool LoadEntryStrings(EntryStrings* out);

class Encoder : public TerminalSink {
 public:
  // Appends what it sends to *out. can_hide: the terminal can hide its
  // cursor (curses has hidden it).
  Encoder(EntryStrings strings, std::string* out, bool can_hide);
  ~Encoder() override;

  // The terminal's size; everything it shows is unknown afterwards.
  void Resize(int rows, int cols);
  // Something else wrote to the terminal: its cursor, attributes and cells
  // are unknown.
  void Forget();

  void Clear() override;
  void Put(int y, int x, const Cell& cell) override;
  void Notice(int rows, int cols) override;
  void Flush(int y, int x) override;
  void ShowCursor(bool on) override { show_cursor_ = on; }
  void CursorHidden() override { visible_ = !can_hide_; }

  // The terminal's cells as the encoder believes them (tests).
  struct Shown {
    char32_t ch = U' ';
    int8_t fg = -1, bg = -1, blink = -1;  // -1: unknown
    bool known = false;
    bool operator==(const Shown&) const = default;
  };

 private:
  struct Attr {
    int8_t fg = -1, bg = -1, blink = -1;
    bool operator==(const Attr&) const = default;
  };
  // One step of a row's plan: the attributes after it, how it was reached.
  enum Op : uint8_t { kEnter, kWrite, kRep, kEchMove, kSkip };
  struct Node {
    int8_t fg, bg, blink;
    bool wrap;  // the cursor still waits at the end of the row above
    Op op;
    int16_t at, n;  // the column the op starts at, its count
    int cost;
    int prev;  // node index, -1 for an entry
    int link;  // the next node at the same column
  };
  void EncodeRow(int y);
  void Sgr(const Attr& to);
  void MoveTo(int y, int x);
  int MotionCost(int from_y, int from_x, int y, int x) const;
  int Horizontal(int from, int to) const;
  bool Looks(const Shown& a, const Shown& b) const;

  EntryStrings s_;
  std::string* out_;
  bool can_hide_;             // the terminal can hide its cursor
  bool visible_;              // the cursor shows now
  bool show_cursor_ = false;  // a line is being read
  int rows_ = 0, cols_ = 0;
  std::vector<Shown> shown_, wanted_;  // rows_ x cols_
  std::vector<uint8_t> dirty_rows_;
  // The terminal's cursor (-1: unknown; x == cols_: the wrap waits) and attributes.
  int cy_ = -1, cx_ = -1;
  Attr attr_;
  // Lengths of the motions, by count or position.
  std::vector<int> cup_len_;  // rows_ x cols_
  std::vector<int> hpa_len_, vpa_len_, cuf_len_, cub_len_, cud_len_, cuu_len_, ech_len_, rep_len_;
  int cr_len_ = 0, el_len_ = 0;
  // The row planner's buffers, kept between rows.
  std::vector<int> next_, last_, run_end_, run_start_, head_;
  std::vector<uint8_t> need_;
  std::vector<Node> nodes_;
};

}  // namespace vol::term

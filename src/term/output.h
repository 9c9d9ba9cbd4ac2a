// The ncurses output: the cell sink that draws console cells through curses,
// the pipe that collects what curses writes so that each frame leaves in
// one write, and the end of curses mode. Only this file and output.cpp see
// curses' drawing calls.
#pragma once
#include <cstdio>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "term/presenter.h"

namespace vol::term {

// Writes all of `bytes` to the terminal (the standard output), waiting
// while it is full; a terminal that has gone takes what is left unsaid.
void WriteToTerminal(std::string_view bytes);

// The curses colour of a PC colour number (base/palette.h), brightness aside.
short CursesColour(int pc);

// Draws cells on the terminal curses has started (stdscr).
class CursesSink : public CellSink {
 public:
  // utf8: the locale is UTF-8; colour: curses' colours are started; can_hide:
  // the terminal can hide its cursor.
  static std::unique_ptr<CursesSink> Make(bool utf8, bool colour, bool can_hide);
  // For screen readers: each stretch of cells put goes to the terminal as
  // it is, from its first cell to its last with no cursor motion inside
  // (curses would step over blanks and unchanged cells), and nothing
  // blinks. Written to fd, where curses writes, in the terminal's own
  // strings; curses still moves, shows and hides the cursor.
  static std::unique_ptr<CursesSink> MakeWholeLines(bool utf8, bool colour, bool can_hide, int fd);
  // Whether the next frames show the cursor (while a line is read).
  virtual void ShowCursor(bool on) = 0;
  // After the terminal was given away and taken back: the cursor is hidden.
  virtual void CursorHidden() = 0;
};

// What curses writes goes to a descriptor of its own, which refers either
// to a pipe (while frames are collected) or to the terminal itself.
class OutputPipe {
 public:
  OutputPipe() = default;
  ~OutputPipe() { Close(); }
  OutputPipe(const OutputPipe&) = delete;
  OutputPipe& operator=(const OutputPipe&) = delete;

  // Makes the descriptor and the pipe; false (errno set) on failure.
  bool Open();
  void Close();
  // The stream to hand to curses, and its descriptor.
  FILE* stream() const { return out_; }
  int fd() const { return fd_; }
  // on: what curses writes collects in the pipe; off: it goes to the terminal.
  void Capture(bool on);
  // Everything curses wrote since the last call, in one write to the terminal.
  void Send();

 private:
  int fd_ = -1;          // what curses writes to: pipe_[1], or the terminal
  FILE* out_ = nullptr;  // the same, as a stream
  int pipe_[2] = {-1, -1};
  // Room for a frame or two; a larger one makes it grow.
  std::vector<char> buf_ = std::vector<char>(8 * 1024);
  size_t len_ = 0;
};

// The terminfo string capability `name` of the terminal curses has set up,
// or "" when it has none.
std::string Capability(const char* name);

// Ends curses mode and gives the terminal its own default colours back; all
// of it goes to fd, where curses writes.
void GiveBack(int fd);

}  // namespace vol::term

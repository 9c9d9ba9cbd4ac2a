// The scripted tour of every mode, and what the program sends to a real
// terminal for each of its keys.
//
// The tour is played twice: headless, to learn the screen after every key
// (the grids before and after each key give the least bytes that key's
// change needs and the bytes of a full repaint), and in a pseudo-terminal,
// where the bytes the program writes for each key are counted. Each step
// waits until the terminal shows exactly the headless screen, so the bytes
// of one frame are never counted with the next.
#pragma once
#include <cstddef>
#include <string>
#include <vector>

#include "base/console.h"

namespace vol::bench {

struct TourKey {
  std::string name;   // "F3", "Enter", or one character typed
  std::string label;  // what the step does, for the report ("name.next")
};

// The tour: moves, finds, F9 walks, help pages and back in every mode, the
// profile page, and F10 at the end.
std::vector<TourKey> MakeTour();

// The key code the program reads for a key name.
std::string KeyCode(const std::string& name);

struct Frame {
  Grid grid{};
  int row = 1, col = 1;       // the console's focus: where the terminal's cursor goes
  bool cursor_shown = false;  // a line is read: the terminal shows the cursor
  std::string dump;           // Console::Dump() of the frame
};

// Writes the frames in ncurses' terms for the ncurses reference program
// (curses_frames.h, curses_floor.cpp); false when the file cannot be written.
bool WriteCursesFrames(const std::string& path, const std::vector<Frame>& frames);

// A program the tour runs, and its arguments.
struct Program {
  std::string path;
  std::vector<std::string> args;
};

// Plays the tour headless in `edition_dir` (with the tables compiled into
// this binary): the frame shown at start-up, then after each key. The last
// key (F10) ends the program and has no frame. With `start_screen`, the
// frame shown before the edition is opened is kept there.
std::vector<Frame> HeadlessFrames(const std::string& edition_dir, const std::vector<TourKey>& tour,
                                  Frame* start_screen = nullptr);

// What a key changes: the cells that look different after it, with their
// colours, and the cursor. Equal for two steps that change the same cells
// to the same colours, whatever characters they show (a count, a name): the
// same work for the terminal layer.
std::string Change(const Frame& before, const Frame& after);

struct Step {
  std::string key, label;
  size_t sent = 0;       // bytes the program wrote to the terminal
  size_t least = 0;      // the least bytes for the same change
  size_t full = 0;       // a full repaint of the screen after the key
  bool changed = false;  // the screen looks different after the key
  int writes = -1;       // write() calls to the terminal for the key (-1: not counted)
  std::string output;    // the bytes themselves
};

struct TourResult {
  bool ok = false;
  std::string error;        // when !ok: which step and what the terminal showed
  size_t startup_sent = 0;  // from start to the first main screen
  size_t startup_full = 0;
  int startup_writes = -1;     // write() calls up to the first main screen (-1: not counted)
  std::string startup_output;  // the bytes themselves
  long peak_kb = 0;            // the program's peak resident memory, after the tour
  std::vector<Step> steps;     // one per key but the last
};

// Runs `program` in a pseudo-terminal (80x25, TERM=xterm-256color) in
// `edition_dir` and measures every step of the tour against the frames.
// With `write_log` (the library built from write_log.cpp) preloaded into
// the program, the write() calls of each step are counted too.
TourResult RunTour(const Program& program, const std::string& edition_dir,
                   const std::vector<TourKey>& tour, const std::vector<Frame>& frames,
                   const std::string& write_log = "");

// Instructions the program executes for each key of the tour in a
// pseudo-terminal, drawing included, counted by callgrind: the program runs
// under `valgrind`, and after the first main screen and after each step the
// count so far is taken (callgrind_control). Index 0 is the start-up (to
// the first main screen), i the tour's step i. Empty, with *error, when it
// cannot be done.
std::vector<long long> InstructionsPerStep(const std::string& valgrind, const Program& program,
                                           const std::string& edition_dir,
                                           const std::vector<TourKey>& tour,
                                           const std::vector<Frame>& frames, std::string* error);

// A field of /proc/PID/status in kB ("VmHWM", "VmRSS"), or a count
// ("voluntary_ctxt_switches"); -1 when it cannot be read.
long ProcStatus(int pid, const char* field);
// CPU time of a process in nanoseconds (/proc/PID/schedstat); -1 if unknown.
long long CpuNanoseconds(int pid);
// User and system time of a process in clock ticks (/proc/PID/stat).
long CpuTicks(int pid);

// Bytes shown with escapes, for messages.
std::string Escaped(const std::string& bytes, size_t max = 400);
// The bytes of the terminal's title in what a key sent (the status line's
// words at 80x25, ESC ] 0 ; words BEL), and how many titles: no part of the
// screen ncurses is handed, so they are counted apart from it.
size_t TitleBytes(const std::string& output, int* titles);

}  // namespace vol::bench

// The real terminal: shows the console grid through ncursesw, reads and
// decodes key bytes from the tty itself, and restores the terminal on every
// way out (normal end, Ctrl-C, SIGTERM, SIGHUP, a crash, any other signal
// that ends the process).
//
// Waiting for a key blocks in poll() on the tty and a self-pipe that the
// signal handlers write to: an idle program uses no CPU and never wakes up.
// This is the terminal's life and the Device; the drawing through curses is
// term/output.h, the signal handlers and the self-pipe term/signals.h.
#pragma once
#include <termios.h>

#include <cstdio>
#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "base/device.h"
#include "base/view.h"
#include "term/keys.h"
#include "term/output.h"
#include "term/presenter.h"

namespace vol::term {

// Thrown out of the device when the program must end at once: Ctrl-C
// (status 130), SIGTERM (143), SIGHUP or a lost terminal (129), F10 while
// the terminal is too small (0). main() catches it after restoring.
struct ProgramExit {
  int status;
};

// Checks that stdin and stdout are a terminal and that $TERM names a known,
// cursor-addressable terminal type; on failure returns false with words.
bool TerminalUsable(std::string* error);

// How long after an Esc a digit still makes it F1..F10 (Esc 0: F10) while
// keys are read, by default, and the variable that sets it in milliseconds.
constexpr int kFKeyWindowMs = 1000;
constexpr const char* kFKeyWindowVariable = "VOLANTIS_ESC_WINDOW";
// VOLANTIS_MOUSE=0 leaves the mouse to the terminal, as --no-mouse does.
constexpr const char* kMouseVariable = "VOLANTIS_MOUSE";

// What sets the terminal's title and gives the user's back, from its
// description; all empty where it has no title.
struct TitleSequences {
  TitleSequences() = default;
  explicit TitleSequences(const char* term);
  std::string start, end;  // around the title's text
  std::string save;        // keeps the user's title (xterm's stack)
  std::string give_back;   // the user's title again
  // The words of the status line (code page 437) as title text: their
  // glyphs in UTF-8, or ASCII with '?' outside it; no control character.
  static std::string Text(const std::string& words, bool utf8);
};

class Terminal : public Device, public LineOut {
 public:
  Terminal();
  ~Terminal() override;
  Terminal(const Terminal&) = delete;
  Terminal& operator=(const Terminal&) = delete;

  // Whether the program asks for the mouse where the terminal reports it
  // (by default it does); before Start.
  void set_mouse(bool wanted) { mouse_wanted_ = wanted; }
  // For a screen reader: every line that changes is sent whole, and
  // nothing blinks; before Start.
  void set_whole_lines(bool on) { whole_lines_ = on; }
  // The plain line mode: no full screen, no curses, no cursor addressing
  // and no mouse; the keys are read as ever, and what the console's view
  // writes (LineOut) goes to the terminal as lines of text, in its own
  // scrolling. Any TERM will do, or none. Before Start.
  void set_plain(bool on) { plain_ = on; }
  // Takes over the terminal (alternate screen, raw keys, signal handlers,
  // the mouse).
  // On failure returns false with words in *error; the terminal is untouched.
  bool Start(std::string* error);
  // Gives the terminal back as it was. Safe to call more than once.
  void Stop();

  void SetReading(Reading r) override;
  void Show(const Console& con) override;
  bool KeyWaiting() override;
  std::string TakeKey() override;
  void WaitForKey(const Console& con) override;
  void Beep(const Console& con) override;
  void Pause(const Console& con, double seconds) override;
  std::string TimeText() override;

  // The plain line mode's text: code page bytes as the locale's
  // characters (outside UTF-8 their ASCII stand-ins), never a control byte.
  void Text(std::string_view cp437) override;
  void EndLine() override;
  void TakeBack(int n) override;

 private:
  // Sends a frame; with send false it stays collected for the next Send.
  void Present(const Console& con, bool send = true);
  // Reads keys and handles signals, waiting at most timeout_ms (-1: until
  // something happens). Returns after one round of events.
  void Service(int timeout_ms);
  void HandleSignals();
  void Suspend();
  void Resize();
  void Repaint();
  // Queues the decoded keys, each to be read on its own, in order.
  void TakeEvents(std::vector<KeyEvent>& events);
  // The key code of a mouse event: a click when it ends a press on the
  // same line, a step of the wheel; "" for every other.
  std::string MouseKey(const KeyEvent& e);
  // Asks the terminal for the mouse's reports, or ends them (with the next
  // frame's write); does nothing where it is already so or is not wanted.
  void MouseReporting(bool on);
  // At exactly 80x25, where the terminal has a title: the status line's
  // words as the title (the user's saved first); at any other size the
  // user's title back.
  void ShowTitle(const Console& con);
  // The user's title kept (where there is a stack), and given back.
  void TitleSaved();
  void TitleGivenBack();

  // When the bytes the decoder holds count as complete: for a lone Esc
  // while keys are read, after the window in which a digit makes it
  // F1..F10, in a line or on a page, after the escape delay; for the start
  // of a longer key, after the same window or the delay, whichever is longer.
  long long PendingDeadline() const;

  bool started_ = false;
  bool pausing_ = false;  // inside Pause
  bool utf8_ = true;
  int esc_delay_ms_ = 40;
  int fkey_window_ms_ = kFKeyWindowMs;
  bool any_key_ = false;  // reading the key that closes a page
  KeyDecoder decoder_;
  long long pending_since_ms_ = 0;  // when the decoder's pending bytes came
  long long esc_closed_ms_ = -1;    // when a lone Esc came that closed a page
  bool drop_resumed_ = false;       // the next key decoded closed a page already
  std::deque<std::string> keys_;    // the keys waiting, in the order they came
  bool mouse_wanted_ = true;
  bool whole_lines_ = false;
  bool plain_ = false;
  std::string plain_out_;  // the plain mode's text not yet written
  // Writes plain_out_ to the terminal.
  void SendPlain();
  bool StartPlain(std::string* error);
  bool mouse_on_ = false;                // the terminal reports the mouse now
  std::string mouse_start_, mouse_end_;  // what asks for the reports and ends them
  TitleSequences title_;
  bool title_shown_ = false;           // the title shows the status line's words
  std::string title_words_;            // the words it shows
  int press_row_ = 0, press_col_ = 0;  // where the first button went down
  Presenter presenter_;
  std::unique_ptr<CursesSink> sink_;
  OutputPipe output_;             // what curses writes, collected per frame
  const Console* con_ = nullptr;  // the console last shown, for repaints
  void* screen_ = nullptr;        // the curses SCREEN
  int rows_ = 25, cols_ = 80;
  termios prog_termios_{};  // the modes the program runs in
};

}  // namespace vol::term

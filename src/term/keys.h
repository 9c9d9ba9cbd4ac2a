// Decoding of the bytes a terminal sends for keys into the program's key
// codes (base/key_codes.h): one character for an ordinary key, NUL and a PC
// scan code for a function, cursor or Alt key.
//
// The decoder is pure: it sees only bytes and never reads or waits. The
// terminal layer feeds it what it reads from the tty and, when a lone Esc (or
// the start of an unfinished sequence) has waited long enough without more
// bytes, calls Flush(). How long is the terminal layer's choice: a lone Esc
// may wait for a digit typed after it (Esc 1 .. Esc 0 are F1 .. F10).
#pragma once
#include <array>
#include <string>
#include <string_view>
#include <vector>

#include "base/key_codes.h"

namespace vol::term {

// Terminals disagree about ESC [23~ and ESC [24~: F11 and F12 for xterm and
// its followers, Shift+F1 and Shift+F2 for rxvt and the Linux console.
enum class KeyFamily { kXterm, kRxvt };
KeyFamily KeyFamilyForTerm(std::string_view term);

struct KeyEvent {
  // kRepaint: Ctrl-L, redraw the whole screen; kMouse: a mouse report.
  enum Kind { kKey, kRepaint, kMouse };
  Kind kind = kKey;
  std::string code;  // the key code for kKey
  // For kMouse: the button number as the terminal reports it (0-2 the
  // buttons, 64 and 65 the wheel up and down; +4 Shift, +8 Alt, +16 Ctrl,
  // +32 motion), whether it is a release, and the terminal's column and row
  // (from 1). The older form names no button on release (button 3).
  int button = 0;
  bool release = false;
  int x = 0, y = 0;
  bool operator==(const KeyEvent&) const = default;
};

class KeyDecoder {
 public:
  // utf8: the terminal sends UTF-8. Otherwise bytes 0x80-0xFF are single
  // characters, read through `high` (the locale's code points of those
  // bytes, 0 for none; by default none).
  explicit KeyDecoder(KeyFamily family = KeyFamily::kXterm, bool utf8 = true);
  void SetHighBytes(const std::array<char32_t, 128>& high) { high_ = high; }

  // Decodes bytes; each complete key is appended to `out`. A sequence that
  // may still go on stays buffered until more bytes or Flush().
  void Feed(std::string_view bytes, std::vector<KeyEvent>& out);
  // Line mode: a line of text is being read, where Esc is a key of its own.
  // Esc followed by a character (as Alt sends it, or a quick typist) is then
  // Esc and the character, not an Alt key or F1..F10; escape sequences are
  // decoded as ever.
  void SetLineMode(bool line) { line_ = line; }
  // The mouse reports in the older form (ESC [ M and three bytes) are read
  // only while the terminal is asked for them: ESC [ M is otherwise no key.
  // The SGR form (ESC [ < ...) is always read.
  void SetMouse(bool on) { mouse_ = on; }
  bool line_mode() const { return line_; }

  // True when buffered bytes wait for more (a lone Esc, an unfinished
  // escape sequence or UTF-8 character).
  bool Pending() const { return !buf_.empty() || skip_ != Skip::kNone; }
  // True when the only byte waiting is one Esc.
  bool LoneEsc() const { return buf_.size() == 1 && buf_[0] == '\x1b'; }
  // The escape delay has passed: a lone Esc is the Esc key; an unfinished
  // sequence is Esc followed by its characters typed; an unfinished UTF-8
  // character is dropped, and so is the rest of junk or of a string that
  // stopped coming.
  void Flush(std::vector<KeyEvent>& out);

 private:
  // Decodes one key at the start of buf_; returns the bytes it used, or 0
  // when the bytes there are the unfinished start of a longer sequence.
  size_t DecodeOne(std::vector<KeyEvent>& out);
  size_t DecodeCsi(std::vector<KeyEvent>& out);
  size_t DecodeMouse(std::vector<KeyEvent>& out);
  size_t DecodeSs3(std::vector<KeyEvent>& out);
  size_t DecodeUtf8(std::vector<KeyEvent>& out);
  void Char(char32_t cp, std::vector<KeyEvent>& out);
  // Drops the junk at the start of buf_ while skip_ says what it is;
  // returns the bytes dropped.
  size_t SkipJunk();

  // What is being dropped: a control sequence too long for any key (to its
  // final byte), an SS3 one (to its final), an operating system command
  // string (to BEL or ESC and a backslash).
  enum class Skip { kNone, kCsi, kSs3, kString };
  Skip skip_ = Skip::kNone;
  bool string_esc_ = false;  // the string's last byte was an Esc
  size_t skipped_ = 0;       // bytes of the string so far

  KeyFamily family_;
  bool utf8_;
  bool line_ = false;
  bool mouse_ = false;
  std::array<char32_t, 128> high_{};
  std::string buf_;
};

}  // namespace vol::term

/*
 * Keeps the screen as a grid of coloured cells in memory and gets keys, pauses, beeps and the time
 * from a device. Text goes in at the cursor in the current colours, and writes, scrolls and clears
 * raise the generation count that tells a presenter the frame has changed. An attached view is
 * flushed before a wait, a pause, a beep or a show, so that it has caught up by then. Keys pass
 * through a one-key hold, which lets a key be examined and still be taken later.
 */
#include "base/console.h"

#include <algorithm>
#include <utility>

#include "base/cp437.h"
#include "base/key_codes.h"

namespace vol {

void Console::MoveCursor(int row, int col) {
  row_ = std::clamp(row, 1, kRows);
  col_ = std::clamp(col, 1, kCols);
}

void Console::SetFocus(int row, int col) {
  focus_row_ = std::clamp(row, 1, kRows);
  focus_col_ = std::clamp(col, 1, kCols);
}

void Console::SetStatus(std::string_view words) {
  if (words == status_) return;
  status_.assign(words.substr(0, kCols));
  ++generation_;
}

void Console::SetColour(int fg, int bg) {
  fg_ = fg & 31;
  bg_ = bg & 7;
}

void Console::Scroll() {
  for (int r = 0; r < 23; ++r) grid_[r] = grid_[r + 1];
  for (auto& c : grid_[23]) c = Cell{' ', static_cast<uint8_t>(fg_), static_cast<uint8_t>(bg_)};
  ++generation_;
}

void Console::EndLine() {
  // Row 25 comes here too: rows 1-24 scroll and the cursor goes up to row 24.
  if (row_ >= 24) {
    Scroll();
    row_ = 24;
  } else {
    ++row_;
  }
  col_ = 1;
}

void Console::PutChar(uint8_t ch) {
  if (col_ > kCols) EndLine();
  grid_[row_ - 1][col_ - 1] = Cell{ch, static_cast<uint8_t>(fg_), static_cast<uint8_t>(bg_)};
  ++generation_;
  ++col_;
}

void Console::WriteText(std::string_view text) {
  if (text.empty()) return;
  // A text that fits on one row is not split: 10 characters at column 75 would end at 84, so they
  // start on the next row. Longer texts fill the rest of this row and run on.
  if (text.size() <= static_cast<size_t>(kCols) && col_ > 1 &&
      col_ + static_cast<int>(text.size()) - 1 > kCols) {
    EndLine();
  }
  // A run at a time, as far as the row goes: the painters write every
  // line of a box on every key, so this is the console's inner loop.
  const auto fg = static_cast<uint8_t>(fg_), bg = static_cast<uint8_t>(bg_);
  while (!text.empty()) {
    if (col_ > kCols) EndLine();
    const size_t n = std::min(text.size(), static_cast<size_t>(kCols - col_ + 1));
    Cell* at = &grid_[row_ - 1][col_ - 1];
    for (size_t i = 0; i < n; ++i) at[i] = Cell{static_cast<uint8_t>(text[i]), fg, bg};
    col_ += static_cast<int>(n);
    text.remove_prefix(n);
  }
  ++generation_;
}

void Console::WriteNumber(long n) {
  std::string s = n < 0 ? "-" : " ";
  s += std::to_string(n < 0 ? -static_cast<long long>(n) : static_cast<long long>(n));
  s += ' ';
  WriteText(s);
}

// Zones start at columns 1, 15, 29, 43 and 57. From column 14 the cursor goes to 15, from 15 on to
// 29, and from 57 or beyond to the next line.
void Console::NextZone() {
  if (col_ >= 57) {
    EndLine();
    return;
  }
  int next = 15;
  while (next <= col_) next += 14;
  while (col_ < next) PutChar(' ');
}

void Console::PadToColumn(int n) {
  n = std::clamp(n, 1, kCols);
  if (col_ > n) EndLine();
  while (col_ < n) PutChar(' ');
}

void Console::ClearScreen() {
  for (auto& r : grid_)
    for (auto& c : r) c = Cell{' ', static_cast<uint8_t>(fg_), static_cast<uint8_t>(bg_)};
  row_ = 1;
  col_ = 1;
  // Row 0 makes the focus follow the cursor until SetFocus is called again.
  focus_row_ = 0;
  ++generation_;
}

bool Console::KeyWaiting() { return !held_.empty() || device_->KeyWaiting(); }
std::string Console::TakeKey() {
  if (held_.empty()) return device_->TakeKey();
  return std::exchange(held_, std::string());
}
void Console::WaitForKey() {
  if (view_) view_->Flush();
  while (!KeyWaiting()) device_->WaitForKey(*this);
}
void Console::WaitForAnyKey() {
  // The destructor puts the device back to single keys even when the wait throws, as a script that
  // has run out does.
  struct AnyKeyReading {
    Device* d;
    explicit AnyKeyReading(Device* dev) : d(dev) { d->SetReading(Reading::kAnyKey); }
    ~AnyKeyReading() { d->SetReading(Reading::kKeys); }
  } reading(device_);
  // A page stands: the words of the screen it covers are no longer true.
  SetStatus("");
  for (;;) {
    WaitForKey();
    if (!held_.empty()) return;
    // The key has to be taken to be recognised; any but the wheel stays in held_ for the next
    // TakeKey.
    held_ = device_->TakeKey();
    if (!IsWheel(held_)) return;
    held_.clear();
  }
}
void Console::Pause(double seconds) {
  if (view_) view_->Flush();
  device_->Pause(*this, seconds);
}
void Console::Beep() {
  if (view_) view_->Flush();
  device_->Beep(*this);
}
std::string Console::TimeText() { return device_->TimeText(); }

void Console::Show() {
  if (view_) view_->Flush();
  device_->Show(*this);
}

std::string Console::ReadLine() {
  // Keys again when the line ends, however it ends.
  struct LineReading {
    Device* d;
    explicit LineReading(Device* dev) : d(dev) { d->SetReading(Reading::kLine); }
    ~LineReading() { d->SetReading(Reading::kKeys); }
  } reading(device_);
  focus_row_ = 0;  // the reader follows the typed text
  std::string text;
  // Where each echoed character was written, so removal can blank it.
  std::string rows, cols;
  auto remove_last = [&] {
    int r = static_cast<uint8_t>(rows.back()), c = static_cast<uint8_t>(cols.back());
    rows.pop_back();
    cols.pop_back();
    text.pop_back();
    // PutChar moves the cursor on, so it is put back on the blanked cell, where the next character
    // goes.
    MoveCursor(r, c);
    PutChar(' ');
    MoveCursor(r, c);
  };
  std::string told;  // the text as the view was last told it
  for (;;) {
    if (view_ && text != told) view_->Typed(told = text);
    WaitForKey();
    std::string key = TakeKey();
    if (key.empty()) continue;
    // A code with a leading zero byte is no character; of these, Left alone edits the line.
    if (key[0] == '\0') {
      if (key == CursorKeyCode(CursorKey::kLeft) && !text.empty()) remove_last();
      continue;  // other function and cursor keys and the mouse: ignored
    }
    uint8_t ch = static_cast<uint8_t>(key[0]);
    if (ch == 13) {
      EndLine();
      if (view_) view_->LineDone();
      return text;
    }
    if (ch == 8) {
      if (!text.empty()) remove_last();
    } else if (ch == 27) {
      while (!text.empty()) remove_last();
    } else if (ch >= 32 && text.size() < 255) {
      // The pending wrap is done before the position is noted. Otherwise column 81 would be
      // recorded, and MoveCursor would clamp it to 80 and blank the character before.
      if (col_ > kCols) EndLine();
      rows.push_back(static_cast<char>(row_));
      cols.push_back(static_cast<char>(col_));
      text.push_back(static_cast<char>(ch));
      PutChar(ch);
    }
  }
}

char ColourLetter(int fg, int bg) {
  // Any background but the normal one gives '?', whatever the foreground.
  if (bg != kNormalBg) return '?';
  switch (fg) {
    case kNormalFg:
      return '.';
    case kHighlightFg:
      return 'H';
    case kInitialFg:
      return 'i';
    default:
      return '?';
  }
}

std::string Console::DumpText() const {
  std::string out;
  for (const auto& r : grid_) {
    for (const auto& c : r) AppendUtf8(out, Cp437ToUnicode(c.ch));
    out.push_back('\n');
  }
  return out;
}

std::string Console::DumpColours() const {
  std::string out;
  for (const auto& r : grid_) {
    for (const auto& c : r) out.push_back(ColourLetter(c.fg, c.bg));
    out.push_back('\n');
  }
  return out;
}

std::string Console::Dump() const { return DumpText() + "~~ colours\n" + DumpColours(); }

}  // namespace vol

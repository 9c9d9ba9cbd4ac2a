// A find typed in a real terminal, for the end-to-end tests of the modes.
//
//   ASSERT_TRUE(e2e::Find(s, 19, "accidents"));   // in KEYWORD mode
#pragma once
#include <gtest/gtest.h>

#include <span>
#include <string>

#include "harness.h"

namespace e2e {

// F6 in a mode, then `text` and Enter once the input bar stands over the box
// at `box_row`: a key sent while the mode still waits for F6 would join F6 in
// one key code, which matches no key. False (with a test failure that shows
// the screen) when the input bar does not come.
inline bool Find(Session& s, int box_row, const std::string& text) {
  s.SendFKey(6);
  if (!s.WaitFor([&](const Session& t) {
        return t.Cell(box_row, 76).ch == U'\u2588' &&
               t.Row(9).find("then PRESS") != std::string::npos;
      })) {
    ADD_FAILURE() << "no find entry for \"" << text << "\":\n" << s.Text();
    return false;
  }
  s.SendText(text);
  s.SendKey(VTERM_KEY_ENTER);
  return true;
}

// A row's text without the blanks at its end.
inline std::string Trimmed(std::string t) { return t.substr(0, t.find_last_not_of(' ') + 1); }

// Waits until the terminal shows what the console holds after `keys` (from
// the main menu) in `dir`, as --print-screen prints it.
inline bool Shows(Session& s, const std::string& dir, const std::string& keys) {
  const std::string expected = ScreenAfter(keys, dir);
  if (s.WaitFor([&](const Session& t) { return t.DumpText() == expected; })) return true;
  ADD_FAILURE() << keys << ":\n" << s.Text() << "\nexpected:\n" << expected;
  return false;
}

// A find in a mode (F3 NAME, F4 KEYWORD, F5 GEO) and what its box then shows:
// the text typed, the text shown and the count (none checked when empty).
struct Look {
  int mode, box_row;
  std::string text, shown, count;
};

// From the main menu, each find in turn (into each look's mode, F10 out of
// the one before), every screen on the way the one the console holds after
// the same keys. Returns in the mode of the last look.
inline void CheckLooks(Session& s, const std::string& dir, std::span<const Look> looks) {
  int mode = 0;
  std::string keys;  // every key since the main menu, for --print-screen
  for (const Look& l : looks) {
    SCOPED_TRACE(l.text);
    if (mode != l.mode) {
      if (mode != 0) {
        s.SendFKey(10);
        keys += " F10 ";
        ASSERT_TRUE(Shows(s, dir, keys));
      }
      s.SendFKey(l.mode);
      keys += "F" + std::to_string(l.mode);
      ASSERT_TRUE(Shows(s, dir, keys));
      mode = l.mode;
    }
    ASSERT_TRUE(Find(s, l.box_row, l.text));
    keys += " F6 '" + l.text + "' Enter";
    ASSERT_TRUE(Shows(s, dir, keys));
    const std::string row = Trimmed(s.Row(l.box_row));
    EXPECT_NE(row.find("\u2551 " + l.shown + " "), std::string::npos) << row;
    if (!l.count.empty()) {
      EXPECT_TRUE(row.ends_with(" " + l.count + "    \u2551 \u2551")) << row;
    }
  }
}

}  // namespace e2e

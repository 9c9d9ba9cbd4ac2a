// A find typed in a real terminal, for the end-to-end tests of the modes.
//
//   ASSERT_TRUE(e2e::Find(s, 19, "accidents"));   // in KEYWORD mode
#pragma once
#include <gtest/gtest.h>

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

}  // namespace e2e

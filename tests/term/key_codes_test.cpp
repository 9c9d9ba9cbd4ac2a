// The key codes are the PC's scan codes: the fuzz regressions and every
// recorded key list hold them as bytes, so their numbers must not drift.
#include "base/key_codes.h"

#include <gtest/gtest.h>

#include <string>

namespace vol {
namespace {

TEST(KeyCodes, AreThePcScanCodes) {
  struct Case {
    std::string code;
    int scan;
  };
  // The rows take mostly the ends of each run: plain F1..F10 are 59..68, with Shift 84..93, with
  // Alt 104..113. F11 and F12 lie outside these runs, from 133 on. Shift leaves Up at its plain
  // 72, while Ctrl and Alt give cursor keys numbers of their own.
  const Case cases[] = {
      {FunctionKeyCode(1), 59},
      {FunctionKeyCode(10), 68},
      {FunctionKeyCode(11), 133},
      {FunctionKeyCode(12), 134},
      {FunctionKeyCode(1, KeyMod::kShift), 84},
      {FunctionKeyCode(10, KeyMod::kShift), 93},
      {FunctionKeyCode(1, KeyMod::kCtrl), 94},
      {FunctionKeyCode(1, KeyMod::kAlt), 104},
      {FunctionKeyCode(10, KeyMod::kAlt), 113},
      {FunctionKeyCode(11, KeyMod::kShift), 135},
      {FunctionKeyCode(12, KeyMod::kCtrl), 138},
      {FunctionKeyCode(12, KeyMod::kAlt), 140},
      {CursorKeyCode(CursorKey::kHome), 71},
      {CursorKeyCode(CursorKey::kUp), 72},
      {CursorKeyCode(CursorKey::kLeft), 75},
      {CursorKeyCode(CursorKey::kDel), 83},
      {CursorKeyCode(CursorKey::kUp, KeyMod::kShift), 72},
      {CursorKeyCode(CursorKey::kLeft, KeyMod::kCtrl), 115},
      {CursorKeyCode(CursorKey::kUp, KeyMod::kCtrl), 141},
      {CursorKeyCode(CursorKey::kDel, KeyMod::kAlt), 163},
      {AltKeyCode('q'), 16},
      {AltKeyCode('L'), 38},
      {AltKeyCode('m'), 50},
      {AltKeyCode('='), 131},
  };
  for (const Case& c : cases) {
    // A code is two bytes, NUL and then the scan code. The braces build both; a string made from a
    // literal would stop at the NUL.
    EXPECT_EQ(c.code, (std::string{'\0', static_cast<char>(c.scan)})) << c.scan;
  }
  // A key without a code gives an empty string.
  EXPECT_EQ(FunctionKeyCode(0), "");
  EXPECT_EQ(FunctionKeyCode(13), "");
  EXPECT_EQ(AltKeyCode('1'), "");
}

}  // namespace
}  // namespace vol

/*
 * Builds key codes as byte strings and recognises the mouse codes among them. ScanKeyCode makes
 * the NUL-led pair that the other builders return or extend, so a code holds a NUL and must be
 * compared as a whole string with its length. Function and Alt keys that have no code give an
 * empty string.
 */
#include "base/key_codes.h"

#include <cstdint>

namespace vol {

// The list of two characters keeps the NUL; a C string would end at it.
std::string ScanKeyCode(int scan) { return std::string{'\0', static_cast<char>(scan)}; }

std::string FunctionKeyCode(int n, KeyMod mod) {
  const int m = static_cast<int>(mod);
  // F11 and F12 have two codes per modifier, outside the runs of ten: Ctrl+F12 is 133 + 2 * 2 + 1
  // = 138.
  if (n == 11 || n == 12) return ScanKeyCode(scan::kF11 + 2 * m + (n - 11));
  if (n < 1 || n > 10) return "";
  // Stands in the order of KeyMod, whose value is the index: Alt+F10 is 104 + 10 - 1 = 113.
  static constexpr int kFirst[] = {scan::kF1, scan::kShiftF1, scan::kCtrlF1, scan::kAltF1};
  return ScanKeyCode(kFirst[m] + n - 1);
}

std::string CursorKeyCode(CursorKey key, KeyMod mod) {
  struct Row {
    CursorKey key;
    int ctrl, alt;
  };
  static constexpr Row kRows[] = {
      {CursorKey::kHome, 119, 151}, {CursorKey::kUp, 141, 152},    {CursorKey::kPgUp, 132, 153},
      {CursorKey::kLeft, 115, 155}, {CursorKey::kRight, 116, 157}, {CursorKey::kEnd, 117, 159},
      {CursorKey::kDown, 145, 160}, {CursorKey::kPgDn, 118, 161},  {CursorKey::kIns, 146, 162},
      {CursorKey::kDel, 147, 163},
  };
  for (const Row& r : kRows) {
    if (r.key != key) continue;
    if (mod == KeyMod::kCtrl) return ScanKeyCode(r.ctrl);
    if (mod == KeyMod::kAlt) return ScanKeyCode(r.alt);
    break;
  }
  return ScanKeyCode(static_cast<int>(key));
}

std::string AltKeyCode(char c) {
  // The PC's rows of letters: q..p from 16, a..l from 30, z..m from 44.
  static constexpr std::string_view kRows[] = {"qwertyuiop", "asdfghjkl", "zxcvbnm"};
  static constexpr int kFirst[] = {16, 30, 44};
  if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  // The place in the row is added to the row's first code: 's' is at 1 in the second row, so 31.
  for (int r = 0; r < 3; ++r)
    if (size_t at = kRows[r].find(c); at != std::string_view::npos)
      return ScanKeyCode(kFirst[r] + static_cast<int>(at));
  if (c == '-') return ScanKeyCode(130);
  if (c == '=') return ScanKeyCode(131);
  return "";
}

std::string ClickCode(int row, int col) {
  return ScanKeyCode(scan::kClick) + static_cast<char>(row) + static_cast<char>(col);
}

bool IsClick(std::string_view code, int* row, int* col) {
  // The length is tested before the bytes are indexed, and the cast is needed because 0xF0 in a
  // signed char would compare as -16.
  if (code.size() != 4 || code[0] != '\0' || static_cast<uint8_t>(code[1]) != scan::kClick)
    return false;
  if (row) *row = static_cast<uint8_t>(code[2]);
  if (col) *col = static_cast<uint8_t>(code[3]);
  return true;
}

std::string WheelCode(bool up) { return ScanKeyCode(up ? scan::kWheelUp : scan::kWheelDown); }

bool IsWheel(std::string_view code) { return code == WheelCode(true) || code == WheelCode(false); }

}  // namespace vol

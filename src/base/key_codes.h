// The program's key codes, the one place they are numbered. An ordinary key
// is its character (one code page 437 byte: "\r" Enter, "\x1b" Esc, "\b"
// Backspace, "\t" Tab, "a"); a function, cursor or Alt key is two bytes, NUL
// and the PC's scan code of the key. The console, the key read, the key
// script, the terminal's key decoder and the tests all build codes here.
#pragma once
#include <string>
#include <string_view>

namespace vol {

// The modifier a function or cursor key is pressed with.
enum class KeyMod { kNone, kShift, kCtrl, kAlt };

// PC scan codes.
namespace scan {
constexpr int kF1 = 59;       // F1..F10: 59..68
constexpr int kShiftF1 = 84;  // 84..93
constexpr int kCtrlF1 = 94;   // 94..103
constexpr int kAltF1 = 104;   // 104..113
constexpr int kF11 = 133;     // F11, F12; then the pairs with Shift, Ctrl and Alt
constexpr int kHome = 71, kUp = 72, kPgUp = 73, kLeft = 75, kRight = 77;
constexpr int kEnd = 79, kDown = 80, kPgDn = 81, kIns = 82, kDel = 83;
constexpr int kShiftTab = 15;
constexpr int kCtrlSpace = 3;  // Ctrl+Space, Ctrl+@
// Codes of the program's own, above every PC scan code: the mouse.
constexpr int kClick = 0xF0;  // followed by the console row and column
constexpr int kWheelUp = 0xF1, kWheelDown = 0xF2;
}  // namespace scan

// The cursor block, by the scan code of the plain key.
enum class CursorKey : int {
  kHome = scan::kHome,
  kUp = scan::kUp,
  kPgUp = scan::kPgUp,
  kLeft = scan::kLeft,
  kRight = scan::kRight,
  kEnd = scan::kEnd,
  kDown = scan::kDown,
  kPgDn = scan::kPgDn,
  kIns = scan::kIns,
  kDel = scan::kDel,
};

// The two-byte code NUL + scan.
std::string ScanKeyCode(int scan);
// Function key n (1..12) with a modifier; "" for any other n.
std::string FunctionKeyCode(int n, KeyMod mod = KeyMod::kNone);
// A cursor key with a modifier. Shift gives the plain key, as on the PC;
// Ctrl and Alt have codes of their own.
std::string CursorKeyCode(CursorKey key, KeyMod mod = KeyMod::kNone);
// Alt with a letter, '-' or '=', or "" for any other character.
std::string AltKeyCode(char c);

// The mouse, delivered like a key: a click (a press and a release of the
// first button on one line) at a console row and column (from 1), and a
// turn of the wheel, one code per step.
std::string ClickCode(int row, int col);
// True for a click's code, with its row and column.
bool IsClick(std::string_view code, int* row = nullptr, int* col = nullptr);
std::string WheelCode(bool up);
// True for a turn of the wheel, up or down.
bool IsWheel(std::string_view code);

// The one-character keys.
inline constexpr std::string_view kEnterKey = "\r";
inline constexpr std::string_view kEscKey = "\x1b";
inline constexpr std::string_view kBackspaceKey = "\b";
inline constexpr std::string_view kTabKey = "\t";

}  // namespace vol

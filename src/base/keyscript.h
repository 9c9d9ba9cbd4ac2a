// The key notation of --print-screen and of the tests: key names and quoted
// text separated by blanks, e.g.  F4 F6 'abuse/' Enter F10 F10
//
//   F1 .. F12            function keys; S-F1, C-F1, A-F1: with Shift, Ctrl, Alt
//   Enter Esc Bksp Tab   Enter (13), Esc (27), Backspace (8), Tab (9)
//   Left Right Up Down Home End PgUp PgDn Ins Del    the cursor block
//   'text' or "text"     each character typed (UTF-8, as code page 437)
//   Click(ROW,COL)       a click of the mouse at a row (1-25) and column (1-80)
//   WheelUp WheelDown    one step of the mouse wheel
//   F2+F3                keys joined by + arrive together, as when typed
//                        faster than the program reads them
//
// Names are matched without regard to case.
#pragma once
#include <deque>
#include <string>
#include <string_view>
#include <vector>

namespace vol {

class ScriptDevice;

// One arrival: the key codes that are waiting at the same time.
using KeyArrival = std::deque<std::string>;

// Parses a script into arrivals. On an error returns false and sets *error
// to words that name the fault and its place (what the script holds shown
// as EscapeBytes() shows it).
bool ParseKeyScript(std::string_view script, std::vector<KeyArrival>* arrivals, std::string* error);

// Queues the arrivals on a script device.
void QueueKeys(ScriptDevice& device, const std::vector<KeyArrival>& arrivals);

// The key code of one key name ("F1", "Enter", "S-F2", ...), or "" when the
// name is unknown.
std::string KeyCodeForName(std::string_view name);

}  // namespace vol

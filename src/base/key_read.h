// The shared key read and the function-key codes: every key loop reads
// its keys through ReadKey and compares them with IsKey.
#pragma once
#include "base/key_lines.h"
#include "base/state.h"

namespace vol {

// The function keys, numbered as the key codes are built: F1 is 1.
enum FunctionKey : int { kF1 = 1, kF2, kF3, kF4, kF5, kF6, kF7, kF8, kF9, kF10 };
// What F1 and F10 mean in every menu: help, and back (the main menu: exit).
constexpr FunctionKey kHelp = kF1;
constexpr FunctionKey kReturn = kF10;

// Fills the ten function-key codes (FunctionKeyCode).
void BuildKeyTable(State& s);
// Empties the key variable, waits for a key and takes that one key; keys
// that were waiting with it stay waiting, in order, for the reads after
// this one. A mouse event is then made the key it stands for on `lines`: a
// click on a line that line's function key, a step of the wheel the key it
// is given; any other stays a code that is no key of any loop. Without
// lines, the mouse does nothing.
void ReadKey(State& s, const KeyLines* lines = nullptr);

// The keys terminal users know for two of the function keys: q for F10
// (back, or the end), ? for F1 (help). A loop that gives them no meaning of
// its own calls this after ReadKey; a find line reads them as text.
void UsualFunctionKeys(State& s);

// True when the key variable holds function key `key`.
bool IsKey(const State& s, FunctionKey key);

}  // namespace vol

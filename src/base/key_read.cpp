#include "base/key_read.h"

#include "base/key_codes.h"

namespace vol {

void BuildKeyTable(State& s) {
  for (int n = 1; n <= 10; ++n) s.fkey[n] = FunctionKeyCode(n);
}

void ReadKey(State& s, const KeyLines* lines) {
  s.key.clear();
  s.con.WaitForKey();
  // One key at a time: keys that arrived together (typed faster than they
  // are read, a held key's repeat, a slow link that delivers them at once)
  // wait for the reads after this one, in the order they came.
  s.key = s.con.TakeKey();
  if (!lines) return;
  int key = 0, row = 0, col = 0;
  if (IsClick(s.key, &row, &col)) {
    key = KeyOfClick(*lines, row, col);
  } else if (IsWheel(s.key)) {
    key = s.key == WheelCode(true) ? lines->wheel_up : lines->wheel_down;
  }
  if (key >= kF1 && key <= kF10) s.key = s.fkey[key];
}

void UsualFunctionKeys(State& s) {
  if (s.key == "q") s.key = s.fkey[kReturn];
  if (s.key == "?") s.key = s.fkey[kHelp];
}

bool IsKey(const State& s, FunctionKey key) { return s.key == s.fkey[key]; }

}  // namespace vol

#include "base/key_read.h"

#include "base/key_codes.h"

namespace vol {

void BuildKeyTable(State& s) {
  for (int n = 1; n <= 10; ++n) s.fkey[n] = FunctionKeyCode(n);
}

void ReadKey(State& s) {
  s.key.clear();
  s.con.WaitForKey();
  s.key = s.con.TakeKey();
  s.key += s.con.TakeKey();
}

bool IsKey(const State& s, FunctionKey key) { return s.key == s.fkey[key]; }

}  // namespace vol

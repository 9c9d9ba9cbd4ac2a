// Key scenarios for the in-process measurements: each mode's moves and
// finds, played headless over the real mode procedures.
//
// A scenario is a cycle of keys that, played from its start position, ends
// in that position again; a batch plays the cycle a number of times inside
// one call of the mode, then F10 leaves the mode. The cost of a key is the
// batch's cost divided by the keys it played (the mode's entry and F10 are
// one key's worth in several hundred).
#pragma once
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "base/console.h"
#include "base/device.h"
#include "base/state.h"
#include "tables/compiled.h"

namespace vol::bench {

// Plays a fixed list of keys, one arrival per key, from the start each time
// Rewind() is called. Running out of keys is a fault of the scenario.
class BatchDevice : public Device {
 public:
  void SetKeys(std::vector<std::string> keys) {
    keys_ = std::move(keys);
    Rewind();
  }
  void Rewind() {
    next_ = 0;
    waiting_ = false;
  }
  size_t keys_played() const { return next_; }
  // Called each time the program waits for a key (checks only).
  std::function<void(const Console&)> on_wait;

  bool KeyWaiting() override { return waiting_; }
  std::string TakeKey() override {
    if (!waiting_) return "";
    waiting_ = false;
    return keys_[next_ - 1];
  }
  void WaitForKey(const Console& con) override {
    if (on_wait) on_wait(con);
    if (next_ >= keys_.size()) throw KeysExhausted();
    ++next_;
    waiting_ = true;
  }
  void Beep(const Console&) override {}
  void Pause(const Console&, double) override {}
  std::string TimeText() override { return "12:34:56"; }

 private:
  std::vector<std::string> keys_;
  size_t next_ = 0;
  bool waiting_ = false;
};

// A headless program over one edition directory, opened and drawn as at
// start-up.
struct Program {
  BatchDevice device;
  Console con{&device};
  State s{con, CompiledTables()};
  explicit Program(const std::string& edition_dir);
};

struct Scenario {
  std::string name;         // "name.find", "keyword.walk", ...
  int units_per_cycle = 0;  // moves or finds in one cycle
  std::vector<std::string> cycle;
  // Puts the program into the cycle's start position (outside the mode).
  std::function<void(State&)> start;
  // The mode procedure the keys are played into.
  std::function<void(State&)> mode;
};

// The scenarios for the edition the program has open (reads some names).
std::vector<Scenario> MakeScenarios(Program& p);

// Keys of one batch: the cycle `cycles` times, then F10.
std::vector<std::string> BatchKeys(const Scenario& sc, int cycles);
// How many cycles make a batch of at least `min_keys` keys.
int CyclesFor(const Scenario& sc, int min_keys);

// Plays one batch (the device must hold BatchKeys); returns the keys played.
size_t PlayBatch(Program& p, const Scenario& sc);

// Checks a scenario before it is measured: one cycle returns to the start
// position, and every key of the cycle changes the screen or the state.
// Returns "" when sound, otherwise what is wrong.
std::string CheckScenario(Program& p, const Scenario& sc);

// Key codes.
std::string FKey(int n);
extern const std::string kEnterKey;

}  // namespace vol::bench

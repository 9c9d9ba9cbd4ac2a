// What the console needs of the outside world: keys, a beep, pauses and the
// clock. The terminal layer implements it for a real terminal; tests and
// --print-screen use ScriptDevice.
#pragma once
#include <deque>
#include <stdexcept>
#include <string>

namespace vol {

class Console;

// What the program reads next: single keys, a line of text edited at the
// cursor (Console::ReadLine), or the one key that closes a page, whichever
// it is (Console::WaitForAnyKey). A terminal reads some keys differently in
// a line (Esc there is the line's own key) and shows its cursor only there;
// where any key closes, a lone Esc need not wait for a digit after it.
enum class Reading { kKeys, kLine, kAnyKey };

class Device {
 public:
  virtual ~Device() = default;
  // Told before a line or a page's closing key is read and again after it;
  // keys are read otherwise.
  virtual void SetReading(Reading) {}
  // Shows the console's grid now, without waiting for a key.
  virtual void Show(const Console&) {}
  // True when a key is waiting; never waits.
  virtual bool KeyWaiting() = 0;
  // The waiting key's key code, or "" when none waits; never waits.
  virtual std::string TakeKey() = 0;
  // Shows the console's grid, then blocks until a key is waiting.
  virtual void WaitForKey(const Console& con) = 0;
  virtual void Beep(const Console& con) = 0;
  virtual void Pause(const Console& con, double seconds) = 0;
  // Time of day as "HH:MM:SS".
  virtual std::string TimeText() = 0;
};

// Thrown by ScriptDevice::WaitForKey when its script has run out of keys.
struct KeysExhausted : std::runtime_error {
  KeysExhausted() : std::runtime_error("the key script has run out") {}
};

// A device that plays a fixed list of key arrivals. Each arrival is the keys
// that a terminal delivers at once: usually one key code, sometimes two.
// Only the keys of the current arrival are waiting; the next arrival comes
// when the program waits for a key.
class ScriptDevice : public Device {
 public:
  ScriptDevice() = default;

  // Queues one key code as its own arrival.
  void Push(const std::string& key) { arrivals_.push_back({key}); }
  // Queues several key codes that arrive together.
  void PushTogether(std::deque<std::string> keys) { arrivals_.push_back(std::move(keys)); }

  bool KeyWaiting() override { return !current_.empty(); }
  std::string TakeKey() override {
    if (current_.empty()) return "";
    std::string k = current_.front();
    current_.pop_front();
    return k;
  }
  void WaitForKey(const Console&) override {
    ++waits_;
    while (current_.empty()) {
      if (arrivals_.empty()) throw KeysExhausted();
      current_ = std::move(arrivals_.front());
      arrivals_.pop_front();
    }
  }
  void SetReading(Reading r) override { reading_ = r; }
  void Show(const Console&) override { ++shows_; }
  void Beep(const Console&) override { ++beeps_; }
  void Pause(const Console&, double seconds) override { paused_ += seconds; }
  std::string TimeText() override { return time_text_; }

  // Keys not yet taken, the current arrival included.
  size_t pending() const {
    size_t n = current_.size();
    for (const auto& a : arrivals_) n += a.size();
    return n;
  }
  Reading reading() const { return reading_; }
  int shows() const { return shows_; }
  int beeps() const { return beeps_; }
  int waits() const { return waits_; }
  double paused() const { return paused_; }
  void set_time_text(std::string t) { time_text_ = std::move(t); }

 private:
  std::deque<std::deque<std::string>> arrivals_;
  std::deque<std::string> current_;
  Reading reading_ = Reading::kKeys;
  int shows_ = 0;
  int beeps_ = 0;
  int waits_ = 0;
  double paused_ = 0;
  std::string time_text_ = "12:34:56";
};

}  // namespace vol

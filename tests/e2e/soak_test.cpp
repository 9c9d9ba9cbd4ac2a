// Keys over a slow line: every key of the tour, as xterm sends it, sent
// whole, split at every byte with random gaps within the window in which a
// key's bytes may still come, and in bursts of keys sent at once. After
// every arrival the terminal shows the screen that the same keys give
// headless, arrival for arrival.
//
// The suite plays the tour once. VOLANTIS_SOAK_KEYS (keys at least) and
// VOLANTIS_SOAK_SECONDS (seconds at least) make it longer, tour after tour,
// VOLANTIS_SOAK_SEED picks other random choices and VOLANTIS_SOAK_WINDOW_MS
// another window (300 ms; the gaps are up to half of it):
//
//   VOLANTIS_SOAK_KEYS=100000 VOLANTIS_SOAK_WINDOW_MS=120
//     build/tests/volantis_e2e_tests --gtest_filter='Soak.*'
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "base/console.h"
#include "base/device.h"
#include "base/keyscript.h"
#include "base/state.h"
#include "harness.h"
#include "robust/tour.h"
#include "support/headless.h"
#include "tables/compiled.h"
#include "tables/tables_file.h"

namespace {

using e2e::Session;

// The window the keys' pieces come within (VOLANTIS_SOAK_WINDOW_MS), and
// the longest gap left between two pieces, half of it: inside it, so that a
// busy machine still keeps each key whole, and past the escape delay (40
// ms) with the window's default, after which the pieces of a key used to be
// taken as keys of their own.
long WindowMs();
int LongestGapMs() { return static_cast<int>(WindowMs() / 2); }
// After an Esc where it is a key of its own (in a line, on a page), the
// next byte comes within the escape delay, or the Esc is taken alone.
constexpr int kEscGapMs = 15;

long EnvNumber(const char* name, long fallback) {
  const char* v = std::getenv(name);
  return v && *v ? std::strtol(v, nullptr, 10) : fallback;
}

long WindowMs() { return EnvNumber("VOLANTIS_SOAK_WINDOW_MS", 300); }

// The bytes xterm sends for a key of the notation.
std::string XtermBytes(const std::string& name) {
  static const char* kF[] = {"\x1bOP",   "\x1bOQ",   "\x1bOR",   "\x1bOS",   "\x1b[15~",
                             "\x1b[17~", "\x1b[18~", "\x1b[19~", "\x1b[20~", "\x1b[21~"};
  if (name == "Enter") return "\r";
  if (name == "Esc") return "\x1b";
  if (name == "Bksp") return "\x7f";
  if (name == "Left") return "\x1b[D";
  if (name.size() >= 2 && name[0] == 'F') return kF[std::stoi(name.substr(1)) - 1];
  ADD_FAILURE() << "no bytes for " << name;
  return "";
}

// One key of the tour: its name, or one character of a text.
std::vector<std::string> TourKeys() {
  std::vector<std::string> keys;
  for (const std::string& k : vol::test::Tour(12, 12, 12)) {
    if (k.size() >= 2 && k.front() == '\'') {
      for (char c : k.substr(1, k.size() - 2)) keys.push_back(std::string(1, c));
    } else {
      keys.push_back(k);
    }
  }
  return keys;
}

bool IsText(const std::string& key) { return key.size() == 1; }

// How the keys of one arrival go to the terminal.
enum class Sent { kWhole, kSplit, kBurst };

struct Arrival {
  std::vector<std::string> keys;  // names, or single characters
  Sent sent = Sent::kWhole;
  std::string Bytes() const {
    std::string b;
    for (const auto& k : keys) b += IsText(k) ? k : XtermBytes(k);
    return b;
  }
};

// The tour cut into arrivals: most keys alone, whole or split, some in
// bursts of two or three. An Esc never goes in a burst: alone at the end of
// one, it waits for what may follow it and comes by itself.
std::vector<Arrival> Arrivals(const std::vector<std::string>& keys, std::mt19937& rng) {
  std::vector<Arrival> out;
  for (size_t i = 0; i < keys.size();) {
    const int pick = static_cast<int>(rng() % 10);
    size_t n = pick == 0 ? 2 + rng() % 2 : 1;
    n = std::min(n, keys.size() - i);
    for (size_t k = 0; k < n && n > 1; ++k)
      if (keys[i + k] == "Esc") n = 1;
    Arrival a;
    a.keys.assign(keys.begin() + static_cast<long>(i), keys.begin() + static_cast<long>(i + n));
    a.sent = n > 1 ? Sent::kBurst : pick < 4 ? Sent::kSplit : Sent::kWhole;
    out.push_back(a);
    i += n;
  }
  return out;
}

// A script device that keeps the screen, and what is being read, each time
// the program waits for the next arrival.
class RecordingDevice : public vol::ScriptDevice {
 public:
  void WaitForKey(const vol::Console& con) override {
    if (!KeyWaiting()) {
      screens.push_back(con.Dump());
      readings.push_back(reading());
    }
    vol::ScriptDevice::WaitForKey(con);
  }
  std::vector<std::string> screens;
  std::vector<vol::Reading> readings;
};

// The screens headless, in the build's edition: the one before the first
// arrival, then one after each but the last when that ends the program.
// Keys read together are read one after the other, as they are one by one.
void Headless(const std::vector<Arrival>& arrivals, std::vector<std::string>* screens,
              std::vector<vol::Reading>* readings) {
  RecordingDevice device;
  for (const Arrival& a : arrivals) {
    vol::KeyArrival codes;
    for (const auto& k : a.keys) codes.push_back(IsText(k) ? k : vol::KeyCodeForName(k));
    device.PushTogether(codes);
  }
  vol::Console con(&device);
  vol::TablesFile file;
  vol::TablesView tables;
  std::string message;
  const std::string base = e2e::EditionDir() + "/VDB";
  ASSERT_TRUE(vol::ChooseTables(base, vol::CompiledTables, &file, &tables, &message)) << message;
  vol::State s(con, tables);
  std::string report;
  try {
    EXPECT_EQ(vol::test::RunIn(e2e::EditionDir(), s, &report), 0) << report;
  } catch (const vol::KeysExhausted&) {
    // still running: its last screen is the last one kept
  }
  *screens = device.screens;
  *readings = device.readings;
}

void Pause(int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

// Sends one arrival as it is to go.
void Send(Session& s, const Arrival& a, vol::Reading reading, std::mt19937& rng) {
  const std::string bytes = a.Bytes();
  if (a.sent != Sent::kSplit) {
    s.SendBytes(bytes);
    return;
  }
  for (size_t i = 0; i < bytes.size(); ++i) {
    if (i > 0) {
      const bool esc_key = i == 1 && bytes[0] == '\x1b' && reading != vol::Reading::kKeys;
      Pause(static_cast<int>(rng() % ((esc_key ? kEscGapMs : LongestGapMs()) + 1)));
    }
    s.SendBytes(bytes.substr(i, 1));
  }
}

std::string Describe(const Arrival& a) {
  std::string d = a.sent == Sent::kWhole ? "whole" : a.sent == Sent::kSplit ? "split" : "burst";
  for (const auto& k : a.keys) d += " " + (IsText(k) ? "'" + k + "'" : k);
  return d;
}

// Plays one tour; returns the keys played, or -1 when the terminal showed
// another screen than the headless program did.
long PlayTour(const std::vector<std::string>& keys, std::mt19937& rng) {
  const std::vector<Arrival> arrivals = Arrivals(keys, rng);
  std::vector<std::string> screens;
  std::vector<vol::Reading> readings;
  Headless(arrivals, &screens, &readings);
  const bool ends = screens.size() == arrivals.size();
  if (!ends && screens.size() != arrivals.size() + 1) {
    ADD_FAILURE() << "headless waited " << screens.size() << " times for " << arrivals.size()
                  << " arrivals";
    return -1;
  }
  e2e::Options o;
  o.dir = e2e::EditionDir();
  o.env = {{"VOLANTIS_ESC_WINDOW", std::to_string(WindowMs())}};
  Session s(o);
  if (!s.WaitFor([&](const Session& t) { return t.Dump() == screens[0]; })) {
    ADD_FAILURE() << "the first screen:\n" << s.Text();
    return -1;
  }
  long played = 0;
  for (size_t i = 0; i < arrivals.size(); ++i) {
    const size_t mark = s.BytesReceived();
    Send(s, arrivals[i], readings[i], rng);
    played += static_cast<long>(arrivals[i].keys.size());
    if (i + 1 == screens.size()) break;  // the last one ends the program
    const std::string& want = screens[i + 1];
    if (want == screens[i]) {
      // Nothing to see: a repaint asked after it shows that the program has
      // read the arrival, so that the next one is not read with it.
      s.SendBytes("\x0c");
      s.WaitFor([&](const Session& t) {
        return t.OutputSince(mark).find("\x1b[2J") != std::string::npos;
      });
    }
    if (!s.WaitFor([&](const Session& t) { return t.Dump() == want; })) {
      ADD_FAILURE() << "arrival " << i << " (" << Describe(arrivals[i]) << "): expected\n"
                    << want << "\nshown:\n"
                    << s.Dump();
      return -1;
    }
  }
  if (!ends) return played;  // the session ends the program it started
  const e2e::ExitStatus st = s.WaitExit();
  EXPECT_TRUE(st.Exited(0)) << st.Describe();
  return st.Exited(0) ? played : -1;
}

// ---- a long walk in large writes

// The bytes xterm sends for a key of the walk: a name, a click, a step of
// the wheel, or one character.
std::string WalkBytes(const std::string& key) {
  if (IsText(key)) return key;
  if (key.rfind("Click(", 0) == 0) {
    const int row = std::stoi(key.substr(6)), col = std::stoi(key.substr(key.find(',') + 1));
    const std::string at = ";" + std::to_string(col) + ";" + std::to_string(row);
    return "\x1b[<0" + at + "M\x1b[<0" + at + "m";
  }
  if (key == "WheelDown") return "\x1b[<65;40;10M";
  if (key == "WheelUp") return "\x1b[<64;40;10M";
  return XtermBytes(key);
}

// A random walk through every loop that never ends the program: a visit to
// a mode (moves, the help page and the keys that close it, finds typed and
// edited, clicks on menu lines, the wheel) and back, the help menu and its
// pages, the profile, the main menu's empty keys. An Esc is followed by a
// key that is no character (an Esc with a character at once is Alt with it).
std::vector<std::string> Walk(long at_least, std::mt19937& rng) {
  std::vector<std::string> k;
  auto pick = [&](std::initializer_list<const char*> keys) {
    return std::string(keys.begin()[rng() % keys.size()]);
  };
  auto closer = [&] { return pick({"Enter", "x", "Bksp", "F4", "Click(12,40)", "F10"}); };
  auto find = [&] {
    k.push_back("F6");
    const int n = 1 + static_cast<int>(rng() % 4);
    for (int i = 0; i < n; ++i)
      k.push_back(std::string(1, "abcdeghilmnrstuwy0123456789"[rng() % 27]));
    if (rng() % 4 == 0) k.push_back(pick({"Bksp", "Left"}));
    if (rng() % 8 == 0) k.insert(k.end(), {"Esc", pick({"Bksp", "Enter"})});
    k.push_back("Enter");
  };
  while (static_cast<long>(k.size()) < at_least) {
    const unsigned r = rng() % 10;
    if (r < 7) {
      const std::string mode = pick({"F2", "F3", "F4", "F5"});
      k.push_back(mode);
      for (int n = 5 + static_cast<int>(rng() % 50); n > 0; --n) {
        const unsigned m = rng() % 20;
        if (m < 10) {
          k.push_back(pick({"F2", "F3", "F3", "F4", "F5", "F7", "F8", "F9", "F9"}));
        } else if (m < 12) {
          find();
        } else if (m < 13) {
          k.push_back("F1");
          k.push_back(closer());
          if (mode == "F2") k.push_back(closer());  // ITEM mode shows two pages
        } else if (m < 16) {
          k.push_back(pick({"Click(7,5)", "Click(9,5)", "Click(19,5)", "WheelDown", "WheelUp"}));
        } else {
          k.push_back(pick({"Enter", "x", "Bksp"}));  // nothing in a mode
        }
      }
      k.push_back("F10");
    } else if (r < 8) {
      k.push_back("F1");
      for (int n = static_cast<int>(rng() % 5); n > 0; --n) {
        k.push_back(pick({"F2", "F3", "F4", "F5", "F6", "F7", "F8", "F9"}));
        k.push_back(closer());
      }
      k.push_back("F10");
    } else if (r < 9) {
      k.push_back("F9");
      k.push_back(closer());
    } else {
      k.push_back(pick({"F6", "F7", "F8", "Enter", "x"}));
    }
  }
  return k;
}

// A hundred thousand keys (VOLANTIS_SOAK_WALK_KEYS sets another number)
// written to the terminal as fast as it takes them, in writes of a
// kilobyte that cut keys anywhere, end on the screen that the same keys
// give read one at a time, headless.
TEST(Soak, AHundredThousandKeysInLargeWritesEndOnTheScreenOfTheKeysOneByOne) {
  std::mt19937 rng(static_cast<unsigned>(EnvNumber("VOLANTIS_SOAK_SEED", 27)));
  const std::vector<std::string> keys = Walk(EnvNumber("VOLANTIS_SOAK_WALK_KEYS", 100000), rng);
  std::string bytes;
  vol::ScriptDevice device;
  for (const std::string& key : keys) {
    bytes += WalkBytes(key);
    device.Push(IsText(key) ? key : vol::KeyCodeForName(key));
  }
  vol::Console con(&device);
  vol::TablesFile file;
  vol::TablesView tables;
  std::string message;
  ASSERT_TRUE(
      vol::ChooseTables(e2e::EditionDir() + "/VDB", vol::CompiledTables, &file, &tables, &message))
      << message;
  vol::State st(con, tables);
  std::string report;
  EXPECT_THROW(vol::test::RunIn(e2e::EditionDir(), st, &report), vol::KeysExhausted) << report;
  const std::string want = con.DumpText();

  e2e::Options o;
  o.dir = e2e::EditionDir();
  Session s(o);
  ASSERT_TRUE(s.WaitForText("F10 Exit from this")) << s.Text();
  const auto start = std::chrono::steady_clock::now();
  s.StreamBytes(bytes);
  // A repaint asked for when the first one is seen is read only once every
  // key before it has been read and acted on: the screen then is the last.
  for (int i = 0; i < 2; ++i) {
    const size_t mark = s.BytesReceived();
    s.SendBytes("\x0c");
    ASSERT_TRUE(s.WaitFor(
        [&](const Session& t) { return t.OutputSince(mark).find("\x1b[2J") != std::string::npos; },
        60.0));
  }
  EXPECT_TRUE(s.WaitFor([&](const Session& t) { return t.DumpText() == want; }))
      << "expected\n"
      << want << "shown:\n"
      << s.Text();
  EXPECT_TRUE(s.Running());
  std::printf("soak: %zu keys, %zu bytes, through the terminal in %.1f s\n", keys.size(),
              bytes.size(),
              std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
}

TEST(Soak, EveryKeyInPiecesOrInBurstsGivesTheHeadlessScreen) {
  const std::vector<std::string> keys = TourKeys();
  // By default one tour.
  const long want_keys = EnvNumber("VOLANTIS_SOAK_KEYS", static_cast<long>(keys.size()));
  const long want_seconds = EnvNumber("VOLANTIS_SOAK_SECONDS", 0);
  std::mt19937 rng(static_cast<unsigned>(EnvNumber("VOLANTIS_SOAK_SEED", 27)));
  const auto start = std::chrono::steady_clock::now();
  auto seconds = [&] {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  };
  long played = 0;
  int tours = 0;
  while (played < want_keys || seconds() < static_cast<double>(want_seconds)) {
    const long n = PlayTour(keys, rng);
    ASSERT_GE(n, 0) << "in tour " << tours + 1 << " after " << played << " keys";
    played += n;
    ++tours;
  }
  RecordProperty("keys", std::to_string(played));
  std::printf("soak: %ld keys in %d tours, %.0f s, every screen as headless\n", played, tours,
              seconds());
}

}  // namespace

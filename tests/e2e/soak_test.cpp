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
// Keys read together count as none, so a burst may leave a mode that the
// tour meant to leave, and the program may still run when the keys run out.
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

// Keys as a terminal delivers them over a real link: every key of a list
// bunched into one write, split at every byte with gaps of up to 900 ms,
// with mouse reports that do nothing mixed in among them (each report
// whole, as terminals write them), in every loop
// (the main menu, the four modes, a find line, the help menu, the pages,
// the profile). Each way ends on the screen the same keys give one at a
// time, which --print-screen shows; one at a time through the terminal
// too, screen after screen.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "harness.h"

namespace {

using e2e::Options;
using e2e::Session;

// One key: how the key notation writes it ("" for a mouse event that does
// nothing, which the notation has no word for) and the bytes xterm sends.
struct Key {
  std::string notation;
  std::string bytes;
};

Key K(const std::string& name) {
  static const char* kF[] = {"\x1bOP",   "\x1bOQ",   "\x1bOR",   "\x1bOS",   "\x1b[15~",
                             "\x1b[17~", "\x1b[18~", "\x1b[19~", "\x1b[20~", "\x1b[21~"};
  if (name == "Enter") return {name, "\r"};
  if (name == "Esc") return {name, "\x1b"};
  if (name == "Bksp") return {name, "\x7f"};
  if (name == "Left") return {name, "\x1b[D"};
  if (name.size() >= 2 && name[0] == 'F') return {name, kF[std::stoi(name.substr(1)) - 1]};
  ADD_FAILURE() << "no bytes for " << name;
  return {};
}

// Text typed, one character after the other.
Key T(const std::string& text) { return {"'" + text + "'", text}; }

std::string Sgr(int button, int row, int col, bool release) {
  return "\x1b[<" + std::to_string(button) + ";" + std::to_string(col) + ";" + std::to_string(row) +
         (release ? "m" : "M");
}

// A click of the first button at a console cell, in the SGR form.
Key Click(int row, int col) {
  return {"Click(" + std::to_string(row) + "," + std::to_string(col) + ")",
          Sgr(0, row, col, false) + Sgr(0, row, col, true)};
}
Key WheelDown() { return {"WheelDown", Sgr(65, 10, 40, false)}; }

// Mouse events that make no key anywhere: a press released on another
// line, the right button, a click with Shift, the older form's click
// beyond its reach.
Key Noise(int n) {
  switch (n % 4) {
    case 0:
      return {"", Sgr(0, 7, 5, false) + Sgr(0, 9, 5, true)};
    case 1:
      return {"", Sgr(2, 5, 5, false) + Sgr(2, 5, 5, true)};
    case 2:
      return {"", Sgr(4, 7, 5, false) + Sgr(4, 7, 5, true)};
    default:
      return {"", std::string("\x1b[M \0%", 6) + std::string("\x1b[M#\0%", 6)};
  }
}

struct Scenario {
  const char* name;
  std::vector<Key> keys;
};

// An Esc is followed only by a key that is no character: Esc and a
// character sent at once are what Alt with the character sends.
std::vector<Scenario> Scenarios() {
  return {
      {"MainMenuAndItemMode",
       {K("F2"), K("F3"), K("F3"), WheelDown(), K("F4"), K("F7"), Click(7, 5), K("F8"), K("F10"),
        K("F6"), K("F7"), K("F2"), K("F5"), K("F2"), K("F10")}},
      {"NameModeAndItsFindLine",
       {K("F3"), K("F3"), K("F6"), T("smx"), K("Left"), T("i"), K("F3"), Click(7, 5), WheelDown(),
        T("th"), K("Enter"), K("F9"), K("F3"), K("F6"), T("zz"), K("Esc"), K("Bksp"), T("b"),
        K("Enter")}},
      {"KeywordModeFindsAndWalks",
       {K("F4"), K("F6"), T("abuse/"), K("Enter"), K("F9"), K("F9"), K("F3"), K("F6"), T("qq"),
        K("Esc"), K("Enter"), K("F6"), T("co"), K("Enter"), WheelDown(), K("F9"), K("F10")}},
      {"GeoModeFinds",
       {K("F5"), K("F6"), T("028"), K("Enter"), K("F7"), K("F8"), K("F9"), K("F6"), T("ny"),
        K("Enter"), K("F4"), Click(11, 5)}},
      {"HelpMenuAndPages",
       {K("F1"), K("F2"), K("Enter"), K("F3"), K("F10"), K("F4"), Click(12, 40), K("F9"), K("Esc"),
        K("F5"), T("x"), K("F10"), K("F2"), K("F1"), K("F3"), K("F9")}},
      {"ProfileAndBack",
       {K("F9"), K("F9"), K("F3"), K("F9"), Click(3, 3), K("F4"), K("F1"), K("Bksp"), K("F3")}},
  };
}

// The screen the keys give one at a time, headless.
std::string ScreenAfter(const std::vector<Key>& keys, size_t n) {
  std::string script;
  for (size_t i = 0; i < n; ++i) {
    if (keys[i].notation.empty()) continue;
    if (!script.empty()) script += " ";
    script += keys[i].notation;
  }
  e2e::RunResult r =
      e2e::RunCaptured({e2e::VolantisBinary(), "--print-screen", script}, e2e::EditionDir());
  EXPECT_EQ(r.status, 0) << script << ": " << r.err;
  return r.out;
}

// How the bytes go: a key at a time, waiting for its screen; all of them in
// one write; every byte on its own, with gaps.
enum class Way { kOneByOne, kBunched, kSplit };

struct Case {
  Scenario scenario;
  Way way;
  bool noise;  // mouse events that do nothing between the keys
};

std::string Describe(const Key& k) {
  std::string out;
  for (unsigned char c : k.bytes)
    out += c >= 0x20 && c < 0x7F ? std::string(1, static_cast<char>(c)) : "\\x" + std::to_string(c);
  return k.notation + " (" + out + ")";
}

void PrintTo(const Case& c, std::ostream* os) {
  *os << c.scenario.name
      << (c.way == Way::kOneByOne  ? " one by one"
          : c.way == Way::kBunched ? " bunched"
                                   : " split");
}

class KeyArrival : public ::testing::TestWithParam<Case> {};

TEST_P(KeyArrival, EndsOnTheScreenOfTheKeysOneAtATime) {
  const Case& c = GetParam();
  std::vector<Key> keys;
  for (size_t i = 0; i < c.scenario.keys.size(); ++i) {
    if (c.noise) keys.push_back(Noise(static_cast<int>(i)));
    keys.push_back(c.scenario.keys[i]);
  }
  Options o;
  o.dir = e2e::EditionDir();
  // The window in which the rest of a key may follow its first byte: twice
  // the longest gap sent, so that a busy machine that sends a gap late
  // still keeps it inside (the program's own default is a second).
  o.env = {{"VOLANTIS_ESC_WINDOW", "1800"}};
  Session s(o);
  ASSERT_TRUE(s.WaitFor([&](const Session& t) { return t.DumpText() == ScreenAfter(keys, 0); }))
      << s.Text();
  switch (c.way) {
    case Way::kOneByOne:
      for (size_t i = 0; i < keys.size(); ++i) {
        s.SendBytes(keys[i].bytes);
        if (keys[i].notation.empty()) continue;
        const std::string want = ScreenAfter(keys, i + 1);
        ASSERT_TRUE(s.WaitFor([&](const Session& t) { return t.DumpText() == want; }))
            << "after " << Describe(keys[i]) << ", expected\n"
            << want << "shown:\n"
            << s.Text();
      }
      return;
    case Way::kBunched: {
      std::string all;
      for (const Key& k : keys) all += k.bytes;
      s.SendBytes(all);
      break;
    }
    case Way::kSplit: {
      // Gaps from none to 900 ms, past the escape delay (40 ms) after which
      // a key's pieces used to count as keys of their own.
      // The gap after a key's first byte is always past the delay; the
      // others and those between keys go round all of them.
      static constexpr int kGapsMs[] = {0, 900, 20, 60, 300, 0, 500, 45};
      static constexpr int kFirstGapsMs[] = {60, 300, 900, 120};
      // A mouse report that does nothing goes whole between the keys' bytes,
      // as a terminal writes it.
      size_t n = 0, first = 0;
      for (const Key& k : keys) {
        const size_t piece = k.notation.empty() ? k.bytes.size() : 1;
        for (size_t i = 0; i < k.bytes.size(); i += piece) {
          if (i == 1) {
            s.Gap(kFirstGapsMs[first++ % std::size(kFirstGapsMs)] / 1000.0);
          } else if (n > 0) {
            s.Gap(kGapsMs[n % std::size(kGapsMs)] / 1000.0);
          }
          s.SendBytes(k.bytes.substr(i, piece));
          ++n;
        }
        // Each key's screen, before the first byte of the next is sent.
        if (k.notation.empty()) continue;
        const std::string want = ScreenAfter(keys, static_cast<size_t>(&k - keys.data()) + 1);
        ASSERT_TRUE(s.WaitFor([&](const Session& t) { return t.DumpText() == want; }))
            << "after " << Describe(k) << ", expected\n"
            << want << "shown:\n"
            << s.Text();
      }
      break;
    }
  }
  const std::string want = ScreenAfter(keys, keys.size());
  EXPECT_TRUE(s.WaitFor([&](const Session& t) { return t.DumpText() == want; }, 20.0))
      << "expected\n"
      << want << "shown:\n"
      << s.Text();
  EXPECT_TRUE(s.Running());
}

std::vector<Case> Cases() {
  std::vector<Case> out;
  for (const Scenario& sc : Scenarios()) {
    out.push_back({sc, Way::kOneByOne, false});
    for (Way w : {Way::kBunched, Way::kSplit})
      for (bool noise : {false, true}) out.push_back({sc, w, noise});
  }
  return out;
}

INSTANTIATE_TEST_SUITE_P(Relay, KeyArrival, ::testing::ValuesIn(Cases()), [](const auto& info) {
  const Case& c = info.param;
  std::string name = c.scenario.name;
  name += c.way == Way::kOneByOne ? "_OneByOne" : c.way == Way::kBunched ? "_Bunched" : "_Split";
  if (c.noise) name += "_WithMouseNoise";
  return name;
});

}  // namespace

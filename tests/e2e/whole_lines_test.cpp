// --accessible (and ACCESSIBLE=1): the bytes of each key's frame hold every
// line that changed whole, from its first column to its last character
// with no cursor motion inside it, so that a screen reader that speaks new
// output speaks the whole line; nothing blinks. Without it only the
// changed part of a line is sent (NAME F3 writes just the new name).
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "harness.h"

namespace {

using e2e::ScreenAfter;

// The runs of text a frame's bytes write, row by row: each run is what
// goes to the terminal between two cursor motions, as UTF-8, from the
// column it starts in (REP repeats the last character, EL and ECH write
// blanks; ECH leaves the cursor, so the run ends there).
struct Run {
  int col;
  std::string text;
};
using Runs = std::map<int, std::vector<Run>>;

// The numbers of a control sequence's parameters, 0 for an empty one.
std::vector<int> NumbersOf(const std::string& params) {
  std::vector<int> n;
  size_t at = 0;
  while (at <= params.size()) {
    size_t semi = params.find(';', at);
    if (semi == std::string::npos) semi = params.size();
    const std::string p = params.substr(at, semi - at);
    n.push_back(!p.empty() && p[0] >= '0' && p[0] <= '9' ? std::stoi(p) : 0);
    at = semi + 1;
  }
  return n;
}

// The terminal's cursor as the bytes move it, and the runs written so far.
struct RunReader {
  Runs runs;
  int row = 1, col = 1;
  Run* open = nullptr;
  std::string last;  // the last character written

  void Motion() { open = nullptr; }

  void Put(const std::string& ch) {
    if (!open) {
      runs[row].push_back({col, ""});
      open = &runs[row].back();
    }
    open->text += ch;
    ++col;
  }

  // A control sequence ESC [ params final.
  void Csi(const std::vector<int>& n, char final) {
    const int n0 = n.empty() || n[0] == 0 ? 1 : n[0];
    switch (final) {
      case 'H':
      case 'f':
        row = n0;
        col = n.size() > 1 && n[1] > 0 ? n[1] : 1;
        Motion();
        break;
      case 'd':
        row = n0;
        Motion();
        break;
      case 'G':
      case '`':
        col = n0;
        Motion();
        break;
      case 'C':
        col += n0;
        Motion();
        break;
      case 'D':
        col -= n0;
        Motion();
        break;
      case 'A':
        row -= n0;
        Motion();
        break;
      case 'B':
        row += n0;
        Motion();
        break;
      case 'b':
        for (int k = 0; k < n0; ++k) Put(last);
        break;
      case 'K':
        while (col <= 80) Put(" ");
        Motion();
        break;
      case 'X':
        for (int k = 0; k < n0; ++k) Put(" ");
        col -= n0;
        Motion();
        break;
      default:
        break;  // colours and modes write nothing
    }
  }

  // The byte at i and what follows it (an escape, a control character or
  // one UTF-8 character); answers where the next one starts.
  size_t Step(const std::string& bytes, size_t i) {
    const auto b = static_cast<unsigned char>(bytes[i]);
    if (b == 0x1b && i + 1 < bytes.size() && bytes[i + 1] == '[') {
      size_t j = i + 2;
      while (j < bytes.size() && !(bytes[j] >= 0x40 && bytes[j] <= 0x7e)) ++j;
      const std::string params = bytes.substr(i + 2, j - i - 2);
      const char final = j < bytes.size() ? bytes[j] : '\0';
      Csi(NumbersOf(params), final);
      return j + 1;
    }
    if (b == 0x1b)  // ESC ( B and the like: no text
      return i + (i + 2 < bytes.size() && (bytes[i + 1] == '(' || bytes[i + 1] == ')') ? 3 : 2);
    if (b == '\r') {
      col = 1;
      Motion();
      return i + 1;
    }
    if (b == '\n') {
      ++row;
      Motion();
      return i + 1;
    }
    if (b == '\b') {
      --col;
      Motion();
      return i + 1;
    }
    if (b < 0x20) return i + 1;
    size_t len = b < 0x80 ? 1 : b >= 0xf0 ? 4 : b >= 0xe0 ? 3 : 2;
    last = bytes.substr(i, len);
    Put(last);
    return i + len;
  }
};

Runs RunsOf(const std::string& bytes) {
  RunReader reader;
  for (size_t i = 0; i < bytes.size();) i = reader.Step(bytes, i);
  return reader.runs;
}

std::string TrimEnd(std::string s) {
  while (!s.empty() && s.back() == ' ') s.pop_back();
  return s;
}

// The rows that differ between two screens (Session::Text form) whose new
// text no single run of the frame writes whole from column 1.
std::vector<std::string> PartialRows(const std::string& before, const std::string& after,
                                     const Runs& runs) {
  std::vector<std::string> bad;
  size_t b = 0, a = 0;
  for (int row = 1; a < after.size(); ++row) {
    const size_t bn = before.find('\n', b), an = after.find('\n', a);
    const std::string was = before.substr(b, bn - b), now = after.substr(a, an - a);
    b = bn + 1;
    a = an + 1;
    if (was == now) continue;
    bool whole = false;
    if (auto it = runs.find(row); it != runs.end())
      for (const Run& r : it->second)
        whole = whole || (r.col == 1 && TrimEnd(r.text) == TrimEnd(now));
    if (!whole) bad.push_back("row " + std::to_string(row) + ": " + TrimEnd(now));
  }
  return bad;
}

// Keys of every kind of change: a mode's menu, the item box, the boxes
// below it, a find, a page, the main screen back.
const char* const kKeys[] = {"F2", "F3", "F8",  "F10", "F3",    "F3",    "F6",  "'SAVE'", "Enter",
                             "F4", "F3", "F9",  "F6",  "'ALC'", "Enter", "F1",  "F2",     "F10",
                             "F5", "F7", "F10", "F1",  "F4",    "F2",    "F10", "F9",     "F2"};

void Send(e2e::Session& s, const std::string& key) {
  if (key == "Enter")
    s.SendKey(VTERM_KEY_ENTER);
  else if (key[0] == '\'')
    s.SendText(key.substr(1, key.size() - 2));
  else
    s.SendFKey(std::stoi(key.substr(1)));
}

// Plays the keys; for each the frame's bytes and the rows they leave partial.
std::vector<std::string> PlayTour(e2e::Options o, bool* blinked) {
  o.dir = e2e::EditionDir();
  e2e::Session s(o);
  std::vector<std::string> faults;
  EXPECT_TRUE(s.WaitForText("F1  Help"));
  EXPECT_TRUE(s.WaitQuiet(0.2));
  std::string keys;
  *blinked = false;
  for (const char* key : kKeys) {
    keys += (keys.empty() ? "" : " ") + std::string(key);
    const std::string expected = ScreenAfter(keys);
    const std::string before = s.Text();
    const size_t mark = s.BytesReceived();
    Send(s, key);
    if (!s.WaitFor([&](const e2e::Session& t) { return t.DumpText() == expected; })) {
      ADD_FAILURE() << "after " << keys << ":\n" << s.Text() << "expected:\n" << expected;
      break;
    }
    EXPECT_TRUE(s.WaitQuiet(0.1));
    const std::string bytes = s.OutputSince(mark);
    *blinked = *blinked || s.Cell(3, 29).blink || s.Cell(16, 29).blink || s.Cell(19, 29).blink ||
               s.Cell(22, 29).blink;
    for (const std::string& row : PartialRows(before, s.Text(), RunsOf(bytes)))
      faults.push_back(std::string(key) + " (after " + keys + ") " + row);
  }
  s.SendFKey(10);  // the tour ends in the main menu
  EXPECT_TRUE(s.WaitExit().Exited(0));
  return faults;
}

std::string Joined(const std::vector<std::string>& v) {
  std::string out;
  for (const auto& l : v) out += l + "\n";
  return out;
}

TEST(WholeLines, AccessibleSendsEveryChangedLineWholeAndNothingBlinks) {
  e2e::Options o;
  o.args = {"--accessible"};
  bool blinked = false;
  const std::vector<std::string> partial = PlayTour(o, &blinked);
  EXPECT_TRUE(partial.empty()) << Joined(partial);
  EXPECT_FALSE(blinked);
}

TEST(WholeLines, TheVariableAsksForTheSame) {
  e2e::Options o;
  o.env = {{"ACCESSIBLE", "1"}};
  bool blinked = false;
  const std::vector<std::string> partial = PlayTour(o, &blinked);
  EXPECT_TRUE(partial.empty()) << Joined(partial);
  EXPECT_FALSE(blinked);
}

// A terminal without colours (bright is bold there) and one that cannot
// hide its cursor: the same whole lines.
TEST(WholeLines, OnAVt100) {
  e2e::Options o;
  o.args = {"--accessible"};
  o.term = "vt100";
  bool blinked = false;
  const std::vector<std::string> partial = PlayTour(o, &blinked);
  EXPECT_TRUE(partial.empty()) << Joined(partial);
  EXPECT_FALSE(blinked);
}

// Too small a terminal: the notice; made large enough, the whole screen,
// in its middle, with the cursor on the focus.
TEST(WholeLines, TheNoticeThenTheScreen) {
  e2e::Options o;
  o.dir = e2e::EditionDir();
  o.args = {"--accessible"};
  o.rows = 20;
  o.cols = 70;
  e2e::Session s(o);
  ASSERT_TRUE(s.WaitForText("Make the window larger")) << s.Text();
  s.Resize(27, 90);
  ASSERT_TRUE(s.WaitFor([](const e2e::Session& t) {
    return t.Span(4, 8, 15) == "F1  Help" && t.CursorRow() == 4 && t.CursorCol() == 8 &&
           t.Text().find("Make the window") == std::string::npos;
  })) << s.Text()
      << s.CursorRow() << "," << s.CursorCol();
  EXPECT_EQ(s.DumpText(2, 6), ScreenAfter(""));
  s.SendFKey(10);
  EXPECT_TRUE(s.WaitExit().Exited(0));
}

// The check itself: without the option, lines go in pieces and the mode
// marker blinks.
TEST(WholeLines, WithoutItOnlyTheChangedPartsGo) {
  e2e::Options o;
  o.unset = {"ACCESSIBLE"};
  bool blinked = false;
  const std::vector<std::string> partial = PlayTour(o, &blinked);
  EXPECT_FALSE(partial.empty());
  EXPECT_TRUE(blinked);
}

TEST(WholeLines, AnUnknownValueIsRefusedInWords) {
  e2e::Options o;
  o.dir = e2e::EditionDir();
  o.env = {{"ACCESSIBLE", "yes\x1b[2J"}};
  e2e::Session s(o);
  EXPECT_TRUE(s.WaitExit().Exited(2));
  EXPECT_NE(s.Text().find("ACCESSIBLE must be"), std::string::npos) << s.Text();
  EXPECT_EQ(s.Output().find("\x1b[2J"), std::string::npos);
}

}  // namespace

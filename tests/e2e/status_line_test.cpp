// The status line: on a terminal with rows to spare, the row under the
// screen says where the reader is and what the last key did, and the 80x25
// screen above it is cell for cell what it is on a terminal of 25 rows; at
// exactly 80x25 the same words go to the terminal's title where its
// description has one, and the user's title comes back on every way out.
#include <gtest/gtest.h>
#include <signal.h>

#include <string>
#include <vector>

#include "harness.h"

namespace {

using e2e::ScreenAfter;

using e2e::Options;
using e2e::Session;

// The screen after KEYS, from --print-screen (the 80x25 screen alone).
Options InEdition(int rows) {
  Options o;
  o.dir = e2e::EditionDir();
  o.rows = rows;
  return o;
}

// The keys of a case, one at a time, each as xterm sends it.
void Send(Session& s, const std::string& keys) {
  size_t at = 0;
  while (at < keys.size()) {
    size_t end = keys.find(' ', at);
    if (keys[at] == '\'') end = keys.find('\'', at + 1) + 1;
    if (end == std::string::npos) end = keys.size();
    const std::string k = keys.substr(at, end - at);
    if (k[0] == '\'') {
      s.SendText(k.substr(1, k.size() - 2));
    } else if (k == "Enter") {
      s.SendKey(VTERM_KEY_ENTER);
    } else {
      s.SendFKey(std::stoi(k.substr(1)));
    }
    at = end + 1;
  }
}

struct Case {
  const char* keys;
  std::string status;   // the whole line's words, or
  bool begins = false;  // only how it begins
};

// At 80x30 the screen stands in rows 3 to 27 ((30 - 25) / 2 = 2 rows above
// it) and the status line in row 28; rows 1, 2, 29 and 30 stay blank.
TEST(StatusLine, UnderTheScreenSaysWhereTheReaderIsAndWhatAFindFound) {
  const Case cases[] = {
      {"", "No F-keys? Esc, then the digit"},
      {"F2", "Item 1 of 316   MA: 1 of 19"},
      {"F2 F3 F3", "Item 3 of 316   MA: 3 of 19"},
      {"F2 F8", "Item 101 of 316", true},
      {"F2 F5", "Item 316 of 316   Without an address: 143 of 143"},
      {"F3", "Names: 1 of 316"},
      {"F3 F5", "Names: 316 of 316"},
      {"F3 F6 'lobster' Enter",
       "Names: 178 of 316   No name begins with LOBSTER; the nearest is shown"},
      {"F3 F6 'smith' Enter", "Names: ", true},
      {"F4", "24-HOUR: 1 of 1"},
      {"F4 F6 'literacy' Enter",
       "LIST: 1 of 7   No keyword begins with LITERACY; the nearest is shown"},
      {"F4 F6 'abuse' Enter", "ABUSE: 1 of 2   3 keywords begin with ABUSE; the first is shown"},
      {"F4 F6 'accidents' Enter F9", "ACCIDENTS: 2 of 2"},
      {"F4 F6 'accidents' Enter F9 F9", "ACCIDENTS: 1 of 2   Back to the first item of ACCIDENTS"},
      {"F5", "MA: 1 of 19"},
      {"F5 F3 F3", "017: 1 of 3"},
      {"F5 F6 'ny' Enter", "NY: 1 of 44"},
      {"F5 F6 '028' Enter", "027: 1 of 1   No location 028; the nearest before it is shown"},
      {"F5 F6 '02138' Enter", "021: 1 of 12   ZIP 02138: SCF 021"},
      {"F5 F6 '02138-4307' Enter", "021: 1 of 12   ZIP 02138-4307: SCF 021"},
      {"F5 F6 'thai' Enter",
       "MA: 1 of 19   No location THAI; the location before the find is shown again"},
      {"F5 F9", "Without an address: 1 of 143"},
      // While a find line is read, what it takes.
      {"F3 F6 'smi'", "Find: the first characters, then Enter; Esc clears"},
      {"F5 F6", "Find: a state, an SCF, a ZIP code or a country, then Enter"},
      {"'/' 'rea'", "Find words: Enter goes, Esc clears the line"},
      // A note too long beside the whole position: the position's first part.
      {"F2 F5 '/' 'reading adults' Enter",
       "Item 309 of 316   1 of 1 item with READING ADULTS; from the first again"},
      {"F1", "Help: F2 to F9 show a page, F10 goes back"},
      {"F1 F3", ""},
      {"F9", ""},
      {"F2 F10", "No F-keys? Esc, then the digit"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.keys);
    Session s(InEdition(30));
    ASSERT_TRUE(s.WaitForText("F10 Exit from this")) << s.Text();
    Send(s, c.keys);
    // The screen is the 80x25 one, cell for cell.
    const std::string screen = ScreenAfter(c.keys);
    ASSERT_TRUE(s.WaitFor([&](const Session& t) { return t.DumpText(3, 1) == screen; }))
        << "expected\n"
        << screen << "shown:\n"
        << s.Text();
    auto line = [](const Session& t) { return t.Span(28, 1, 80); };
    if (c.begins) {
      EXPECT_TRUE(s.WaitFor([&](const Session& t) { return line(t).rfind(c.status, 0) == 0; }))
          << "'" << line(s) << "'";
    } else {
      EXPECT_TRUE(s.WaitFor([&](const Session& t) { return line(t) == c.status; }))
          << "'" << line(s) << "'";
    }
    for (int r : {1, 2, 29, 30}) EXPECT_EQ(s.Span(r, 1, 80), "") << r;
    // Cell for cell, colours too, as a terminal of exactly 80x25 shows it.
    Session small(InEdition(25));
    ASSERT_TRUE(small.WaitForText("F10 Exit from this")) << small.Text();
    Send(small, c.keys);
    ASSERT_TRUE(small.WaitFor([&](const Session& t) { return t.DumpText() == screen; }));
    EXPECT_EQ(s.Dump(3, 1), small.Dump());
    // In the normal colour.
    if (!c.status.empty()) {
      EXPECT_EQ(s.Cell(28, 1).Letter(), '.');
    }
    // No title where the words have a line of their own.
    EXPECT_EQ(s.Output().find("\x1b]0;"), std::string::npos);
  }
}

// Exactly 80x25: the words go to the title (xterm's description names one;
// its alternate screen keeps the user's title and gives it back), tmux's
// through its status line with its stack of titles; vt100 has none.
TEST(StatusLine, AtEightyByTwentyFiveTheWordsGoToTheTitle) {
  struct Term {
    const char* term;
    const char* save;       // what keeps the user's title, first of all
    const char* give_back;  // what gives it back, last of all
    bool title;
  };
  for (const Term& t :
       {Term{"xterm-256color", "\x1b[22;0;0t", "\x1b[23;0;0t", true},
        Term{"tmux-256color", "\x1b[22;0t", "\x1b[23;0t", true}, Term{"vt100", "", "", false}}) {
    for (const char* way_out : {"F10", "Ctrl-C", "SIGTERM"}) {
      SCOPED_TRACE(std::string(t.term) + ", " + way_out);
      Options o = InEdition(25);
      o.term = t.term;
      Session s(o);
      ASSERT_TRUE(s.WaitForText("F10 Exit from this")) << s.Text();
      s.SendFKey(2);
      s.SendFKey(3);
      const std::string title = "\x1b]0;Item 2 of 316   MA: 2 of 19\x07";
      if (t.title) {
        ASSERT_TRUE(s.WaitFor([&](const Session& x) {
          return x.Output().find(title) != std::string::npos;
        })) << s.Text();
        EXPECT_NE(s.Output().find("\x1b]0;No F-keys? Esc, then the digit\x07"), std::string::npos);
      } else {
        ASSERT_TRUE(s.WaitFor([](const Session& x) { return x.Span(3, 33, 76) != ""; }));
      }
      if (std::string(way_out) == "F10") {
        s.SendFKey(10);
        s.SendFKey(10);
      } else if (std::string(way_out) == "Ctrl-C") {
        s.SendBytes("\x03");
      } else {
        s.Signal(SIGTERM);
      }
      const e2e::ExitStatus st = s.WaitExit();
      ASSERT_FALSE(st.timed_out);
      const std::string& out = s.Output();
      if (!t.title) {
        EXPECT_EQ(out.find("\x1b]"), std::string::npos);
        continue;
      }
      // The user's title is kept before the first title and given back
      // after the last.
      const size_t first = out.find("\x1b]0;"), last = out.rfind("\x1b]0;");
      ASSERT_NE(first, std::string::npos);
      EXPECT_LT(out.find(t.save), first);
      EXPECT_GT(out.rfind(t.give_back), last);
    }
  }
}

// A terminal that grows past 25 rows takes the words from the title to the
// status line and gives the user's title back; one that shrinks to 80x25
// again takes them back to the title.
TEST(StatusLine, AResizeMovesTheWordsBetweenTheTitleAndTheLine) {
  Options o = InEdition(25);
  o.term = "tmux-256color";
  Session s(o);
  ASSERT_TRUE(s.WaitForText("F10 Exit from this")) << s.Text();
  s.SendFKey(3);
  ASSERT_TRUE(s.WaitFor([](const Session& t) {
    return t.Output().find("\x1b]0;Names: 1 of 316\x07") != std::string::npos;
  }));
  size_t mark = s.BytesReceived();
  s.Resize(27, 80);
  ASSERT_TRUE(s.WaitFor([](const Session& t) { return t.Span(27, 1, 80) == "Names: 1 of 316"; }))
      << s.Text();
  EXPECT_NE(s.OutputSince(mark).find("\x1b[23;0t"), std::string::npos);
  mark = s.BytesReceived();
  s.Resize(25, 80);
  s.SendFKey(3);
  ASSERT_TRUE(s.WaitFor([&](const Session& t) {
    return t.OutputSince(mark).find("\x1b]0;Names: 2 of 316\x07") != std::string::npos;
  }));
  s.SendFKey(10);
  s.SendFKey(10);
  EXPECT_TRUE(s.WaitExit().Exited(0));
}

}  // namespace

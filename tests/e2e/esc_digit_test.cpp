// Esc followed by a digit as F1..F10 at the speed people type, wherever a
// key is read; in a find line Esc is the line's own key at once. Delays
// between keys are what is tested here; every wait for the screen is a
// wait for a condition.
#include <gtest/gtest.h>
#include <signal.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "harness.h"

namespace {

using e2e::ScreenAfter;

using e2e::Options;
using e2e::Session;

Options InEdition() {
  Options o;
  o.dir = e2e::EditionDir();
  return o;
}

// The screen after KEYS, from --print-screen.
bool WaitForScreenText(Session& s, const std::string& text) {
  return s.WaitFor([&](const Session& t) { return t.DumpText() == text; });
}

void Pause(int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

// Sends a typed character with Ctrl-L and waits for the repaint, which shows
// that the character has been read on its own: the next key is not read
// together with it (after an Esc, a character read with it is Alt with it).
bool TypeAlone(Session& s, const std::string& ch) {
  size_t mark = s.BytesReceived();
  s.SendBytes(ch + "\x0c");
  return s.WaitFor(
      [&](const Session& t) { return t.OutputSince(mark).find("Help") != std::string::npos; });
}

// Esc, a pause as a person leaves between two keys, then the digit.
void EscThen(Session& s, int ms, const std::string& digit) {
  s.SendBytes("\x1b");
  Pause(ms);
  s.SendText(digit);
}

class EscDigit : public ::testing::TestWithParam<int> {};

// From the main menu into each mode and the help menu, one key of the mode,
// and back, every step as Esc, the pause, a digit.
TEST_P(EscDigit, WorksInTheMainMenuAndInEveryMode) {
  const int ms = GetParam();
  Session s(InEdition());
  ASSERT_TRUE(WaitForScreenText(s, ScreenAfter(""))) << s.Text();
  // The digits sent; the screen after each is that of the F-keys so far.
  const std::string digits =
      "230"
      "330"
      "430"
      "530"
      "10";
  std::string keys;
  for (char d : digits) {
    keys += std::string(keys.empty() ? "" : " ") + "F" + (d == '0' ? "10" : std::string(1, d));
    EscThen(s, ms, std::string(1, d));
    ASSERT_TRUE(WaitForScreenText(s, ScreenAfter(keys)))
        << "Esc, " << ms << " ms, " << d << " should give the screen of '" << keys << "':\n"
        << s.Text();
  }
  EscThen(s, ms, "0");
  e2e::ExitStatus exit = s.WaitExit();
  EXPECT_TRUE(exit.Exited(0)) << exit.Describe();
}

INSTANTIATE_TEST_SUITE_P(AtHumanSpeed, EscDigit, ::testing::Values(50, 300, 900));

// From the main screen: Esc, `ms` of nothing, then 2 and F3. Past the
// window the 2 is a digit (no key of the main menu), and F3 opens NAME mode.
void DigitAfter(Session& s, int ms) {
  ASSERT_TRUE(WaitForScreenText(s, ScreenAfter(""))) << s.Text();
  s.SendBytes("\x1b");
  Pause(ms);
  ASSERT_TRUE(TypeAlone(s, "2"));
  s.SendFKey(3);
  ASSERT_TRUE(WaitForScreenText(s, ScreenAfter("F3"))) << s.Text();
}

// After the window a digit is a digit: the 2 does not open ITEM mode, so
// F3 after it opens NAME mode (in ITEM mode F3 would be the next item).
TEST(EscDigitWindow, ADigitAfterTheWindowIsADigit) {
  Session s(InEdition());
  DigitAfter(s, 1200);
}

// The window is set in milliseconds by VOLANTIS_ESC_WINDOW; a value that is
// no such number is refused before the terminal is touched.
TEST(EscDigitWindow, TheVariableSetsTheWindow) {
  Options o = InEdition();
  o.env = {{"VOLANTIS_ESC_WINDOW", "100"}};
  Session s(o);
  DigitAfter(s, 600);
  if (HasFatalFailure()) return;

  for (const char* bad : {"fast", "-5", "10001", "1.5", "99999999999999999999"}) {
    Options b = InEdition();
    b.env = {{"VOLANTIS_ESC_WINDOW", bad}};
    Session t(b);
    e2e::ExitStatus st = t.WaitExit();
    EXPECT_TRUE(st.Exited(2)) << bad << ": " << st.Describe();
    EXPECT_NE(t.Text().find("volantis: VOLANTIS_ESC_WINDOW must be a number of milliseconds"),
              std::string::npos)
        << t.Text();
    EXPECT_FALSE(t.AltScreen());
  }
}

// In a find, Esc clears the line as soon as a key follows it, or when the
// window has passed without one (until then it may be the first piece of a
// cursor or function key), and a digit after it is typed, however soon it
// follows. The cursor shows at the entry point while the line is read and
// hides again after it; afterwards Esc and a digit are a function key again.
TEST(EscInAFind, ClearsWhenTheWindowPassesAndTheDigitAfterItIsTyped) {
  Options o = InEdition();
  o.env = {{"VOLANTIS_ESC_WINDOW", "1500"}};
  Session s(o);
  ASSERT_TRUE(WaitForScreenText(s, ScreenAfter(""))) << s.Text();
  s.SendFKey(3);
  ASSERT_TRUE(WaitForScreenText(s, ScreenAfter("F3"))) << s.Text();
  EXPECT_FALSE(s.CursorVisible());
  s.SendFKey(6);
  const std::string empty_entry = ScreenAfter("F3 F6");
  ASSERT_TRUE(WaitForScreenText(s, empty_entry)) << s.Text();
  s.SendText("ab");
  ASSERT_TRUE(WaitForScreenText(s, ScreenAfter("F3 F6 'ab'"))) << s.Text();
  // The cursor stands right after the typed text.
  EXPECT_TRUE(s.CursorVisible());
  const int row = s.CursorRow(), col = s.CursorCol();
  EXPECT_EQ(s.Cell(row, col - 2).ch, U'a') << row << "," << col << "\n" << s.Text();
  EXPECT_EQ(s.Cell(row, col - 1).ch, U'b') << row << "," << col << "\n" << s.Text();

  s.SendBytes("\x1b");
  const std::string cleared = ScreenAfter("F3 F6 'ab' Esc");
  ASSERT_NE(cleared, ScreenAfter("F3 F6 'ab'"));
  ASSERT_TRUE(s.WaitFor([&](const Session& t) { return t.DumpText() == cleared; }, 10.0))
      << s.Text();
  EXPECT_TRUE(s.CursorVisible());
  EXPECT_EQ(s.CursorCol(), col - 2);
  s.SendText("5");
  ASSERT_TRUE(WaitForScreenText(s, ScreenAfter("F3 F6 'ab' Esc '5'"))) << s.Text();
  // Esc and a digit in one read, as Alt with the digit sends them.
  s.SendBytes(
      "\x1b"
      "7");
  ASSERT_TRUE(WaitForScreenText(s, ScreenAfter("F3 F6 'ab' Esc '5' Esc '7'"))) << s.Text();
  s.SendText("b");
  s.SendKey(VTERM_KEY_ENTER);
  ASSERT_TRUE(WaitForScreenText(s, ScreenAfter("F3 F6 '7b' Enter"))) << s.Text();
  EXPECT_FALSE(s.CursorVisible());

  EscThen(s, 300, "0");  // F10: back to the main menu
  ASSERT_TRUE(WaitForScreenText(s, ScreenAfter("F3 F6 '7b' Enter F10"))) << s.Text();
  s.SendFKey(10);
  e2e::ExitStatus st = s.WaitExit();
  EXPECT_TRUE(st.Exited(0)) << st.Describe();
  EXPECT_TRUE(s.CursorVisible());
  EXPECT_FALSE(s.AltScreen());
}

// On a page that any key closes, a lone Esc closes it at the escape delay,
// well inside a window of five seconds; back in the main menu, Esc and a
// digit within the window are a function key again.
TEST(EscOnAPage, ClosesAtOnceWhereAnyKeyCloses) {
  Options o = InEdition();
  o.env = {{"VOLANTIS_ESC_WINDOW", "5000"}};
  Session s(o);
  const std::string menu = ScreenAfter("");
  ASSERT_TRUE(WaitForScreenText(s, menu)) << s.Text();
  s.SendFKey(9);
  ASSERT_TRUE(WaitForScreenText(s, ScreenAfter("F9"))) << s.Text();
  ASSERT_EQ(ScreenAfter("F9 Esc"), menu);
  const auto sent = std::chrono::steady_clock::now();
  s.SendBytes("\x1b");
  ASSERT_TRUE(s.WaitFor([&](const Session& t) { return t.DumpText() == menu; }, 2.5)) << s.Text();
  const double took =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - sent).count();
  EXPECT_LT(took, 2.5);
  EscThen(s, 300, "3");
  ASSERT_TRUE(WaitForScreenText(s, ScreenAfter("F3"))) << s.Text();
}

// On a page that any key closes, the Esc closes it at once, and a digit
// within the window after it belongs to the same key: F1 in ITEM mode, then
// Esc, a pause, 2 closes the first of the two help pages, as F2 does. After
// the window the digit is a key of its own and closes the second.
TEST(EscOnAPage, ADigitWithinTheWindowIsPartOfTheEsc) {
  for (int ms : {50, 300, 900}) {
    SCOPED_TRACE(ms);
    Session s(InEdition());
    ASSERT_TRUE(WaitForScreenText(s, ScreenAfter(""))) << s.Text();
    s.SendFKey(2);
    ASSERT_TRUE(WaitForScreenText(s, ScreenAfter("F2"))) << s.Text();
    s.SendFKey(1);
    ASSERT_TRUE(WaitForScreenText(s, ScreenAfter("F2 F1"))) << s.Text();
    const std::string second_page = ScreenAfter("F2 F1 F2");
    ASSERT_EQ(second_page, ScreenAfter("F2 F1 Esc"));
    ASSERT_NE(second_page, ScreenAfter("F2 F1 Esc '2'"));
    s.SendBytes("\x1b");
    ASSERT_TRUE(WaitForScreenText(s, second_page)) << s.Text();
    Pause(std::max(0, ms - 40));
    s.SendText("2");
    ASSERT_TRUE(s.WaitAnswered());
    EXPECT_TRUE(WaitForScreenText(s, second_page)) << s.Text();
  }
  Session s(InEdition());
  ASSERT_TRUE(WaitForScreenText(s, ScreenAfter(""))) << s.Text();
  s.SendFKey(2);
  ASSERT_TRUE(WaitForScreenText(s, ScreenAfter("F2"))) << s.Text();
  s.SendFKey(1);
  ASSERT_TRUE(WaitForScreenText(s, ScreenAfter("F2 F1"))) << s.Text();
  s.SendBytes("\x1b");
  ASSERT_TRUE(WaitForScreenText(s, ScreenAfter("F2 F1 Esc"))) << s.Text();
  Pause(1200);
  s.SendText("2");
  ASSERT_TRUE(WaitForScreenText(s, ScreenAfter("F2 F1 Esc '2'"))) << s.Text();
}

// A key whose bytes come in two pieces, as over a slow line, is the key
// when the rest comes within the window: F2 as ESC O and Q, F5 as ESC [ 1
// and 5 ~, Left in a find line as ESC [ and D. A piece that is never
// completed is taken, after the window, as the keys its bytes are.
TEST(KeysInPieces, ARestWithinTheWindowCompletesTheKey) {
  struct Case {
    std::string first, rest;
    const char* keys;  // the keys in the notation, played after "before"
  };
  const Case cases[] = {
      {"\x1bO", "Q", "F2"},
      {"\x1b[1", "5~", "F5"},
      {"\x1b[", "21~", "F10"},
      {"\x1b", "OP", "F1"},
  };
  for (int ms : {80, 400}) {
    Session s(InEdition());
    ASSERT_TRUE(WaitForScreenText(s, ScreenAfter(""))) << s.Text();
    std::string keys;
    for (const Case& c : cases) {
      SCOPED_TRACE(std::to_string(ms) + " ms, " + c.keys);
      s.SendBytes(c.first);
      Pause(ms);
      s.SendBytes(c.rest);
      keys += std::string(keys.empty() ? "" : " ") + c.keys;
      ASSERT_TRUE(WaitForScreenText(s, ScreenAfter(keys))) << s.Text();
    }
    // Out of the help menu, into a find line of NAME mode: Left in two pieces.
    for (int f : {10, 3, 6}) {
      s.SendFKey(f);
      keys += " F" + std::to_string(f);
      ASSERT_TRUE(WaitForScreenText(s, ScreenAfter(keys))) << s.Text();
    }
    s.SendText("ab");
    keys += " 'ab'";
    ASSERT_TRUE(WaitForScreenText(s, ScreenAfter(keys))) << s.Text();
    s.SendBytes("\x1b[");
    Pause(ms);
    s.SendBytes("D");
    ASSERT_TRUE(WaitForScreenText(s, ScreenAfter(keys + " Left"))) << s.Text();
  }
  // Never completed: after the window the bytes are Esc, [ and 1, which
  // change nothing in the main menu; the next key is read as ever.
  Options o = InEdition();
  o.env = {{"VOLANTIS_ESC_WINDOW", "200"}};
  Session s(o);
  ASSERT_TRUE(WaitForScreenText(s, ScreenAfter(""))) << s.Text();
  s.SendBytes("\x1b[1");
  Pause(400);
  s.SendFKey(3);
  ASSERT_TRUE(WaitForScreenText(s, ScreenAfter("F3"))) << s.Text();
}

// Ending the program in the middle of a find gives the cursor back too.
TEST(EscInAFind, TheCursorComesBackWhenTheProgramEndsInAFind) {
  for (int sig : {SIGTERM, SIGHUP}) {
    Session s(InEdition());
    ASSERT_TRUE(WaitForScreenText(s, ScreenAfter(""))) << s.Text();
    s.SendFKey(4);
    ASSERT_TRUE(WaitForScreenText(s, ScreenAfter("F4"))) << s.Text();
    s.SendFKey(6);
    ASSERT_TRUE(WaitForScreenText(s, ScreenAfter("F4 F6"))) << s.Text();
    ASSERT_TRUE(s.WaitFor([](const Session& t) { return t.CursorVisible(); }));
    s.SendText("ab");
    ASSERT_TRUE(WaitForScreenText(s, ScreenAfter("F4 F6 'ab'"))) << s.Text();
    s.Signal(sig);
    s.WaitExit();
    EXPECT_TRUE(s.CursorVisible()) << sig;
    EXPECT_FALSE(s.AltScreen()) << sig;
  }
}

// Suspended in the middle of a find and continued, the program shows the
// cursor at the entry point again; after the find it is hidden.
TEST(EscInAFind, TheCursorIsAtTheEntryAfterASuspend) {
  Session s(e2e::JobControlShell());
  ASSERT_TRUE(s.WaitForText("$ "));
  s.SendText(e2e::ProgramCommandLine());
  ASSERT_TRUE(WaitForScreenText(s, ScreenAfter(""))) << s.Text();
  s.SendFKey(3);
  ASSERT_TRUE(WaitForScreenText(s, ScreenAfter("F3"))) << s.Text();
  s.SendFKey(6);
  ASSERT_TRUE(WaitForScreenText(s, ScreenAfter("F3 F6"))) << s.Text();
  s.SendText("ab");
  const std::string typed = ScreenAfter("F3 F6 'ab'");
  ASSERT_TRUE(WaitForScreenText(s, typed)) << s.Text();
  const int row = s.CursorRow(), col = s.CursorCol();
  s.SendBytes("\x1a");  // Ctrl-Z
  ASSERT_TRUE(s.WaitFor([](const Session& t) {
    return !t.AltScreen() && t.Text().find("Stopped") != std::string::npos;
  })) << s.Text();
  EXPECT_TRUE(s.CursorVisible());
  s.SendText("fg\r");
  ASSERT_TRUE(s.WaitFor([&](const Session& t) {
    return t.AltScreen() && t.DumpText() == typed && t.CursorVisible() && t.CursorRow() == row &&
           t.CursorCol() == col;
  })) << s.Text();
  s.SendKey(VTERM_KEY_ENTER);
  ASSERT_TRUE(WaitForScreenText(s, ScreenAfter("F3 F6 'ab' Enter"))) << s.Text();
  EXPECT_FALSE(s.CursorVisible());
  s.SendFKey(10);
  ASSERT_TRUE(WaitForScreenText(s, ScreenAfter("F3 F6 'ab' Enter F10"))) << s.Text();
  s.SendFKey(10);
  ASSERT_TRUE(s.WaitFor([](const Session& t) {
    return !t.AltScreen() && t.Row(t.CursorRow()).rfind("$ ", 0) == 0;
  })) << s.Text();
  EXPECT_TRUE(s.CursorVisible());
  s.SendText("exit\r");
  EXPECT_TRUE(s.WaitExit().exited);
}

}  // namespace

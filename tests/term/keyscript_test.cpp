// The key notation of --print-screen.
#include "base/keyscript.h"

#include <gtest/gtest.h>

#include "base/console.h"
#include "base/device.h"
#include "base/key_codes.h"
#include "base/key_lines.h"

namespace vol {
namespace {

// Parses key scripts into arrivals, the groups of keys that reach the console together, and plays
// such arrivals through a ScriptDevice into a Console. Parse and Error wrap ParseKeyScript for
// scripts that must succeed and scripts that must be refused, so the tests compare just the
// arrivals or the message. The console tests queue their input first and then alternate waiting
// and taking, because a wait brings in an arrival and TakeKey hands out its keys one by one. Mouse
// clicks and wheel turns travel as codes in the same queue as keys.
std::string F(int n, KeyMod mod = KeyMod::kNone) { return FunctionKeyCode(n, mod); }
std::string Cur(CursorKey k, KeyMod mod = KeyMod::kNone) { return CursorKeyCode(k, mod); }

// A refused script fails the test with the parser's message but does not stop it; the caller then
// compares whatever arrivals were filled in.
std::vector<KeyArrival> Parse(std::string_view s) {
  std::vector<KeyArrival> a;
  std::string err;
  EXPECT_TRUE(ParseKeyScript(s, &a, &err)) << s << ": " << err;
  return a;
}

// The reverse of Parse: a script that is accepted fails the test, and the text returned is then
// whatever the parser left in err.
std::string Error(std::string_view s) {
  std::vector<KeyArrival> a;
  std::string err;
  EXPECT_FALSE(ParseKeyScript(s, &a, &err)) << s;
  return err;
}

TEST(KeyScript, NamesAndText) {
  EXPECT_EQ(Parse("F1 F10 Enter Esc Bksp"),
            (std::vector<KeyArrival>{{F(1)}, {F(10)}, {"\r"}, {"\x1b"}, {"\b"}}));
  EXPECT_EQ(Parse("Left Right Up Down Home End PgUp PgDn Ins Del"),
            (std::vector<KeyArrival>{{Cur(CursorKey::kLeft)},
                                     {Cur(CursorKey::kRight)},
                                     {Cur(CursorKey::kUp)},
                                     {Cur(CursorKey::kDown)},
                                     {Cur(CursorKey::kHome)},
                                     {Cur(CursorKey::kEnd)},
                                     {Cur(CursorKey::kPgUp)},
                                     {Cur(CursorKey::kPgDn)},
                                     {Cur(CursorKey::kIns)},
                                     {Cur(CursorKey::kDel)}}));
  // Names and modifier prefixes are read without regard to case: "f2", "ENTER" and "s-F1" are as
  // good as "F2", "Enter" and "S-F1".
  EXPECT_EQ(Parse("f2 ENTER s-F1 C-F10 A-F3 F11 F12"),
            (std::vector<KeyArrival>{{F(2)},
                                     {"\r"},
                                     {F(1, KeyMod::kShift)},
                                     {F(10, KeyMod::kCtrl)},
                                     {F(3, KeyMod::kAlt)},
                                     {F(11)},
                                     {F(12)}}));
  // Text: one arrival per character, code page 437 bytes; both quotes.
  EXPECT_EQ(Parse("'ab c' \"d'\""),
            (std::vector<KeyArrival>{{"a"}, {"b"}, {" "}, {"c"}, {"d"}, {"'"}}));
  // Two UTF-8 bytes go in for either character and one code page 437 byte comes out, so a key is
  // counted per character and not per byte.
  EXPECT_EQ(Parse("'é£'"), (std::vector<KeyArrival>{{"\x82"}, {"\x9c"}}));
  // Blank scripts and empty quotes are valid and give no arrivals; Parse would fail here if they
  // were errors.
  EXPECT_TRUE(Parse("  \t ").empty());
  EXPECT_TRUE(Parse("''").empty());
}

TEST(KeyScript, PlusJoinsOneArrival) {
  EXPECT_EQ(Parse("F2+F3 F10"), (std::vector<KeyArrival>{{F(2), F(3)}, {F(10)}}));
  // Quoted text alone gives one arrival per character; a + after it draws the whole text into one,
  // so this is a single arrival of three keys.
  EXPECT_EQ(Parse("'ab'+Enter"), (std::vector<KeyArrival>{{"a", "b", "\r"}}));
}

TEST(KeyScript, MouseEvents) {
  EXPECT_EQ(Parse("Click(3,5) click(25,80) WheelUp wheeldown Click(1,1)+F2"),
            (std::vector<KeyArrival>{{ClickCode(3, 5)},
                                     {ClickCode(25, 80)},
                                     {WheelCode(true)},
                                     {WheelCode(false)},
                                     {ClickCode(1, 1), F(2)}}));
  int row = 0, col = 0;
  EXPECT_TRUE(IsClick(ClickCode(25, 80), &row, &col));
  EXPECT_EQ(row, 25);
  EXPECT_EQ(col, 80);
  EXPECT_FALSE(IsClick(F(2)));
  EXPECT_TRUE(IsWheel(WheelCode(false)));
  EXPECT_FALSE(IsWheel(F(3)));
  // The screen has 25 rows and 80 columns counted from 1, so row 0, row 26 and column 81 are
  // refused, with the same message as a malformed click.
  for (const char* bad : {"Click(0,5)", "Click(26,1)", "Click(1,81)", "Click(1)", "Click(a,b)",
                          "Click(1,2", "Click(1,2,3)", "Click()", "Wheel"}) {
    EXPECT_NE(Error(bad).find("unknown key name"), std::string::npos) << bad;
  }
}

// Where a click is a function key: the lines of F1..F10 two rows apart, the
// last one over two rows, within the columns of the menu.
TEST(KeyLines, AClickOnALineIsItsKey) {
  // A row's key is the first key plus half its distance from the first line: row 21 gives 1 + (21
  // - 3) / 2 = 10, and in the help page row 12 gives 2 + (12 - 4) / 2 = 6. Rows at an odd distance
  // lie between lines and give 0, except row 22, the second row of the menu's last key.
  const KeyLines menu{.row = 3, .left = 2, .right = 30, .last_rows = 2};
  const KeyLines help{.first = 2, .last = 10, .row = 4, .left = 1, .right = 80};
  struct Case {
    const KeyLines& lines;
    int row, col, key;
  };
  const Case cases[] = {
      {menu, 3, 2, 1},   {menu, 3, 30, 1},   {menu, 5, 10, 2}, {menu, 19, 3, 9},
      {menu, 21, 3, 10}, {menu, 22, 3, 10},  {menu, 23, 3, 0}, {menu, 4, 10, 0},
      {menu, 3, 1, 0},   {menu, 3, 31, 0},   {menu, 2, 10, 0}, {menu, 1, 10, 0},
      {help, 4, 1, 2},   {help, 20, 80, 10}, {help, 21, 5, 0}, {help, 3, 5, 0},
      {help, 12, 40, 6}, {help, 13, 40, 0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(KeyOfClick(c.lines, c.row, c.col), c.key) << c.row << "," << c.col;
  }
}

// A page that any key closes is closed by a click, not by the wheel.
TEST(KeyScript, TheWheelClosesNoPage) {
  ScriptDevice dev;
  // Wheel turns come both as a group of two and alone, so the wait has to pass over a whole
  // arrival as well as a single key.
  dev.PushTogether({WheelCode(false), WheelCode(true)});
  dev.Push(WheelCode(true));
  dev.Push(ClickCode(9, 9));
  dev.Push("x");
  Console con(&dev);
  con.WaitForAnyKey();
  // The wait leaves the key that ended it in place, so the click can still be taken here.
  EXPECT_EQ(con.TakeKey(), ClickCode(9, 9));
  con.WaitForAnyKey();
  EXPECT_EQ(con.TakeKey(), "x");
}

// A line being read takes no mouse input.
TEST(KeyScript, ALineTakesNoMouse) {
  ScriptDevice dev;
  for (const std::string& k : {std::string("a"), ClickCode(3, 3), WheelCode(true), WheelCode(false),
                               std::string("b"), std::string("\r")})
    dev.Push(k);
  Console con(&dev);
  // The click and wheel codes between the letters must vanish, and the Enter ends the line without
  // being part of it.
  EXPECT_EQ(con.ReadLine(), "ab");
}

TEST(KeyScript, ErrorsNameTheFault) {
  EXPECT_NE(Error("F1 F13").find("'F13'"), std::string::npos);
  EXPECT_NE(Error("F0").find("'F0'"), std::string::npos);
  EXPECT_NE(Error("F01").find("unknown"), std::string::npos);
  EXPECT_NE(Error("Enterr").find("'Enterr'"), std::string::npos);
  EXPECT_NE(Error("'abc").find("not closed"), std::string::npos);
  // A + needs its next key directly after it: both the end of the script and a blank are errors.
  EXPECT_NE(Error("F1+").find("'+'"), std::string::npos);
  EXPECT_NE(Error("F1+ F2").find("'+'"), std::string::npos);
  EXPECT_NE(Error("'a'b").find("missing"), std::string::npos);
  // The euro sign is sound UTF-8 but has no code page 437 byte, hence no key; the lone 0xC3 below
  // is no character at all, and the message differs.
  EXPECT_NE(Error("'\xe2\x82\xac'").find("no key"), std::string::npos);  // euro sign
  EXPECT_NE(Error("'\xc3'").find("UTF-8"), std::string::npos);
}

// Text in a script is UTF-8 and nothing else: a form that only looks like
// a character (an overlong S, a surrogate) is refused, named and quoted,
// never read as the character it imitates.
TEST(KeyScript, TextRefusesWhatIsNoUtf8Character) {
  struct Case {
    const char* script;
    const char* said;
  };
  // C1 93 and E0 81 93 both work out to 0x53, the letter S, in more bytes than it needs. ED A0 80
  // would be U+D800, and F4 90 80 80 is 0x110000, one past the last code point. The message must
  // spell the bytes as \x and uppercase hex.
  const Case cases[] = {
      {"F3 F6 '\xc1\x93MITH' Enter", "the bytes '\\xC1\\x93', which are an overlong form"},
      {"'\xe0\x81\x93'", "the bytes '\\xE0\\x81\\x93', which are an overlong form"},
      {"'\xed\xa0\x80'", "the bytes '\\xED\\xA0\\x80', which are a surrogate"},
      {"'\xf4\x90\x80\x80'", "past U+10FFFF"},
      {"'a\x93'", "the bytes '\\x93', which are a broken character"},
  };
  for (const Case& c : cases) {
    const std::string error = Error(c.script);
    EXPECT_NE(error.find(c.said), std::string::npos) << c.script << ": " << error;
  }
  // Written as UTF-8, the same letters are keys.
  EXPECT_EQ(Parse("'\x53MITH \xc3\xa9'"),
            (std::vector<KeyArrival>{{"S"}, {"M"}, {"I"}, {"T"}, {"H"}, {" "}, {"\x82"}}));
}

TEST(KeyScript, QueuedArrivalsPlayInOrder) {
  ScriptDevice dev;
  std::vector<KeyArrival> a;
  std::string err;
  // Fatal, because the waits below would find nothing to play if the script had not parsed.
  ASSERT_TRUE(ParseKeyScript("F2+F3 'x'", &a, &err));
  QueueKeys(dev, a);
  Console con(&dev);
  con.WaitForKey();
  EXPECT_EQ(con.TakeKey(), F(2));
  EXPECT_EQ(con.TakeKey(), F(3));
  // An empty string says the arrival is used up. The x is queued but belongs to the next arrival,
  // so it does not show until another wait.
  EXPECT_EQ(con.TakeKey(), "");
  con.WaitForKey();
  EXPECT_EQ(con.TakeKey(), "x");
  // With the script played out a wait throws instead of blocking, so a test that asks for too many
  // keys ends.
  EXPECT_THROW(con.WaitForKey(), KeysExhausted);
}

}  // namespace
}  // namespace vol

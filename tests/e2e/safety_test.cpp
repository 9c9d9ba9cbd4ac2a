// Terminal safety, end to end: an edition whose texts hold every byte that
// the item text file stores literally (0-122), terminal commands spelt out
// in its names and lines, and finds typed with control characters. The
// terminal must show each byte's code page 437 glyph in its cell, receive no
// control function beyond drawing, ring only for the program's own beep, and
// be left with its modes as they were.
#include <gtest/gtest.h>

#include <cctype>
#include <string>
#include <vector>

#include "harness.h"
#include "support/bytes.h"
#include "terminal_state.h"

namespace {

using e2e::Session;

// Code page 437 glyphs of bytes 0x00-0x1F (0x00 shows as a blank).
constexpr char32_t kLowGlyphs[32] = {
    U' ', U'☺', U'☻', U'♥', U'♦', U'♣', U'♠', U'•', U'◘', U'○', U'◙', U'♂', U'♀', U'♪', U'♫', U'☼',
    U'►', U'◄', U'↕', U'‼', U'¶', U'§', U'▬', U'↨', U'↑', U'↓', U'→', U'←', U'∟', U'↔', U'▲', U'▼'};

char32_t Glyph(unsigned char b) { return b < 32 ? kLowGlyphs[b] : static_cast<char32_t>(b); }

// Every byte 0-122 except the line marks "*" and ":", in lines of 40.
std::vector<std::string> AllBytesLines() {
  std::string all;
  for (int b = 0; b <= 122; ++b) {
    if (b != '*' && b != ':') all.push_back(static_cast<char>(b));
  }
  std::vector<std::string> lines;
  for (size_t i = 0; i < all.size(); i += 40) lines.push_back(all.substr(i, 40));
  return lines;
}

std::string Join(const std::vector<std::string>& lines) {
  std::string t;
  for (size_t i = 0; i < lines.size(); ++i) t += (i ? "*" : "") + lines[i];
  return t;
}

// Terminal commands as item text: title, clear, leave the alternate screen,
// show the cursor, a DCS request, a palette change, and the C0 controls that
// move the cursor.
const std::vector<std::string> kCommandLines = {"\x1b]0;PWNED\x07",
                                                "\x1b[2J\x1b[H",
                                                "\x1b[?1049l\x1b[?25h",
                                                "\x1bP+q544e\x1b\\",
                                                "\x1b]4;1;#ff0000\x07",
                                                "\r\n\t\b\x0b\x0c\x0e\x0f\x1b"
                                                "c",
                                                "\x1b[6n\x1b[c\x1b[>c"};

// Three items: every literal byte, terminal commands, a plain one. Their
// names sort in this order. The posting file is the sample's, so that every
// keyword's list ends; its item numbers beyond 3 read item 1.
std::string WriteHostileEdition(const e2e::TempDir& dir) {
  const std::vector<std::string> texts = {Join(AllBytesLines()), Join(kCommandLines),
                                          "PLAIN NAME*1 MAIN ST"};
  std::string cdb, rp, np;
  for (size_t i = 0; i < texts.size(); ++i) {
    rp += vol::test::Int32Le({static_cast<int32_t>(cdb.size() + 1)});
    cdb += texts[i];
    np += vol::test::Int16Le({static_cast<int16_t>(i + 1)});
  }
  dir.Write("VDB.CDB", cdb);
  dir.Write("VDB.RP", rp);
  dir.Write("VDB.NP", np);
  dir.Write("VDB.KP", e2e::ReadFile(e2e::EditionDir() + "/VDB.KP"));
  vol::test::SealWithEditionTables(dir.path());
  return dir.path();
}

// The glyphs of `bytes` must stand in row `row` from column 33.
void ExpectGlyphs(const Session& s, int row, const std::string& bytes) {
  for (size_t i = 0; i < bytes.size() && i < 44; ++i) {
    const auto b = static_cast<unsigned char>(bytes[i]);
    EXPECT_EQ(s.Cell(row, 33 + static_cast<int>(i)).ch, Glyph(b))
        << "byte " << int(b) << " at row " << row << ", column " << 33 + i;
  }
}

// The status line's words go to the title of an 80x25 xterm: those titles
// are the program's own (their words escaped as the screen's are).
void ExpectClean(const Session& s) {
  for (const auto& f : e2e::ForeignControls(s.Output(), true)) ADD_FAILURE() << f;
}

// F10 twice: out of a mode and out of the program, which ends well, with
// the one beep of the main menu's F10 and nothing that acts left behind.
void LeaveFromAMode(Session& s) {
  s.SendFKey(10);
  ASSERT_TRUE(s.WaitForText("F10 Exit from this")) << s.Text();
  s.SendFKey(10);
  const e2e::ExitStatus st = s.WaitExit();
  EXPECT_TRUE(st.Exited(0)) << st.Describe();
  EXPECT_EQ(s.Bells(), 1);
  ExpectClean(s);
}

TEST(TerminalSafety, EveryLiteralByteShowsItsGlyphAndNoneActs) {
  e2e::TempDir dir;
  e2e::Options o;
  o.dir = WriteHostileEdition(dir);
  Session s(o);
  const auto lines = AllBytesLines();
  // The main screen: item 1 in the ITEM box, name 1 (its first line) in the
  // NAME box.
  ASSERT_TRUE(s.WaitFor([&](const Session& t) { return t.Cell(4, 33).ch == Glyph(lines[1][0]); }))
      << s.Text();
  ASSERT_TRUE(s.WaitQuiet(0.2));
  for (size_t i = 0; i < lines.size(); ++i) ExpectGlyphs(s, 3 + static_cast<int>(i), lines[i]);
  ExpectGlyphs(s, 16, lines[0]);

  // NAME mode, next name: the commands item in the NAME and ITEM boxes.
  // (Each key waits for the screen of the one before, so that each screen
  // is read.)
  s.SendFKey(3);
  ASSERT_TRUE(s.WaitForText("F6  Find Name")) << s.Text();
  s.SendFKey(3);
  ASSERT_TRUE(s.WaitFor([](const Session& t) { return t.Cell(16, 34).ch == U']'; })) << s.Text();
  ASSERT_TRUE(s.WaitQuiet(0.2));
  for (size_t i = 0; i < kCommandLines.size(); ++i) {
    ExpectGlyphs(s, 3 + static_cast<int>(i), kCommandLines[i]);
  }
  ExpectGlyphs(s, 16, kCommandLines[0]);
  EXPECT_TRUE(s.AltScreen());
  EXPECT_FALSE(s.CursorVisible());
  EXPECT_EQ(s.Bells(), 0);
  ExpectClean(s);

  // F10 twice: out of NAME mode and out of the program, with one beep.
  LeaveFromAMode(s);
  EXPECT_EQ(e2e::Rings(s.Output()), 1);
  EXPECT_FALSE(s.AltScreen());
  EXPECT_TRUE(s.CursorVisible());
  for (const auto& [mode, seq] : e2e::ModesLeftChanged(s.Output())) {
    ADD_FAILURE() << "left changed: " << mode << " by " << seq;
  }
}

// Outside a UTF-8 locale the glyphs are stand-ins from ASCII and the line
// drawing set; still no byte acts, and nothing beyond ASCII is sent (in an
// 8-bit terminal 0x80-0x9F are controls). Also where the terminal's line
// drawing set is made of control bytes and PC code page bytes (pcansi, ansi,
// cygwin: 0x04 for the diamond, 0x18-0x1B and 0x10-0x11 for the arrows).
class CLocale : public ::testing::TestWithParam<const char*> {};

TEST_P(CLocale, EveryByteShowsAStandIn) {
  e2e::TempDir dir;
  e2e::Options o;
  o.dir = WriteHostileEdition(dir);
  o.lang = "C";
  o.term = GetParam();
  o.utf8_terminal = false;
  Session s(o);
  const auto lines = AllBytesLines();
  ASSERT_TRUE(s.WaitForText("F10 Exit from this")) << s.Text();
  ASSERT_TRUE(s.WaitQuiet(0.2));
  for (size_t i = 0; i < lines.size(); ++i) {
    for (size_t k = 0; k < lines[i].size(); ++k) {
      const auto b = static_cast<unsigned char>(lines[i][k]);
      const char32_t shown = s.Cell(3 + static_cast<int>(i), 33 + static_cast<int>(k)).ch;
      EXPECT_GE(shown, U' ') << "byte " << int(b);
      if (b >= 32) {
        EXPECT_EQ(shown, static_cast<char32_t>(b)) << "byte " << int(b);
      }
    }
  }
  s.SendFKey(3);
  ASSERT_TRUE(s.WaitForText("F6  Find Name")) << s.Text();
  s.SendFKey(3);
  ASSERT_TRUE(s.WaitFor([](const Session& t) { return t.Cell(16, 34).ch == U']'; })) << s.Text();
  LeaveFromAMode(s);
  for (unsigned char c : s.Output()) {
    if (c >= 0x80) {
      ADD_FAILURE() << "byte " << int(c) << " beyond ASCII outside a UTF-8 locale";
      break;
    }
  }
  EXPECT_TRUE(e2e::ModesLeftChanged(s.Output()).empty());
}

INSTANTIATE_TEST_SUITE_P(TerminalSafety, CLocale,
                         ::testing::Values("xterm-256color", "vt100", "pcansi", "ansi", "cygwin"),
                         [](const auto& info) {
                           std::string name = info.param;
                           for (char& c : name)
                             c = std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
                           return name;
                         });

// Control characters and terminal commands typed into the finds of NAME,
// KEYWORD and GEO mode: the terminal sees only the printable characters the
// find entry echoes, and nothing rings.
TEST(TerminalSafety, FindsTypedWithControlCharacters) {
  e2e::TempDir dir;
  e2e::Options o;
  o.dir = WriteHostileEdition(dir);
  Session s(o);
  ASSERT_TRUE(s.WaitForText("F10 Exit from this")) << s.Text();
  const std::string typed = std::string("\x01\x02\x07\x0b\x0e\x0f\x10\x1f", 8) + "\x1b[2J" +
                            "a\tb" + "\x1b]0;X\x07" + std::string("\x00", 1) + "\x1b[6n" + "c";
  // What reaches the find entry: the control characters are ignored, and
  // the commands, the OSC string with them, decode as no key: none of their
  // bytes is typed.
  const std::u32string echoed = U"abc";
  struct Mode {
    int fkey;
    const char* menu;  // a menu line that shows the mode is up
    int row;           // the row of its box
  };
  for (Mode m : {Mode{3, "F6  Find Name", 16}, Mode{4, "F6  Find Keyword", 19},
                 Mode{5, "F6  Find Geo", 22}}) {
    SCOPED_TRACE(m.menu);
    s.SendFKey(m.fkey);
    ASSERT_TRUE(s.WaitForText(m.menu)) << s.Text();
    s.SendFKey(6);
    ASSERT_TRUE(s.WaitForText("few characters) you want to find,")) << s.Text();
    s.SendBytes(typed);
    ASSERT_TRUE(s.WaitQuiet(0.3));
    for (size_t i = 0; i < echoed.size(); ++i) {
      EXPECT_EQ(s.Cell(m.row, 33 + static_cast<int>(i)).ch, echoed[i]) << s.Text();
    }
    EXPECT_EQ(s.Cell(m.row, 33 + static_cast<int>(echoed.size())).ch, U'█');
    s.SendKey(VTERM_KEY_ENTER);
    ASSERT_TRUE(s.WaitFor([](const Session& t) {
      return t.Text().find("few characters) you want to find,") == std::string::npos;
    })) << s.Text();
    s.SendFKey(10);
    ASSERT_TRUE(s.WaitForText("F10 Exit from this")) << s.Text();
  }
  ASSERT_TRUE(s.WaitQuiet(0.2));
  EXPECT_TRUE(s.AltScreen());
  EXPECT_EQ(s.Bells(), 0);
  ExpectClean(s);
  s.SendFKey(10);
  e2e::ExitStatus st = s.WaitExit();
  EXPECT_TRUE(st.Exited(0)) << st.Describe();
  EXPECT_EQ(s.Bells(), 1);
  ExpectClean(s);
  EXPECT_TRUE(e2e::ModesLeftChanged(s.Output()).empty());
}

}  // namespace

namespace {

// The reader of the raw output itself: it sees what a terminal would obey.
TEST(TerminalState, SeesWhatATerminalWouldObey) {
  // What a program may send: its screen modes, moves, colours, text.
  const std::string fine =
      "\x1b[?1049h\x1b[22;0;0t\x1b[?1h\x1b=\x1b[?25l\x1b[1;1H\x1b[0;32m\xe2\x95\x94"
      "A\r\n\x1b(B\x1b[m"
      "\x07\x1b[?12l\x1b[?25h\x1b[?1049l\x1b[23;0;0t\x1b[?1l\x1b>"
      // its own mouse reports, on and off again
      "\x1b[?1000h\x1b[?1006h\x1b[?1006l\x1b[?1000l";
  EXPECT_TRUE(e2e::ForeignControls(fine).empty());
  // The program's own title, where titles are allowed; never one with a
  // control inside, nor another OSC.
  EXPECT_TRUE(e2e::ForeignControls("\x1b]0;Item 1 of 3   MA: 1 of 2\x07", true).empty());
  EXPECT_FALSE(e2e::ForeignControls("\x1b]0;Item 1 of 3\x07").empty());
  EXPECT_FALSE(e2e::ForeignControls("\x1b]0;a\x1b[2Jb\x07", true).empty());
  EXPECT_FALSE(e2e::ForeignControls("\x1b]0;a\xc2\x9b"
                                    "2Jb\x07",
                                    true)
                   .empty());
  EXPECT_FALSE(e2e::ForeignControls("\x1b]4;1;#ff0000\x07", true).empty());
  EXPECT_TRUE(e2e::ModesLeftChanged(fine).empty());
  EXPECT_EQ(e2e::Rings(fine), 1);
  // What no file byte or key may become.
  for (const std::string bad : {"\x1b]0;title\x07", "\x1b]4;1;#ff0000\x1b\\", "\x1bP+q544e\x1b\\",
                                "\x1b"
                                "c",
                                "\x1b[c", "\x1b[6n", "\x1b[8;50;100t", "\x1b[?1003h", "\x1b[20h",
                                "\x01", "\x1b_x\x1b\\", "\xc2\x9b",
                                "\x9b"
                                "2J",
                                "\x1b[2 q"}) {
    EXPECT_FALSE(e2e::ForeignControls(bad).empty()) << bad.substr(1);
  }
  EXPECT_EQ(e2e::Rings("\x1b]0;x\x07"), 0);
  // Modes left set.
  EXPECT_EQ(e2e::ModesLeftChanged("\x1b[?1049h").count("?1049"), 1u);
  EXPECT_EQ(e2e::ModesLeftChanged("\x1b[?25l").count("?25"), 1u);
  EXPECT_EQ(e2e::ModesLeftChanged("\x1b=").count("keypad"), 1u);
  EXPECT_EQ(e2e::ModesLeftChanged("\x1b[?1000h").count("?1000"), 1u);
  EXPECT_EQ(e2e::ModesLeftChanged("\x1b[1;32m").count("sgr"), 1u);
}

}  // namespace

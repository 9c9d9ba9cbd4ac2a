// The key decoder against the byte sequences real terminals send.
#include "term/keys.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace vol::term {
namespace {

std::string S(int scan) { return ScanKey(scan); }

// Decodes bytes fed in one piece, then flushes as after the escape delay.
std::vector<std::string> Decode(std::string_view bytes, KeyFamily family = KeyFamily::kXterm) {
  KeyDecoder d(family);
  std::vector<KeyEvent> ev;
  d.Feed(bytes, ev);
  d.Flush(ev);
  std::vector<std::string> keys;
  for (const auto& e : ev) keys.push_back(e.kind == KeyEvent::kRepaint ? "<repaint>" : e.code);
  return keys;
}

struct Case {
  const char* what;
  std::string bytes;
  std::vector<std::string> keys;
  KeyFamily family = KeyFamily::kXterm;
};

const std::string kEscKey(1, '\x1b');

TEST(KeyDecoder, TableOfTerminalSequences) {
  const std::vector<Case> cases = {
      // xterm, VTE, konsole, tmux, screen: F1-F4 as SS3, F5-F10 as CSI n ~.
      {"xterm F1", "\x1bOP", {S(59)}},
      {"xterm F2", "\x1bOQ", {S(60)}},
      {"xterm F3", "\x1bOR", {S(61)}},
      {"xterm F4", "\x1bOS", {S(62)}},
      {"xterm F5", "\x1b[15~", {S(63)}},
      {"xterm F6", "\x1b[17~", {S(64)}},
      {"xterm F7", "\x1b[18~", {S(65)}},
      {"xterm F8", "\x1b[19~", {S(66)}},
      {"xterm F9", "\x1b[20~", {S(67)}},
      {"xterm F10", "\x1b[21~", {S(68)}},
      {"xterm F11", "\x1b[23~", {S(133)}},
      {"xterm F12", "\x1b[24~", {S(134)}},
      {"xterm Shift+F1", "\x1b[1;2P", {S(84)}},
      {"xterm Ctrl+F4", "\x1b[1;5S", {S(97)}},
      {"xterm Alt+F2", "\x1b[1;3Q", {S(105)}},
      {"xterm Shift+F5", "\x1b[15;2~", {S(88)}},
      {"xterm Ctrl+F10", "\x1b[21;5~", {S(103)}},
      {"xterm Alt+F10", "\x1b[21;3~", {S(113)}},
      {"xterm Ctrl+Shift+F3 counts as Ctrl", "\x1b[1;6R", {S(96)}},
      {"konsole (old) Shift+F1", "\x1bO2P", {S(84)}},
      {"SS3 with 1;mod Ctrl+F2", "\x1bO1;5Q", {S(95)}},
      {"xterm Shift+F11", "\x1b[23;2~", {S(135)}},
      // Cursor block, normal and application mode, and modified.
      {"Up", "\x1b[A", {S(72)}},
      {"Down", "\x1b[B", {S(80)}},
      {"Right", "\x1b[C", {S(77)}},
      {"Left", "\x1b[D", {S(75)}},
      {"Home CSI H", "\x1b[H", {S(71)}},
      {"End CSI F", "\x1b[F", {S(79)}},
      {"Up app mode", "\x1bOA", {S(72)}},
      {"Left app mode", "\x1bOD", {S(75)}},
      {"Home app mode", "\x1bOH", {S(71)}},
      {"End app mode", "\x1bOF", {S(79)}},
      {"Home vt220", "\x1b[1~", {S(71)}},
      {"Ins", "\x1b[2~", {S(82)}},
      {"Del", "\x1b[3~", {S(83)}},
      {"End vt220", "\x1b[4~", {S(79)}},
      {"PgUp", "\x1b[5~", {S(73)}},
      {"PgDn", "\x1b[6~", {S(81)}},
      {"Home rxvt", "\x1b[7~", {S(71)}},
      {"End rxvt", "\x1b[8~", {S(79)}},
      {"Ctrl+Left xterm", "\x1b[1;5D", {S(115)}},
      {"Ctrl+Right xterm", "\x1b[1;5C", {S(116)}},
      {"Alt+Up xterm", "\x1b[1;3A", {S(152)}},
      {"Shift+Down is Down", "\x1b[1;2B", {S(80)}},
      {"Ctrl+PgDn", "\x1b[6;5~", {S(118)}},
      {"Ctrl+Del", "\x1b[3;5~", {S(147)}},
      {"Shift+Tab", "\x1b[Z", {S(15)}},
      // rxvt, rxvt-unicode, PuTTY: F1-F4 as CSI 11~ .. 14~; Shift+F-keys from 23~.
      {"rxvt F1", "\x1b[11~", {S(59)}, KeyFamily::kRxvt},
      {"rxvt F2", "\x1b[12~", {S(60)}, KeyFamily::kRxvt},
      {"rxvt F3", "\x1b[13~", {S(61)}, KeyFamily::kRxvt},
      {"rxvt F4", "\x1b[14~", {S(62)}, KeyFamily::kRxvt},
      {"rxvt F10", "\x1b[21~", {S(68)}, KeyFamily::kRxvt},
      {"rxvt Shift+F1", "\x1b[23~", {S(84)}, KeyFamily::kRxvt},
      {"rxvt Shift+F2", "\x1b[24~", {S(85)}, KeyFamily::kRxvt},
      {"rxvt Shift+F3", "\x1b[25~", {S(86)}, KeyFamily::kRxvt},
      {"rxvt Shift+F5", "\x1b[28~", {S(88)}, KeyFamily::kRxvt},
      {"rxvt Shift+F10", "\x1b[34~", {S(93)}, KeyFamily::kRxvt},
      {"rxvt Ctrl+F1", "\x1b[11^", {S(94)}, KeyFamily::kRxvt},
      {"rxvt Ctrl+F10", "\x1b[21^", {S(103)}, KeyFamily::kRxvt},
      {"rxvt Shift+Ins", "\x1b[2$", {S(82)}, KeyFamily::kRxvt},
      {"rxvt Shift+Up", "\x1b[a", {S(72)}, KeyFamily::kRxvt},
      {"rxvt Ctrl+Left", "\x1bOd", {S(115)}, KeyFamily::kRxvt},
      {"old xterm F1 CSI 11~", "\x1b[11~", {S(59)}},
      // The Linux console: F1-F5 as ESC [[A .. ESC [[E, then as xterm.
      {"linux F1", "\x1b[[A", {S(59)}, KeyFamily::kRxvt},
      {"linux F2", "\x1b[[B", {S(60)}, KeyFamily::kRxvt},
      {"linux F3", "\x1b[[C", {S(61)}, KeyFamily::kRxvt},
      {"linux F4", "\x1b[[D", {S(62)}, KeyFamily::kRxvt},
      {"linux F5", "\x1b[[E", {S(63)}, KeyFamily::kRxvt},
      {"linux F6", "\x1b[17~", {S(64)}, KeyFamily::kRxvt},
      {"linux Home", "\x1b[1~", {S(71)}, KeyFamily::kRxvt},
      // Alt+digit (Esc, digit): F1 .. F10.
      {"Esc 1",
       "\x1b"
       "1",
       {S(59)}},
      {"Esc 5",
       "\x1b"
       "5",
       {S(63)}},
      {"Esc 9",
       "\x1b"
       "9",
       {S(67)}},
      {"Esc 0",
       "\x1b"
       "0",
       {S(68)}},
      {"Alt+x", "\x1bx", {S(45)}},
      {"Alt+Q", "\x1bQ", {S(16)}},
      // Ordinary keys.
      {"Enter CR", "\r", {"\r"}},
      {"Enter LF", "\n", {"\r"}},
      {"keypad Enter", "\x1bOM", {"\r"}},
      {"keypad 7", "\x1bOw", {"7"}},
      {"Backspace DEL", "\x7f", {"\b"}},
      {"Backspace BS", "\b", {"\b"}},
      {"Tab", "\t", {"\t"}},
      {"Ctrl-A", "\x01", {"\x01"}},
      {"Ctrl-Space", std::string(1, '\0'), {S(3)}},
      {"Ctrl-L repaints", "\x0c", {"<repaint>"}},
      {"letters", "aZ/", {"a", "Z", "/"}},
      {"lone Esc after the delay", "\x1b", {kEscKey}},
      {"Esc Esc", "\x1b\x1b", {kEscKey, kEscKey}},
      {"Esc then a sequence", "\x1b\x1bOP", {kEscKey, S(59)}},
      {"unfinished CSI flushed as Esc and text", "\x1b[1;", {kEscKey, "[", "1", ";"}},
      {"Esc then a non-ASCII key", "\x1b\xc3\xa9", {kEscKey, "\x82"}},
      // UTF-8 text to code page 437.
      {"e acute", "\xc3\xa9", {"\x82"}},
      {"u umlaut", "\xc3\xbc", {"\x81"}},
      {"pound sign", "\xc2\xa3", {"\x9c"}},
      {"greek alpha", "\xce\xb1", {"\xe0"}},
      {"no cp437 glyph (euro) ignored", "\xe2\x82\xac", {}},
      {"emoji ignored", "\xf0\x9f\x98\x80", {}},
      {"low glyph smiley is not typed text", "\xe2\x98\xba", {}},
      {"stray continuation byte dropped",
       "\x80"
       "a",
       {"a"}},
      {"broken UTF-8 keeps the next key",
       "\xc3"
       "a",
       {"a"}},
      {"overlong slash ignored", "\xe0\x80\xaf", {}},
      {"unfinished UTF-8 dropped at flush", "\xe2\x82", {}},
      // Sequences that are no key are swallowed whole, never typed.
      {"focus in", "\x1b[I", {}},
      {"paste start", "\x1b[200~", {}},
      {"unknown tilde", "\x1b[99~", {}},
      {"private CSI", "\x1b[?1;2c", {}},
      {"kitty Enter", "\x1b[13u", {"\r"}},
      {"kitty a", "\x1b[97;5u", {"a"}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Decode(c.bytes, c.family), c.keys) << c.what;
  }
}

TEST(KeyDecoder, SeveralKeysFromOneReadStaySeparate) {
  EXPECT_EQ(Decode("\x1bOQ\x1bOR"), (std::vector<std::string>{S(60), S(61)}));
  EXPECT_EQ(Decode("\x1b[15~a\r\x1b"
                   "1"),
            (std::vector<std::string>{S(63), "a", "\r", S(59)}));
}

TEST(KeyDecoder, SequenceSplitAcrossReadsWaitsForTheRest) {
  KeyDecoder d;
  std::vector<KeyEvent> ev;
  for (char c : std::string("\x1b[21~")) {
    d.Feed(std::string_view(&c, 1), ev);
    if (c != '~') {
      EXPECT_TRUE(d.Pending());
      EXPECT_TRUE(ev.empty());
    }
  }
  EXPECT_FALSE(d.Pending());
  ASSERT_EQ(ev.size(), 1u);
  EXPECT_EQ(ev[0].code, S(68));
  // A UTF-8 character split between reads.
  ev.clear();
  d.Feed("\xc3", ev);
  EXPECT_TRUE(d.Pending());
  d.Feed("\xa9", ev);
  ASSERT_EQ(ev.size(), 1u);
  EXPECT_EQ(ev[0].code, "\x82");
}

// While a line is read, Esc is the line's own key: Esc and a character
// after it, in one read or not, are both kept; sequences still decode.
TEST(KeyDecoder, InLineModeEscAndACharacterAreTwoKeys) {
  const std::vector<Case> cases = {
      {"Esc 1",
       "\x1b"
       "1",
       {kEscKey, "1"}},
      {"Esc 0",
       "\x1b"
       "0",
       {kEscKey, "0"}},
      {"Esc q (Alt+Q outside a line)", "\x1bq", {kEscKey, "q"}},
      {"Esc Esc", "\x1b\x1b", {kEscKey, kEscKey}},
      {"Esc, then Esc 2",
       "\x1b\x1b"
       "2",
       {kEscKey, kEscKey, "2"}},
      {"F1 as SS3", "\x1bOP", {S(59)}},
      {"F5 as CSI", "\x1b[15~", {S(63)}},
      {"Left", "\x1b[D", {S(75)}},
      {"lone Esc", "\x1b", {kEscKey}},
  };
  for (const auto& c : cases) {
    KeyDecoder d;
    d.SetLineMode(true);
    std::vector<KeyEvent> ev;
    d.Feed(c.bytes, ev);
    d.Flush(ev);
    std::vector<std::string> keys;
    for (const auto& e : ev) keys.push_back(e.code);
    EXPECT_EQ(keys, c.keys) << c.what;
  }
  // Byte by byte, as a person types them.
  KeyDecoder d;
  d.SetLineMode(true);
  std::vector<KeyEvent> ev;
  d.Feed("\x1b", ev);
  EXPECT_TRUE(d.LoneEsc());
  d.Feed("7", ev);
  EXPECT_FALSE(d.Pending());
  EXPECT_EQ(ev, (std::vector<KeyEvent>{{KeyEvent::kKey, kEscKey}, {KeyEvent::kKey, "7"}}));
  // Outside a line the same bytes are F7.
  d.SetLineMode(false);
  ev.clear();
  d.Feed("\x1b", ev);
  d.Feed("7", ev);
  EXPECT_EQ(ev, (std::vector<KeyEvent>{{KeyEvent::kKey, S(65)}}));
}

TEST(KeyDecoder, LoneEscWaitsForTheDelay) {
  KeyDecoder d;
  std::vector<KeyEvent> ev;
  d.Feed("\x1b", ev);
  EXPECT_TRUE(ev.empty());
  EXPECT_TRUE(d.Pending());
  d.Flush(ev);
  ASSERT_EQ(ev.size(), 1u);
  EXPECT_EQ(ev[0].code, kEscKey);
  EXPECT_FALSE(d.Pending());
}

TEST(KeyDecoder, JunkNeverGrowsTheBuffer) {
  KeyDecoder d;
  std::vector<KeyEvent> ev;
  std::string junk = "\x1b[" + std::string(200, '1');
  d.Feed(junk, ev);
  EXPECT_TRUE(ev.empty());
  d.Feed("\x1b[Ax", ev);
  d.Flush(ev);
  EXPECT_FALSE(d.Pending());
  EXPECT_EQ(ev, (std::vector<KeyEvent>{{KeyEvent::kKey, S(72)}, {KeyEvent::kKey, "x"}}));
  // No key code is ever empty or a lone NUL.
  for (const auto& e : ev) {
    EXPECT_FALSE(e.code.empty());
    if (e.code[0] == '\0') {
      EXPECT_EQ(e.code.size(), 2u);
    }
  }
}

TEST(KeyDecoder, SingleByteLocaleUsesItsTable) {
  KeyDecoder d(KeyFamily::kXterm, false);
  std::array<char32_t, 128> latin1{};
  for (int b = 0xA0; b < 0x100; ++b) latin1[b - 0x80] = static_cast<char32_t>(b);
  d.SetHighBytes(latin1);
  std::vector<KeyEvent> ev;
  d.Feed("\xe9\x80", ev);  // é in Latin-1; 0x80 has no character there
  ASSERT_EQ(ev.size(), 1u);
  EXPECT_EQ(ev[0].code, "\x82");
}

TEST(KeyDecoder, FamilyFromTerm) {
  EXPECT_EQ(KeyFamilyForTerm("xterm-256color"), KeyFamily::kXterm);
  EXPECT_EQ(KeyFamilyForTerm("tmux-256color"), KeyFamily::kXterm);
  EXPECT_EQ(KeyFamilyForTerm("screen"), KeyFamily::kXterm);
  EXPECT_EQ(KeyFamilyForTerm("rxvt-unicode-256color"), KeyFamily::kRxvt);
  EXPECT_EQ(KeyFamilyForTerm("linux"), KeyFamily::kRxvt);
  EXPECT_EQ(KeyFamilyForTerm("putty"), KeyFamily::kRxvt);
}

}  // namespace
}  // namespace vol::term

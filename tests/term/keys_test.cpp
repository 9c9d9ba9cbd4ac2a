// The key decoder against the byte sequences real terminals send.
#include "term/keys.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace vol::term {
namespace {

// Feeds raw terminal bytes to a KeyDecoder and compares the events it appends with codes built by
// the program's own code functions. Most tests are tables of byte strings: a row goes through
// Feed, then Flush, which plays the escape delay running out and settles whatever is still held.
// Bytes held between calls are the decoder's state, so the tests of split input look at Pending
// between feeds and call Flush late or not at all. Modes such as line mode, the mouse and the
// high-byte table are set before the bytes they govern.
std::string F(int n, KeyMod mod = KeyMod::kNone) { return FunctionKeyCode(n, mod); }
std::string Cur(CursorKey k, KeyMod mod = KeyMod::kNone) { return CursorKeyCode(k, mod); }

// Decodes bytes fed in one piece, then flushes as after the escape delay.
std::vector<std::string> Decode(std::string_view bytes, KeyFamily family = KeyFamily::kXterm) {
  // A new decoder per call keeps half-read bytes of one row out of the next. The family decides
  // between meanings of the same bytes: ESC [ 23 ~ is F11 for kXterm and Shift+F1 for kRxvt.
  KeyDecoder d(family);
  std::vector<KeyEvent> ev;
  d.Feed(bytes, ev);
  // Without the flush a row that ends in a bare Esc would give no key, since more bytes could
  // still turn it into a sequence. Flush appends to the same vector, so the keys stay in input
  // order.
  d.Flush(ev);
  std::vector<std::string> keys;
  // A repaint request is an event and not a key, so a marker text stands for it in the list of
  // codes; Ctrl-L is the row that expects it.
  for (const auto& e : ev) keys.push_back(e.kind == KeyEvent::kRepaint ? "<repaint>" : e.code);
  return keys;
}

// The bytes are a std::string, not a pointer, so that a row can hold a NUL, as Ctrl-Space does. An
// empty key list means the bytes must be swallowed without a trace.
struct Case {
  const char* what;
  std::string bytes;
  std::vector<std::string> keys;
  KeyFamily family = KeyFamily::kXterm;
};

const std::string kEscKey(1, '\x1b');

// The second number of a modified key is 1 plus a sum of 1 for Shift, 2 for Alt and 4 for Ctrl. So
// ESC [ 1 ; 6 R is F3 with 1 + 1 + 4, Ctrl and Shift, and is expected as plain Ctrl+F3; ESC [ 1 ;
// 2 B, Shift+Down, is expected as plain Down.
TEST(KeyDecoder, TableOfTerminalSequences) {
  // Some literals are cut in two because a \x escape takes in all the hex digits after it: "\x1b"
  // "1" is Esc and a 1, while "\x1b1" would be one escape too large for a char. "\x1bOP" needs no
  // cut, since O is no hex digit.
  const std::vector<Case> cases = {
      // xterm, VTE, konsole, tmux, screen: F1-F4 as SS3, F5-F10 as CSI n ~.
      {"xterm F1", "\x1bOP", {F(1)}},
      {"xterm F2", "\x1bOQ", {F(2)}},
      {"xterm F3", "\x1bOR", {F(3)}},
      {"xterm F4", "\x1bOS", {F(4)}},
      {"xterm F5", "\x1b[15~", {F(5)}},
      {"xterm F6", "\x1b[17~", {F(6)}},
      {"xterm F7", "\x1b[18~", {F(7)}},
      {"xterm F8", "\x1b[19~", {F(8)}},
      {"xterm F9", "\x1b[20~", {F(9)}},
      {"xterm F10", "\x1b[21~", {F(10)}},
      {"xterm F11", "\x1b[23~", {F(11)}},
      {"xterm F12", "\x1b[24~", {F(12)}},
      {"xterm Shift+F1", "\x1b[1;2P", {F(1, KeyMod::kShift)}},
      {"xterm Ctrl+F4", "\x1b[1;5S", {F(4, KeyMod::kCtrl)}},
      {"xterm Alt+F2", "\x1b[1;3Q", {F(2, KeyMod::kAlt)}},
      {"xterm Shift+F5", "\x1b[15;2~", {F(5, KeyMod::kShift)}},
      {"xterm Ctrl+F10", "\x1b[21;5~", {F(10, KeyMod::kCtrl)}},
      {"xterm Alt+F10", "\x1b[21;3~", {F(10, KeyMod::kAlt)}},
      {"xterm Ctrl+Shift+F3 counts as Ctrl", "\x1b[1;6R", {F(3, KeyMod::kCtrl)}},
      {"konsole (old) Shift+F1", "\x1bO2P", {F(1, KeyMod::kShift)}},
      {"SS3 with 1;mod Ctrl+F2", "\x1bO1;5Q", {F(2, KeyMod::kCtrl)}},
      {"xterm Shift+F11", "\x1b[23;2~", {F(11, KeyMod::kShift)}},
      // Cursor block, normal and application mode, and modified.
      {"Up", "\x1b[A", {Cur(CursorKey::kUp)}},
      {"Down", "\x1b[B", {Cur(CursorKey::kDown)}},
      {"Right", "\x1b[C", {Cur(CursorKey::kRight)}},
      {"Left", "\x1b[D", {Cur(CursorKey::kLeft)}},
      {"Home CSI H", "\x1b[H", {Cur(CursorKey::kHome)}},
      {"End CSI F", "\x1b[F", {Cur(CursorKey::kEnd)}},
      {"Up app mode", "\x1bOA", {Cur(CursorKey::kUp)}},
      {"Left app mode", "\x1bOD", {Cur(CursorKey::kLeft)}},
      {"Home app mode", "\x1bOH", {Cur(CursorKey::kHome)}},
      {"End app mode", "\x1bOF", {Cur(CursorKey::kEnd)}},
      {"Home vt220", "\x1b[1~", {Cur(CursorKey::kHome)}},
      {"Ins", "\x1b[2~", {Cur(CursorKey::kIns)}},
      {"Del", "\x1b[3~", {Cur(CursorKey::kDel)}},
      {"End vt220", "\x1b[4~", {Cur(CursorKey::kEnd)}},
      {"PgUp", "\x1b[5~", {Cur(CursorKey::kPgUp)}},
      {"PgDn", "\x1b[6~", {Cur(CursorKey::kPgDn)}},
      {"Home rxvt", "\x1b[7~", {Cur(CursorKey::kHome)}},
      {"End rxvt", "\x1b[8~", {Cur(CursorKey::kEnd)}},
      {"Ctrl+Left xterm", "\x1b[1;5D", {Cur(CursorKey::kLeft, KeyMod::kCtrl)}},
      {"Ctrl+Right xterm", "\x1b[1;5C", {Cur(CursorKey::kRight, KeyMod::kCtrl)}},
      {"Alt+Up xterm", "\x1b[1;3A", {Cur(CursorKey::kUp, KeyMod::kAlt)}},
      {"Shift+Down is Down", "\x1b[1;2B", {Cur(CursorKey::kDown)}},
      {"Ctrl+PgDn", "\x1b[6;5~", {Cur(CursorKey::kPgDn, KeyMod::kCtrl)}},
      {"Ctrl+Del", "\x1b[3;5~", {Cur(CursorKey::kDel, KeyMod::kCtrl)}},
      {"Shift+Tab", "\x1b[Z", {ScanKeyCode(scan::kShiftTab)}},
      // rxvt, rxvt-unicode, PuTTY: F1-F4 as CSI 11~ .. 14~; Shift+F-keys from 23~.
      {"rxvt F1", "\x1b[11~", {F(1)}, KeyFamily::kRxvt},
      {"rxvt F2", "\x1b[12~", {F(2)}, KeyFamily::kRxvt},
      {"rxvt F3", "\x1b[13~", {F(3)}, KeyFamily::kRxvt},
      {"rxvt F4", "\x1b[14~", {F(4)}, KeyFamily::kRxvt},
      {"rxvt F10", "\x1b[21~", {F(10)}, KeyFamily::kRxvt},
      {"rxvt Shift+F1", "\x1b[23~", {F(1, KeyMod::kShift)}, KeyFamily::kRxvt},
      {"rxvt Shift+F2", "\x1b[24~", {F(2, KeyMod::kShift)}, KeyFamily::kRxvt},
      {"rxvt Shift+F3", "\x1b[25~", {F(3, KeyMod::kShift)}, KeyFamily::kRxvt},
      {"rxvt Shift+F5", "\x1b[28~", {F(5, KeyMod::kShift)}, KeyFamily::kRxvt},
      {"rxvt Shift+F10", "\x1b[34~", {F(10, KeyMod::kShift)}, KeyFamily::kRxvt},
      {"rxvt Ctrl+F1", "\x1b[11^", {F(1, KeyMod::kCtrl)}, KeyFamily::kRxvt},
      {"rxvt Ctrl+F10", "\x1b[21^", {F(10, KeyMod::kCtrl)}, KeyFamily::kRxvt},
      {"rxvt Shift+Ins", "\x1b[2$", {Cur(CursorKey::kIns)}, KeyFamily::kRxvt},
      {"rxvt Shift+Up", "\x1b[a", {Cur(CursorKey::kUp)}, KeyFamily::kRxvt},
      {"rxvt Ctrl+Left", "\x1bOd", {Cur(CursorKey::kLeft, KeyMod::kCtrl)}, KeyFamily::kRxvt},
      {"old xterm F1 CSI 11~", "\x1b[11~", {F(1)}},
      // The Linux console: F1-F5 as ESC [[A .. ESC [[E, then as xterm.
      {"linux F1", "\x1b[[A", {F(1)}, KeyFamily::kRxvt},
      {"linux F2", "\x1b[[B", {F(2)}, KeyFamily::kRxvt},
      {"linux F3", "\x1b[[C", {F(3)}, KeyFamily::kRxvt},
      {"linux F4", "\x1b[[D", {F(4)}, KeyFamily::kRxvt},
      {"linux F5", "\x1b[[E", {F(5)}, KeyFamily::kRxvt},
      {"linux F6", "\x1b[17~", {F(6)}, KeyFamily::kRxvt},
      {"linux Home", "\x1b[1~", {Cur(CursorKey::kHome)}, KeyFamily::kRxvt},
      // Alt+digit (Esc, digit): F1 .. F10.
      {"Esc 1",
       "\x1b"
       "1",
       {F(1)}},
      {"Esc 5",
       "\x1b"
       "5",
       {F(5)}},
      {"Esc 9",
       "\x1b"
       "9",
       {F(9)}},
      {"Esc 0",
       "\x1b"
       "0",
       {F(10)}},
      {"Alt+x", "\x1bx", {AltKeyCode('x')}},
      {"Alt+Q", "\x1bQ", {AltKeyCode('q')}},
      // Ordinary keys.
      {"Enter CR", "\r", {"\r"}},
      {"Enter LF", "\n", {"\r"}},
      {"keypad Enter", "\x1bOM", {"\r"}},
      {"keypad 7", "\x1bOw", {"7"}},
      {"Backspace DEL", "\x7f", {"\b"}},
      {"Backspace BS", "\b", {"\b"}},
      {"Tab", "\t", {"\t"}},
      {"Ctrl-A", "\x01", {"\x01"}},
      {"Ctrl-Space", std::string(1, '\0'), {ScanKeyCode(scan::kCtrlSpace)}},
      {"Ctrl-L repaints", "\x0c", {"<repaint>"}},
      {"letters", "aZ/", {"a", "Z", "/"}},
      {"lone Esc after the delay", "\x1b", {kEscKey}},
      {"Esc Esc", "\x1b\x1b", {kEscKey, kEscKey}},
      {"Esc then a sequence", "\x1b\x1bOP", {kEscKey, F(1)}},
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
    // A short unfinished sequence is given back as typed keys at the flush: ESC [ 1 ; must come
    // out as Esc, "[", "1" and ";". An unfinished UTF-8 character is dropped instead. EXPECT lets
    // the remaining rows run after a failure, and the row's name tells which one failed.
    EXPECT_EQ(Decode(c.bytes, c.family), c.keys) << c.what;
  }
}

// One read can carry several keys, so the decoder has to go on after the end of a sequence and
// must not treat the whole read as one key.
TEST(KeyDecoder, SeveralKeysFromOneReadStaySeparate) {
  EXPECT_EQ(Decode("\x1bOQ\x1bOR"), (std::vector<std::string>{F(2), F(3)}));
  // Four kinds of key in one read: a CSI sequence, a letter, Enter, and Esc with a digit. The last
  // pair must still be joined into F1 although other keys came before it.
  EXPECT_EQ(Decode("\x1b[15~a\r\x1b"
                   "1"),
            (std::vector<std::string>{F(5), "a", "\r", F(1)}));
}

TEST(KeyDecoder, SequenceSplitAcrossReadsWaitsForTheRest) {
  KeyDecoder d;
  std::vector<KeyEvent> ev;
  for (char c : std::string("\x1b[21~")) {
    // The view points at the loop variable, which holds another byte in the next round, so this
    // works only if the decoder keeps its own copy of the bytes it is waiting on.
    d.Feed(std::string_view(&c, 1), ev);
    // The first four bytes, ESC [ 2 1, must leave the decoder waiting with nothing emitted; the ~
    // completes F10. No flush comes between the bytes, as it would break the sequence up into Esc
    // and text.
    if (c != '~') {
      EXPECT_TRUE(d.Pending());
      EXPECT_TRUE(ev.empty());
    }
  }
  EXPECT_FALSE(d.Pending());
  // Fatal on purpose: the next line indexes ev[0], which would be undefined on an empty vector.
  ASSERT_EQ(ev.size(), 1u);
  EXPECT_EQ(ev[0].code, F(10));
  // A UTF-8 character split between reads.
  ev.clear();
  // 0xC3 opens a two-byte character and must be held. With 0xA9 it makes U+00E9, whose code page
  // 437 byte is 0x82, again without a flush.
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
      {"F1 as SS3", "\x1bOP", {F(1)}},
      {"F5 as CSI", "\x1b[15~", {F(5)}},
      {"Left", "\x1b[D", {Cur(CursorKey::kLeft)}},
      {"lone Esc", "\x1b", {kEscKey}},
  };
  for (const auto& c : cases) {
    KeyDecoder d;
    // Set before the bytes go in, because the mode decides how Esc and the character after it are
    // read: Esc 1 is two keys here and F1 outside a line.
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
  // Even in a line an Esc alone is not settled, since ESC O P must still become F1. LoneEsc tells
  // that nothing has followed it so far.
  EXPECT_TRUE(d.LoneEsc());
  d.Feed("7", ev);
  EXPECT_FALSE(d.Pending());
  // Both keys are there without a flush: the 7 cannot continue a sequence after Esc, so it settles
  // the Esc and is itself taken as a key.
  EXPECT_EQ(ev, (std::vector<KeyEvent>{{KeyEvent::kKey, kEscKey}, {KeyEvent::kKey, "7"}}));
  // Outside a line the same bytes are F7.
  d.SetLineMode(false);
  // Feed appends, so the keys of the line have to be cleared away before the second comparison.
  // The decoder is the same one, with nothing pending when the mode changes.
  ev.clear();
  d.Feed("\x1b", ev);
  d.Feed("7", ev);
  EXPECT_EQ(ev, (std::vector<KeyEvent>{{KeyEvent::kKey, F(7)}}));
}

TEST(KeyDecoder, LoneEscWaitsForTheDelay) {
  KeyDecoder d;
  std::vector<KeyEvent> ev;
  d.Feed("\x1b", ev);
  EXPECT_TRUE(ev.empty());
  EXPECT_TRUE(d.Pending());
  // The test waits for no real time; calling Flush is what says the delay has passed. Until then
  // the Esc could still be the start of a sequence, so it is held and not reported.
  d.Flush(ev);
  ASSERT_EQ(ev.size(), 1u);
  EXPECT_EQ(ev[0].code, kEscKey);
  EXPECT_FALSE(d.Pending());
}

TEST(KeyDecoder, JunkNeverGrowsTheBuffer) {
  KeyDecoder d;
  std::vector<KeyEvent> ev;
  // An opened CSI with 200 digits and no final byte, far longer than any real key's sequence.
  std::string junk = "\x1b[" + std::string(200, '1');
  d.Feed(junk, ev);
  EXPECT_TRUE(ev.empty());
  // The new Esc must end the junk and start afresh: ESC [ A is Up and the x after it is typed. If
  // the decoder were still swallowing digits, both keys would be lost.
  d.Feed("\x1b[Ax", ev);
  d.Flush(ev);
  EXPECT_FALSE(d.Pending());
  EXPECT_EQ(ev,
            (std::vector<KeyEvent>{{KeyEvent::kKey, Cur(CursorKey::kUp)}, {KeyEvent::kKey, "x"}}));
  // No key code is ever empty or a lone NUL.
  for (const auto& e : ev) {
    EXPECT_FALSE(e.code.empty());
    // A code that begins with NUL has to carry a second byte; a NUL by itself would tell its
    // reader nothing about which key it was.
    if (e.code[0] == '\0') {
      EXPECT_EQ(e.code.size(), 2u);
    }
  }
}

// What is no key never types a character: an operating system command (a
// title, a colour the terminal reports), a sequence too long for any key
// however many reads it comes in, a control byte that cuts a sequence.
TEST(KeyDecoder, NoByteOfJunkOrAStringIsTyped) {
  // Long enough that the sequence spans reads even in pieces of 400: ESC [, the digits, ~ and x
  // are 1004 bytes, fed as 400, 400 and 204. The decoder must remember that it is discarding, or
  // the digits of a later read would be typed as sevens.
  const std::string digits(1000, '7');
  const std::vector<Case> cases = {
      {"OSC ended by BEL", "\x1b]0;title\x07x", {"x"}},
      {"OSC ended by ESC \\", "\x1b]11;rgb:0000/0000/0000\x1b\\x", {"x"}},
      {"OSC cut by a key", "\x1b]0;ti\x1bOPx", {F(1), "x"}},
      {"OSC that never ends: dropped at the delay", "\x1b]0;title", {}},
      {"CSI with a thousand digits", "\x1b[" + digits + "~x", {"x"}},
      {"CSI cut by a control byte", "\x1b[12\rx", {"\r", "x"}},
      {"SS3 with a thousand digits", "\x1bO" + digits + "Px", {"x"}},
      {"a cursor key's final after a thousand digits", "\x1b[" + digits + "Ax", {"x"}},
      {"a thousand digits that stop coming", "\x1b[" + digits, {}},
  };
  for (const auto& c : cases) {
    // Both modes must give the same keys. Line mode is the harder one for the title closed by ESC
    // \, which must not turn into an Esc key and a backslash.
    for (bool line : {false, true}) {
      // The whole input at once, reads of 400 bytes, and single bytes. Rows shorter than 400 bytes
      // simply arrive whole in the second round, as substr stops at the end of the string.
      for (size_t piece : {c.bytes.size(), size_t{400}, size_t{1}}) {
        KeyDecoder d;
        d.SetLineMode(line);
        std::vector<KeyEvent> ev;
        for (size_t i = 0; i < c.bytes.size(); i += piece)
          d.Feed(std::string_view(c.bytes).substr(i, piece), ev);
        // Needed for the rows that never finish: the open title and the endless digits must be
        // dropped here, unlike the short ESC [ 1 ; of the first table, which comes back as text.
        d.Flush(ev);
        EXPECT_FALSE(d.Pending());
        std::vector<std::string> keys;
        for (const auto& e : ev) keys.push_back(e.code);
        EXPECT_EQ(keys, c.keys) << c.what << (line ? " in a line" : "") << ", pieces of " << piece;
      }
    }
  }
}

TEST(KeyDecoder, SingleByteLocaleUsesItsTable) {
  KeyDecoder d(KeyFamily::kXterm, false);
  // Entries start at zero, which stands for no character. The loop below fills those from 0xA0 up,
  // so 0x80 to 0x9F stay zero.
  std::array<char32_t, 128> latin1{};
  // The table covers bytes 0x80 to 0xFF, so a byte's place is its value less 0x80: 0xE9 sits at
  // 105 and holds U+00E9, since Latin-1 bytes equal their code points.
  for (int b = 0xA0; b < 0x100; ++b) latin1[b - 0x80] = static_cast<char32_t>(b);
  d.SetHighBytes(latin1);
  std::vector<KeyEvent> ev;
  d.Feed("\xe9\x80", ev);  // é in Latin-1; 0x80 has no character there
  // Two bytes in, one key out. Read as UTF-8, 0xE9 would instead open a three-byte character and
  // wait for more.
  ASSERT_EQ(ev.size(), 1u);
  EXPECT_EQ(ev[0].code, "\x82");
}

// Mouse reports in both forms, and what is not one.
TEST(KeyDecoder, MouseReports) {
  struct Mouse {
    const char* what;
    std::string bytes;
    bool mouse_on;
    std::vector<KeyEvent> events;
  };
  // Builds the expected report, column before row as in the sequence: ESC [ < 0 ; 12 ; 5 M has x
  // 12 and y 5. The code is left at its default, and whole events are compared, so a report must
  // not carry a key code either.
  auto m = [](int button, bool release, int x, int y) {
    KeyEvent e;
    e.kind = KeyEvent::kMouse;
    e.button = button;
    e.release = release;
    e.x = x;
    e.y = y;
    return e;
  };
  auto key = [](std::string code) { return KeyEvent{KeyEvent::kKey, std::move(code)}; };
  // The SGR form writes its numbers out and ends in M for a press or m for a release. The older
  // form sends three bytes with 32 added to them: in "`0(" they are 96, 48 and 40, so button 64,
  // column 16, row 8. Its release names no button and comes as 3, the byte "#". A NUL column is
  // reported as 0, while a NUL button gives no report.
  const Mouse cases[] = {
      {"SGR press", "\x1b[<0;12;5M", true, {m(0, false, 12, 5)}},
      {"SGR release", "\x1b[<0;12;5m", true, {m(0, true, 12, 5)}},
      {"SGR wheel down, far out", "\x1b[<65;300;120M", true, {m(65, false, 300, 120)}},
      {"SGR read with the mouse off too", "\x1b[<0;1;1M", false, {m(0, false, 1, 1)}},
      {"SGR, then a key", "\x1b[<2;3;4Ma", true, {m(2, false, 3, 4), key("a")}},
      {"older press", "\x1b[M !%", true, {m(0, false, 1, 5)}},
      {"older release", "\x1b[M#!%", true, {m(3, true, 1, 5)}},
      {"older wheel up", "\x1b[M`0(", true, {m(64, false, 16, 8)}},
      {"older form, then a key", "\x1b[M !!\x1bOP", true, {m(0, false, 1, 1), key(F(1))}},
      {"ESC [ M is no key without the mouse", "\x1b[M !!", false, {key(" "), key("!"), key("!")}},
      {"older form with a control byte: no report, and nothing of it typed",
       "\x1b[M \r!",
       true,
       {key("\r"), key("!")}},
      {"older form, a column past its reach (xterm sends NUL)",
       std::string("\x1b[M \0%", 6),
       true,
       {m(0, false, 0, 5)}},
      {"older form with NUL for the button: nothing", std::string("\x1b[M\0#%", 6), true, {}},
      {"a private reply is swallowed", "\x1b[<1;2c", true, {}},
      {"too many numbers", "\x1b[<1;2;3;4M", true, {}},
      {"a control byte inside: what came before it is dropped", "\x1b[<1;\r", true, {key("\r")}},
  };
  for (const Mouse& c : cases) {
    KeyDecoder d;
    // The switch matters for the older form: with the mouse on, ESC [ M takes the next three bytes
    // as data; with it off they are typed. SGR reports are read either way.
    d.SetMouse(c.mouse_on);
    std::vector<KeyEvent> ev;
    d.Feed(c.bytes, ev);
    d.Flush(ev);
    EXPECT_EQ(ev, c.events) << c.what;
  }
  // A report split between reads waits for the rest.
  KeyDecoder d;
  d.SetMouse(true);
  std::vector<KeyEvent> ev;
  // The older form has no final byte, so its end is found by counting: the space is the button,
  // and the report is due only after two more bytes, column and row. No flush is needed to release
  // it.
  d.Feed("\x1b[M ", ev);
  EXPECT_TRUE(d.Pending());
  d.Feed("!", ev);
  EXPECT_TRUE(ev.empty());
  d.Feed("!", ev);
  EXPECT_EQ(ev, (std::vector<KeyEvent>{m(0, false, 1, 1)}));
}

// The names carry endings such as -256color, so a comparison with the bare family name would not
// do.
TEST(KeyDecoder, FamilyFromTerm) {
  EXPECT_EQ(KeyFamilyForTerm("xterm-256color"), KeyFamily::kXterm);
  EXPECT_EQ(KeyFamilyForTerm("tmux-256color"), KeyFamily::kXterm);
  EXPECT_EQ(KeyFamilyForTerm("screen"), KeyFamily::kXterm);
  EXPECT_EQ(KeyFamilyForTerm("rxvt-unicode-256color"), KeyFamily::kRxvt);
  // The Linux console and PuTTY share the rxvt family, which is why the linux rows of the first
  // table are decoded with kRxvt.
  EXPECT_EQ(KeyFamilyForTerm("linux"), KeyFamily::kRxvt);
  EXPECT_EQ(KeyFamilyForTerm("putty"), KeyFamily::kRxvt);
}

}  // namespace
}  // namespace vol::term

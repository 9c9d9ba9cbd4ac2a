// The plain line mode (--plain, ACCESSIBLE=plain) in a real terminal: the
// same modes and keys as the full screen, written as plain lines in the
// terminal's own scrolling, with no box drawing and no cursor addressing.
// What it shows is what the full screen shows after the same keys
// (--print-screen): the same code chooses it.
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "harness.h"

namespace {

std::string Trim(std::string s) {
  while (!s.empty() && s.back() == ' ') s.pop_back();
  size_t at = s.find_first_not_of(' ');
  return at == std::string::npos ? "" : s.substr(at);
}

// The full screen after `keys`: row `row`, columns first..last, trimmed.
std::string FullScreen(const std::string& keys, int row, int first, int last) {
  e2e::RunResult r =
      e2e::RunCaptured({e2e::VolantisBinary(), "--print-screen", keys}, e2e::EditionDir());
  EXPECT_EQ(r.status, 0) << r.err;
  // The rows are UTF-8: count characters, not bytes.
  size_t at = 0;
  for (int k = 1; k < row; ++k) at = r.out.find('\n', at) + 1;
  const std::string line = r.out.substr(at, r.out.find('\n', at) - at);
  std::string out;
  int col = 0;
  for (size_t i = 0; i < line.size(); ++i) {
    if ((static_cast<unsigned char>(line[i]) & 0xC0) != 0x80) ++col;
    if (col >= first && col <= last) out += line[i];
  }
  return Trim(out);
}

// What the NAME, KEYWORD and GEO boxes of the full screen show after `keys`,
// as the plain lines say it ("Keyword: ALCOHOL, 12 items").
std::string NameLine(const std::string& keys) { return "Name: " + FullScreen(keys, 16, 33, 76); }
std::string CountedLine(const std::string& label, const std::string& keys, int row) {
  const std::string text = FullScreen(keys, row, 33, 71), count = FullScreen(keys, row, 72, 77);
  return label + text + ", " + count + (count == "1" ? " item" : " items");
}
std::string KeywordLine(const std::string& keys) { return CountedLine("Keyword: ", keys, 19); }
std::string GeoLine(const std::string& keys) { return CountedLine("Geo: ", keys, 22); }
std::string ItemFirstLine(const std::string& keys) { return FullScreen(keys, 3, 33, 76); }

e2e::Options Plain(std::vector<std::string> args = {"--plain"}) {
  e2e::Options o;
  o.dir = e2e::EditionDir();
  o.args = std::move(args);
  return o;
}

void Send(e2e::Session& s, const std::string& key) {
  if (key == "Enter")
    s.SendKey(VTERM_KEY_ENTER);
  else if (key == "Bksp")
    s.SendKey(VTERM_KEY_BACKSPACE);
  else if (key[0] == '\'')
    s.SendText(key.substr(1, key.size() - 2));
  else
    s.SendFKey(std::stoi(key.substr(1)));
}

// Sends one key and waits until what the program writes after it holds
// every one of `lines` (each a whole line, in order); then for the rest
// of its output.
bool KeyWrites(e2e::Session& s, const std::string& key, const std::vector<std::string>& lines) {
  const size_t mark = s.BytesReceived();
  Send(s, key);
  auto holds = [&](const e2e::Session& t) {
    const std::string out = "\r\n" + t.OutputSince(mark);
    size_t at = 0;
    for (const std::string& l : lines) {
      at = out.find("\n" + l + "\r\n", at);
      if (at == std::string::npos) return false;
      ++at;
    }
    return true;
  };
  if (!s.WaitFor(holds)) {
    std::string want;
    for (const auto& l : lines) want += "  " + l + "\n";
    ADD_FAILURE() << "after " << key << " the program wrote:\n"
                  << s.OutputSince(mark) << "\ninstead of lines with:\n"
                  << want;
    return false;
  }
  return s.WaitQuiet(0.1);
}

// Neither box drawing (U+2500 to U+257F: E2 94 xx, E2 95 xx) nor an escape
// sequence nor any control byte but CR, LF, BS (taking back a typed
// character) and BEL.
void ExpectPlain(const std::string& out) {
  for (size_t i = 0; i < out.size(); ++i) {
    const auto b = static_cast<unsigned char>(out[i]);
    if (b < 0x20 || b == 0x7F) {
      EXPECT_TRUE(b == '\r' || b == '\n' || b == '\b' || b == '\a')
          << "control byte " << static_cast<int>(b) << " at " << i << ": "
          << out.substr(i > 40 ? i - 40 : 0, 80);
    }
    if (b == 0xE2 && i + 1 < out.size()) {
      const auto c = static_cast<unsigned char>(out[i + 1]);
      EXPECT_FALSE(c == 0x94 || c == 0x95) << "box drawing at " << i;
    }
  }
}

// The start: the title, the main menu and what the boxes show.
void TourTheStart(e2e::Session& s) {
  // The start: the title, then the main menu and what the boxes show.
  ASSERT_TRUE(s.WaitFor([](const e2e::Session& t) {
    return t.Output().find("F10 Exit from this program\r\n") != std::string::npos &&
           t.Output().find("Geo: ") != std::string::npos;
  })) << s.Output();
  ASSERT_TRUE(s.WaitQuiet(0.1));
  EXPECT_NE(s.Output().find("VOLANTIS!\r\n"), std::string::npos);
  EXPECT_NE(s.Output().find("Main menu\r\nF1  Help\r\nF2  Item\r\n"), std::string::npos);
  EXPECT_NE(s.Output().find(NameLine("") + "\r\n"), std::string::npos);
  EXPECT_NE(s.Output().find(KeywordLine("") + "\r\n"), std::string::npos);
  EXPECT_NE(s.Output().find(GeoLine("") + "\r\n"), std::string::npos);
}

// ITEM mode, its help pages, back to the main menu.
void TourItem(e2e::Session& s) {
  // ITEM: its menu once, then each item's lines.
  ASSERT_TRUE(KeyWrites(
      s, "F2",
      {"ITEM mode", "F1  Help", "F7  Skip 10 Items", "F10 Return to the previous screen"}));
  ASSERT_TRUE(KeyWrites(s, "F3", {ItemFirstLine("F2 F3")}));
  ASSERT_TRUE(KeyWrites(s, "F8", {ItemFirstLine("F2 F3 F8")}));
  EXPECT_EQ(s.Output().rfind("ITEM mode"), s.Output().find("ITEM mode")) << "the menu again";
  // F1: the mode's help pages as text, then the menu again.
  ASSERT_TRUE(KeyWrites(s, "F1",
                        {"Help for Item Keys...",
                         "F2  Displays the first item in the "
                         "database",
                         "Press any key to continue..."}));
  ASSERT_TRUE(KeyWrites(s, "Enter",
                        {"A database is made up of ITEMs.  Each item is, in most "
                         "cases, a name,",
                         "Press any key to continue..."}));
  ASSERT_TRUE(KeyWrites(s, "Enter", {"ITEM mode", "F1  Help"}));
  ASSERT_TRUE(KeyWrites(s, "F10", {"Main menu", "F10 Exit from this program"}));
}

// NAME mode and a find in it, back to the main menu.
void TourName(e2e::Session& s) {
  // NAME: the item's lines, then "Name: ...".
  std::string keys = "F3";
  ASSERT_TRUE(KeyWrites(s, "F3", {"NAME mode", "F6  Find Name", NameLine(keys)}));
  keys += " F3";
  ASSERT_TRUE(KeyWrites(s, "F3", {ItemFirstLine(keys), NameLine(keys)}));
  // A find is a prompt line; the typed text is echoed after it.
  ASSERT_TRUE(KeyWrites(s, "F6", {}));
  EXPECT_TRUE(s.WaitFor([](const e2e::Session& t) {
    return t.Output().find("Enter the NAME (or the first few characters) you want to find: ") !=
           std::string::npos;
  }));
  ASSERT_TRUE(KeyWrites(s, "'SAVX'", {}));
  ASSERT_TRUE(KeyWrites(s, "Bksp", {}));
  keys += " F6 'SAVE' Enter";
  ASSERT_TRUE(KeyWrites(s, "'E'", {}));
  ASSERT_TRUE(KeyWrites(s, "Enter", {ItemFirstLine(keys), NameLine(keys)}));
  EXPECT_NE(s.Output().find("you want to find: SAVX\b \bE\r\n"), std::string::npos);
  ASSERT_TRUE(KeyWrites(s, "F10", {"Main menu"}));
}

// KEYWORD mode and a find in it, back to the main menu.
void TourKeyword(e2e::Session& s) {
  // KEYWORD: "Keyword: X, N items".
  std::string keys = "F4 F3";
  ASSERT_TRUE(KeyWrites(s, "F4", {"KEYWORD mode", "F9  Next Item<--Keyword"}));
  ASSERT_TRUE(KeyWrites(s, "F3", {ItemFirstLine(keys), KeywordLine(keys)}));
  keys += " F9";
  ASSERT_TRUE(KeyWrites(s, "F9", {ItemFirstLine(keys)}));
  ASSERT_TRUE(KeyWrites(s, "F6", {}));
  ASSERT_TRUE(KeyWrites(s, "'ALCOHOL'", {}));
  keys += " F6 'ALCOHOL' Enter";
  ASSERT_TRUE(KeyWrites(s, "Enter", {ItemFirstLine(keys), KeywordLine(keys)}));
  ASSERT_TRUE(KeyWrites(s, "F10", {"Main menu"}));
}

// GEO mode and a find in it, back to the main menu.
void TourGeo(e2e::Session& s) {
  // GEO: "Geo: MA, 19 items".
  std::string keys = "F5 F7";
  ASSERT_TRUE(KeyWrites(s, "F5", {"GEO mode", "F8  Next Country"}));
  ASSERT_TRUE(KeyWrites(s, "F7", {ItemFirstLine(keys), GeoLine(keys)}));
  ASSERT_TRUE(KeyWrites(s, "F6", {}));
  ASSERT_TRUE(KeyWrites(s, "'MA'", {}));
  keys += " F6 'MA' Enter";
  ASSERT_TRUE(KeyWrites(s, "Enter", {ItemFirstLine(keys), GeoLine(keys)}));
  EXPECT_EQ(GeoLine(keys), "Geo: MA, 19 items");
  ASSERT_TRUE(KeyWrites(s, "F10", {"Main menu"}));
}

// The help menu and a page, then the profile.
void TourHelpAndProfile(e2e::Session& s) {
  // The help menu and a page, the profile.
  ASSERT_TRUE(KeyWrites(s, "F1",
                        {"Press the Function Key corresponding to the subject about which",
                         "F2   Item", "F10  Return to the previous screen..."}));
  ASSERT_TRUE(KeyWrites(s, "F9",
                        {"This program was written by Ada Quillfeather, who has spent "
                         "more years",
                         "Press any key to continue..."}));
  ASSERT_TRUE(KeyWrites(s, "Enter",
                        {"Press the Function Key corresponding to the subject about "
                         "which"}));
  ASSERT_TRUE(KeyWrites(s, "F10", {"Main menu"}));
  ASSERT_TRUE(KeyWrites(s, "F9",
                        {"Name of database: VDB", "Number of records: 316",
                         "Press any key to return to the previous screen..."}));
  ASSERT_TRUE(KeyWrites(s, "Enter", {"Main menu"}));
}

TEST(Plain, ATourOfEveryModeMenuFindAndPage) {
  e2e::Session s(Plain());
  TourTheStart(s);
  if (HasFatalFailure()) return;
  TourItem(s);
  if (HasFatalFailure()) return;
  TourName(s);
  if (HasFatalFailure()) return;
  TourKeyword(s);
  if (HasFatalFailure()) return;
  TourGeo(s);
  if (HasFatalFailure()) return;
  TourHelpAndProfile(s);
  if (HasFatalFailure()) return;

  s.SendFKey(10);
  EXPECT_TRUE(s.WaitExit().Exited(0));
  ExpectPlain(s.Output());
  EXPECT_FALSE(s.AltScreen());
}

// A table of finds: the plain line mode writes the entry the full screen
// shows after the same keys, and the first line of the same item.
struct FindCase {
  const char* mode;  // the main menu's key
  const char* text;
};

const FindCase kFinds[] = {
    {"F3", "SAVE"}, {"F3", "A"},   {"F3", "ZZZZ"},  {"F3", "24"},   {"F3", "THE SMITH"},
    {"F4", "ALC"},  {"F4", "800"}, {"F4", "ZEBRA"}, {"F4", "BOOK"}, {"F4", "abuse"},
    {"F5", "MA"},   {"F5", "CA"},  {"F5", "010"},   {"F5", "CAN"},  {"F5", "XX"},
};

TEST(Plain, FindsTheSameEntriesAsTheFullScreen) {
  for (const char* mode : {"F3", "F4", "F5"}) {
    e2e::Session s(Plain());
    ASSERT_TRUE(s.WaitFor([](const e2e::Session& t) {
      return t.Output().find("F10 Exit from this program\r\n") != std::string::npos;
    }));
    ASSERT_TRUE(s.WaitQuiet(0.1));
    ASSERT_TRUE(KeyWrites(s, mode,
                          {"F6  Find " + std::string(mode == std::string("F3")   ? "Name"
                                                     : mode == std::string("F4") ? "Keyword"
                                                                                 : "Geo")}));
    // The finds one after the other, as the full screen plays them.
    std::string keys = mode;
    const std::string label = std::string(mode) == "F3"   ? "Name: "
                              : std::string(mode) == "F4" ? "Keyword: "
                                                          : "Geo: ";
    for (const FindCase& f : kFinds) {
      if (std::string(f.mode) != mode) continue;
      SCOPED_TRACE(std::string(f.mode) + " '" + f.text + "'");
      keys += " F6 '" + std::string(f.text) + "' Enter";
      const std::string box = std::string(mode) == "F3"   ? NameLine(keys)
                              : std::string(mode) == "F4" ? KeywordLine(keys)
                                                          : GeoLine(keys);
      ASSERT_TRUE(KeyWrites(s, "F6", {}));
      ASSERT_TRUE(KeyWrites(s, "'" + std::string(f.text) + "'", {}));
      const size_t mark = s.BytesReceived();
      ASSERT_TRUE(KeyWrites(s, "Enter", {}));
      // The box's last line written is what the full screen's box shows.
      const std::string out = s.Output();
      const size_t at = out.rfind("\n" + label);
      ASSERT_NE(at, std::string::npos);
      EXPECT_EQ(out.substr(at + 1, out.find("\r\n", at) - at - 1), box);
      // The item's lines come first after the prompt line; the box may
      // show the first of them cut.
      const std::string after = s.OutputSince(mark);
      const std::string first = after.substr(after.find("\r\n") + 2);
      if (first.rfind(label, 0) != 0) {
        EXPECT_EQ(first.rfind(ItemFirstLine(keys), 0), 0u)
            << first.substr(0, 80) << " against " << ItemFirstLine(keys);
      }
    }
    ASSERT_TRUE(KeyWrites(s, "F10", {"Main menu"}));
    s.SendFKey(10);
    EXPECT_TRUE(s.WaitExit().Exited(0));
    ExpectPlain(s.Output());
  }
}

// The words of the status line as a plain line after the key's other
// lines: the position where it is not the one last written, and what the
// key did (a find's nearest, a word search's hit or none, a walk that
// begins again). They are the words the full screen's status line says
// after the same keys (at 80x30, under the screen).
struct StatusCase {
  const char* keys;      // from the main menu, one at a time
  const char* position;  // as the plain line begins, "" where it was written already
  const char* note;      // what the last key did, "" for nothing
};

const StatusCase kStatusCases[] = {
    {"F2 F3", "Item 2 of 316   MA: 2 of 19", ""},
    {"F3 F6 'a' Enter", "Names: 4 of 316", ""},
    {"F3 F6 'lobster' Enter", "Names: 178 of 316",
     "No name begins with LOBSTER; the nearest is shown"},
    {"F4 F6 'literacy' Enter", "LIST: 1 of 7",
     "No keyword begins with LITERACY; the nearest is shown"},
    {"F4 F6 'abuse' Enter", "ABUSE: 1 of 2", "3 keywords begin with ABUSE; the first is shown"},
    {"F4 F6 'accidents' Enter F9 F9", "ACCIDENTS: 1 of 2", "Back to the first item of ACCIDENTS"},
    {"F5 F6 '02138' Enter", "021: 1 of 12", "ZIP 02138: SCF 021"},
    {"F5 F6 'thai' Enter", "", "No location THAI; the location before the find is shown again"},
    {"'/' 'lit' Enter", "Item 21 of 316   NH: 2 of 2", "1 of 2 items with LIT"},
    {"'/' 'lit' Enter 'n' 'n'", "Item 21 of 316   NH: 2 of 2",
     "1 of 2 items with LIT; from the first again"},
    {"'/' 'zzqqx' Enter", "Item 1 of 316   MA: 1 of 19", "No item holds ZZQQX"},
};

std::vector<std::string> KeysOf(const std::string& keys) {
  std::vector<std::string> out;
  size_t at = 0;
  while (at < keys.size()) {
    size_t end = keys[at] == '\'' ? keys.find('\'', at + 1) + 1 : keys.find(' ', at);
    if (end == std::string::npos) end = keys.size();
    out.push_back(keys.substr(at, end - at));
    at = end + 1;
  }
  return out;
}

TEST(Plain, WritesTheStatusLinesWords) {
  for (const StatusCase& c : kStatusCases) {
    SCOPED_TRACE(c.keys);
    std::string line = c.position;
    if (*c.note) line += (line.empty() ? "" : "   ") + std::string(c.note);
    e2e::Session s(Plain());
    ASSERT_TRUE(s.WaitFor([](const e2e::Session& t) {
      return t.Output().find("F10 Exit from this program\r\n") != std::string::npos;
    }));
    ASSERT_TRUE(s.WaitQuiet(0.1));
    const std::vector<std::string> keys = KeysOf(c.keys);
    for (size_t k = 0; k + 1 < keys.size(); ++k) ASSERT_TRUE(KeyWrites(s, keys[k], {}));
    // The last key's lines end with the status line's.
    const size_t mark = s.BytesReceived();
    ASSERT_TRUE(KeyWrites(s, keys.back(), {line}));
    const std::string after = s.OutputSince(mark);
    EXPECT_GE(after.size(), line.size() + 2);
    EXPECT_EQ(after.substr(after.size() - line.size() - 2), line + "\r\n") << after;
    // The full screen's status line says the same.
    e2e::Options o = Plain({});
    o.rows = 30;
    e2e::Session full(o);
    ASSERT_TRUE(full.WaitForText("F10 Exit from this")) << full.Text();
    for (const std::string& k : keys) Send(full, k);
    const std::string position = c.position, note = c.note;
    EXPECT_TRUE(full.WaitFor([&](const e2e::Session& t) {
      const std::string words = t.Span(28, 1, 80);
      if (note.empty()) return words == position;
      return words.rfind(position, 0) == 0 && words.size() >= note.size() &&
             words.compare(words.size() - note.size(), note.size(), note) == 0;
    })) << "'"
        << full.Span(28, 1, 80) << "'";
    ASSERT_TRUE(KeyWrites(s, "F10", {"Main menu"}));
    s.SendFKey(10);
    EXPECT_TRUE(s.WaitExit().Exited(0));
    ExpectPlain(s.Output());
  }
}

// The word search's find line is a prompt line, as the full screen's.
TEST(Plain, TheWordSearchAsksWithAPromptLine) {
  e2e::RunResult r = e2e::RunCaptured(
      {e2e::VolantisBinary(), "--plain", "--print-screen", "F2 '/' 'lit'"}, e2e::EditionDir());
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out.substr(r.out.rfind('\n') + 1), "Find words: lit");
  EXPECT_EQ(FullScreen("F2 '/' 'lit'", 3, 33, 76), "Find words:");
}

// ACCESSIBLE=plain asks for the same; outside UTF-8 the code page's glyphs
// are written as ASCII.
TEST(Plain, TheVariableAndAsciiOutsideUtf8) {
  e2e::Options o = Plain({});
  o.env = {{"ACCESSIBLE", "plain"}};
  o.lang = "C";
  o.utf8_terminal = false;
  e2e::Session s(o);
  ASSERT_TRUE(s.WaitFor([](const e2e::Session& t) {
    return t.Output().find("F10 Exit from this program\r\n") != std::string::npos;
  })) << s.Output();
  ASSERT_TRUE(s.WaitQuiet(0.1));
  s.SendFKey(10);
  EXPECT_TRUE(s.WaitExit().Exited(0));
  ExpectPlain(s.Output());
  for (unsigned char c : s.Output()) EXPECT_LT(c, 0x80) << "a byte outside ASCII";
}

// The ways out: F10, Ctrl-C and a closed terminal; each leaves the tty as
// it was (the shell around the program compares its settings).
void ToNameMode(e2e::Session& s) {
  ASSERT_TRUE(s.WaitFor([](const e2e::Session& t) {
    return t.Output().find("F10 Exit from this program\r\n") != std::string::npos;
  })) << s.Output();
  ASSERT_TRUE(s.WaitQuiet(0.1));
  ASSERT_TRUE(KeyWrites(s, "F3", {"NAME mode"}));
}

TEST(Plain, EndsCleanlyOnF10AndCtrlC) {
  for (const bool ctrl_c : {false, true}) {
    SCOPED_TRACE(ctrl_c ? "Ctrl-C" : "F10");
    e2e::TempDir dir;
    e2e::Options o;
    o.program = "/bin/sh";
    o.args = {"-c",
              "trap : INT; cd \"$1\" && stty -g > \"$2/tty.before\"; \"$0\" --plain; echo $? > "
              "\"$2/status\"; "
              "stty -g > \"$2/tty.after\"; echo done",
              e2e::VolantisBinary(), e2e::EditionDir(), dir.path()};
    e2e::Session s(o);
    ToNameMode(s);
    if (ctrl_c) {
      s.SendBytes("\x03");
    } else {
      ASSERT_TRUE(KeyWrites(s, "F10", {"Main menu"}));
      s.SendFKey(10);
    }
    EXPECT_TRUE(s.WaitExit(30).Exited(0));
    EXPECT_EQ(e2e::ReadFile(dir.path() + "/status"), ctrl_c ? "130\n" : "0\n");
    EXPECT_EQ(e2e::ReadFile(dir.path() + "/tty.after"), e2e::ReadFile(dir.path() + "/tty.before"));
    ExpectPlain(s.Output());
  }
}

// Ctrl-Z gives the shell its terminal back as it was (echo on) and fg goes
// on where the program was, in a find too; and with no TERM at all.
TEST(Plain, SuspendedAndContinuedInAFind) {
  e2e::Session s(e2e::JobControlShell());
  ASSERT_TRUE(s.WaitForText("$ "));
  std::string line = e2e::ProgramCommandLine();
  line.insert(line.size() - 1, " --plain");
  s.SendText("unset TERM; " + line);
  ToNameMode(s);
  ASSERT_TRUE(KeyWrites(s, "F6", {}));
  ASSERT_TRUE(KeyWrites(s, "'SA'", {}));
  s.SendBytes("\x1a");  // Ctrl-Z
  ASSERT_TRUE(s.WaitForText("Stopped")) << s.Output();
  ASSERT_TRUE(s.WaitQuiet(0.1));
  // The shell's line discipline is back: what is typed is echoed by it.
  s.SendText("echo typed-$((6*7))\r");
  ASSERT_TRUE(s.WaitForText("typed-42")) << s.Text();
  s.SendText("fg\r");
  ASSERT_TRUE(s.WaitQuiet(0.3));
  ASSERT_TRUE(KeyWrites(s, "'VE'", {}));
  ASSERT_TRUE(KeyWrites(s, "Enter", {NameLine("F3 F6 'SAVE' Enter")}));
  ASSERT_TRUE(KeyWrites(s, "F10", {"Main menu"}));
  s.SendFKey(10);
  ASSERT_TRUE(s.WaitFor([](const e2e::Session& t) {
    return t.Row(t.CursorRow()).rfind("$ ", 0) == 0;
  })) << s.Text();
  s.SendText("exit\r");
  EXPECT_TRUE(s.WaitExit().exited);
}

// Esc and a digit are the function keys, as on the full screen.
TEST(Plain, EscAndADigitAreAFunctionKey) {
  e2e::Session s(Plain());
  ToNameMode(s);
  s.SendBytes("\x1b");
  s.SendBytes("0");
  ASSERT_TRUE(s.WaitFor([](const e2e::Session& t) {
    return t.Output().find("Main menu", t.Output().find("NAME mode")) != std::string::npos;
  })) << s.Output();
  ASSERT_TRUE(s.WaitQuiet(0.1));
  s.SendBytes(
      "\x1b"
      "0");  // Alt 0 sends the two at once
  const e2e::ExitStatus st = s.WaitExit();
  EXPECT_TRUE(st.Exited(0)) << st.Describe() << "\n" << s.Output().substr(s.Output().size() - 300);
}

// A closed terminal window: the program ends at once with the hangup's
// status, waiting for a key or in a find.
TEST(Plain, EndsWhenItsTerminalIsClosed) {
  for (const bool in_find : {false, true}) {
    SCOPED_TRACE(in_find ? "in a find" : "waiting for a key");
    e2e::Session s(Plain());
    ToNameMode(s);
    if (in_find) {
      ASSERT_TRUE(KeyWrites(s, "F6", {}));
    }
    s.CloseTerminal();
    const e2e::ExitStatus st = s.WaitExit(30);
    EXPECT_TRUE(st.Exited(129)) << st.Describe();
  }
}

// Without a terminal, --plain --print-screen prints the lines the keys
// wrote (LF ends a line): a find's typed text with a character taken back,
// and after a page the menu again, the boxes that did not change not again.
TEST(Plain, PrintScreenPrintsTheLines) {
  e2e::RunResult r = e2e::RunCaptured(
      {e2e::VolantisBinary(), "--plain", "--print-screen", "F3 F6 'SAVX' Bksp 'E' Enter F1 F2"},
      e2e::EditionDir());
  ASSERT_EQ(r.status, 0) << r.err;
  const std::string keys = "F3 F6 'SAVE' Enter";
  const std::string find = "Enter the NAME (or the first few characters) you want to find: SAVE\n";
  const size_t at = r.out.find(find);
  ASSERT_NE(at, std::string::npos) << r.out;
  const std::string after = r.out.substr(at + find.size());
  EXPECT_EQ(after.rfind(ItemFirstLine(keys) + "\n", 0), 0u) << after;
  const size_t help = after.find("The NAME of an item is the first line");
  ASSERT_NE(help, std::string::npos) << after;
  EXPECT_EQ(after.substr(after.find("Press any key to continue...\n", help)),
            "Press any key to continue...\nNAME mode\nF1  Help\nF2  First Name\nF3  Next Name\n"
            "F4  Previous Name\nF5  Last Name\nF6  Find Name\nF7  Skip 10 Names\n"
            "F8  Skip 100 Names\nF9  Next Alphabet Letter\nF10 Return to the previous screen\n");
  EXPECT_EQ(r.out.find("\x1b"), std::string::npos);
}

TEST(Plain, RefusedWithAccessibleAndWithoutATerminal) {
  e2e::RunResult both =
      e2e::RunCaptured({e2e::VolantisBinary(), "--plain", "--accessible"}, e2e::EditionDir());
  EXPECT_EQ(both.status, 2);
  EXPECT_NE(both.err.find("cannot be used together"), std::string::npos) << both.err;
  e2e::RunResult none = e2e::RunCaptured({e2e::VolantisBinary(), "--plain"}, e2e::EditionDir());
  EXPECT_EQ(none.status, 2);
  EXPECT_NE(none.err.find("must be a terminal"), std::string::npos) << none.err;
}

}  // namespace

#include "term/keys.h"

#include <algorithm>

#include "base/cp437.h"
#include "base/utf8.h"

namespace vol::term {
namespace {

constexpr char kEsc = 0x1B;
// An escape sequence longer than this is junk, not a key.
constexpr size_t kMaxSequence = 32;
// No string a terminal sends (a title, a colour) is longer than this.
constexpr size_t kMaxString = 4096;

using Mod = KeyMod;

// xterm's modifier parameter: 1 + (1 shift, 2 alt, 4 ctrl, 8 meta).
Mod XtermMod(int param) {
  if (param < 2) return Mod::kNone;
  int bits = param - 1;
  if (bits & 4) return Mod::kCtrl;
  if (bits & (2 | 8)) return Mod::kAlt;
  if (bits & 1) return Mod::kShift;
  return Mod::kNone;
}

// A key the tables below name: function key F1..F12 or a cursor key.
struct Key {
  int f = 0;  // 1..12, or 0 for a cursor key
  CursorKey cursor = CursorKey::kHome;
};
constexpr Key F(int n) { return {n, CursorKey::kHome}; }
constexpr Key C(CursorKey k) { return {0, k}; }

std::string CodeOf(Key key, Mod mod) {
  return key.f > 0 ? FunctionKeyCode(key.f, mod) : CursorKeyCode(key.cursor, mod);
}

// The finals of CSI and SS3 sequences that name a key: ESC [ A, ESC O P,
// and with xterm's modifier ESC [ 1 ; 5 A. The small letters are rxvt's
// cursor keys with a modifier of their own (`small`): Shift after CSI,
// Ctrl after SS3.
struct FinalRow {
  char final;
  Key key;
  bool small;
};
constexpr FinalRow kFinals[] = {
    {'A', C(CursorKey::kUp), false},
    {'B', C(CursorKey::kDown), false},
    {'C', C(CursorKey::kRight), false},
    {'D', C(CursorKey::kLeft), false},
    {'H', C(CursorKey::kHome), false},
    {'F', C(CursorKey::kEnd), false},
    {'P', F(1), false},
    {'Q', F(2), false},
    {'R', F(3), false},
    {'S', F(4), false},
    {'a', C(CursorKey::kUp), true},
    {'b', C(CursorKey::kDown), true},
    {'c', C(CursorKey::kRight), true},
    {'d', C(CursorKey::kLeft), true},
};

// The keys of ESC [ n ~ (vt220 and its followers). `shift`: rxvt and the
// Linux console send these for Shift and a function key, whatever the
// modifier says. ESC [ 23 ~ and ESC [ 24 ~ are the one disagreement:
// F11 and F12 for xterm, Shift+F1 and Shift+F2 for rxvt (kRxvtTilde).
struct TildeRow {
  int number;
  Key key;
  bool shift;
};
constexpr TildeRow kTilde[] = {
    {1, C(CursorKey::kHome), false},
    {7, C(CursorKey::kHome), false},
    {2, C(CursorKey::kIns), false},
    {3, C(CursorKey::kDel), false},
    {4, C(CursorKey::kEnd), false},
    {8, C(CursorKey::kEnd), false},
    {5, C(CursorKey::kPgUp), false},
    {6, C(CursorKey::kPgDn), false},
    {11, F(1), false},
    {12, F(2), false},
    {13, F(3), false},
    {14, F(4), false},
    {15, F(5), false},
    {17, F(6), false},
    {18, F(7), false},
    {19, F(8), false},
    {20, F(9), false},
    {21, F(10), false},
    {23, F(11), false},
    {24, F(12), false},
    {25, F(3), true},
    {26, F(4), true},
    {28, F(5), true},
    {29, F(6), true},
    {31, F(7), true},
    {32, F(8), true},
    {33, F(9), true},
    {34, F(10), true},
};
constexpr TildeRow kRxvtTilde[] = {{23, F(1), true}, {24, F(2), true}};

// rxvt ends the ESC [ n ~ keys with another final for a modifier.
struct TildeFinal {
  char final;
  Mod mod;
};
constexpr TildeFinal kTildeFinals[] = {{'^', Mod::kCtrl}, {'@', Mod::kCtrl}, {'$', Mod::kShift}};

// The code points of CSI n u (a key reported by its code) that are keys of
// their own rather than characters.
struct CodePointRow {
  int cp;
  const char* code;
};
constexpr CodePointRow kCodePoints[] = {
    {13, "\r"}, {27, "\x1b"}, {127, "\b"}, {8, "\b"}, {9, "\t"},
};

// The keypad in application mode: ESC O and a final of its own.
struct Ss3Row {
  char final;
  const char* code;
};
constexpr Ss3Row kKeypad[] = {
    {'M', "\r"}, {'X', "="}, {'j', "*"}, {'k', "+"}, {'l', ","}, {'m', "-"},
    {'n', "."},  {'o', "/"}, {'p', "0"}, {'q', "1"}, {'r', "2"}, {'s', "3"},
    {'t', "4"},  {'u', "5"}, {'v', "6"}, {'w', "7"}, {'x', "8"}, {'y', "9"},
};

// Single control bytes that are keys of another code. Every other control
// byte is its own code, as on the PC.
struct ByteRow {
  unsigned char byte;
  KeyEvent::Kind kind;
  const char* code;  // null: the scan code Ctrl+Space
};
constexpr ByteRow kBytes[] = {
    {'\r', KeyEvent::kKey, "\r"}, {'\n', KeyEvent::kKey, "\r"},   {0x7F, KeyEvent::kKey, "\b"},
    {0x08, KeyEvent::kKey, "\b"}, {0x0C, KeyEvent::kRepaint, ""}, {0x00, KeyEvent::kKey, nullptr},
};

// The key of a CSI or SS3 final, with the modifier of the capitals and that
// of the small letters; empty for a final of no key.
std::string FinalKey(char final, Mod mod, Mod small_mod) {
  for (const FinalRow& r : kFinals) {
    if (r.final == final) return CodeOf(r.key, r.small ? small_mod : mod);
  }
  return {};
}

// The key of ESC [ n ~ with `mod`, or "" for none.
std::string TildeKey(int n, Mod mod, KeyFamily family) {
  if (family == KeyFamily::kRxvt) {
    for (const TildeRow& r : kRxvtTilde) {
      if (r.number == n) return CodeOf(r.key, mod == Mod::kNone ? Mod::kShift : mod);
    }
  }
  for (const TildeRow& r : kTilde) {
    if (r.number == n) return CodeOf(r.key, r.shift ? Mod::kShift : mod);
  }
  return "";
}

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

}  // namespace

KeyFamily KeyFamilyForTerm(std::string_view term) {
  if (term.rfind("rxvt", 0) == 0 || term.rfind("linux", 0) == 0 || term.rfind("putty", 0) == 0)
    return KeyFamily::kRxvt;
  return KeyFamily::kXterm;
}

KeyDecoder::KeyDecoder(KeyFamily family, bool utf8) : family_(family), utf8_(utf8) {}

void KeyDecoder::Feed(std::string_view bytes, std::vector<KeyEvent>& out) {
  buf_.append(bytes);
  while (!buf_.empty()) {
    if (skip_ != Skip::kNone) {
      buf_.erase(0, SkipJunk());
      continue;
    }
    size_t used = DecodeOne(out);
    if (used == 0) {
      // Unfinished: wait for more, unless the buffer has grown past any key.
      if (buf_.size() <= kMaxSequence) return;
      // Longer than any key: junk, dropped up to its end, however many
      // reads it takes to come.
      skip_ = buf_.size() > 1 && buf_[1] == 'O' ? Skip::kSs3 : Skip::kCsi;
      used = buf_.size();
    }
    buf_.erase(0, used);
  }
}

size_t KeyDecoder::SkipJunk() {
  for (size_t i = 0; i < buf_.size(); ++i) {
    const auto c = static_cast<unsigned char>(buf_[i]);
    if (skip_ == Skip::kString) {
      // A string ends with BEL or with ESC and a backslash; an Esc followed
      // by anything else cut it short and begins what comes next.
      if (string_esc_) {
        string_esc_ = false;
        skip_ = Skip::kNone;
        if (c == '\\') return i + 1;
        buf_.insert(i, 1, kEsc);
        return i;
      }
      if (c == 0x07) {
        skip_ = Skip::kNone;
        return i + 1;
      }
      if (c == kEsc) string_esc_ = true;
      if (++skipped_ > kMaxString) skip_ = Skip::kNone;  // no string is this long: keys again
      if (skip_ == Skip::kNone) return i + 1;
      continue;
    }
    const bool more =
        skip_ == Skip::kCsi ? c >= 0x20 && c <= 0x3F : IsDigit(static_cast<char>(c)) || c == ';';
    if (more) continue;
    skip_ = Skip::kNone;
    // The final byte ends the junk; a control byte or a character that can
    // end no sequence is a key of its own.
    return c >= 0x40 && c <= 0x7E ? i + 1 : i;
  }
  return buf_.size();
}

void KeyDecoder::Flush(std::vector<KeyEvent>& out) {
  // Junk that has stopped coming is over; what comes next is keys.
  skip_ = Skip::kNone;
  string_esc_ = false;
  if (buf_.empty()) return;
  if (buf_[0] == kEsc) {
    out.push_back({KeyEvent::kKey, std::string(1, kEsc)});
    std::string rest = buf_.substr(1);
    buf_.clear();
    // The rest can no longer be a sequence: its bytes are typed characters.
    for (char c : rest) {
      auto b = static_cast<unsigned char>(c);
      if (b >= 0x20 && b < 0x7F) out.push_back({KeyEvent::kKey, std::string(1, c)});
    }
    return;
  }
  buf_.clear();  // an unfinished UTF-8 character
}

void KeyDecoder::Char(char32_t cp, std::vector<KeyEvent>& out) {
  int b = UnicodeToCp437(cp);
  if (b < 0x20) return;  // no code page 437 character: ignored
  out.push_back({KeyEvent::kKey, std::string(1, static_cast<char>(b))});
}

size_t KeyDecoder::DecodeOne(std::vector<KeyEvent>& out) {
  auto b = static_cast<unsigned char>(buf_[0]);
  if (b == kEsc) {
    if (buf_.size() < 2) return 0;
    char c = buf_[1];
    if (c == '[') return DecodeCsi(out);
    if (c == 'O') return DecodeSs3(out);
    if (c == ']') {
      // An operating system command (a title, a colour the terminal
      // reports): no key, and nothing in it is typed.
      skip_ = Skip::kString;
      skipped_ = 0;
      return 2;
    }
    if (c == kEsc || line_) {
      // Esc pressed twice, or Esc then a sequence: the first is the Esc key.
      // In a line, Esc then a character is the two of them.
      out.push_back({KeyEvent::kKey, std::string(1, kEsc)});
      return 1;
    }
    if (IsDigit(c)) {  // Alt+1 .. Alt+9, Alt+0: F1 .. F10
      out.push_back({KeyEvent::kKey, FunctionKeyCode(c == '0' ? 10 : c - '0')});
      return 2;
    }
    if (std::string alt = AltKeyCode(c); !alt.empty()) {
      out.push_back({KeyEvent::kKey, std::move(alt)});
      return 2;
    }
    // Esc and then some other key: both, one after the other.
    out.push_back({KeyEvent::kKey, std::string(1, kEsc)});
    return 1;
  }
  for (const ByteRow& r : kBytes) {
    if (r.byte == b) {
      out.push_back({r.kind, r.code != nullptr ? r.code : ScanKeyCode(scan::kCtrlSpace)});
      return 1;
    }
  }
  if (b < 0x20) {  // other control keys: their own code, as on the PC
    out.push_back({KeyEvent::kKey, std::string(1, static_cast<char>(b))});
    return 1;
  }
  if (b < 0x7F) {
    out.push_back({KeyEvent::kKey, std::string(1, static_cast<char>(b))});
    return 1;
  }
  if (!utf8_) {
    if (char32_t cp = high_[b - 0x80]) Char(cp, out);
    return 1;
  }
  return DecodeUtf8(out);
}

size_t KeyDecoder::DecodeUtf8(std::vector<KeyEvent>& out) {
  const Utf8Char c = vol::DecodeUtf8(buf_);
  if (c.status == Utf8Char::kShort) return 0;  // the rest has not come yet
  // A broken character, an overlong form or a surrogate is no key: its
  // bytes are dropped, and what follows them is read as ever.
  if (c.status == Utf8Char::kChar) Char(c.cp, out);
  return c.length;
}

size_t KeyDecoder::DecodeMouse(std::vector<KeyEvent>& out) {
  KeyEvent e;
  e.kind = KeyEvent::kMouse;
  if (buf_[2] == 'M') {
    // ESC [ M b x y, each byte 32 more than its number; a release names no
    // button (3), a wheel step no release.
    if (buf_.size() < 6) return 0;
    // xterm sends NUL for a number past the form's reach (a column or row
    // beyond 223); any other control byte means this was no report: what
    // came before it is dropped, and the control byte is a key of its own.
    auto at = [&](size_t i) { return static_cast<unsigned char>(buf_[i]); };
    for (size_t i = 3; i < 6; ++i)
      if (at(i) < 32 && at(i) != 0) return i;
    if (at(3) == 0) return 6;  // a report, but of no button it can name
    e.button = at(3) - 32;
    e.release = (e.button & 3) == 3 && (e.button & 64) == 0;
    e.x = at(4) == 0 ? 0 : at(4) - 32;  // 0: beyond the reach, on no cell
    e.y = at(5) == 0 ? 0 : at(5) - 32;
    out.push_back(e);
    return 6;
  }
  // ESC [ < b ; x ; y, then M for a press or m for a release. Anything else
  // after ESC [ < is a reply, not a key: swallowed whole, as other CSI
  // sequences with private markers are.
  int params[3] = {0, 0, 0};
  int k = 0;
  bool valid = true;
  for (size_t i = 3; i < buf_.size(); ++i) {
    const auto c = static_cast<unsigned char>(buf_[i]);
    if (IsDigit(static_cast<char>(c))) {
      params[k] = std::min(params[k] * 10 + (c - '0'), 100000);
    } else if (c == ';') {
      valid = valid && k < 2;
      k = std::min(k + 1, 2);
    } else if (c >= 0x40 && c <= 0x7E) {
      if (valid && k == 2 && (c == 'M' || c == 'm')) {
        e.button = params[0];
        e.x = params[1];
        e.y = params[2];
        e.release = c == 'm';
        out.push_back(e);
      }
      return i + 1;
    } else if (c >= 0x20 && c <= 0x3F) {
      valid = false;
    } else {
      // A control byte inside: it was no report. What came before it is
      // dropped; the control byte is a key of its own.
      return i;
    }
  }
  return 0;
}

namespace {

// ESC [ parameters intermediates final, as read from its third byte on.
struct Csi {
  std::vector<int> params;  // -1 where a parameter is left out
  char final = 0;           // 0: the sequence has not ended yet
  bool marked = false;      // private markers or intermediates: a reply, not a key
  bool broken = false;      // a control byte inside: no sequence at all
  size_t used = 0;          // its bytes, the final included

  int Param(size_t k, int dflt) const {
    return k < params.size() && params[k] >= 0 ? params[k] : dflt;
  }
};

// rxvt ends some keys with $ (Shift), ^ (Ctrl) or @ (Ctrl+Shift) instead
// of ~, so "$" is a final here too.
Csi ReadCsi(std::string_view buf) {
  Csi csi;
  int cur = -1;
  for (size_t i = 2; i < buf.size(); ++i) {
    const auto c = static_cast<unsigned char>(buf[i]);
    if (IsDigit(static_cast<char>(c))) {
      cur = std::min((cur < 0 ? 0 : cur) * 10 + (c - '0'), 100000);
    } else if (c == ';' || c == ':') {
      csi.params.push_back(cur);
      cur = -1;
    } else if (c == '$' || (c >= 0x40 && c <= 0x7E)) {
      csi.final = static_cast<char>(c);
      csi.params.push_back(cur);
      csi.used = i + 1;
      return csi;
    } else if (c >= 0x20 && c <= 0x3F) {
      csi.marked = true;  // private-parameter markers (<=>?) and intermediates
    } else {
      csi.broken = true;
      csi.used = i;  // up to the control byte
      return csi;
    }
  }
  return csi;
}

}  // namespace

size_t KeyDecoder::DecodeCsi(std::vector<KeyEvent>& out) {
  if (buf_.size() >= 3 && (buf_[2] == '<' || (buf_[2] == 'M' && mouse_))) return DecodeMouse(out);
  // ESC [ [ A..E: F1..F5 of the Linux console.
  if (buf_.size() >= 3 && buf_[2] == '[') {
    if (buf_.size() < 4) return 0;
    const char f = buf_[3];
    if (f >= 'A' && f <= 'E') out.push_back({KeyEvent::kKey, FunctionKeyCode(f - 'A' + 1)});
    return 4;
  }
  const Csi csi = ReadCsi(buf_);
  // A control byte inside the sequence: it was not a key. What came before
  // it is dropped, so that none of it is typed; the control byte is a key
  // of its own.
  if (csi.broken) return csi.used;
  if (csi.final == 0) return 0;
  if (csi.marked || csi.used > kMaxSequence) return csi.used;  // a reply, or junk: no key
  const Mod mod = XtermMod(csi.Param(1, 1));
  std::string key;
  if (csi.final == '~') key = TildeKey(csi.Param(0, 0), mod, family_);
  for (const TildeFinal& r : kTildeFinals) {
    if (r.final == csi.final) key = TildeKey(csi.Param(0, 0), r.mod, family_);
  }
  if (csi.final == 'Z') key = ScanKeyCode(scan::kShiftTab);
  if (csi.final == 'u') {  // CSI code ; modifiers u: a key reported by its code point
    const int cp = csi.Param(0, 0);
    for (const CodePointRow& r : kCodePoints) {
      if (r.cp == cp) key = r.code;
    }
    if (key.empty() && cp >= 0x20) Char(static_cast<char32_t>(cp), out);
  }
  // The cursor and function keys by their finals; other finals are
  // sequences of no key here (focus, paste marks, ...).
  if (key.empty() && csi.final != 'u') key = FinalKey(csi.final, mod, Mod::kShift);
  if (!key.empty()) out.push_back({KeyEvent::kKey, key});
  return csi.used;
}

size_t KeyDecoder::DecodeSs3(std::vector<KeyEvent>& out) {
  // ESC O [modifier digits] final: F1..F4, cursor keys in application mode,
  // the keypad in application mode.
  size_t i = 2;
  int mod_param = 0;
  for (; i < buf_.size() && (IsDigit(buf_[i]) || buf_[i] == ';'); ++i) {
    if (buf_[i] == ';')
      mod_param = 0;
    else
      mod_param = std::min(mod_param * 10 + (buf_[i] - '0'), 1000);
  }
  if (i >= buf_.size()) return 0;
  char final = buf_[i];
  size_t used = i + 1;
  if (used > kMaxSequence) return used;  // longer than any key: junk
  // rxvt sends Ctrl+cursor keys as SS3 with a small letter.
  std::string key = FinalKey(final, XtermMod(mod_param), Mod::kCtrl);
  for (const Ss3Row& r : kKeypad) {
    if (key.empty() && r.final == final) key = r.code;
  }
  if (key.empty() && (static_cast<unsigned char>(final) < 0x20 || final == 0x7F)) {
    // Not a sequence: the Esc stands alone and the "O" was typed.
    out.push_back({KeyEvent::kKey, std::string(1, kEsc)});
    out.push_back({KeyEvent::kKey, "O"});
    return 2;
  }
  if (!key.empty()) out.push_back({KeyEvent::kKey, key});
  return used;
}

}  // namespace vol::term

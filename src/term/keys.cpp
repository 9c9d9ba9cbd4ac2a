#include "term/keys.h"

#include <algorithm>

#include "base/cp437.h"

namespace vol::term {
namespace {

constexpr char kEsc = 0x1B;
// An escape sequence longer than this is junk, not a key.
constexpr size_t kMaxSequence = 32;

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

std::string FKey(int n, Mod mod) { return FunctionKeyCode(n, mod); }
std::string MoveKey(CursorKey key, Mod mod) { return CursorKeyCode(key, mod); }

// The finals that CSI and SS3 share: the cursor keys A B C D H F and F1..F4
// as P Q R S, with `mod`; rxvt's cursor keys as a b c d, with `small_mod`
// (Shift after CSI, Ctrl after SS3). Empty for any other final.
std::string CursorOrFKey(char final, Mod mod, Mod small_mod) {
  switch (final) {
    case 'A':
      return MoveKey(CursorKey::kUp, mod);
    case 'B':
      return MoveKey(CursorKey::kDown, mod);
    case 'C':
      return MoveKey(CursorKey::kRight, mod);
    case 'D':
      return MoveKey(CursorKey::kLeft, mod);
    case 'H':
      return MoveKey(CursorKey::kHome, mod);
    case 'F':
      return MoveKey(CursorKey::kEnd, mod);
    case 'P':
    case 'Q':
    case 'R':
    case 'S':
      return FKey(final - 'P' + 1, mod);
    case 'a':
      return MoveKey(CursorKey::kUp, small_mod);
    case 'b':
      return MoveKey(CursorKey::kDown, small_mod);
    case 'c':
      return MoveKey(CursorKey::kRight, small_mod);
    case 'd':
      return MoveKey(CursorKey::kLeft, small_mod);
    default:
      return {};
  }
}

// A key named by the number of an ESC [ n ~ sequence, or "" for none.
std::string TildeKey(int n, Mod mod, KeyFamily family) {
  switch (n) {
    case 1:
    case 7:
      return MoveKey(CursorKey::kHome, mod);
    case 2:
      return MoveKey(CursorKey::kIns, mod);
    case 3:
      return MoveKey(CursorKey::kDel, mod);
    case 4:
    case 8:
      return MoveKey(CursorKey::kEnd, mod);
    case 5:
      return MoveKey(CursorKey::kPgUp, mod);
    case 6:
      return MoveKey(CursorKey::kPgDn, mod);
    case 11:
    case 12:
    case 13:
    case 14:
    case 15:
      return FKey(n - 10, mod);
    case 17:
    case 18:
    case 19:
    case 20:
    case 21:
      return FKey(n - 11, mod);
    case 23:
    case 24:
      if (family == KeyFamily::kRxvt) return FKey(n - 22, mod == Mod::kNone ? Mod::kShift : mod);
      return FKey(n - 12, mod);
    // rxvt and the Linux console: Shift+F3..Shift+F10.
    case 25:
    case 26:
      return FKey(n - 22, Mod::kShift);
    case 28:
    case 29:
      return FKey(n - 23, Mod::kShift);
    case 31:
    case 32:
    case 33:
    case 34:
      return FKey(n - 24, Mod::kShift);
    default:
      return "";
  }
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
    size_t used = DecodeOne(out);
    if (used == 0) {
      // Unfinished: wait for more, unless the buffer has grown past any key.
      if (buf_.size() <= kMaxSequence) return;
      used = buf_.size();  // longer than any key: junk, dropped
    }
    buf_.erase(0, used);
  }
}

void KeyDecoder::Flush(std::vector<KeyEvent>& out) {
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
    if (c == kEsc || line_) {
      // Esc pressed twice, or Esc then a sequence: the first is the Esc key.
      // In a line, Esc then a character is the two of them.
      out.push_back({KeyEvent::kKey, std::string(1, kEsc)});
      return 1;
    }
    if (IsDigit(c)) {  // Alt+1 .. Alt+9, Alt+0: F1 .. F10
      out.push_back({KeyEvent::kKey, FKey(c == '0' ? 10 : c - '0', Mod::kNone)});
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
  if (b == '\r' || b == '\n') {
    out.push_back({KeyEvent::kKey, "\r"});
    return 1;
  }
  if (b == 0x7F || b == 0x08) {
    out.push_back({KeyEvent::kKey, "\b"});
    return 1;
  }
  if (b == 0x0C) {
    out.push_back({KeyEvent::kRepaint, ""});
    return 1;
  }
  if (b == 0x00) {  // Ctrl+Space / Ctrl+@
    out.push_back({KeyEvent::kKey, ScanKeyCode(scan::kCtrlSpace)});
    return 1;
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
  auto b = static_cast<unsigned char>(buf_[0]);
  size_t len;
  char32_t cp;
  if (b >= 0xC2 && b <= 0xDF) {
    len = 2;
    cp = b & 0x1F;
  } else if (b >= 0xE0 && b <= 0xEF) {
    len = 3;
    cp = b & 0x0F;
  } else if (b >= 0xF0 && b <= 0xF4) {
    len = 4;
    cp = b & 0x07;
  } else {
    return 1;  // not the start of a character: dropped
  }
  for (size_t i = 1; i < len; ++i) {
    if (i >= buf_.size()) return 0;  // the rest has not come yet
    auto c = static_cast<unsigned char>(buf_[i]);
    if ((c & 0xC0) != 0x80) return i;  // broken: drop what came so far
    cp = (cp << 6) | (c & 0x3F);
  }
  // Overlong forms and surrogates are not characters.
  if ((len == 3 && cp < 0x800) || (len == 4 && (cp < 0x10000 || cp > 0x10FFFF)) ||
      (cp >= 0xD800 && cp <= 0xDFFF))
    return len;
  Char(cp, out);
  return len;
}

size_t KeyDecoder::DecodeMouse(std::vector<KeyEvent>& out) {
  KeyEvent e;
  e.kind = KeyEvent::kMouse;
  if (buf_[2] == 'M') {
    // ESC [ M b x y, each byte 32 more than its number; a release names no
    // button (3), a wheel step no release.
    if (buf_.size() < 6) return 0;
    for (size_t i = 3; i < 6; ++i)
      if (static_cast<unsigned char>(buf_[i]) < 32) return 3;  // no report: ESC [ M is no key
    e.button = static_cast<unsigned char>(buf_[3]) - 32;
    e.release = (e.button & 3) == 3 && (e.button & 64) == 0;
    e.x = static_cast<unsigned char>(buf_[4]) - 32;
    e.y = static_cast<unsigned char>(buf_[5]) - 32;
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
      // A control byte inside: it was no sequence. The Esc stands alone.
      out.push_back({KeyEvent::kKey, std::string(1, kEsc)});
      return 2;
    }
  }
  return 0;
}

size_t KeyDecoder::DecodeCsi(std::vector<KeyEvent>& out) {
  if (buf_.size() >= 3 && (buf_[2] == '<' || (buf_[2] == 'M' && mouse_))) return DecodeMouse(out);
  // ESC [ [ A..E: F1..F5 of the Linux console.
  if (buf_.size() >= 3 && buf_[2] == '[') {
    if (buf_.size() < 4) return 0;
    char f = buf_[3];
    if (f >= 'A' && f <= 'E') out.push_back({KeyEvent::kKey, FKey(f - 'A' + 1, Mod::kNone)});
    return 4;
  }
  // ESC [ parameters final. rxvt ends some keys with $ (Shift), ^ (Ctrl)
  // or @ (Ctrl+Shift) instead of ~.
  std::vector<int> params;
  int cur = -1;
  size_t i = 2;
  char final = 0;
  bool marked = false;  // private markers or intermediates: not a key
  for (; i < buf_.size(); ++i) {
    auto c = static_cast<unsigned char>(buf_[i]);
    if (IsDigit(static_cast<char>(c))) {
      cur = (cur < 0 ? 0 : cur) * 10 + (c - '0');
      if (cur > 100000) cur = 100000;
    } else if (c == ';' || c == ':') {
      params.push_back(cur);
      cur = -1;
    } else if (c >= 0x3C && c <= 0x3F) {
      marked = true;  // private-parameter markers (<=>?): replies, not keys
    } else if (c == '$' || (c >= 0x40 && c <= 0x7E)) {
      final = static_cast<char>(c);
      break;
    } else if (c >= 0x20 && c <= 0x2F) {
      marked = true;  // intermediate bytes
    } else {
      // A control byte inside the sequence: it was not a sequence. The Esc
      // stands alone; decoding goes on after the "[".
      out.push_back({KeyEvent::kKey, std::string(1, kEsc)});
      return 2;
    }
  }
  if (!final) return 0;
  params.push_back(cur);
  size_t used = i + 1;
  if (marked) return used;
  auto param = [&](size_t k, int dflt) {
    return k < params.size() && params[k] >= 0 ? params[k] : dflt;
  };
  Mod mod = XtermMod(param(1, 1));
  std::string key;
  switch (final) {
    case '~':
      key = TildeKey(param(0, 0), mod, family_);
      break;
    case '^':
      key = TildeKey(param(0, 0), Mod::kCtrl, family_);
      break;
    case '@':
      key = TildeKey(param(0, 0), Mod::kCtrl, family_);
      break;
    case '$':
      key = TildeKey(param(0, 0), Mod::kShift, family_);
      break;
    case 'Z':
      key = ScanKeyCode(scan::kShiftTab);
      break;
    case 'u': {  // CSI code ; modifiers u: a key reported by its code point
      int cp = param(0, 0);
      if (cp == 13)
        key = "\r";
      else if (cp == 27)
        key = std::string(1, kEsc);
      else if (cp == 127 || cp == 8)
        key = "\b";
      else if (cp == 9)
        key = "\t";
      else if (cp >= 0x20) {
        Char(static_cast<char32_t>(cp), out);
        return used;
      }
      break;
    }
    default:
      // rxvt sends Shift+cursor keys as CSI with a small letter; other
      // finals are sequences of no key here (focus, paste marks, ...).
      key = CursorOrFKey(final, mod, Mod::kShift);
      break;
  }
  if (!key.empty()) out.push_back({KeyEvent::kKey, key});
  return used;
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
  Mod mod = XtermMod(mod_param);
  std::string key;
  switch (final) {
    case 'M':
      key = "\r";
      break;  // keypad Enter
    default:
      // rxvt sends Ctrl+cursor keys as SS3 with a small letter.
      key = CursorOrFKey(final, mod, Mod::kCtrl);
      if (!key.empty()) break;
      if (final >= 'j' && final <= 'y') {  // keypad characters
        static constexpr char kKeypad[] = "*+,-./0123456789";
        key = std::string(1, kKeypad[final - 'j']);
      } else if (final == 'X') {
        key = "=";
      } else if (static_cast<unsigned char>(final) < 0x20 || final == 0x7F) {
        // Not a sequence: the Esc stands alone and the "O" was typed.
        out.push_back({KeyEvent::kKey, std::string(1, kEsc)});
        out.push_back({KeyEvent::kKey, "O"});
        return 2;
      }
      break;
  }
  if (!key.empty()) out.push_back({KeyEvent::kKey, key});
  return used;
}

}  // namespace vol::term

/*
 * Turns a written key script into arrivals, each a group of key codes that come in together, and
 * queues them on a scripted device. ParseKeyScript cuts the script at blanks and plus signs, sends
 * quoted text through TextToKeys and looks up bare words with KeyCodeForName. The first mistake
 * ends the parse with a message, and arrivals parsed before it stay in the vector, so the result
 * has to be tested before QueueKeys is called.
 */
#include "base/keyscript.h"

#include <cctype>

#include "base/console.h"
#include "base/cp437.h"
#include "base/device.h"
#include "base/key_codes.h"
#include "base/shown.h"
#include "base/utf8.h"

namespace vol {
namespace {

// The casts matter for bytes above 127: where char is signed they would reach tolower as negative
// values, for which it is not defined.
bool EqualNoCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (std::tolower(static_cast<unsigned char>(a[i])) !=
        std::tolower(static_cast<unsigned char>(b[i])))
      return false;
  return true;
}

// A number of one to three digits.
bool Number(std::string_view digits, int* n) {
  // Three digits keep the value at 999 or less, so the sum below cannot overflow. On a false
  // return *n may hold part of a number.
  if (digits.empty() || digits.size() > 3) return false;
  *n = 0;
  for (char c : digits) {
    if (!std::isdigit(static_cast<unsigned char>(c))) return false;
    *n = *n * 10 + (c - '0');
  }
  return true;
}

// Decodes UTF-8 text into code page 437 bytes; false on bytes that are no
// UTF-8 character (overlong forms and surrogates included) and on a
// character that has no key.
bool TextToKeys(std::string_view text, KeyArrival* keys, std::string* bad) {
  for (size_t i = 0; i < text.size();) {
    const Utf8Char c = DecodeUtf8(text.substr(i));
    if (c.status != Utf8Char::kChar) {
      *bad = "the bytes '" + EscapeBytes(text.substr(i, c.length)) + "', which are " +
             Utf8Fault(c.status) + " and no UTF-8 character";
      return false;
    }
    const int byte = UnicodeToCp437(c.cp);
    // Values below 0x20 are refused, so a quoted text cannot put in a control code; Enter, Esc,
    // Bksp and Tab are written by name.
    if (byte < 0x20) {
      *bad = "the character '" + EscapeBytes(text.substr(i, c.length)) + "', which has no key";
      return false;
    }
    keys->push_back(std::string(1, static_cast<char>(byte)));
    // Moves on by the character's UTF-8 length, so a two-byte é becomes one key of one byte.
    i += c.length;
  }
  return true;
}

}  // namespace

// Returns an empty string for a name it does not know, which ParseKeyScript reports as an error.
// Fixed names are tried first, then the wheel, clicks and function keys. Case is ignored
// throughout, so pgup and PgUp are the same key.
std::string KeyCodeForName(std::string_view name) {
  struct Named {
    const char* name;
    std::string code;
  };
  static const std::vector<Named> kNames = {
      {"Enter", std::string(kEnterKey)},           {"Esc", std::string(kEscKey)},
      {"Bksp", std::string(kBackspaceKey)},        {"Tab", std::string(kTabKey)},
      {"Home", CursorKeyCode(CursorKey::kHome)},   {"Up", CursorKeyCode(CursorKey::kUp)},
      {"PgUp", CursorKeyCode(CursorKey::kPgUp)},   {"Left", CursorKeyCode(CursorKey::kLeft)},
      {"Right", CursorKeyCode(CursorKey::kRight)}, {"End", CursorKeyCode(CursorKey::kEnd)},
      {"Down", CursorKeyCode(CursorKey::kDown)},   {"PgDn", CursorKeyCode(CursorKey::kPgDn)},
      {"Ins", CursorKeyCode(CursorKey::kIns)},     {"Del", CursorKeyCode(CursorKey::kDel)},
  };
  for (const auto& n : kNames)
    if (EqualNoCase(name, n.name)) return n.code;
  if (EqualNoCase(name, "WheelUp")) return WheelCode(true);
  if (EqualNoCase(name, "WheelDown")) return WheelCode(false);
  // Click(ROW,COL): a click at a console row (1-25) and column (1-80).
  if (name.size() > 6 && EqualNoCase(name.substr(0, 6), "Click(") && name.back() == ')') {
    int row = 0, col = 0;
    // The length less 7 leaves out the six characters of the opening and the closing bracket:
    // Click(5,10) has 11 characters, so rc is the four of 5,10.
    const std::string_view rc = name.substr(6, name.size() - 7);
    const size_t comma = rc.find(',');
    if (comma == std::string_view::npos || !Number(rc.substr(0, comma), &row) ||
        !Number(rc.substr(comma + 1), &col) || row < 1 || row > kRows || col < 1 || col > kCols)
      return "";
    return ClickCode(row, col);
  }
  // Function keys, optionally with S- (Shift), C- (Ctrl) or A- (Alt).
  KeyMod mod = KeyMod::kNone;
  std::string_view rest = name;
  // A prefix counts only when its second character is a hyphen: S-F1 sets Shift and leaves F1 in
  // rest.
  if (rest.size() > 2 && rest[1] == '-') {
    switch (std::toupper(static_cast<unsigned char>(rest[0]))) {
      case 'S':
        mod = KeyMod::kShift;
        break;
      case 'C':
        mod = KeyMod::kCtrl;
        break;
      case 'A':
        mod = KeyMod::kAlt;
        break;
      default:
        return "";
    }
    rest.remove_prefix(2);
  }
  // At most two digits can follow the F. Numbers that are no function key, such as 99, pass here
  // and get the empty string from FunctionKeyCode.
  if (rest.size() < 2 || rest.size() > 3 ||
      std::toupper(static_cast<unsigned char>(rest[0])) != 'F')
    return "";
  int n = 0;
  for (char c : rest.substr(1)) {
    if (!std::isdigit(static_cast<unsigned char>(c))) return "";
    n = n * 10 + (c - '0');
  }
  // Refuses a leading zero, so F01 is not taken for F1.
  if (rest[1] == '0') return "";
  return FunctionKeyCode(n, mod);
}

bool ParseKeyScript(std::string_view script, std::vector<KeyArrival>* arrivals,
                    std::string* error) {
  arrivals->clear();
  size_t i = 0;
  auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; };
  while (i < script.size()) {
    if (blank(script[i])) {
      ++i;
      continue;
    }
    // One arrival: items joined by '+'.
    KeyArrival keys;
    bool joined = false;
    for (;;) {
      // Reached only after a plus sign, since the outer loop enters here on a character that is
      // not blank.
      if (i >= script.size() || blank(script[i])) {
        *error = "a '+' with no key after it at character " + std::to_string(i + 1);
        return false;
      }
      size_t start = i;
      char q = script[i];
      if (q == '\'' || q == '"') {
        // The text ends at the next quote of the same kind, with no escape, so a text that holds
        // one kind has to stand in the other.
        size_t end = script.find(q, i + 1);
        if (end == std::string_view::npos) {
          *error = "the quote at character " + std::to_string(start + 1) + " is not closed";
          return false;
        }
        std::string bad;
        if (!TextToKeys(script.substr(i + 1, end - i - 1), &keys, &bad)) {
          *error = "the text at character " + std::to_string(start + 1) + " holds " + bad;
          return false;
        }
        i = end + 1;
      } else {
        while (i < script.size() && !blank(script[i]) && script[i] != '+') ++i;
        // A quote inside a bare word has no special meaning, and blanks or plus signs end the
        // word. A plus sign that is to be typed must therefore be quoted; bare, it gives an empty
        // name and an error.
        std::string_view name = script.substr(start, i - start);
        std::string code = KeyCodeForName(name);
        if (code.empty()) {
          *error = "unknown key name '" + EscapeBytes(name) + "'";
          return false;
        }
        keys.push_back(code);
      }
      if (i < script.size() && script[i] == '+') {
        ++i;
        joined = true;
        continue;
      }
      // Only a closing quote can lead here, as in 'ab'F1, because a bare word runs on to a blank,
      // a plus sign or the end.
      if (i < script.size() && !blank(script[i])) {
        *error = "a blank or '+' is missing at character " + std::to_string(i + 1);
        return false;
      }
      break;
    }
    if (keys.empty()) continue;  // '' types nothing
    // One plus sign makes the whole item a single arrival, quoted characters included: 'ab'+F1 is
    // one arrival of three keys, while 'ab' F1 is three arrivals of one key each.
    if (joined) {
      arrivals->push_back(std::move(keys));
    } else {
      // Typed text arrives one character at a time.
      for (auto& k : keys) arrivals->push_back(KeyArrival{std::move(k)});
    }
  }
  return true;
}

void QueueKeys(ScriptDevice& device, const std::vector<KeyArrival>& arrivals) {
  // One call for each arrival, in script order, keeps joined keys in their group.
  for (const auto& a : arrivals) device.PushTogether(a);
}

}  // namespace vol

// What a program's output does to a terminal beyond drawing in its cells:
// the control functions it sends, read from the raw bytes. Used to show that
// no byte of a file or a key reaches the terminal as a command, and that
// every way out leaves the terminal's modes as they were.
#pragma once
#include <map>
#include <set>
#include <string>
#include <vector>

namespace e2e {

namespace state_detail {

inline std::string Hex(unsigned char b) {
  static const char* d = "0123456789abcdef";
  return std::string("0x") + d[b >> 4] + d[b & 15];
}

// One pass over the output; `flag` gets every foreign control function,
// `modes` the last sequence of every mode, `rings` the BELs that ring.
struct Scan {
  std::vector<std::string> flags;
  std::map<std::string, std::string> modes;
  int rings = 0;

  void Flag(size_t at, const std::string& what) {
    flags.push_back("at byte " + std::to_string(at) + ": " + what);
  }

  bool titles = false;  // the program's own titles are no fault

  explicit Scan(const std::string& out, bool program_titles = false) : titles(program_titles) {
    const size_t n = out.size();
    size_t i = 0;
    while (i < n) {
      const auto b = static_cast<unsigned char>(out[i]);
      if (b == 0x1B) {
        i = Escape(out, i);
      } else if (b < 0x20 || b == 0x7F) {
        if (b == 0x07) {
          ++rings;
        } else if (b != '\r' && b != '\n' && b != '\b' && b != '\t' && b != 0x0E && b != 0x0F) {
          Flag(i, "control byte " + Hex(b));
        }
        ++i;
      } else if (b < 0x80) {
        ++i;
      } else {
        i = Utf8(out, i);
      }
    }
  }

  size_t Utf8(const std::string& out, size_t i) {
    const auto b = static_cast<unsigned char>(out[i]);
    size_t len = b >= 0xF0 ? 4 : b >= 0xE0 ? 3 : b >= 0xC0 ? 2 : 0;
    if (len == 0 || i + len > out.size()) {
      Flag(i, "byte " + Hex(b) + " outside a UTF-8 character");
      return i + 1;
    }
    char32_t cp = b & (0x7F >> len);
    for (size_t k = 1; k < len; ++k) {
      const auto c = static_cast<unsigned char>(out[i + k]);
      if ((c & 0xC0) != 0x80) {
        Flag(i, "a broken UTF-8 character");
        return i + 1;
      }
      cp = (cp << 6) | (c & 0x3F);
    }
    if (cp >= 0x80 && cp <= 0x9F)
      Flag(i, "C1 control U+00" + Hex(static_cast<unsigned char>(cp)).substr(2));
    return i + len;
  }

  // True when UTF-8 text holds a C1 control (U+0080..U+009F).
  static bool HasC1(const std::string& text) {
    for (size_t k = 0; k + 1 < text.size(); ++k)
      if (static_cast<unsigned char>(text[k]) == 0xC2 &&
          static_cast<unsigned char>(text[k + 1]) >= 0x80 &&
          static_cast<unsigned char>(text[k + 1]) <= 0x9F)
        return true;
    return false;
  }

  // A string control function (OSC, DCS, APC, PM, SOS): up to its ST or BEL.
  size_t SkipString(const std::string& out, size_t i) {
    for (size_t j = i + 2; j < out.size(); ++j) {
      if (out[j] == '\x07') return j + 1;
      if (out[j] == '\x1b' && j + 1 < out.size() && out[j + 1] == '\\') return j + 2;
    }
    return out.size();
  }

  size_t Escape(const std::string& out, size_t i) {
    if (i + 1 >= out.size()) {
      Flag(i, "a lone ESC at the end");
      return i + 1;
    }
    const char c = out[i + 1];
    switch (c) {
      case '[':
        return Csi(out, i);
      case ']': {
        // The title the program sets (the words of its status line), where
        // it is allowed: OSC 0 with text in which no control character
        // stands, ended by BEL. Any other OSC, or a title with a control
        // inside, is foreign.
        // (cygwin's description sets it with ESC ] ; and no number.)
        const size_t text = out.compare(i + 2, 2, "0;") == 0 || out.compare(i + 2, 2, "2;") == 0
                                ? i + 4
                            : out.compare(i + 2, 1, ";") == 0 ? i + 3
                                                              : 0;
        if (titles && text > 0) {
          size_t j = text;
          while (j < out.size() && static_cast<unsigned char>(out[j]) >= 0x20 && out[j] != 0x7F)
            ++j;
          if (j < out.size() && out[j] == '\x07' && !HasC1(out.substr(text, j - text)))
            return j + 1;
        }
        Flag(i, "OSC (title, palette or clipboard)");
        return SkipString(out, i);
      }
      case 'P':
        Flag(i, "DCS");
        return SkipString(out, i);
      case '_':
        Flag(i, "APC");
        return SkipString(out, i);
      case '^':
        Flag(i, "PM");
        return SkipString(out, i);
      case 'X':
        Flag(i, "SOS");
        return SkipString(out, i);
      case 'c':
        Flag(i, "full reset (ESC c)");
        return i + 2;
      case '=':
        modes["keypad"] = "ESC =";
        return i + 2;
      case '>':
        modes.erase("keypad");
        return i + 2;
      case '7':
      case '8':
      case 'M':
      case 'D':
      case 'E':
      case 'H':
        return i + 2;
      case '(':
      case ')':
      case '*':
      case '+':
        if (i + 2 < out.size() && (out[i + 2] == 'B' || out[i + 2] == '0' || out[i + 2] == 'U'))
          return i + 3;
        Flag(i, "a character set designation");
        return i + 3;
      default:
        Flag(i, std::string("ESC ") + (c >= 0x20 && c < 0x7F ? std::string(1, c) : Hex(c)));
        return i + 2;
    }
  }

  // CSI h and l: the modes set and reset; `marker` the private marker, if any.
  void SetModes(size_t i, const std::string& seq, char marker,
                const std::vector<std::string>& nums) {
    for (const auto& m : nums) {
      // The screen, cursor and keypad modes, and the mouse's button
      // reports (1000) in the SGR form (1006).
      static const std::set<std::string> kPrivate = {"1",    "7",    "12",   "25",   "47",
                                                     "1000", "1006", "1047", "1048", "1049"};
      if (marker == '?' && kPrivate.count(m)) {
        modes["?" + m] = seq;
      } else if (marker == '\0' && m == "4") {
        modes["insert"] = seq;
      } else {
        Flag(i, seq + " (mode " + m + ")");
      }
    }
  }

  // CSI m: the colours and attributes, left set unless every one resets.
  void Sgr(const std::string& seq, const std::vector<std::string>& nums) {
    static const std::set<std::string> kResets = {"",   "0",  "10", "22", "23", "24",
                                                  "25", "27", "28", "29", "39", "49"};
    bool reset = true;
    for (const auto& p : nums) reset = reset && kResets.count(p) > 0;
    if (reset) {
      modes.erase("sgr");
    } else {
      modes["sgr"] = seq;
    }
  }

  size_t Csi(const std::string& out, size_t i) {
    size_t j = i + 2;
    std::string params, inter;
    while (j < out.size() && out[j] >= 0x30 && out[j] <= 0x3F) params += out[j++];
    while (j < out.size() && out[j] >= 0x20 && out[j] <= 0x2F) inter += out[j++];
    if (j >= out.size()) {
      Flag(i, "an unfinished CSI");
      return out.size();
    }
    const char final = out[j];
    const std::string seq = "CSI " + params + inter + final;
    if (final < 0x40 || final > 0x7E) {
      Flag(i, "a broken CSI");
      return j + 1;
    }
    if (!inter.empty()) {
      Flag(i, seq);
      return j + 1;
    }
    const bool priv = !params.empty() && (params[0] == '?' || params[0] == '>' ||
                                          params[0] == '=' || params[0] == '<');
    const std::string plain = priv ? params.substr(1) : params;
    std::vector<std::string> nums;
    for (size_t p = 0; p <= plain.size();) {
      size_t e = plain.find(';', p);
      if (e == std::string::npos) e = plain.size();
      nums.push_back(plain.substr(p, e - p));
      p = e + 1;
    }
    switch (final) {
      case 'h':
      case 'l':
        SetModes(i, seq, priv ? params[0] : '\0', nums);
        break;
      case 'm':
        if (priv) {
          Flag(i, seq);
        } else {
          Sgr(seq, nums);
        }
        break;
      case 't':
        // The title stack of xterm's smcup and rmcup, and the program's own
        // around the title it sets: saved and restored.
        if (priv || (plain != "22;0;0" && plain != "23;0;0" && plain != "22;0" && plain != "23;0" &&
                     plain != "22" && plain != "23"))
          Flag(i, seq);
        break;
      case 'c':
        Flag(i, seq + " (asks for device attributes)");
        break;
      case 'n':
        Flag(i, seq + " (asks for a status report)");
        break;
      default: {
        static const std::string kMoves = "@ABCDEFGHIJKLMPSTXZ`abdefrsu";
        if (priv || kMoves.find(final) == std::string::npos) Flag(i, seq);
        break;
      }
    }
    return j + 1;
  }
};

}  // namespace state_detail

// The control functions of `out` that a full-screen program has no need of
// and that text from a file or a key would send if it got through: OSC
// (title, palette, clipboard), DCS, APC, PM, SOS, a full reset (ESC c),
// C1 controls, requests that make the terminal answer on the program's input
// (device attributes, status reports), window operations other than the
// title save/restore of the terminal's own smcup/rmcup, modes other than the
// screen, cursor, keypad and mouse-report modes, and C0 controls other than the cursor
// moves, BEL, SO/SI and ESC. Each is described with its byte offset.
// With `titles`, a title in the form the program sets the status line's
// words in (OSC 0, text without a control character, BEL) is no fault.
inline std::vector<std::string> ForeignControls(const std::string& out, bool titles = false) {
  return state_detail::Scan(out, titles).flags;
}

// The number of BEL bytes that ring (outside any string control function).
inline int Rings(const std::string& out) { return state_detail::Scan(out).rings; }

// The modes that `out` leaves different from how a terminal starts, each
// with the last sequence that set it: the private modes (as "?1049", ...),
// the keypad mode ("keypad"), the insert mode ("insert") and the graphic
// rendition ("sgr"). The cursor (?25) counts when left hidden, autowrap (?7)
// when left off, every other mode when left on. Empty when all are back.
inline std::map<std::string, std::string> ModesLeftChanged(const std::string& out) {
  std::map<std::string, std::string> left;
  for (const auto& [mode, seq] : state_detail::Scan(out).modes) {
    const bool on = !seq.empty() && seq.back() == 'h';
    const bool default_on = mode == "?25" || mode == "?7";
    if (mode == "keypad" || mode == "sgr" || on != default_on) left[mode] = seq;
  }
  return left;
}

}  // namespace e2e

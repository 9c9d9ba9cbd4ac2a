/*
 * Converts item texts between their forms and searches them. Display lines are joined into one
 * text with '*' and ':' as line marks, and a text can be shortened by replacing character pairs
 * with single code bytes. The searches for keywords, addresses and countries work on the joined,
 * uncompressed text, mostly by way of Words, which treats the line marks as blanks. The glyph
 * functions go between code page 437 bytes and UTF-8.
 */
#include "edition/text.h"

#include <array>
#include <cstdint>
#include <cstdio>
#include <stdexcept>

#include "base/cp437.h"
#include "base/shown.h"
#include "db/item_text.h"
#include "edition/chars.h"

namespace vol::edition {
namespace {

// pair_code[a][b]: the code byte whose pair is the two characters a, b (0: none).
struct PairCodes {
  // Zero can mean "none" because the codes start at 123.
  std::array<std::array<uint8_t, 256>, 256> code{};
  PairCodes() {
    for (int c = 123; c <= 254; ++c) {
      std::string_view p = vol::CodePair(c);
      code[static_cast<uint8_t>(p[0])][static_cast<uint8_t>(p[1])] = static_cast<uint8_t>(c);
    }
  }
};

// Built on the first call and shared afterwards, so the 64 KB table is filled once.
const PairCodes& Pairs() {
  static const PairCodes pairs;
  return pairs;
}

}  // namespace

// Checks every byte before building anything, so a caller gets either a complete result or the
// exception.
std::string Compress(std::string_view text) {
  const auto& pairs = Pairs();
  const size_t n = text.size();
  for (size_t i = 0; i < n; ++i) {
    if (!StorableByte(static_cast<unsigned char>(text[i]))) {
      throw std::invalid_argument("byte " + std::to_string(static_cast<unsigned char>(text[i])) +
                                  " cannot be stored literally in an item text");
    }
  }
  // cost[i]: the fewest stored bytes that expand to text[i..]. A pair is taken
  // whenever it is no longer than the literal way, so ties go to the pair.
  std::vector<size_t> cost(n + 1, 0);
  std::vector<uint8_t> pick(n + 1, 0);
  // Runs from the end because cost[i] needs cost[i + 1] and cost[i + 2]. If AB and BC both have
  // codes, "ABC" gets costs 1 for "C", 1 for "BC" and 2 for the whole; the tie at the start picks
  // AB, then a literal C.
  for (size_t i = n; i-- > 0;) {
    cost[i] = 1 + cost[i + 1];
    if (i + 1 < n) {
      uint8_t code = pairs.code[static_cast<uint8_t>(text[i])][static_cast<uint8_t>(text[i + 1])];
      if (code != 0 && 1 + cost[i + 2] <= cost[i]) {
        cost[i] = 1 + cost[i + 2];
        pick[i] = code;
      }
    }
  }
  std::string out;
  out.reserve(cost[0]);
  for (size_t i = 0; i < n;) {
    if (pick[i] != 0) {
      out.push_back(static_cast<char>(pick[i]));
      i += 2;
    } else {
      out.push_back(text[i]);
      i += 1;
    }
  }
  return out;
}

// '*' starts the next line and ':' stands for one empty line before it: {"A", "", "B"} gives "A:B"
// and {"A", "", "", "B"} gives "A:*B". An empty last line has no successor to join, so {"A", ""}
// gives "A*".
std::string JoinLines(const std::vector<std::string>& lines) {
  std::string text;
  if (lines.empty()) return text;
  text = lines[0];
  for (size_t i = 1; i < lines.size();) {
    if (lines[i].empty() && i + 1 < lines.size()) {
      text += ':';
      text += lines[i + 1];
      i += 2;
    } else {
      text += '*';
      text += lines[i];
      i += 1;
    }
  }
  return text;
}

// The views point into `text`, which must outlive them. Runs of separators yield no empty words.
std::vector<std::string_view> Words(std::string_view text) {
  std::vector<std::string_view> words;
  size_t i = 0;
  while (i < text.size()) {
    auto sep = [&](size_t k) { return text[k] == ' ' || text[k] == '*' || text[k] == ':'; };
    while (i < text.size() && sep(i)) ++i;
    size_t start = i;
    while (i < text.size() && !sep(i)) ++i;
    if (i > start) words.push_back(text.substr(start, i - start));
  }
  return words;
}

// Compares whole words, case included: "9204" is not found in "92045".
bool CarriesKeyword(std::string_view text, std::string_view keyword) {
  for (auto w : Words(text)) {
    if (w == keyword) return true;
  }
  return false;
}

bool IsZip(std::string_view w) {
  auto digits = [&](size_t from, size_t count) {
    for (size_t k = from; k < from + count; ++k) {
      if (w[k] < '0' || w[k] > '9') return false;
    }
    return true;
  };
  // The length is settled first, which keeps the indexing in `digits` within the word.
  if (w.size() == 5) return digits(0, 5);
  if (w.size() == 10) return digits(0, 5) && w[5] == '-' && digits(6, 4);
  return false;
}

// Any two capitals before a ZIP count, whether or not they are a known state. Since line marks
// separate words too, the pair may straddle two lines. Repeated addresses are kept.
std::vector<std::pair<std::string, std::string>> UsAddresses(std::string_view text) {
  std::vector<std::pair<std::string, std::string>> found;
  auto words = Words(text);
  for (size_t i = 0; i + 1 < words.size(); ++i) {
    auto st = words[i];
    if (st.size() == 2 && st[0] >= 'A' && st[0] <= 'Z' && st[1] >= 'A' && st[1] <= 'Z' &&
        IsZip(words[i + 1])) {
      found.emplace_back(std::string(st), std::string(words[i + 1]));
    }
  }
  return found;
}

bool ShowsCountry(std::string_view text, std::string_view country) {
  if (country.empty()) return false;
  for (const auto& line : ItemLines(text)) {
    std::string_view l = line;
    while (!l.empty() && l.back() == ' ') l.remove_suffix(1);
    if (l == country) return true;
    // The country must end the line as a word of its own: "BANGKOK THAILAND" shows THAILAND,
    // "XTHAILAND" does not. The size test keeps the index of the preceding character from wrapping
    // below zero.
    if (l.size() > country.size() && l.ends_with(country) &&
        l[l.size() - country.size() - 1] == ' ') {
      return true;
    }
  }
  return false;
}

// Blank, '*' and ':' are refused, so a keyword of accepted characters comes back from Words in one
// piece.
bool KeywordChar(unsigned char c) {
  if (c >= 'A' && c <= 'Z') return true;
  if (c >= '0' && c <= '9') return true;
  switch (c) {
    case '-':
    case '/':
    case '&':
    case '!':
    case '#':
    case '.':
    case ';':
      return true;
    default:
      return false;
  }
}

std::vector<std::string> WrapWords(const std::vector<std::string>& words, int width) {
  std::vector<std::string> lines;
  std::string cur;
  for (const auto& w : words) {
    // The 1 is the joining blank: "9204" and "COURSES" need 4 + 1 + 7 = 12, so they share a line
    // at width 12 but not at 11. A word longer than the width gets a line to itself, uncut.
    if (!cur.empty() && static_cast<int>(cur.size() + 1 + w.size()) > width) {
      lines.push_back(cur);
      cur.clear();
    }
    if (!cur.empty()) cur += ' ';
    cur += w;
  }
  if (!cur.empty()) lines.push_back(cur);
  return lines;
}

void AppendGlyphs(std::string& out, std::string_view bytes) {
  // The bytes that are their own glyph (printable ASCII) go on in runs.
  static const std::array<bool, 256> kSame = [] {
    std::array<bool, 256> t{};
    // Starts at 1 so that byte 0 stays false and reaches the callback, which writes kNulGlyph for
    // it.
    for (int b = 1; b < 256; ++b) {
      t[b] = vol::Cp437ToUnicode(static_cast<uint8_t>(b)) == char32_t(b);
    }
    return t;
  }();
  AppendInRuns(out, bytes, kSame, [](std::string& o, unsigned char b) {
    vol::AppendUtf8(o, b == 0 ? kNulGlyph : vol::Cp437ToUnicode(b));
  });
}

std::string Glyphs(std::string_view bytes) {
  std::string out;
  out.reserve(bytes.size());
  AppendGlyphs(out, bytes);
  return out;
}

// On failure `bytes` holds what was converted before the fault. Positions in messages count from
// 1, in bytes for broken UTF-8 and in characters otherwise.
bool FromGlyphs(std::string_view utf8, std::string& bytes, std::string& error) {
  bytes.clear();
  size_t count = 0;
  for (size_t i = 0; i < utf8.size();) {
    const size_t at = i;
    char32_t cp = 0;
    ++count;
    if (!NextUtf8(utf8, i, cp)) {
      error = "byte " + std::to_string(at + 1) + " is not UTF-8";
      return false;
    }
    const int b = ByteOfGlyph(cp);
    if (b < 0) {
      char u[16];
      std::snprintf(u, sizeof u, "U+%04X", static_cast<unsigned>(cp));
      error =
          "character " + std::to_string(count) + " (" + u + ") is not one of the code page's 256";
      return false;
    }
    bytes.push_back(static_cast<char>(b));
  }
  return true;
}

std::string TextGlyphs(std::string_view bytes) {
  std::string out;
  out.reserve(bytes.size());
  for (char c : bytes) {
    // Doubling the backslash keeps a zero byte, written \0, distinct from a real backslash
    // followed by the digit 0.
    if (c == '\\') {
      out += "\\\\";
    } else if (c == '\0') {
      out += "\\0";
    } else {
      vol::AppendUtf8(out, vol::Cp437ToUnicode(static_cast<uint8_t>(c)));
    }
  }
  return out;
}

}  // namespace vol::edition

/*
 * Turns item bytes and UTF-8 text into HTML, JavaScript strings and link targets, and fills page
 * templates. The functions that take an edition's bytes map them to export glyphs for HTML or to
 * one code unit per byte for scripts, while the UTF-8 ones work on characters, so a caller must
 * choose by the kind of text it holds. The table-driven escapers share AppendInRuns, each with its
 * own table of bytes copied unchanged. A Template is parsed once into pieces and can be rendered
 * repeatedly, since Render changes only the output string.
 */
#include "edition/web_text.h"

#include <array>
#include <stdexcept>

#include "base/utf8.h"
#include "edition/text.h"
#include "edition/vcard.h"

namespace vol::edition {
namespace {

// Bytes from 0x80 up count as plain, so multi-byte characters pass through whole.
void AppendEscaped(std::string& out, std::string_view utf8) {
  static constexpr std::array<bool, 256> kPlain = [] {
    std::array<bool, 256> t{};
    t.fill(true);
    for (char c : std::string_view("&<>\"'")) t[static_cast<unsigned char>(c)] = false;
    return t;
  }();
  AppendInRuns(out, utf8, kPlain, [](std::string& o, unsigned char c) {
    switch (c) {
      case '&':
        o += "&amp;";
        break;
      case '<':
        o += "&lt;";
        break;
      case '>':
        o += "&gt;";
        break;
      case '"':
        o += "&quot;";
        break;
      // Only the apostrophe arrives here. A byte newly barred in kPlain needs its own case, or it
      // would be written as an apostrophe.
      default:
        o += "&#39;";
    }
  });
}

}  // namespace

std::string HtmlUtf8(std::string_view utf8) {
  std::string out;
  out.reserve(utf8.size() + 8);
  AppendEscaped(out, utf8);
  return out;
}

void AppendHtmlText(std::string& out, std::string_view bytes) {
  // Each byte's export character, escaped, made once; the bytes that stand
  // for themselves (printable ASCII but & < > " ') go on in runs.
  static const std::array<std::string, 256> kShown = [] {
    std::array<std::string, 256> t;
    for (int b = 0; b < 256; ++b) {
      AppendEscaped(t[b], Glyphs(std::string(1, static_cast<char>(b))));
    }
    return t;
  }();
  // Computed from kShown, so it must stay after it. 'A' maps to itself and is copied in runs; '&'
  // has a five-character entry and is looked up.
  static const std::array<bool, 256> kSame = [] {
    std::array<bool, 256> t{};
    for (int b = 0; b < 256; ++b) t[b] = kShown[b] == std::string(1, static_cast<char>(b));
    return t;
  }();
  AppendInRuns(out, bytes, kSame, [](std::string& o, unsigned char b) { o += kShown[b]; });
}

std::string HtmlText(std::string_view bytes) {
  std::string out;
  out.reserve(bytes.size() + 8);
  AppendHtmlText(out, bytes);
  return out;
}

void AppendJsBytes(std::string& out, std::string_view bytes) {
  static constexpr char kHex[] = "0123456789abcdef";
  static constexpr std::array<bool, 256> kPlain = [] {
    std::array<bool, 256> t{};
    for (int b = 'A'; b <= 'Z'; ++b) t[b] = true;
    for (int b = 'a'; b <= 'z'; ++b) t[b] = true;
    for (int b = '0'; b <= '9'; ++b) t[b] = true;
    for (char c : std::string_view(" -.,;:!#()/?=+_*@$%^[]"))
      t[static_cast<unsigned char>(c)] = true;
    return t;
  }();
  out += '"';
  AppendInRuns(out, bytes, kPlain, [](std::string& o, unsigned char b) {
    const char u[] = {'\\', 'u', '0', '0', kHex[b >> 4], kHex[b & 15]};
    o.append(u, sizeof u);
  });
  out += '"';
}

std::string JsBytes(std::string_view bytes) {
  std::string out;
  out.reserve(bytes.size() + 8);
  AppendJsBytes(out, bytes);
  return out;
}

std::string JsUtf8(std::string_view utf8) {
  static constexpr char kHex[] = "0123456789abcdef";
  std::string out = "\"";
  out.reserve(utf8.size() + 2);
  auto unit = [&](unsigned u) {
    out += "\\u";
    for (int shift = 12; shift >= 0; shift -= 4) out += kHex[(u >> shift) & 15];
  };
  for (size_t pos = 0; pos < utf8.size();) {
    char32_t cp = 0;
    // The loop has no step of its own: it ends only because NextUtf8 moves pos, which must hold
    // for malformed bytes too.
    if (!NextUtf8(utf8, pos, cp)) cp = 0xfffd;
    // Three bytes mean two quotes around an unescaped character; an escape would give eight.
    // Asking JsBytes keeps both functions on one set of plain characters.
    if (cp < 0x80 && JsBytes(std::string(1, static_cast<char>(cp))).size() == 3) {
      out += static_cast<char>(cp);
    } else if (cp > 0xffff) {
      unit(0xd800 + ((cp - 0x10000) >> 10));
      unit(0xdc00 + ((cp - 0x10000) & 0x3ff));
    } else {
      unit(cp);
    }
  }
  return out + "\"";
}

std::string CardUri(std::string_view card) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out = "data:text/vcard;charset=utf-8,";
  out.reserve(out.size() + card.size() * 2);
  static constexpr std::array<bool, 256> kPlain = [] {
    std::array<bool, 256> t{};
    for (int b = 'A'; b <= 'Z'; ++b) t[b] = true;
    for (int b = 'a'; b <= 'z'; ++b) t[b] = true;
    for (int b = '0'; b <= '9'; ++b) t[b] = true;
    for (char c : std::string_view("-._~")) t[static_cast<unsigned char>(c)] = true;
    return t;
  }();
  // The card's line breaks are encoded as well, CRLF as %0D%0A, so its folding survives in the
  // link.
  AppendInRuns(out, card, kPlain, [](std::string& o, unsigned char b) {
    const char e[] = {'%', kHex[b >> 4], kHex[b & 15]};
    o.append(e, sizeof e);
  });
  return out;
}

bool AppendTelHref(std::string& out, std::string_view line) {
  const size_t length = TelephoneLineNumber(line);
  if (length == 0) return false;
  // The number as RFC 3966 writes it: its "+" and digits, the groups
  // apart by "-" however the line parts them (blank, dot, parentheses).
  out += "tel:";
  const size_t start = out.size();
  bool apart = false;
  for (char c : line.substr(0, length)) {
    if (c == '+' || (c >= '0' && c <= '9')) {
      // A run of separators gives one hyphen, and none at the start or after "+": "(413) 555-0101"
      // becomes "tel:413-555-0101".
      if (apart && out.size() > start && out.back() != '+') out += '-';
      out += c;
      apart = false;
    } else {
      apart = true;
    }
  }
  return true;
}

std::string TelHref(std::string_view line) {
  std::string out;
  AppendTelHref(out, line);
  return out;
}

Template::Template(std::string_view text) {
  Piece p;
  for (size_t at = 0;;) {
    const size_t open = text.find("{{", at);
    if (open == std::string_view::npos) {
      p.literal += text.substr(at);
      pieces_.push_back(std::move(p));
      return;
    }
    // Three braces must be tested first, since they also match the search for two.
    const bool markup = text.substr(open).starts_with("{{{");
    const size_t from = open + (markup ? 3 : 2);
    const size_t close = text.find(markup ? "}}}" : "}}", from);
    if (close == std::string_view::npos) throw std::logic_error("a template field is not closed");
    p.literal += text.substr(at, open - at);
    p.field = std::string(text.substr(from, close - from));
    p.markup = markup;
    pieces_.push_back(std::move(p));
    // The moved-from piece is reset so that the next literal starts empty.
    p = Piece();
    at = close + (markup ? 3 : 2);
  }
}

void Template::Render(std::string& out, std::initializer_list<Value> values) const {
  size_t used = 0;
  for (const Piece& p : pieces_) {
    out += p.literal;
    if (p.field.empty()) continue;
    const Value* v = nullptr;
    for (const Value& c : values) {
      if (c.name == p.field) v = &c;
    }
    // The kinds must agree, so plain text cannot land unescaped in a triple-brace field. On a
    // throw, `out` keeps what was already appended.
    if (v == nullptr || v->markup != p.markup) {
      throw std::logic_error("template field " + p.field + " has no value of its kind");
    }
    ++used;
    if (v->markup) {
      out += v->text;
    } else {
      AppendEscaped(out, v->text);
    }
  }
  // A value for no field is a fault of the caller as well (a field may
  // stand more than once, so only more values than fields is caught).
  if (used < values.size()) throw std::logic_error("a template value has no field");
}

}  // namespace vol::edition

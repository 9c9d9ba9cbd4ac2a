#include "edition/source.h"

#include <map>
#include <optional>
#include <set>

#include "edition/chars.h"
#include "edition/states.h"
#include "edition/text.h"

namespace vol::edition {
namespace {

std::string_view Trim(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r')) {
    s.remove_suffix(1);
  }
  return s;
}

// Quoted for a message: visible characters as they are, every other byte
// as \xNN, so that no byte of the source acts on the terminal the message
// is read on.
std::string Quoted(std::string_view s) { return "\"" + ShownText(s) + "\""; }

std::string Upper(std::string_view s) {
  std::string u(s);
  for (char& c : u) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return u;
}

bool HasLower(std::string_view s) {
  for (char c : s) {
    if (c >= 'a' && c <= 'z') return true;
  }
  return false;
}

std::string NotUtf8Words(unsigned char b) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  return std::string("byte \\x") + kHex[b >> 4] + kHex[b & 15] +
         " is not part of a UTF-8 character; save the source as UTF-8 text";
}

constexpr const char* kStorable =
    "an item text holds blanks, letters, digits and ! \" # $ % & ' ( ) + , - . / ; "
    "< = > ? @ [ \\ ] ^ _ `";

// What --ascii wrote differently: each character once, where it was first
// met and how often.
struct Changes {
  struct Change {
    std::string place;  // the message prefix of its first place
    std::string words;
    int times = 0;
  };
  std::vector<Change> list;
  std::map<std::string, size_t> index;
  void Add(const Diagnostics& diag, int line, int column, Part part, char32_t from,
           const std::string& to) {
    std::string words = CharWords(from) + " written as \"" + to + "\"";
    auto [it, fresh] = index.emplace(words, list.size());
    if (fresh) list.push_back({diag.Format(line, column, part, words), words, 0});
    ++list[it->second].times;
  }
  void Report(Diagnostics& diag) const {
    for (size_t i = 0; i < list.size() && i < Diagnostics::kKept; ++i) {
      const Change& c = list[i];
      diag.notes.push_back(c.place +
                           (c.times > 1 ? " (" + std::to_string(c.times) + " times)" : ""));
    }
    if (list.size() > Diagnostics::kKept) {
      diag.notes.push_back("... and " + std::to_string(list.size() - Diagnostics::kKept) +
                           " more characters written differently");
    }
  }
};

struct Reader {
  const SourceOptions& options;
  Diagnostics& diag;
  Changes changes;

  // With `ascii`, every character outside ASCII of a keyword or location
  // value is written as its ASCII spelling where there is one.
  std::string AsciiValue(std::string_view value, int line, int first_column, Part part) {
    if (!options.ascii) return std::string(value);
    std::string out;
    size_t pos = 0;
    int column = first_column;
    while (pos < value.size()) {
      size_t start = pos;
      char32_t cp = 0;
      bool ok = NextUtf8(value, pos, cp);
      std::string to = ok && cp >= 0x80 ? AsciiFor(cp) : "";
      if (!to.empty()) {
        changes.Add(diag, line, column, part, cp, to);
        out += to;
      } else {
        out.append(value.substr(start, pos - start));
      }
      ++column;
    }
    return out;
  }

  // The item text bytes of one display line as written (UTF-8), or nullopt
  // after adding its first fault. `first_column` is the column of the
  // line's first character in the source line.
  std::optional<std::string> DisplayBytes(std::string_view text, int line, int first_column,
                                          bool is_name) {
    std::string bytes;
    size_t pos = 0;
    int column = first_column;
    while (pos < text.size()) {
      char32_t cp = 0;
      size_t start = pos;
      if (!NextUtf8(text, pos, cp)) {
        diag.AddAt(line, column, Part::kLine,
                   NotUtf8Words(static_cast<unsigned char>(text[start])));
        return std::nullopt;
      }
      int b = InvisibleChar(cp) && cp != 0xA0 ? -1 : ByteOfGlyph(cp);
      if (b >= 32 && StorableByte(static_cast<unsigned char>(b)) && b != '*' && b != ':') {
        bytes.push_back(static_cast<char>(b));
        ++column;
        continue;
      }
      if (options.ascii && cp >= 0x80) {
        std::string to = AsciiFor(cp);
        bool fits = !to.empty();
        for (char c : to) {
          auto t = static_cast<unsigned char>(c);
          if (t < 32 || !StorableByte(t) || c == '*' || c == ':') fits = false;
        }
        if (fits) {
          changes.Add(diag, line, column, Part::kLine, cp, to);
          bytes += to;
          ++column;
          continue;
        }
      }
      std::string words;
      if (cp == '*' || cp == ':') {
        words = "\"" + std::string(1, static_cast<char>(cp)) +
                "\" marks a line end in the item text and cannot be shown in a line";
      } else if (cp < 32 || cp == 0x7F || (InvisibleChar(cp) && cp != 0xA0)) {
        words = "control character " + CharWords(cp) + " in a display line";
      } else if (b > 0 && b < 32) {
        words = CharWords(cp) + " is the glyph of code page 437 byte " + std::to_string(b) +
                ", a control character, and cannot be stored; " + kStorable;
      } else {
        words = CharWords(cp) + " cannot be stored in an item text; " + kStorable;
        if (cp >= 0x80) {
          std::string to = AsciiFor(cp);
          if (!to.empty()) words += " (--ascii writes it as \"" + to + "\")";
        }
      }
      diag.AddAt(line, column, Part::kLine, words);
      return std::nullopt;
    }
    while (!bytes.empty() && bytes.back() == ' ') bytes.pop_back();  // as written ones
    if (options.upper == SourceOptions::Upper::kAll ||
        (is_name && options.upper == SourceOptions::Upper::kNames)) {
      bytes = Upper(bytes);
    }
    if (static_cast<int>(bytes.size()) > kLineWidth) {
      diag.Add(line, "display line of " + std::to_string(bytes.size()) +
                         " characters; the item box shows at most " + std::to_string(kLineWidth));
      return std::nullopt;
    }
    if (is_name && HasLower(bytes)) {
      size_t at = 0;
      while (!(bytes[at] >= 'a' && bytes[at] <= 'z')) ++at;
      diag.AddAt(line, first_column + static_cast<int>(at), Part::kLine,
                 "the name " + Quoted(bytes) +
                     " has lower-case letters, but the find turns what is typed into "
                     "capitals and could never reach it; write the name in capitals, or "
                     "give --upper to fold every name to capitals");
      return std::nullopt;
    }
    return bytes;
  }
};

// True when `s` is not UTF-8, after saying so.
bool NotUtf8Country(std::string_view s, int line, Part part, Diagnostics& diag) {
  for (size_t pos = 0; pos < s.size();) {
    char32_t cp = 0;
    size_t start = pos;
    if (!NextUtf8(s, pos, cp)) {
      diag.AddAt(
          line, 0, part,
          "country " + Quoted(s) + ": " + NotUtf8Words(static_cast<unsigned char>(s[start])));
      return true;
    }
  }
  return false;
}

// Capitals, blanks and - . ' & only.
bool CountryName(std::string_view n) {
  if (n.empty()) return false;
  for (char c : n) {
    if (!((c >= 'A' && c <= 'Z') || c == ' ' || c == '-' || c == '.' || c == '\'' || c == '&')) {
      return false;
    }
  }
  return true;
}

// "where: country NAME": what is wrong with NAME.
void CheckCountry(std::string_view name, int line, Diagnostics& diag) {
  if (NotUtf8Country(name, line, Part::kCountry, diag)) {
  } else if (!CountryName(name)) {
    std::string hint = HasLower(name) && CountryName(Upper(name))
                           ? ", here " + Quoted(Upper(name))
                           : std::string(" (letters, blanks and - . ' & only)");
    diag.AddAt(line, 0, Part::kCountry,
               "country " + Quoted(name) + ": write the country's name in capitals" + hint);
  } else if (name.size() <= 3) {
    diag.AddAt(line, 0, Part::kCountry,
               "country " + Quoted(name) +
                   ": a country name needs more than 3 characters, or the browser "
                   "takes it for a state or an SCF; write it out in full");
  } else if (static_cast<int>(name.size()) > kLineWidth) {
    diag.AddAt(line, 0, Part::kCountry,
               "country " + Quoted(name) + " is longer than " + std::to_string(kLineWidth) +
                   " characters");
  }
}

// "where: ST ZIP": what is wrong with the state and the ZIP code.
void CheckUsWhere(std::string_view value, std::string_view st, std::string_view zip, int line,
                  Diagnostics& diag) {
  if (zip.empty() || zip.find(' ') != std::string_view::npos) {
    diag.Add(line,
             "where: expected a state and a ZIP code (\"MA 01002\"), "
             "\"country NAME\" or \"none\", not " +
                 Quoted(value));
  } else if (!KnownState(st)) {
    diag.AddAt(
        line, 0, Part::kState,
        "unknown state " + Quoted(st) +
            (KnownState(Upper(st)) ? "; write it in capitals, " + Quoted(Upper(st))
                                   : std::string("; use the two-letter postal code in capitals")));
  } else if (!IsZip(zip)) {
    diag.AddAt(line, 0, Part::kZip,
               "ZIP code " + Quoted(zip) + " is not 5 digits (or 5 digits, \"-\" and 4 more)");
  } else if (!ZipFitsState(st, zip)) {
    std::string owner = StatesOfZip(zip);
    diag.AddAt(line, 0, Part::kZip,
               "ZIP code " + Quoted(zip) + " does not fit the state " + Quoted(st) +
                   (owner.empty() ? "; no state has ZIP codes beginning " + Quoted(zip.substr(0, 3))
                                  : "; it belongs to " + owner));
  }
}

void ParseWhere(std::string_view written, int line, SourceItem& item, Reader& r) {
  item.where_line = line;
  Location loc;
  const bool country = written.starts_with("country ") || written == "country";
  const std::string ascii = r.AsciiValue(written, line, 0, country ? Part::kCountry : Part::kLine);
  std::string_view value = ascii;
  if (value == "none") {
    loc.kind = Location::kNone;
  } else if (country) {
    std::string_view name = Trim(value.substr(7));
    loc.kind = Location::kCountry;
    loc.country = std::string(name);
    CheckCountry(name, line, r.diag);
  } else {
    auto sp = value.find(' ');
    std::string_view st = value.substr(0, sp);
    std::string_view zip = sp == std::string_view::npos ? "" : Trim(value.substr(sp + 1));
    loc.kind = Location::kUs;
    loc.state = std::string(st);
    loc.zip = std::string(zip);
    CheckUsWhere(value, st, zip, line, r.diag);
  }
  item.where = loc;
}

// Whether the keyword `kw` of an item may be added to it; when not, says
// why at `column`.
bool KeywordFits(std::string_view kw, int line, int column, const SourceItem& item,
                 Diagnostics& diag) {
  for (size_t k = 0; k < kw.size();) {
    size_t at = k;
    char32_t cp = 0;
    if (!NextUtf8(kw, k, cp)) {
      diag.AddAt(line, column, Part::kLine,
                 "keyword " + Quoted(kw) + ": " + NotUtf8Words(static_cast<unsigned char>(kw[at])));
      return false;
    }
    if (cp >= 0x80 || !KeywordChar(static_cast<unsigned char>(cp))) {
      std::string hint;
      if (HasLower(kw)) {
        bool fits = true;
        for (char c : Upper(kw)) fits = fits && KeywordChar(static_cast<unsigned char>(c));
        if (fits) hint = "; write it in capitals, " + Quoted(Upper(kw));
      }
      diag.AddAt(line, column, Part::kLine,
                 "keyword " + Quoted(kw) + ": " + CharWords(cp) +
                     " is not a keyword character (capitals, digits and - / & ! # . ;)" + hint);
      return false;
    }
  }
  if (static_cast<int>(kw.size()) > kMaxKeywordLength) {
    diag.AddAt(line, column, Part::kLine,
               "keyword " + Quoted(kw) + " has " + std::to_string(kw.size()) +
                   " characters; at most " + std::to_string(kMaxKeywordLength));
    return false;
  }
  for (const auto& have : item.keywords) {
    if (have == kw) {
      diag.AddAt(line, column, Part::kLine,
                 "keyword " + Quoted(kw) + " is given twice for this item");
      return false;
    }
  }
  return true;
}

void ParseKeywords(std::string_view written, int line, int first_column, SourceItem& item,
                   Reader& r) {
  const std::string ascii = r.AsciiValue(written, line, first_column, Part::kLine);
  std::string_view value = ascii;
  size_t i = 0;
  while (i < value.size()) {
    while (i < value.size() && (value[i] == ' ' || value[i] == '\t')) ++i;
    size_t start = i;
    while (i < value.size() && value[i] != ' ' && value[i] != '\t') ++i;
    if (i == start) break;
    std::string_view kw = value.substr(start, i - start);
    // Columns count characters; a keyword is ASCII up to its first fault.
    const int column = value.size() == written.size() ? first_column + static_cast<int>(start) : 0;
    if (KeywordFits(kw, line, column, item, r.diag)) {
      item.keywords.emplace_back(kw);
      item.keyword_lines.push_back(line);
    }
  }
}

void FinishItem(SourceItem& item, Diagnostics& diag, size_t faults_before) {
  if (item.lines.empty()) {
    diag.Add(item.line, "item has no display lines; its first line is its name");
    return;
  }
  if (item.lines[0].empty()) {
    diag.Add(item.line_numbers[0],
             "the first display line is the item's name and may not be empty");
  }
  if (item.where_line == 0) {
    diag.Add(item.line,
             "item has no \"where:\" line (a state and ZIP, \"country NAME\" or \"none\")");
  }
  auto extra = ShownLines(item);
  for (const auto& l : extra) {
    if (static_cast<int>(l.size()) > kLineWidth) {
      // Only a keyword line this long is one keyword, and keywords are shorter.
      diag.Add(item.line, "keyword line longer than " + std::to_string(kLineWidth) + " characters");
    }
  }
  size_t total = item.lines.size() + extra.size();
  if (static_cast<int>(total) > kItemBoxLines) {
    diag.Add(item.line,
             "item has " + std::to_string(total) + " display lines (" +
                 std::to_string(item.lines.size()) + " written, " + std::to_string(extra.size()) +
                 " for its keywords); the item box shows at most " + std::to_string(kItemBoxLines));
  }
  // The item must show its address, so that its place in the geography table
  // can be seen (and checked) in its text.
  if (item.where_line != 0 && diag.count == faults_before) {
    std::string text = JoinLines(item.lines);
    if (item.where.kind == Location::kUs) {
      bool shown = false;
      for (const auto& [st, zip] : UsAddresses(text)) {
        if (st == item.where.state && zip == item.where.zip) shown = true;
      }
      if (!shown) {
        diag.Add(item.where_line, "no display line shows the address \"" + item.where.state + " " +
                                      item.where.zip +
                                      "\" (the state and the ZIP code as words of a line)");
      }
    } else if (item.where.kind == Location::kCountry) {
      if (!ShowsCountry(text, item.where.country)) {
        diag.Add(item.where_line,
                 "no display line ends with the country \"" + item.where.country + "\"");
      }
    }
  }
}

}  // namespace

std::string Diagnostics::Format(int line, int column, Part part, const std::string& words) const {
  // The path is outside input too: what would act on a terminal is escaped.
  const std::string shown = ShownText(path);
  if (line <= 0) return shown + ": " + words;
  if (cells != nullptr && static_cast<size_t>(line) <= cells->lines.size()) {
    const CellMap::Origin& o = cells->lines[static_cast<size_t>(line) - 1];
    int col = o.column;
    if (part == Part::kState && cells->state) col = cells->state;
    if (part == Part::kZip && cells->zip) col = cells->zip;
    if (part == Part::kCountry && cells->country) col = cells->country;
    std::string where = shown + ":" + std::to_string(o.row);
    if (col > 0) where += ":" + std::to_string(col);
    if (o.cell_line > 0) where += ": line " + std::to_string(o.cell_line);
    return where + ": " + words;
  }
  std::string where = shown + ":" + std::to_string(line);
  if (column > 0) where += ":" + std::to_string(column);
  return where + ": " + words;
}

void Diagnostics::AddAt(int line, int column, Part part, const std::string& words) {
  if (count++ < kKept) messages.push_back(Format(line, column, part, words));
}

void Diagnostics::AddCell(int row, int column, const std::string& words) {
  if (count++ < kKept) {
    messages.push_back(ShownText(path) + ":" + std::to_string(row) + ":" + std::to_string(column) +
                       ": " + words);
  }
}

std::vector<std::string> ShownLines(const SourceItem& item) {
  std::vector<std::string> extra;
  if (item.keywords.empty()) return extra;
  if (!item.lines.empty() && !item.lines.back().empty()) extra.emplace_back();
  for (auto& l : WrapWords(item.keywords, kLineWidth)) extra.push_back(std::move(l));
  return extra;
}

std::vector<std::string> WrittenLines(const std::vector<std::string>& shown,
                                      std::vector<std::string>& keywords) {
  if (keywords.empty() || shown.empty()) return shown;
  size_t block = shown.size();
  while (block > 0 && !shown[block - 1].empty()) --block;
  if (block == 0 || block == shown.size()) return shown;
  std::set<std::string_view> have(keywords.begin(), keywords.end());
  std::set<std::string_view> seen;
  std::vector<std::string> order;
  for (size_t i = block; i < shown.size(); ++i) {
    for (auto w : Words(shown[i])) {
      if (!have.contains(w) || !seen.insert(w).second) return shown;
      order.emplace_back(w);
    }
  }
  for (const auto& k : keywords) {
    if (!seen.contains(k)) order.push_back(k);
  }
  keywords = std::move(order);
  // The empty line before the keyword lines is the tool's when the line
  // before it is not empty.
  std::vector<std::string> written(shown.begin(), shown.begin() + static_cast<long>(block));
  if (written.size() >= 2 && !written[written.size() - 2].empty()) written.pop_back();
  return written;
}

std::string SourceText(const Source& src) {
  std::string out =
      "# An edition source of volantis-edition; its format is in volantis-edition(1).\n";
  // Every value as glyphs: nothing read from an edition can end a line early.
  out += "date: " + Glyphs(src.date) + "\n";
  for (const auto& it : src.items) {
    out += "\nitem\nwhere: ";
    switch (it.where.kind) {
      case Location::kUs:
        out += Glyphs(it.where.state) + " " + Glyphs(it.where.zip);
        break;
      case Location::kCountry:
        out += "country " + Glyphs(it.where.country);
        break;
      default:
        out += "none";
        break;
    }
    out += "\n";
    if (!it.keywords.empty()) {
      out += "keywords:";
      for (const auto& k : it.keywords) out += " " + Glyphs(k);
      out += "\n";
    }
    for (const auto& l : it.lines) out += l.empty() ? "|\n" : "| " + Glyphs(l) + "\n";
  }
  return out;
}

Source ParseSource(std::string_view text, const std::string& path, Diagnostics& diag,
                   const SourceOptions& options) {
  Reader reader{options, diag, {}};
  if (text.starts_with("\xEF\xBB\xBF")) text.remove_prefix(3);  // a byte-order mark
  Source src;
  src.path = path;
  diag.path = path;
  SourceItem* cur = nullptr;
  int date_line = 0;
  int lineno = 0;
  size_t pos = 0;
  // Faults before the current item began: FinishItem looks for the address
  // in the item's lines only when the item itself had none.
  size_t faults_before_item = 0;
  auto finish = [&]() {
    if (cur != nullptr) FinishItem(*cur, diag, faults_before_item);
  };
  while (pos < text.size()) {
    size_t end = text.find('\n', pos);
    if (end == std::string_view::npos) end = text.size();
    std::string_view raw = text.substr(pos, end - pos);
    pos = end + 1;
    ++lineno;
    if (!raw.empty() && raw.back() == '\r') raw.remove_suffix(1);
    std::string_view line = Trim(raw);
    if (line.empty() || line.front() == '#') continue;

    if (line.front() == '|') {
      if (cur == nullptr) {
        diag.Add(lineno, "display line outside an item; start the item with a line \"item\"");
        continue;
      }
      size_t body_at = raw.find('|') + 1;
      std::string_view body = raw.substr(body_at);
      if (!body.empty() && body.front() == ' ') body.remove_prefix(1), ++body_at;
      while (!body.empty() && (body.back() == ' ' || body.back() == '\r')) body.remove_suffix(1);
      auto bytes =
          reader.DisplayBytes(body, lineno, static_cast<int>(body_at) + 1, cur->lines.empty());
      cur->lines.emplace_back(bytes ? *bytes : std::string(body));
      cur->line_numbers.push_back(lineno);
      continue;
    }
    if (line == "item") {
      finish();
      if (static_cast<int>(src.items.size()) == kMaxItems) {
        diag.Add(lineno, "more than " + std::to_string(kMaxItems) +
                             " items; item and name numbers are 16-bit");
        cur = nullptr;
        break;
      }
      src.items.emplace_back();
      cur = &src.items.back();
      cur->line = lineno;
      faults_before_item = diag.count;
      continue;
    }
    auto colon = line.find(':');
    std::string_view field = line.substr(0, colon);
    std::string_view value = colon == std::string_view::npos ? "" : Trim(line.substr(colon + 1));
    if (colon == std::string_view::npos) field = "";
    if (field == "date") {
      if (cur != nullptr || date_line != 0) {
        diag.Add(lineno, date_line != 0 ? "the date is given twice (first on line " +
                                              std::to_string(date_line) + ")"
                                        : "the date belongs before the first item");
        continue;
      }
      date_line = lineno;
      src.date = reader.AsciiValue(value, lineno, 0, Part::kLine);
      std::string bad;
      for (size_t at = 0; at < src.date.size() && bad.empty();) {
        char32_t cp = 0;
        size_t start = at;
        if (!NextUtf8(src.date, at, cp)) {
          bad = NotUtf8Words(static_cast<unsigned char>(src.date[start]));
        } else if (cp < 32 || cp > 126) {
          bad = CharWords(cp) + " is not printable ASCII";
        }
      }
      if (src.date.empty() || static_cast<int>(src.date.size()) > kLineWidth || !bad.empty()) {
        diag.Add(lineno, "the date must be 1 to " + std::to_string(kLineWidth) +
                             " printable ASCII characters, as \"September 18, 1992\"" +
                             (bad.empty() ? "" : ": " + bad));
      }
    } else if (field == "where" || field == "keywords") {
      if (cur == nullptr) {
        diag.Add(lineno, Quoted(field) + " outside an item; start the item with a line \"item\"");
        continue;
      }
      if (field == "where") {
        if (cur->where_line != 0) {
          diag.Add(lineno, "the item's location is given twice (first on line " +
                               std::to_string(cur->where_line) + ")");
          continue;
        }
        ParseWhere(value, lineno, *cur, reader);
      } else {
        const size_t value_at = value.empty() ? 0 : static_cast<size_t>(value.data() - raw.data());
        ParseKeywords(value, lineno, static_cast<int>(value_at) + 1, *cur, reader);
      }
    } else {
      diag.Add(lineno, "not understood: " + Quoted(line.substr(0, 40)) +
                           "; expected \"item\", \"where:\", \"keywords:\", \"date:\", a display "
                           "line starting with \"|\" or a comment starting with \"#\"");
    }
  }
  finish();
  reader.changes.Report(diag);
  if (date_line == 0) diag.Add(0, "no \"date:\" line; the edition needs its creation date");
  if (src.items.empty() && diag.empty()) diag.Add(0, "the edition has no items");
  return src;
}

}  // namespace vol::edition

#include "edition/source.h"

#include <set>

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

// Quoted for a message: a byte that is not printable ASCII is shown as \xNN,
// so that no byte of the source acts on the terminal the message is read on.
std::string Quoted(std::string_view s) { return "\"" + Printable(s) + "\""; }

std::string ByteWords(unsigned char b) {
  std::string w = "byte " + std::to_string(b);
  if (b >= 33 && b <= 126) w += " (\"" + std::string(1, static_cast<char>(b)) + "\")";
  return w;
}

// Checks one display line (after the "|"); adds its faults.
void CheckDisplayLine(std::string_view text, int line, Diagnostics& diag) {
  for (size_t i = 0; i < text.size(); ++i) {
    auto b = static_cast<unsigned char>(text[i]);
    if (!StorableByte(b)) {
      diag.Add(line, "column " + std::to_string(i + 1) + ": " + ByteWords(b) +
                         " cannot be stored in the item text file, where bytes from 123 "
                         "up stand for pairs of characters");
      return;
    }
    if (b < 32) {
      diag.Add(line, "column " + std::to_string(i + 1) + ": control character " +
                         ByteWords(b) + " in a display line");
      return;
    }
    if (b == '*' || b == ':') {
      diag.Add(line, "column " + std::to_string(i + 1) + ": \"" + std::string(1, text[i]) +
                         "\" marks a line end in the item text and cannot be shown in a line");
      return;
    }
  }
  if (static_cast<int>(text.size()) > kLineWidth) {
    diag.Add(line, "display line of " + std::to_string(text.size()) +
                       " characters; the item box shows at most " +
                       std::to_string(kLineWidth));
  }
}

void ParseWhere(std::string_view value, int line, SourceItem& item, Diagnostics& diag) {
  item.where_line = line;
  Location loc;
  if (value == "none") {
    loc.kind = Location::kNone;
  } else if (value.starts_with("country ") || value == "country") {
    std::string_view name = Trim(value.substr(7));
    loc.kind = Location::kCountry;
    loc.country = std::string(name);
    bool ok = !name.empty();
    for (char c : name) {
      if (!((c >= 'A' && c <= 'Z') || c == ' ' || c == '-' || c == '.' || c == '\'' ||
            c == '&')) {
        ok = false;
      }
    }
    if (!ok) {
      diag.Add(line, "country " + Quoted(name) +
                         ": write the country's name in capitals (letters, blanks and "
                         "- . ' & only)");
    } else if (name.size() <= 3) {
      diag.Add(line, "country " + Quoted(name) +
                         ": a country name needs more than 3 characters, or the browser "
                         "takes it for a state or an SCF; write it out in full");
    } else if (static_cast<int>(name.size()) > kLineWidth) {
      diag.Add(line, "country " + Quoted(name) + " is longer than " +
                         std::to_string(kLineWidth) + " characters");
    }
  } else {
    // "ST ZIP"
    auto sp = value.find(' ');
    std::string_view st = value.substr(0, sp);
    std::string_view zip = sp == std::string_view::npos ? "" : Trim(value.substr(sp + 1));
    loc.kind = Location::kUs;
    loc.state = std::string(st);
    loc.zip = std::string(zip);
    if (zip.empty() || zip.find(' ') != std::string_view::npos) {
      diag.Add(line, "where: expected a state and a ZIP code (\"MA 01002\"), "
                     "\"country NAME\" or \"none\", not " + Quoted(value));
    } else if (!KnownState(st)) {
      diag.Add(line, "unknown state " + Quoted(st) +
                         "; use the two-letter postal code in capitals");
    } else if (!IsZip(zip)) {
      diag.Add(line, "ZIP code " + Quoted(zip) +
                         " is not 5 digits (or 5 digits, \"-\" and 4 more)");
    } else if (!ZipFitsState(st, zip)) {
      std::string owner = StatesOfZip(zip);
      diag.Add(line, "ZIP code " + Quoted(zip) + " does not fit the state " + Quoted(st) +
                         (owner.empty() ? "; no state has ZIP codes beginning " +
                                              Quoted(zip.substr(0, 3))
                                        : "; it belongs to " + owner));
    }
  }
  item.where = loc;
}

void ParseKeywords(std::string_view value, int line, SourceItem& item, Diagnostics& diag) {
  size_t i = 0;
  while (i < value.size()) {
    while (i < value.size() && (value[i] == ' ' || value[i] == '\t')) ++i;
    size_t start = i;
    while (i < value.size() && value[i] != ' ' && value[i] != '\t') ++i;
    if (i == start) break;
    std::string_view kw = value.substr(start, i - start);
    bool ok = true;
    for (size_t k = 0; k < kw.size(); ++k) {
      auto b = static_cast<unsigned char>(kw[k]);
      if (!KeywordChar(b)) {
        diag.Add(line, "keyword " + Quoted(kw) + ": " + ByteWords(b) +
                           " is not a keyword character (capitals, digits and - / & ! # . ;)");
        ok = false;
        break;
      }
    }
    if (ok && static_cast<int>(kw.size()) > kMaxKeywordLength) {
      diag.Add(line, "keyword " + Quoted(kw) + " has " + std::to_string(kw.size()) +
                         " characters; at most " + std::to_string(kMaxKeywordLength));
      ok = false;
    }
    if (ok) {
      for (const auto& have : item.keywords) {
        if (have == kw) {
          diag.Add(line, "keyword " + Quoted(kw) + " is given twice for this item");
          ok = false;
          break;
        }
      }
    }
    if (ok) {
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
    diag.Add(item.line_numbers[0], "the first display line is the item's name and may not be empty");
  }
  if (item.where_line == 0) {
    diag.Add(item.line, "item has no \"where:\" line (a state and ZIP, \"country NAME\" or \"none\")");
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
    diag.Add(item.line, "item has " + std::to_string(total) + " display lines (" +
                            std::to_string(item.lines.size()) + " written, " +
                            std::to_string(extra.size()) +
                            " for its keywords); the item box shows at most " +
                            std::to_string(kItemBoxLines));
  }
  // The item must show its address, so that its place in the geography table
  // can be seen (and checked) in its text.
  if (item.where_line != 0 && diag.messages.size() == faults_before) {
    std::string text = JoinLines(item.lines);
    if (item.where.kind == Location::kUs) {
      bool shown = false;
      for (const auto& [st, zip] : UsAddresses(text)) {
        if (st == item.where.state && zip == item.where.zip) shown = true;
      }
      if (!shown) {
        diag.Add(item.where_line, "no display line shows the address \"" + item.where.state +
                                      " " + item.where.zip +
                                      "\" (the state and the ZIP code as words of a line)");
      }
    } else if (item.where.kind == Location::kCountry) {
      if (!ShowsCountry(text, item.where.country)) {
        diag.Add(item.where_line, "no display line ends with the country \"" +
                                      item.where.country + "\"");
      }
    }
  }
}

}  // namespace

void Diagnostics::Add(int line, const std::string& words) {
  // The path is outside input too: its control bytes are shown as \xNN.
  const std::string shown = Printable(path);
  if (line > 0) {
    messages.push_back(shown + ":" + std::to_string(line) + ": " + words);
  } else {
    messages.push_back(shown + ": " + words);
  }
}

std::vector<std::string> ShownLines(const SourceItem& item) {
  std::vector<std::string> extra;
  if (item.keywords.empty()) return extra;
  if (!item.lines.empty() && !item.lines.back().empty()) extra.emplace_back();
  for (auto& l : WrapWords(item.keywords, kLineWidth)) extra.push_back(std::move(l));
  return extra;
}

Source ParseSource(std::string_view text, const std::string& path, Diagnostics& diag) {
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
      std::string_view body = raw.substr(raw.find('|') + 1);
      if (!body.empty() && body.front() == ' ') body.remove_prefix(1);
      while (!body.empty() && (body.back() == ' ' || body.back() == '\r')) body.remove_suffix(1);
      CheckDisplayLine(body, lineno, diag);
      cur->lines.emplace_back(body);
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
      faults_before_item = diag.messages.size();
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
      src.date = std::string(value);
      bool ok = !value.empty() && static_cast<int>(value.size()) <= kLineWidth;
      for (char c : value) {
        auto b = static_cast<unsigned char>(c);
        if (b < 32 || b > 126) ok = false;
      }
      if (!ok) {
        diag.Add(lineno, "the date must be 1 to " + std::to_string(kLineWidth) +
                             " printable ASCII characters, as \"September 18, 1992\"");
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
        ParseWhere(value, lineno, *cur, diag);
      } else {
        ParseKeywords(value, lineno, *cur, diag);
      }
    } else {
      diag.Add(lineno, "not understood: " + Quoted(line.substr(0, 40)) +
                           "; expected \"item\", \"where:\", \"keywords:\", \"date:\", a display "
                           "line starting with \"|\" or a comment starting with \"#\"");
    }
  }
  finish();
  if (date_line == 0) diag.Add(0, "no \"date:\" line; the edition needs its creation date");
  if (src.items.empty() && diag.empty()) diag.Add(0, "the edition has no items");
  return src;
}

}  // namespace vol::edition

/*
 * Reads the text form of an edition into a Source, writes a Source back as text, and collects the
 * faults and notes met on the way. ParseSource cuts the input into lines for SourceReader::Line,
 * which passes each to the handler of its kind; an item is judged as a whole only when the next
 * "item" line or Finish closes it. Faults go to one shared Diagnostics and reading goes on, so one
 * run can report many; only a passed limit ends it early. Faulty values stay in the Source, so a
 * caller must look at the Diagnostics before using it. Lines come in order, and Finish once, last.
 */
#include "edition/source.h"

#include <algorithm>
#include <map>
#include <optional>
#include <set>
#include <unordered_map>

#include "edition/chars.h"
#include "edition/csv.h"
#include "edition/item_id.h"
#include "edition/states.h"
#include "edition/text.h"
#include "edition/words_source.h"

namespace vol::edition {
namespace {

// The result is a view into the bytes of `s`, not a copy. Field depends on that when it works out
// a column from the distance between two views. A carriage return is dropped only at the end,
// where a line ending leaves it.
std::string_view Trim(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r')) {
    s.remove_suffix(1);
  }
  return s;
}

// Quoted for a message: visible characters as they are, every other byte
// as \xNN, so that no byte of the source acts on the terminal the message
// is read on; a long text is cut.
std::string Quoted(std::string_view s) { return QuotedText(s); }

// Folds ASCII letters only. The bytes of a longer UTF-8 character are all 0x80 or above, so they
// pass unchanged and folding cannot break a character.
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

// The byte is shown as two hex digits, the high half first: 0xE9 gives 14 and 9, so the message
// says \xE9.
std::string NotUtf8Words(unsigned char b) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  return std::string("byte \\x") + kHex[b >> 4] + kHex[b & 15] +
         " is not part of a UTF-8 character; save the source as UTF-8 text";
}

// The first fault of `s` as UTF-8, or empty.
std::string Utf8Fault(std::string_view s) {
  // NextUtf8 moves `pos` on, so the start is kept to name the byte at which decoding failed. The
  // caller gets the first fault only; the rest of the text is not looked at.
  for (size_t pos = 0; pos < s.size();) {
    char32_t cp = 0;
    const size_t start = pos;
    if (!NextUtf8(s, pos, cp)) return NotUtf8Words(static_cast<unsigned char>(s[start]));
  }
  return "";
}

// Words for the message only: LineByte decides what is stored, so a change to the set of bytes
// there needs the same change here.
constexpr const char* kStorable =
    "an item text holds blanks, letters, digits and ! \" # $ % & ' ( ) + , - . / ; "
    "< = > ? @ [ \\ ] ^ _ `";

// True for a byte that a display line stores as itself: every byte the
// browser shows as a character of the line (the line marks "*" and ":"
// end lines, bytes above 122 stand for pairs of letters).
bool LineByte(int b) {
  // A negative `b` means the character has no byte. It is refused before the cast, which would
  // turn -1 into 255 and ask about a byte nobody meant.
  return b >= 0 && StorableByte(static_cast<unsigned char>(b)) && b != '*' && b != ':';
}

// What --ascii wrote differently: each character once, where it was first
// met and how often.
struct Changes {
  // One character and its spelling. The full words are the key, so the same character met in a
  // keyword and in a display line is counted together, under the place where it was first met.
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
    // The index holds positions in `list`, which keeps the order of first meeting for the report.
    // emplace leaves an entry that is already there alone, so a character met again only raises
    // its count.
    auto [it, fresh] = index.emplace(words, list.size());
    if (fresh) list.push_back({diag.Format(line, column, part, words), words, 0});
    ++list[it->second].times;
  }
  void Report(Diagnostics& diag) const {
    // At most kKept characters get a note of their own; one last note says how many more there
    // were, so that a long text in another script does not flood the output.
    for (size_t i = 0; i < list.size() && i < Diagnostics::kKept; ++i) {
      const Change& c = list[i];
      diag.Note(c.place + (c.times > 1 ? " (" + std::to_string(c.times) + " times)" : ""));
    }
    if (list.size() > Diagnostics::kKept) {
      diag.Note("... and " + std::to_string(list.size() - Diagnostics::kKept) +
                " more characters written differently");
    }
  }
};

// Why a character cannot stand in a display line.
std::string UnstorableWords(char32_t cp) {
  // These two are tested first because they are ordinary visible characters: LineByte refuses them
  // for their meaning in the item text, and the general words below would not say so.
  if (cp == '*' || cp == ':') {
    return "\"" + std::string(1, static_cast<char>(cp)) +
           "\" marks a line end in the item text and cannot be shown in a line";
  }
  if (cp < 32 || cp == 0x7F || (InvisibleChar(cp) && cp != 0xA0)) {
    return "control character " + CharWords(cp) + " in a display line";
  }
  std::string words = CharWords(cp) + " cannot be stored in an item text; " + kStorable;
  if (cp >= 0x80) {
    const std::string to = AsciiFor(cp);
    if (!to.empty()) words += " (--ascii writes it as \"" + to + "\")";
  }
  return words;
}

// The text of an item that tells it from every other: its location, its
// keywords and its lines.
std::string ItemKey(const SourceItem& item) {
  // A line break ends each part and a blank ends each keyword, so that neighbours cannot run
  // together: the keywords AB and C give "AB C ", while A and BC give "A BC ". Keywords and lines
  // count in the order given, so the same keywords in another order make another key.
  std::string key = std::to_string(item.where.kind) + "\n" + item.where.state + "\n" +
                    item.where.zip + "\n" + item.where.country + "\n";
  for (const auto& k : item.keywords) key += k + " ";
  key += "\n";
  for (const auto& l : item.lines) key += l + "\n";
  // Two items of their own ids are two items, alike or not.
  if (item.record) key += "id " + item.record->id;
  return key;
}

}  // namespace

// The state of one reading. Most of it belongs to the item in hand and starts anew in NewItem; the
// ids, the item keys, the changes and the date last for the whole source. `options` and `diag` are
// references, so both must outlive the reader.
struct SourceReader::Impl {
  const SourceOptions& options;
  Diagnostics& diag;
  Changes changes;
  Source src;
  // Points into src.items, or is null before the first item. The vector may move its elements when
  // it grows, so NewItem, the one place that adds an item, sets this again right after.
  SourceItem* cur = nullptr;
  int date_line = 0;
  bool date_given = false;
  bool stopped = false;
  // Faults before the current item began, and whether its "where:" line
  // had none: the address is looked for in the lines only then.
  size_t faults_before_item = 0;
  bool where_ok = false;
  WordsReader words;  // the edition's own words, before the first item
  // Bytes the current item takes so far: each kept line and each keyword counts its length plus
  // one. DisplayLine and AddKeyword both add to it and both stop the reading once it passes
  // kMaxItemTextBytes.
  size_t item_bytes = 0;
  int lines_beyond = 0;  // display lines past those the item box could show
  // Names whose leading blanks were dropped: how many, and the first.
  int names_trimmed = 0;
  std::string first_trimmed;
  // Items by the hash of their text, to find an item given twice.
  std::unordered_multimap<size_t, size_t> items_by_key;
  size_t twice = 0;  // items given twice
  // The current item's record ("id:" and "record:" lines), and the ids
  // given so far with the line of each.
  std::shared_ptr<Record> rec;
  std::map<std::string, int> ids;

  Impl(const SourceOptions& o, Diagnostics& d) : options(o), diag(d) { words.SpellAscii(o.ascii); }

  // True for kNames as well as kAll: keywords, states and countries are folded under either
  // setting. The two differ only for display lines, where kNames folds just the first line of an
  // item.
  bool folds() const { return options.upper != SourceOptions::Upper::kNone; }

  // Ends the reading at `line` with `words`.
  void Stop(int line, const std::string& words) {
    // Once `stopped` is set, Line returns false and Finish no longer checks the item in hand,
    // since an item cut off in the middle would give faults that are not its own.
    diag.Add(line, words + "; reading stops here");
    stopped = true;
  }

  // With `ascii`, every character outside ASCII of a keyword or location
  // value is written as its ASCII spelling where there is one.
  std::string AsciiValue(std::string_view value, int line, int first_column, Part part) {
    // Without the option the value goes on as written, and the checks of each field report what
    // does not fit. Bytes that are not UTF-8 are copied too, so that the later UTF-8 check can
    // name them.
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
      // Counts characters of the source, not bytes of `out`: a character spelled with two letters
      // still moves the column by one, so a note points at the place in the file as written.
      ++column;
    }
    return out;
  }

  // The item text bytes of one character of a display line, or nullopt.
  std::optional<std::string> CharBytes(char32_t cp, int line, int column) {
    // Invisible characters are given no byte even if the glyph table has one, so none slips into a
    // line unseen. The no-break space (0xA0) is let through to the table.
    const int b = InvisibleChar(cp) && cp != 0xA0 ? -1 : ByteOfGlyph(cp);
    if (LineByte(b)) return std::string(1, static_cast<char>(b));
    if (!options.ascii || cp < 0x80) return std::nullopt;
    const std::string to = AsciiFor(cp);
    if (to.empty()) return std::nullopt;
    // A spelling is taken whole or not at all: if one of its characters cannot stand in a line,
    // the source character is reported as a fault and no change is noted for it.
    for (char c : to) {
      if (static_cast<unsigned char>(c) < 32 || !LineByte(static_cast<unsigned char>(c))) {
        return std::nullopt;
      }
    }
    changes.Add(diag, line, column, Part::kLine, cp, to);
    return to;
  }

  // The item text bytes of one display line as written (UTF-8), or nullopt
  // after adding its faults: each character that cannot be stored once,
  // then a line too long and a name in lower case. `first_column` is the
  // column of the line's first character in the source line.
  std::optional<std::string> DisplayBytes(std::string_view text, int line, int first_column,
                                          bool is_name) {
    std::string bytes;
    // Holds the words of each fault of this line, so a bad character that occurs five times in it
    // is reported once. Whether it is empty also tells, below, if the line can be stored at all.
    std::set<std::string> reported;
    int column = first_column;
    for (size_t pos = 0; pos < text.size(); ++column) {
      char32_t cp = 0;
      const size_t start = pos;
      std::string words;
      if (!NextUtf8(text, pos, cp)) {
        words = NotUtf8Words(static_cast<unsigned char>(text[start]));
      } else if (auto b = CharBytes(cp, line, column)) {
        bytes += *b;
        continue;
      } else {
        words = UnstorableWords(cp);
      }
      if (reported.insert(words).second) {
        // The group is named by the character's words, so the same character on many lines becomes
        // one message, which FinishGroups completes with the list of lines.
        diag.AddGrouped("character " + words, line, column, Part::kLine, words, words);
      }
    }
    while (!bytes.empty() && bytes.back() == ' ') bytes.pop_back();  // as written ones
    // Folding comes after the conversion, so that small letters brought in by an ASCII spelling
    // are folded too, and before the test for lower case, which then has nothing to find in a
    // folded name.
    if (options.upper == SourceOptions::Upper::kAll ||
        (is_name && options.upper == SourceOptions::Upper::kNames)) {
      bytes = Upper(bytes);
    }
    bool ok = reported.empty();
    // The length is that of the stored bytes, not of the UTF-8 text: a character of two UTF-8
    // bytes that is stored as one counts as one here.
    if (static_cast<int>(bytes.size()) > kLineWidth) {
      diag.Add(line, "display line of " + std::to_string(bytes.size()) +
                         " characters; the item box shows at most " + std::to_string(kLineWidth));
      ok = false;
    }
    if (is_name && HasLower(bytes)) {
      size_t at = 0;
      while (!(bytes[at] >= 'a' && bytes[at] <= 'z')) ++at;
      diag.AddGrouped("lower-case name", line,
                      reported.empty() ? first_column + static_cast<int>(at) : 0, Part::kLine,
                      // The name as written: a character it could not store is shown,
                      // not left out.
                      "the name " + Quoted(reported.empty() ? std::string_view(bytes) : text) +
                          " has lower-case letters, but the find turns what is typed into "
                          "capitals and could never reach it; write the name in capitals, or "
                          "give --upper to fold every name to capitals",
                      std::string("names in lower case ") + kPlaces +
                          ": the find turns what is typed into capitals and could never reach "
                          "them; write them in capitals, or --upper folds them");
      ok = false;
    }
    if (!ok) return std::nullopt;
    return bytes;
  }

  void DisplayLine(std::string_view raw, int lineno);
  void NewItem(int lineno);
  void Field(std::string_view raw, std::string_view line, int lineno);
  void ParseWhere(std::string_view written, int line);
  void ParseCountry(std::string_view name, int line);
  void ParseUs(std::string_view value, int line);
  void ParseKeywords(std::string_view written, int line, int first_column);
  std::string KeywordFault(std::string_view kw);
  void AddKeyword(std::string_view kw, int line, int column);
  void FinishItem();
  void RecordField(std::string_view field, std::string_view value, int lineno);
  void CheckShowsWhere(const SourceItem& item);
  void CheckGivenOnce(const SourceItem& item);
  void TakeDate(std::string_view value, int lineno);
};

void SourceReader::Impl::DisplayLine(std::string_view raw, int lineno) {
  // Without a current item there is nothing to add the line to. Each such line is a fault of its
  // own and the reading goes on.
  if (cur == nullptr) {
    diag.Add(lineno, "display line outside an item; start the item with a line \"item\"");
    return;
  }
  // Kept and merely counted lines are added up, since `lines` stops growing a little past the item
  // box. Without `lines_beyond` this limit could not be reached by an item with far too many
  // lines.
  if (static_cast<int>(cur->lines.size()) + lines_beyond == kLineTableCapacity) {
    return Stop(lineno, "the item has more than " + std::to_string(kLineTableCapacity) +
                            " display lines, more than the browser can take");
  }
  // `raw` still has its leading blanks, so the bar is searched for. In "  | AB" it is at index 2;
  // body_at becomes 3, then 4 after the one blank that belongs to the mark, and the text starts in
  // column 5. Only that one blank is dropped, so a line may be indented by writing more.
  size_t body_at = raw.find('|') + 1;
  std::string_view body = raw.substr(body_at);
  if (!body.empty() && body.front() == ' ') body.remove_prefix(1), ++body_at;
  while (!body.empty() && (body.back() == ' ' || body.back() == '\r')) body.remove_suffix(1);
  const bool is_name = cur->lines.empty();
  if (is_name && !body.empty() && (body.front() == ' ' || body.front() == '\t')) {
    // A name that begins with a blank sorts before every other and the
    // NAME find, which drops the blanks around what is typed, never
    // reaches it: the blanks go, and a note says so.
    if (names_trimmed++ == 0)
      first_trimmed = diag.Format(lineno, static_cast<int>(body_at) + 1, Part::kLine, "");
    while (!body.empty() && (body.front() == ' ' || body.front() == '\t')) {
      body.remove_prefix(1), ++body_at;
    }
  }
  // Converted even when the line will not be kept, so that the faults in its characters are
  // reported in the same run.
  auto bytes = DisplayBytes(body, lineno, static_cast<int>(body_at) + 1, is_name);
  if (static_cast<int>(cur->lines.size()) > kItemBoxLines) {
    // Too many for the item box already, which is a fault: counted, not kept.
    ++lines_beyond;
    return;
  }
  // A faulty line is kept as written rather than dropped. The lines then stay in step with
  // `line_numbers`, the next line is not taken for the name, and the address check can still find
  // an address in it.
  cur->lines.emplace_back(bytes ? *bytes : std::string(body));
  cur->line_numbers.push_back(lineno);
  item_bytes += cur->lines.back().size() + 1;
  if (item_bytes > static_cast<size_t>(kMaxItemTextBytes)) {
    Stop(lineno, "the item holds more than " + std::to_string(kMaxItemTextBytes) +
                     " bytes, more than an item text can");
  }
}

void SourceReader::Impl::NewItem(int lineno) {
  // Closes the item before: its checks need all of its lines and its record, so they must run
  // before the state below is reset and before src.items grows.
  FinishItem();
  cur = nullptr;
  if (static_cast<int>(src.items.size()) == kMaxItems) {
    return Stop(lineno, "more than " + std::to_string(kMaxItems) +
                            " items; item and name numbers are 16-bit");
  }
  src.items.emplace_back();
  cur = &src.items.back();
  // Lets go of the last item's record, which that item still shares. Without this the next "id:"
  // or "record:" line would be written into the item before.
  rec.reset();
  cur->line = lineno;
  faults_before_item = diag.count;
  where_ok = false;
  item_bytes = 0;
  lines_beyond = 0;
}

void SourceReader::Impl::TakeDate(std::string_view value, int lineno) {
  date_line = lineno;
  date_given = true;
  src.date = AsciiValue(value, lineno, 0, Part::kLine);
  std::string bad = Utf8Fault(src.date);
  // Runs only when the whole text is valid UTF-8, so the result of NextUtf8 need not be looked at.
  // The first character outside 32 to 126 ends the loop and is named in the fault.
  for (size_t at = 0; at < src.date.size() && bad.empty();) {
    char32_t cp = 0;
    NextUtf8(src.date, at, cp);
    if (cp < 32 || cp > 126) bad = CharWords(cp) + " is not printable ASCII";
  }
  if (src.date.empty() || static_cast<int>(src.date.size()) > kLineWidth || !bad.empty()) {
    diag.Add(lineno, "the date must be 1 to " + std::to_string(kLineWidth) +
                         " printable ASCII characters, as \"September 18, 1992\"" +
                         (bad.empty() ? "" : ": " + bad));
  }
}

void SourceReader::Impl::Field(std::string_view raw, std::string_view line, int lineno) {
  // A line without a colon gives an empty field name, which matches no field and ends in the
  // message for lines not understood.
  const auto colon = line.find(':');
  const std::string_view field = colon == std::string_view::npos ? "" : line.substr(0, colon);
  const std::string_view value =
      colon == std::string_view::npos ? "" : Trim(line.substr(colon + 1));
  if (field == "date") {
    if (cur != nullptr || date_given) {
      return diag.Add(
          lineno, date_given ? "the date is given twice (first on " + diag.Place(date_line) + ")"
                             : "the date belongs before the first item");
    }
    return TakeDate(value, lineno);
  }
  if ((field == "id" || field == "record") && cur != nullptr) {
    return RecordField(field, value, lineno);
  }
  if (field != "where" && field != "keywords") {
    return diag.Add(lineno,
                    "not understood: " + Quoted(line.substr(0, 40)) +
                        "; expected \"item\", \"where:\", \"keywords:\", \"id:\", "
                        "\"record:\", \"date:\", a "
                        "display line starting with \"|\", the edition's own words "
                        "(\"title\", \"credit\", \"entries\", \"page NAME\" and \"> \" lines) or a "
                        "comment starting with \"#\"");
  }
  if (cur == nullptr) {
    return diag.Add(lineno,
                    Quoted(field) + " outside an item; start the item with a line \"item\"");
  }
  if (field == "keywords") {
    // Works only because `value` is a view into the bytes of `raw`: a copy made on the way from
    // Line to here would make the difference meaningless. An empty value may be a view of a
    // literal instead, so it is not measured.
    const size_t value_at = value.empty() ? 0 : static_cast<size_t>(value.data() - raw.data());
    return ParseKeywords(value, lineno, static_cast<int>(value_at) + 1);
  }
  if (cur->where_line != 0) {
    return diag.Add(lineno, "the item's location is given twice (first on " +
                                diag.Place(cur->where_line) + ")");
  }
  // A rise in the count of faults shows that ParseWhere found one. This holds as long as
  // ParseWhere does not report through AddGrouped, which leaves the count as it is when a group
  // gets a further line.
  const size_t before = diag.count;
  ParseWhere(value, lineno);
  where_ok = diag.count == before;
}

void SourceReader::Impl::ParseWhere(std::string_view written, int line) {
  // Set before the value is looked at, so that a faulty location is not also reported as missing
  // by FinishItem, and a second "where:" line is still refused.
  cur->where_line = line;
  const bool country = written.starts_with("country ") || written == "country";
  const std::string ascii = AsciiValue(written, line, 0, country ? Part::kCountry : Part::kLine);
  const std::string_view value = ascii;
  if (value == "none") {
    cur->where = Location{};
  } else if (country) {
    ParseCountry(Trim(value.substr(7)), line);
  } else {
    ParseUs(value, line);
  }
}

void SourceReader::Impl::ParseCountry(std::string_view written, int line) {
  // The location is stored before it is checked, faults and all; where_ok then keeps
  // CheckShowsWhere from looking for a country that was refused.
  const std::string name = folds() ? Upper(written) : std::string(written);
  cur->where.kind = Location::kCountry;
  cur->where.country = name;
  auto fits = [](std::string_view n) {
    if (n.empty()) return false;
    for (char c : n) {
      if (!((c >= 'A' && c <= 'Z') || c == ' ' || c == '-' || c == '.' || c == '\'' || c == '&')) {
        return false;
      }
    }
    return true;
  };
  // The tests go from the most basic to the most particular, and only the first that fails is
  // reported: characters that cannot be read, then letters that do not belong, then the length.
  if (const std::string bad = Utf8Fault(name); !bad.empty()) {
    diag.AddAt(line, 0, Part::kCountry, "country " + Quoted(name) + ": " + bad);
  } else if (!fits(name)) {
    const std::string hint = HasLower(name) && fits(Upper(name))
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

// "ST ZIP"
void SourceReader::Impl::ParseUs(std::string_view value, int line) {
  // For "MA 01002" the state is "MA" and the ZIP code "01002"; more blanks between them are
  // trimmed. With no blank the ZIP code is empty, and with a third word it still holds a blank:
  // both get the message that explains the forms of the line.
  const auto sp = value.find(' ');
  const std::string st = folds() ? Upper(value.substr(0, sp)) : std::string(value.substr(0, sp));
  const std::string_view zip = sp == std::string_view::npos ? "" : Trim(value.substr(sp + 1));
  cur->where.kind = Location::kUs;
  cur->where.state = st;
  cur->where.zip = std::string(zip);
  if (zip.empty() || zip.find(' ') != std::string_view::npos) {
    diag.Add(line,
             "where: expected a state and a ZIP code (\"MA 01002\"), \"country NAME\" or "
             "\"none\", not " +
                 Quoted(value));
  } else if (!KnownState(st)) {
    // The capitals are offered only when they would make a known state; otherwise the message asks
    // for the postal code, since folding would not help.
    diag.AddAt(line, 0, Part::kState,
               "unknown state " + Quoted(st) +
                   (KnownState(Upper(st))
                        ? "; write it in capitals, " + Quoted(Upper(st)) + " (or give --upper)"
                        : std::string("; use the two-letter postal code in capitals")));
  } else if (!IsZip(zip)) {
    diag.AddAt(line, 0, Part::kZip,
               "ZIP code " + Quoted(zip) + " is not 5 digits (or 5 digits, \"-\" and 4 more)");
  } else if (!ZipFitsState(st, zip)) {
    const std::string owner = StatesOfZip(zip);
    diag.AddAt(line, 0, Part::kZip,
               "ZIP code " + Quoted(zip) + " does not fit the state " + Quoted(st) +
                   (owner.empty() ? "; no state has ZIP codes beginning " + Quoted(zip.substr(0, 3))
                                  : "; it belongs to " + owner));
  }
}

// Why `kw` is no keyword, or empty.
std::string SourceReader::Impl::KeywordFault(std::string_view kw) {
  // Must come first: the loop below does not look at the result of NextUtf8, and the messages
  // after it take the keyword for readable text.
  if (const std::string bad = Utf8Fault(kw); !bad.empty()) {
    return "keyword " + Quoted(kw) + ": " + bad;
  }
  for (size_t k = 0; k < kw.size();) {
    char32_t cp = 0;
    NextUtf8(kw, k, cp);
    if (cp < 0x80 && KeywordChar(static_cast<unsigned char>(cp))) continue;
    std::string hint;
    // Capitals are suggested only if the whole keyword would then be good. For "ab*" they would
    // not help, so the message names the character and stops there, provided * is no keyword
    // character.
    if (HasLower(kw)) {
      bool fits = true;
      for (char c : Upper(kw)) fits = fits && KeywordChar(static_cast<unsigned char>(c));
      if (fits) hint = "; write it in capitals, " + Quoted(Upper(kw)) + " (or give --upper)";
    }
    return "keyword " + Quoted(kw) + ": " + CharWords(cp) +
           " is not a keyword character (capitals, digits and - / & ! # . ;)" + hint;
  }
  if (static_cast<int>(kw.size()) > kMaxKeywordLength) {
    return "keyword " + Quoted(kw) + " has " + std::to_string(kw.size()) + " characters; at most " +
           std::to_string(kMaxKeywordLength);
  }
  // Compared after any folding, so with --upper "abc" and "ABC" in one item are the same keyword
  // given twice. The comparison covers all "keywords:" lines of the item, not just this one.
  for (const auto& have : cur->keywords) {
    if (have == kw) return "keyword " + Quoted(kw) + " is given twice for this item";
  }
  return "";
}

void SourceReader::Impl::AddKeyword(std::string_view kw, int line, int column) {
  if (const std::string fault = KeywordFault(kw); !fault.empty()) {
    // The kind of fault is read from its wording: KeywordFault writes this phrase only when
    // capitals alone would mend the keyword. Whoever rewords the hint there must change the search
    // here too, or these faults are no longer grouped.
    if (fault.find("(or give --upper)") != std::string::npos) {
      return diag.AddGrouped("lower-case keyword", line, column, Part::kLine, fault,
                             std::string("keywords in lower case ") + kPlaces +
                                 ": keywords are written in capitals; write them so, or "
                                 "--upper folds them");
    }
    return diag.AddAt(line, column, Part::kLine, fault);
  }
  cur->keywords.emplace_back(kw);
  cur->keyword_lines.push_back(line);
  item_bytes += kw.size() + 1;
  if (item_bytes > static_cast<size_t>(kMaxItemTextBytes)) {
    Stop(line, "the item holds more than " + std::to_string(kMaxItemTextBytes) +
                   " bytes, more than an item text can");
  }
}

void SourceReader::Impl::ParseKeywords(std::string_view written, int line, int first_column) {
  // The ASCII spelling comes before the folding, because Upper knows ASCII letters only: a
  // spelling in small letters has to be there before it can be turned into capitals.
  const std::string ascii = AsciiValue(written, line, first_column, Part::kLine);
  const std::string value = folds() ? Upper(ascii) : ascii;
  // AddKeyword may stop the reading when the item grows too large, so `stopped` is tested before
  // each keyword; the rest of the line is then left alone.
  for (size_t i = 0; i < value.size() && !stopped;) {
    while (i < value.size() && (value[i] == ' ' || value[i] == '\t')) ++i;
    const size_t start = i;
    while (i < value.size() && value[i] != ' ' && value[i] != '\t') ++i;
    if (i == start) break;
    // Columns count characters; a keyword is ASCII up to its first fault.
    const int column = value.size() == written.size() ? first_column + static_cast<int>(start) : 0;
    AddKeyword(std::string_view(value).substr(start, i - start), line, column);
  }
}

// An "id:" line or a "record: FIELD VALUE" line of the item's record, its
// value as written (UTF-8).
void SourceReader::Impl::RecordField(std::string_view field, std::string_view value, int lineno) {
  // The record is made by the first "id:" or "record:" line and shared with the item, so later
  // lines fill it through `rec`. It is there even if that first line turns out faulty, perhaps
  // with nothing in it.
  if (!rec) {
    rec = std::make_shared<Record>();
    cur->record = rec;
  }
  if (const std::string bad = Utf8Fault(value); !bad.empty()) {
    return diag.Add(lineno, std::string(field) + ": " + bad);
  }
  if (field == "id") {
    // Tested before the id is entered in `ids`, so that a refused second id does not reserve a
    // name which another item may rightly use.
    if (!rec->id.empty()) return diag.Add(lineno, "the item's id is given twice");
    if (const std::string fault = GivenIdFault(value); !fault.empty()) {
      return diag.Add(lineno, "id " + Quoted(value) + ": " + fault);
    }
    if (auto [at, fresh] = ids.emplace(std::string(value), lineno); !fresh) {
      return diag.Add(lineno, "the id " + Quoted(value) + " is the item's at " +
                                  diag.Place(at->second) + " too; each item has an id of its own");
    }
    rec->id = std::string(value);
    return;
  }
  const size_t blank = value.find(' ');
  const std::string_view key = value.substr(0, blank);
  const std::string text(blank == std::string_view::npos ? "" : Trim(value.substr(blank + 1)));
  // Where the value of a field goes: each row sets one of the two member pointers. `one` holds a
  // single value and is refused the second time; `many` takes a value from each line.
  struct One {
    const char* key;
    std::string Record::*one;
    std::vector<std::string> Record::*many;
  };
  static const One kFields[] = {
      {"name", &Record::name, nullptr},         {"given", &Record::given, nullptr},
      {"family", &Record::family, nullptr},     {"street", nullptr, &Record::street},
      {"city", &Record::city, nullptr},         {"region", &Record::region, nullptr},
      {"postcode", &Record::postcode, nullptr}, {"country", &Record::country, nullptr},
      {"phone", nullptr, &Record::phones},      {"email", nullptr, &Record::emails},
      {"web", nullptr, &Record::webs},          {"note", nullptr, &Record::notes},
  };
  if (text.empty()) return diag.Add(lineno, "record: " + Quoted(key) + " without a value");
  if (key == "kind") {
    if (text != "person" && text != "organisation") {
      return diag.Add(lineno, "record: kind " + Quoted(text) + ": person or organisation");
    }
    rec->person = text == "person";
    rec->organisation = !rec->person;
    return;
  }
  for (const One& f : kFields) {
    if (key != f.key) continue;
    // The value is tried as the name of an empty record, so RecordFault judges this text alone.
    // The item's own record is changed only afterwards and never takes a faulty value.
    Record probe;
    probe.name = text;
    if (const std::string fault = RecordFault(probe); !fault.empty()) {
      return diag.Add(lineno, "record: " + std::string(key) + ": " + fault);
    }
    if (f.many != nullptr) {
      ((*rec).*(f.many)).push_back(text);
    } else if (!((*rec).*(f.one)).empty()) {
      diag.Add(lineno, "record: " + std::string(key) + " is given twice");
    } else {
      (*rec).*(f.one) = text;
    }
    return;
  }
  diag.Add(lineno, "record: " + Quoted(key) +
                       " is no field of a record (kind, name, given, family, street, city, "
                       "region, postcode, country, phone, email, web, note)");
}

// The item must show its address, so that its place in the geography table
// can be seen (and checked) in its text.
void SourceReader::Impl::CheckShowsWhere(const SourceItem& item) {
  // Called only for a location without faults, so a mismatch here is about the lines. An item with
  // no address ("none") has nothing to show and passes.
  const std::string text = JoinLines(item.lines);
  if (item.where.kind == Location::kUs) {
    for (const auto& [st, zip] : UsAddresses(text)) {
      if (st == item.where.state && zip == item.where.zip) return;
    }
    diag.Add(item.where_line, "no display line shows the address \"" + item.where.state + " " +
                                  item.where.zip +
                                  "\" (the state and the ZIP code as words of a line)");
  } else if (item.where.kind == Location::kCountry) {
    if (!ShowsCountry(text, item.where.country)) {
      diag.Add(item.where_line,
               "no display line ends with the country \"" + item.where.country + "\"");
    }
  }
}

// Two items alike in every part are most likely one item given twice: a
// note says so (a fault with --strict), since the edition would show both.
void SourceReader::Impl::CheckGivenOnce(const SourceItem& item) {
  // Only the hash and the item's index are kept, not the text, so a large edition does not hold
  // every item twice. Different items can share a hash, so the key of each candidate is built
  // again and compared in full.
  const std::string key = ItemKey(item);
  const size_t hash = std::hash<std::string>{}(key);
  // Needs `item` to be an element of src.items itself; a copy would give a meaningless index.
  const size_t index = static_cast<size_t>(&item - src.items.data());
  auto [from, to] = items_by_key.equal_range(hash);
  for (auto it = from; it != to; ++it) {
    const SourceItem& earlier = src.items[it->second];
    if (ItemKey(earlier) != key) continue;
    const std::string words = "the same item as the one at " + diag.Place(earlier.line) +
                              " (the same lines, keywords and location)";
    if (options.strict) return diag.Add(item.line, words + "; delete one of them");
    if (twice++ < Diagnostics::kKept) {
      diag.Note(diag.Format(item.line, 0, Part::kLine,
                            words + ": the edition holds it twice; delete one of "
                                    "them unless that is meant (--strict refuses it)"));
    }
    // A repeated item is not entered in the table, so when an item is given three times both later
    // ones point to the first.
    return;
  }
  items_by_key.emplace(hash, index);
}

void SourceReader::Impl::FinishItem() {
  if (cur == nullptr) return;
  SourceItem& item = *cur;
  // Held until the build is over: no room beyond the lines there are.
  item.lines.shrink_to_fit();
  item.line_numbers.shrink_to_fit();
  // Returns at once, since the checks below read the first line. Such an item is not compared with
  // others either.
  if (item.lines.empty()) {
    return diag.Add(item.line, "item has no display lines; its first line is its name");
  }
  if (item.lines[0].empty()) {
    diag.Add(item.line_numbers[0],
             "the first display line is the item's name and may not be empty");
  }
  if (item.where_line == 0) {
    diag.Add(item.line,
             "item has no \"where:\" line (a state and ZIP, \"country NAME\" or \"none\")");
  }
  // Keywords take lines of the item box too, as ShownLines lays them out. Three written lines with
  // keywords that fit on one line make five: the three, an empty line and the keyword line.
  const auto extra = ShownLines(item);
  for (const auto& l : extra) {
    if (static_cast<int>(l.size()) > kLineWidth) {
      // Only a keyword line this long is one keyword, and keywords are shorter.
      diag.Add(item.line, "keyword line longer than " + std::to_string(kLineWidth) + " characters");
    }
  }
  // Adds the lines that were only counted, so that the message gives the number really written and
  // not the number kept.
  const size_t written = item.lines.size() + static_cast<size_t>(lines_beyond);
  const size_t total = written + extra.size();
  if (static_cast<int>(total) > kItemBoxLines) {
    diag.Add(item.line, "item has " + std::to_string(total) + " display lines (" +
                            std::to_string(written) + " written, " + std::to_string(extra.size()) +
                            " for its keywords); the item box shows at most " +
                            std::to_string(kItemBoxLines));
  }
  if (where_ok) CheckShowsWhere(item);
  // Also an item with faults: one given twice is said in the same run.
  CheckGivenOnce(item);
}

SourceReader::SourceReader(const std::string& path, Diagnostics& diag, const SourceOptions& options)
    : impl_(std::make_unique<Impl>(options, diag)) {
  // The path is set in both places: the Source keeps it for its users, and the Diagnostics puts it
  // in front of each message, so it must be there before the first line is read.
  impl_->src.path = path;
  diag.path = path;
}

SourceReader::~SourceReader() = default;

bool SourceReader::Line(std::string_view raw, int lineno) {
  Impl& r = *impl_;
  if (r.stopped) return false;
  if (!raw.empty() && raw.back() == '\r') raw.remove_suffix(1);
  // The trimmed line decides what kind of line it is, but `raw` is passed along as well, because
  // columns are counted from the start of the line as it stands in the file.
  const std::string_view line = Trim(raw);
  if (line.empty() || line.front() == '#') return true;
  // The reader of the edition's own words is asked before the item lines. It is told whether an
  // item has begun, and a line it takes goes no further.
  if (r.words.Take(raw, line, lineno, r.cur != nullptr, r.diag)) return true;
  if (line.front() == '|') {
    r.DisplayLine(raw, lineno);
  } else if (line == "item") {
    r.NewItem(lineno);
  } else {
    r.Field(raw, line, lineno);
  }
  return !r.stopped;
}

// Sets the date directly, without Field's tests for a second date or one after the first item. A
// "date:" line that follows is then refused as given twice.
void SourceReader::Date(std::string_view value, int lineno) { impl_->TakeDate(value, lineno); }

Source SourceReader::Finish() {
  Impl& r = *impl_;
  // The last item has no "item" line after it to close it, so it is closed here, before the totals
  // are reported.
  if (!r.stopped) r.FinishItem();
  r.cur = nullptr;
  r.src.words = r.words.Finish(r.diag);
  r.changes.Report(r.diag);
  if (r.names_trimmed > 0) {
    r.diag.Note(r.first_trimmed +
                "the blanks before the name were dropped: a name that begins with a " +
                "blank sorts before every other and the NAME find never reaches it" +
                (r.names_trimmed > 1 ? " (" + std::to_string(r.names_trimmed) + " names)" : ""));
  }
  if (r.twice > Diagnostics::kKept) {
    r.diag.Note("... and " + std::to_string(r.twice - Diagnostics::kKept) +
                " more items given twice");
  }
  if (!r.date_given) r.diag.Add(0, "no \"date:\" line; the edition needs its creation date");
  // Said only when nothing else is wrong: if faults were found, they most likely explain why there
  // are no items.
  if (r.src.items.empty() && r.diag.empty()) r.diag.Add(0, "the edition has no items");
  // Comes after the last fault has been added, because it rewrites messages in place and then
  // forgets the groups. The Source is moved out after that, so Finish can be called only once.
  r.diag.FinishGroups();
  return std::move(r.src);
}

std::string Diagnostics::Format(int line, int column, Part part, const std::string& words) const {
  // The path is outside input too: what would act on a terminal is escaped.
  const std::string shown = EscapeBytes(path);
  if (line <= 0) return shown + ": " + words;
  // With a cell map the source was made from a table, and line N stands for entry N-1 of the map.
  // The message then names the row and cell the reader can open, not a line never seen; a line
  // beyond the map falls back to its number.
  if (cells != nullptr && static_cast<size_t>(line) <= cells->lines.size()) {
    const CellMap::Origin& o = cells->lines[static_cast<size_t>(line) - 1];
    if (o.row <= 0) return shown + ": " + words;
    int col = o.column;
    // State, ZIP code and country can come from columns of their own, so a fault in one of them
    // points to its column when the map knows it, and otherwise to the column of the whole line.
    if (part == Part::kState && cells->state) col = cells->state;
    if (part == Part::kZip && cells->zip) col = cells->zip;
    if (part == Part::kCountry && cells->country) col = cells->country;
    std::string where = shown + ":" + std::to_string(o.row);
    if (col <= 0) return where + ": " + words;
    where += ":" + std::to_string(col) + ": cell " + ColumnLetters(col) + std::to_string(o.row);
    if (o.cell_line > 0) where += ", line " + std::to_string(o.cell_line);
    return where + ": " + words;
  }
  std::string where = shown + ":" + std::to_string(line);
  if (column > 0) where += ":" + std::to_string(column);
  return where + ": " + words;
}

std::string Diagnostics::Place(int line) const {
  if (cells != nullptr && line > 0 && static_cast<size_t>(line) <= cells->lines.size()) {
    return "row " + std::to_string(cells->lines[static_cast<size_t>(line) - 1].row);
  }
  return "line " + std::to_string(line);
}

void Diagnostics::AddAt(int line, int column, Part part, const std::string& words) {
  // The count rises even when the message is not kept, so it remains the true number of faults
  // after kKept messages. Field compares it before and after a call and depends on that.
  if (count++ < kKept) messages.push_back(Format(line, column, part, words));
}

void Diagnostics::AddGrouped(const std::string& group, int line, int column, Part part,
                             const std::string& one, const std::string& many) {
  // Only the first fault of a group counts and gets a message; later ones just leave their line. A
  // thousand names in lower case are thus one fault and do not push other messages out.
  auto [it, fresh] = groups.try_emplace(group);
  Group& g = it->second;
  g.lines.push_back(line);
  if (!fresh) return;
  g.many = many;
  if (count++ < kKept) {
    // A position in `messages`, used later to replace the text, so nothing may be removed from or
    // reordered in that list before FinishGroups. A group that begins after the list is full gets
    // no position and is skipped there.
    g.message = messages.size();
    messages.push_back(Format(line, column, part, one));
  }
}

void Diagnostics::FinishGroups() {
  for (auto& [key, g] : groups) {
    if (g.message == SIZE_MAX) continue;
    // The rows (or lines) as runs: "2-41, 45".
    std::vector<int> at;
    for (int line : g.lines) {
      at.push_back(cells != nullptr && line > 0 && static_cast<size_t>(line) <= cells->lines.size()
                       ? cells->lines[static_cast<size_t>(line) - 1].row
                       : line);
    }
    // Several source lines can come from one row, one line can be reported twice, and rows need
    // not come in order. Sorting and dropping repeats is what makes the runs and the number of
    // places right.
    std::sort(at.begin(), at.end());
    at.erase(std::unique(at.begin(), at.end()), at.end());
    if (at.size() < 2) continue;  // one row or line: its own message stands
    std::string runs;
    int shown = 0;
    for (size_t i = 0; i < at.size();) {
      size_t j = i;
      while (j + 1 < at.size() && at[j + 1] == at[j] + 1) ++j;
      // Twelve runs are shown and the rest becomes "...", while the number of places in the
      // message still counts all of them.
      if (++shown > 12) {
        runs += ", ...";
        break;
      }
      runs += (runs.empty() ? "" : ", ") + std::to_string(at[i]) +
              (j > i ? "-" + std::to_string(at[j]) : "");
      i = j + 1;
    }
    const std::string what = cells != nullptr ? "rows" : "lines";
    const size_t n = at.size();
    std::string words = g.many;
    const std::string places = "on " + std::to_string(n) + " " + what + " (" + runs + ")";
    if (const size_t p = words.find(kPlaces); p != std::string::npos) {
      words.replace(p, std::string_view(kPlaces).size(), places);
    } else {
      words += " " + places;
    }
    // The message kept for the first fault is replaced, not added to, so the count stays right. It
    // now starts with the lowest row or line and has no column, since it speaks of several places.
    messages[g.message] = EscapeBytes(path) + ":" + std::to_string(at.front()) + ": " + words;
  }
  groups.clear();
}

void Diagnostics::AddCell(int row, int column, const std::string& words) {
  if (count++ < kKept) messages.push_back(FormatCell(row, column, words));
}

void Diagnostics::Note(std::string text) {
  // Notes have a count and a limit of their own: they neither use up the room for faults nor
  // change `count`.
  if (note_count++ < kKept) notes.push_back(std::move(text));
}

void Diagnostics::NoteCell(int row, int column, const std::string& words) {
  if (note_count++ < kKept) notes.push_back(FormatCell(row, column, words));
}

std::string Diagnostics::FormatCell(int row, int column, const std::string& words) const {
  std::string where = EscapeBytes(path) + ":" + std::to_string(row);
  if (column > 0) {
    where += ":" + std::to_string(column) + ": cell " + ColumnLetters(column) + std::to_string(row);
  }
  return where + ": " + words;
}

std::vector<std::string> ShownLines(const SourceItem& item) {
  std::vector<std::string> extra;
  if (item.keywords.empty()) return extra;
  // An empty line sets the keywords apart from the text, unless the item already ends with one.
  // WrittenLineCount undoes this layout, so the two must be changed together.
  if (!item.lines.empty() && !item.lines.back().empty()) extra.emplace_back();
  for (auto& l : WrapWords(item.keywords, kLineWidth)) extra.push_back(std::move(l));
  return extra;
}

// Finds how many of the shown lines were written by hand, by recognising the keyword lines
// ShownLines puts at the end. For "ACME", "", "A B" with the keywords B, A, C the last block
// starts at 2, its words are all keywords, the empty line goes too, and the result is 1;
// `keywords` becomes A, B, C. Where the block is not recognised, all lines count as written and
// `keywords` is left as it was.
size_t WrittenLineCount(const std::vector<std::string>& shown, std::vector<std::string>& keywords,
                        bool made_by_build) {
  if (keywords.empty() || shown.empty()) return shown.size();
  size_t block = shown.size();
  while (block > 0 && !shown[block - 1].empty()) --block;
  // Either there is no empty line at all, or the last line is itself empty: in both cases no block
  // stands apart at the end that could be the keywords.
  if (block == 0 || block == shown.size()) return shown.size();
  // The keywords and the block's words, each sorted to be looked up in.
  std::vector<std::string_view> have(keywords.begin(), keywords.end());
  std::sort(have.begin(), have.end());
  const auto is_keyword = [&](std::string_view w) {
    return std::binary_search(have.begin(), have.end(), w);
  };
  std::vector<std::string_view> words;
  for (size_t i = block; i < shown.size(); ++i) {
    for (auto w : Words(shown[i])) words.push_back(w);
  }
  // A sorted copy for lookups; `words` itself keeps the order in which the words are shown, which
  // becomes the order of the keywords below.
  std::vector<std::string_view> seen = words;
  std::sort(seen.begin(), seen.end());
  // An item has each keyword once, so a block that repeats a word is ordinary text, even if all
  // its words are keywords.
  if (std::adjacent_find(seen.begin(), seen.end()) != seen.end()) return shown.size();
  if (!std::all_of(words.begin(), words.end(), is_keyword)) {
    // Lines build made from the keywords, some of which are no longer
    // there: taken off when laid out as build lays them out and a keyword
    // of the item is still among them.
    const bool one_keyword = std::any_of(words.begin(), words.end(), is_keyword);
    const std::vector<std::string> wrapped =
        WrapWords(std::vector<std::string>(words.begin(), words.end()), kLineWidth);
    const bool laid_out = std::equal(wrapped.begin(), wrapped.end(),
                                     shown.begin() + static_cast<long>(block), shown.end()) &&
                          wrapped.size() == shown.size() - block;
    if (!made_by_build || !one_keyword || !laid_out) return shown.size();
  }
  // Keywords in the order shown, then those that are not shown, in their old order; shown words
  // that are no keywords drop out. The strings are copies, because `have` still points into the
  // old list until it is replaced.
  std::vector<std::string> order;
  order.reserve(keywords.size());
  for (std::string_view w : words) {
    if (is_keyword(w)) order.emplace_back(w);
  }
  for (const auto& k : keywords) {
    if (!std::binary_search(seen.begin(), seen.end(), std::string_view(k))) order.push_back(k);
  }
  keywords = std::move(order);
  // The empty line before the keyword lines is the tool's when the line
  // before it is not empty.
  if (block >= 2 && !shown[block - 2].empty()) --block;
  return block;
}

std::vector<std::string> WrittenLines(const std::vector<std::string>& shown,
                                      std::vector<std::string>& keywords, bool made_by_build) {
  // Also puts `keywords` in the order shown when keyword lines are taken off, so the caller's list
  // can change along with the lines returned.
  const size_t n = WrittenLineCount(shown, keywords, made_by_build);
  return std::vector<std::string>(shown.begin(), shown.begin() + static_cast<long>(n));
}

namespace {

// A record's lines in a source, its values as written (UTF-8; a record
// holds no control character, so none ends a line).
std::string RecordText(const Record& r) {
  std::string out;
  if (!r.id.empty()) out += "id: " + r.id + "\n";
  // Empty values are left out, because RecordField refuses a "record:" line without a value; the
  // text written here has to be readable again.
  auto one = [&](const char* key, const std::string& v) {
    if (!v.empty()) out += std::string("record: ") + key + " " + v + "\n";
  };
  auto many = [&](const char* key, const std::vector<std::string>& v) {
    for (const auto& x : v) one(key, x);
  };
  one("kind", RecordKind(r));
  for (const RecordField& f : kRecordFields) {
    if (f.one != nullptr) one(f.key, r.*f.one);
    if (f.many != nullptr) many(f.key, r.*f.many);
  }
  return out;
}

}  // namespace

// Writes the form ParseSource reads. The order matters: the date and the edition's own words come
// before the first item, since Field refuses a date after it, and what belongs to an item follows
// its "item" line.
std::string SourceText(const Source& src) {
  std::string out =
      "# An edition source of volantis-edition; its format is in volantis-edition(1).\n";
  // Every value as glyphs: nothing read from an edition can end a line early.
  out += "date: " + Glyphs(src.date) + "\n";
  out += WordsText(src.words);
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
    if (it.record) out += RecordText(*it.record);
    // The blank after the bar is the one DisplayLine drops, so an indented line keeps its indent:
    // " X" is written with two blanks after the bar and read back with one. An empty line is a
    // bare bar, not an empty source line, which the reader would skip.
    for (const auto& l : it.lines) out += l.empty() ? "|\n" : "| " + Glyphs(l) + "\n";
  }
  return out;
}

Source ParseSource(std::string_view text, const std::string& path, Diagnostics& diag,
                   const SourceOptions& options) {
  TextInput in(text);
  return ParseSource(in, path, diag, options);
}

Source ParseSource(TextInput& in, const std::string& path, Diagnostics& diag,
                   const SourceOptions& options) {
  in.SkipByteOrderMark();
  SourceReader reader(path, diag, options);
  std::string line;
  int lineno = 0;
  // Looks ahead before each line, so empty input gives no line at all and a line break at the very
  // end does not give an extra empty one.
  for (bool more = in.Peek() >= 0; more;) {
    line.clear();
    int c;
    // Lets the line grow one byte past the limit, which is how the test below tells a line that is
    // too long from one that just fits, without reading an endless line into memory.
    while ((c = in.Get()) >= 0 && c != '\n' && line.size() <= kMaxSourceLineBytes) {
      line.push_back(static_cast<char>(c));
    }
    ++lineno;
    if (line.size() > kMaxSourceLineBytes) {
      diag.Add(lineno, "the line is longer than " + std::to_string(kMaxSourceLineBytes) +
                           " bytes, far more than any line of an edition; reading stops here");
      // The long line is not handed to the reader, but Finish still runs, so the items read so far
      // are checked and their faults appear beside this one.
      break;
    }
    if (!reader.Line(line, lineno)) break;
    more = c >= 0 && in.Peek() >= 0;
  }
  return reader.Finish();
}

}  // namespace vol::edition

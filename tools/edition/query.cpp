#include "edition/query.h"

#include <algorithm>
#include <array>
#include <ostream>
#include <unordered_map>

#include "base/cp437.h"
#include "base/database.h"
#include "base/error.h"
#include "base/files.h"
#include "base/find_text.h"
#include "base/format.h"
#include "base/shown.h"
#include "base/text_order.h"
#include "db/items.h"
#include "db/names.h"
#include "db/postings.h"
#include "db/word_search.h"
#include "edition/command.h"
#include "edition/edition_tables.h"
#include "edition/export.h"
#include "edition/file_io.h"
#include "edition/formats.h"
#include "edition/reading.h"
#include "edition/record.h"
#include "edition/text.h"
#include "tables/locations.h"
#include "tables/tables.h"

namespace vol::edition {

// Folding and matching of --text: db/word_search.h, which the browser's word
// search shares.

// ---------------------------------------------------------------------------
// The command line.

namespace {

std::string Quoted(std::string_view s) { return "'" + EscapeBytes(s) + "'"; }

// The code page 437 bytes of a UTF-8 argument, each character as the one the
// browser draws it with; false with `why` for a character it has none for.
bool CodePageBytes(const std::string& option, std::string_view utf8, std::string& bytes,
                   std::string& why) {
  bytes.clear();
  for (size_t pos = 0; pos < utf8.size();) {
    const size_t at = pos;
    char32_t cp = 0;
    if (!NextUtf8(utf8, pos, cp)) {
      why = "option '" + option + "': the text " + Quoted(utf8) + " is not UTF-8 (the byte " +
            EscapeBytes(utf8.substr(at, 1)) + ")";
      return false;
    }
    const int b = UnicodeToCp437(cp);
    if (b < 0) {
      const bool control = cp < 0x20 || (cp >= 0x7F && cp < 0xA0);
      char code[16];
      std::snprintf(code, sizeof code, "U+%04X", static_cast<unsigned>(cp));
      why = "option '" + option + "': the text " + Quoted(utf8) + " holds " +
            (control ? "a control character (" + EscapeBytes(utf8.substr(at, pos - at)) + ")"
                     : std::string("the character ") + code +
                           ", which no entry can hold (it is not in code page 437)");
      return false;
    }
    bytes.push_back(static_cast<char>(b));
  }
  return true;
}

// A whole number of 1 or more, written in decimal digits alone.
bool PositiveNumber(std::string_view s, long& n) {
  if (s.empty() || s.size() > 18) return false;
  n = 0;
  for (char c : s) {
    if (c < '0' || c > '9') return false;
    n = n * 10 + (c - '0');
  }
  return n >= 1;
}

bool AllDigits(std::string_view s) {
  return std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// The start of a ZIP code: up to five digits, then "-" and up to four.
bool ZipPrefix(std::string_view s) {
  const size_t dash = s.find('-');
  if (dash == std::string_view::npos) return !s.empty() && s.size() <= 5 && AllDigits(s);
  return dash == 5 && AllDigits(s.substr(0, 5)) && s.size() <= 10 && AllDigits(s.substr(6));
}

constexpr SelectorRow kSelectors[] = {
    {kOptName, QuerySelector::kName, "name", "TEXT",
     "query: the items whose name begins with TEXT,\n"
     "folded as the NAME find folds what is typed: to\n"
     "capitals, blanks around it dropped (\" smith \"\n"
     "finds SMITH/JOHN and SMITHSON)",
     "a text"},
    {kOptKeyword, QuerySelector::kKeyword, "keyword", "TEXT",
     "query: the items filed under a keyword that\n"
     "begins with TEXT, folded as the KEYWORD find\n"
     "(abuse/ finds ABUSE/ALCOHOL, not ABUSE)",
     "a text"},
    {kOptState, QuerySelector::kState, "state", "XX",
     "query: the items of a state, as the GEO box\n"
     "counts them",
     "a state's code"},
    {kOptScf, QuerySelector::kScf, "scf", "NNN", "query: the items of an SCF (three ZIP digits)",
     "three digits"},
    {kOptZip, QuerySelector::kZip, "zip", "PREFIX",
     "query: the US items whose ZIP code begins with\n"
     "PREFIX",
     "the start of a ZIP code"},
    {kOptCountry, QuerySelector::kCountry, "country", "NAME",
     "query: the items of a country, as the GEO box\n"
     "counts them",
     "a country's name"},
    {kOptNoAddress, QuerySelector::kNoAddress, "no-address", nullptr,
     "query: the items without an address", nullptr},
    {kOptText, QuerySelector::kText, "text", "WORDS",
     "query: the items whose display lines hold every\n"
     "word, each at the start of a word, in capitals\n"
     "and without accents (\"caf\u00e9\" finds CAFE and\n"
     "CAFETERIA, not DECAF; 555-0133 finds 617-555-0133)",
     "a text"},
    {kOptItem, QuerySelector::kItem, "item", "N", "query: item N (storage order)", "a number"},
    {kOptNameNumber, QuerySelector::kNameNumber, "name-number", "N",
     "query: the item of name N (name order)", "a number"},
};

const SelectorRow* SelectorOf(int id) {
  for (const SelectorRow& o : kSelectors) {
    if (o.id == id) return &o;
  }
  return nullptr;
}

}  // namespace

std::span<const SelectorRow> QuerySelectors() { return kSelectors; }

bool MakeSelector(int option_id, const std::string& arg, QuerySelector& sel, std::string& why) {
  const SelectorRow* option = SelectorOf(option_id);
  if (option == nullptr) {
    why = "option " + std::to_string(option_id) + " is no selector";
    return false;
  }
  const std::string name = std::string("--") + option->name;
  sel = QuerySelector{};
  sel.kind = option->kind;
  if (option->kind == QuerySelector::kNoAddress) return true;
  if (option->kind == QuerySelector::kItem || option->kind == QuerySelector::kNameNumber) {
    if (!PositiveNumber(arg, sel.number)) {
      why = "option '" + name + "' needs a number of 1 or more, not " + Quoted(arg);
      return false;
    }
    return true;
  }
  std::string bytes;
  if (!CodePageBytes(name, arg, bytes, why)) return false;
  sel.text = FindText(bytes);
  if (sel.text.empty()) {
    why = "option '" + name +
          "' needs a text: " + (arg.empty() ? std::string("it is empty") : "it holds only blanks") +
          ", and an empty find finds nothing";
    return false;
  }
  switch (option->kind) {
    case QuerySelector::kState:
      if (sel.text.size() != 2) {
        why = "option '--state' takes a state's two-letter code (ME, NY), not " + Quoted(arg);
        return false;
      }
      break;
    case QuerySelector::kScf:
      if (sel.text.size() != 3 || !AllDigits(sel.text)) {
        why = "option '--scf' takes the three digits of an SCF (041), not " + Quoted(arg);
        return false;
      }
      break;
    case QuerySelector::kZip:
      if (!ZipPrefix(sel.text)) {
        why = "option '--zip' takes the start of a ZIP code (04, 041, 04101, 04101-2), not " +
              Quoted(arg);
        return false;
      }
      break;
    case QuerySelector::kCountry:
      if (sel.text.size() <= 3) {
        why =
            "option '--country' takes a country's name as the GEO box shows it (THAILAND), "
            "not " +
            Quoted(arg);
        return false;
      }
      break;
    case QuerySelector::kText: {
      sel.words = SearchWords(sel.text);
      break;
    }
    default:
      break;
  }
  return true;
}

std::string QueryValueFault(int option_id, const std::string& value) {
  QuerySelector sel;
  std::string why;
  return MakeSelector(option_id, value, sel, why) ? std::string() : why;
}

// ---------------------------------------------------------------------------
// Reading the edition through the browser's readers.

namespace {

// A fault of the edition met while answering: the query ends with it.
[[noreturn]] void Fault(const std::string& words) { Fail(kErrRead, 0, words); }

std::string N(long n) { return std::to_string(n); }

class Reader {
 public:
  explicit Reader(Database& db) : db_(db) {}

  Database& db() { return db_; }
  int items() const { return db_.number_of_items; }

  // The item of name k, its name text in *name (a view into the working
  // item text, good until the next read). An entry that is no item is a
  // fault, not item 1 as the browser would take it.
  int ReadNameAt(int k, std::string_view* name) {
    const int m = db_.files.ReadRecord(kNameFile, k, 2);
    if (m < 1 || m > items()) {
      Fault("name " + N(k) + " in " + db_.base_name + ".NP gives item " + N(m) +
            ", which is not an item (1 to " + N(items()) + ")");
    }
    ReadItemNumberToName(db_, m, read_);
    *name = NameIn(read_.text);
    return m;
  }

  // The first name number whose name does not sort before `text`, one past
  // the last name when there is none: the alphabet table narrows it to one
  // group of names without a read, as the NAME find does, and the group is
  // halved, one name read per step.
  int FirstNameNotBefore(const std::string& text) {
    const int n = db_.number_of_names;
    int lo = 1, hi = n + 1;
    const int rows = db_.alphabet_count;
    const auto& row = db_.alphabet;
    if (db_.alphabet_ascending && rows >= 1) {
      const int i =
          FirstRowWhere(1, rows + 1, [&](int r) { return !SortsBefore(row[r].prefix, text); });
      if (i > rows) return n + 1;  // after the end row, the last name in full
      const int upper = row[i].first_name;
      const int lower = i > 1 ? row[i - 1].first_name : 1;
      // Names before a row's first name sort before its prefix, and the row's
      // first name does not: the answer lies in [lower, upper].
      if (lower >= 1 && lower <= upper && upper <= n) lo = lower, hi = upper;
    }
    std::string_view name;
    return FirstRowWhere(lo, hi, [&](int k) {
      ReadNameAt(k, &name);
      return !SortsBefore(name, text);
    });
  }

  // The stored text of item m kept from a read of its name, so that showing
  // it reads nothing more.
  void Keep(int m) { kept_[m] = read_.stored; }

  // The expanded text of item m.
  std::string Text(int m) {
    if (auto k = kept_.find(m); k != kept_.end()) return ExpandText(k->second);
    ReadItemNumber(db_, m, read_);
    return read_.text;
  }

  // The item list of keyword row j (1-based), in ascending order.
  const std::vector<int>& List(int j) {
    auto [it, fresh] = lists_.try_emplace(j);
    if (!fresh) return it->second;
    std::vector<int16_t> buf(kKeywordListCapacity);
    bool complete = true;
    const int count = ReadKeywordItems(db_.files, db_.keywords[j], buf.data(), &complete);
    if (!complete) {
      Fault("the posting run of keyword " + EscapeBytes(db_.keywords[j].keyword) + " in " +
            db_.base_name + ".KP has no end within " + N(kKeywordListCapacity) + " items");
    }
    for (int e = 0; e < count; ++e) {
      const int m = buf[e];
      if (m < 1 || m > items()) {
        Fault("keyword " + EscapeBytes(db_.keywords[j].keyword) + " lists item " + N(m) +
              ", which is not an item (1 to " + N(items()) + ")");
      }
      it->second.push_back(m);
    }
    std::sort(it->second.begin(), it->second.end());
    it->second.erase(std::unique(it->second.begin(), it->second.end()), it->second.end());
    return it->second;
  }

  // The keyword row (1-based) whose keyword is `word`, 0 when none.
  int KeywordRow(std::string_view word) {
    const int k = db_.number_of_keywords;
    if (db_.keywords_ascending) {
      const int j = FirstKeywordNotBefore(db_, word);
      return j <= k && db_.keywords[j].keyword == word ? j : 0;
    }
    if (by_keyword_.empty()) {
      for (int r = k; r >= 1; --r) by_keyword_[db_.keywords[r].keyword] = r;
    }
    auto f = by_keyword_.find(std::string(word));
    return f == by_keyword_.end() ? 0 : f->second;
  }

  // The items of geography row r as the GEO box counts them: from its first
  // item, as many as its location count. A state row that has no count
  // (no state or country row after it) runs to the first item without an
  // address.
  std::pair<int, int> GeoRange(int r) {
    const int first = db_.geo[r].first_item;
    const std::optional<int> count = LocationCount(db_, r);
    int end =
        count ? first + *count : (db_.first_non_address > 0 ? db_.first_non_address : items() + 1);
    if (first < 1 || end < first || end > items() + 1) {
      Fault("geography row " + N(r) + " " + EscapeBytes(db_.geo[r].code) + " covers items " +
            N(first) + " to " + N(end - 1) + ", and the edition has items 1 to " + N(items()));
    }
    return {first, end};
  }

 private:
  Database& db_;
  ItemRead read_;
  std::unordered_map<int, std::string> kept_;
  std::unordered_map<int, std::vector<int>> lists_;
  std::unordered_map<std::string, int> by_keyword_;
};

// Where export puts an item: the last location row (not a state row) that
// covers it, from its first item to the next row's, the last one up to the
// first item without an address; its state the state row before it; the
// ZIP code the first of the item's addresses in that state and SCF.
void Locate(const Database& db, int m, std::string_view text, ExportedItem& it) {
  const std::span<const GeoRow> rows = StoredGeoRows(db);
  for (size_t r = LocationRows(rows); r-- > 0;) {
    const GeoRow& row = rows[r];
    const RowItems under = ItemsOfRow(rows, r, db.number_of_items);
    if (m < under.first || m >= under.end) continue;  // a state row holds none itself
    if (row.code.size() != 3) {
      it.where.kind = Location::kCountry;
      it.where.country = row.code;
      return;
    }
    it.where.kind = Location::kUs;
    it.scf = row.code;
    for (size_t b = r; b-- > 0;) {
      if (rows[b].code.size() == 2) {
        it.where.state = rows[b].code;
        break;
      }
    }
    for (const auto& [st, zip] : UsAddresses(text)) {
      if (st == it.where.state && zip.starts_with(row.code)) {
        it.where.zip = zip;
        break;
      }
    }
    return;
  }
}

// A set of items, ascending; `all` stands for every item.
struct Chosen {
  bool all = true;
  std::vector<int> items;

  void Meet(std::vector<int> set) {
    std::sort(set.begin(), set.end());
    set.erase(std::unique(set.begin(), set.end()), set.end());
    if (all) {
      items = std::move(set);
      all = false;
      return;
    }
    std::vector<int> both;
    std::set_intersection(items.begin(), items.end(), set.begin(), set.end(),
                          std::back_inserter(both));
    items = std::move(both);
  }
};

class Query {
 public:
  // `records`: the edition's records (item m's at [m - 1]), or null.
  Query(Database& db, const QueryOptions& q, const std::vector<Record>* records = nullptr)
      : ed_(db), q_(q), records_(records), name_number_(db.number_of_items + 1, 0) {}

  int Run(std::ostream& out) {
    Chosen c;
    // The selectors that an index answers without reading an item first,
    // then the names, then those that read the chosen items.
    for (const QuerySelector& sel : q_.selectors) {
      if (sel.kind != QuerySelector::kName && sel.kind != QuerySelector::kText &&
          sel.kind != QuerySelector::kZip)
        c.Meet(Indexed(sel));
      if (sel.kind == QuerySelector::kZip) c.Meet(ZipRows(sel.text));
    }
    for (const QuerySelector& sel : q_.selectors) {
      if (sel.kind == QuerySelector::kName) Names(sel.text, c);
    }
    if (c.all) {
      c.all = false;
      for (int m = 1; m <= ed_.items(); ++m) c.items.push_back(m);
    }
    std::vector<int> kept;
    std::vector<std::string> texts;
    const OutputFormat& format = FormatNamed(q_.format);
    const bool need_text = (format.needs & kTexts) != 0;
    const bool reads_items = std::any_of(q_.selectors.begin(), q_.selectors.end(), [](auto& sel) {
      return sel.kind == QuerySelector::kText ||
             (sel.kind == QuerySelector::kZip && sel.text.size() > 3);
    });
    if (!need_text && !reads_items) kept = c.items;
    for (int m : !need_text && !reads_items ? std::vector<int>{} : c.items) {
      std::string text;
      if (!Accepts(m, text)) continue;
      kept.push_back(m);
      if (need_text) texts.push_back(std::move(text));
    }
    std::vector<ExportedItem> items(kept.size());
    if (!need_text) {
      for (size_t i = 0; i < kept.size(); ++i) items[i].item = kept[i];
      format.write({items, ed_.db().tables, false}, out);
      return items.empty() ? 1 : 0;
    }
    const bool numbers = (format.needs & kNameNumbers) != 0 || q_.order == QueryOrder::kName;
    if (numbers) NameNumbers(kept);
    for (size_t i = 0; i < kept.size(); ++i) Fill(kept[i], texts[i], items[i]);
    if (records_ != nullptr) {
      // Each with its record and the id it keeps, as export gives them.
      for (size_t i = 0; i < kept.size(); ++i) {
        items[i].record =
            std::make_shared<const Record>((*records_)[static_cast<size_t>(kept[i]) - 1]);
        items[i].id = items[i].record->id;
      }
    }
    // Their ids as export gives them (without records: two items alike in
    // name and location are told apart among those chosen).
    AddIds(items);
    if (q_.order == QueryOrder::kName) {
      std::stable_sort(items.begin(), items.end(),
                       [](const ExportedItem& a, const ExportedItem& b) {
                         return a.name_number < b.name_number;
                       });
    }
    format.write({items, ed_.db().tables, false}, out);
    return items.empty() ? 1 : 0;
  }

 private:
  Database& db() { return ed_.db(); }

  // The items of a selector that the tables and the index files give.
  std::vector<int> Indexed(const QuerySelector& sel) {
    std::vector<int> set;
    auto range = [&](std::pair<int, int> r) {
      for (int m = r.first; m < r.second; ++m) set.push_back(m);
    };
    auto geo_rows = [&](auto kind) {
      for (int r = 1; r <= db().geo_row_count; ++r) {
        if (kind(db().geo[r].code.size()) && db().geo[r].code == sel.text) range(ed_.GeoRange(r));
      }
    };
    switch (sel.kind) {
      case QuerySelector::kKeyword:
        for (int j : KeywordRows(sel.text)) {
          for (int m : ed_.List(j)) {
            set.push_back(m);
            auto& matched = matched_[m];
            if (std::find(matched.begin(), matched.end(), j) == matched.end()) matched.push_back(j);
          }
        }
        break;
      case QuerySelector::kState:
        geo_rows([](size_t n) { return n == 2; });
        break;
      case QuerySelector::kScf:
        geo_rows([](size_t n) { return n == 3; });
        break;
      case QuerySelector::kCountry:
        geo_rows([](size_t n) { return n > 3; });
        break;
      case QuerySelector::kNoAddress:
        if (db().first_non_address > 0) range({db().first_non_address, ed_.items() + 1});
        break;
      case QuerySelector::kItem:
        if (sel.number <= ed_.items()) set.push_back(static_cast<int>(sel.number));
        break;
      case QuerySelector::kNameNumber:
        if (sel.number <= db().number_of_names) {
          const int k = static_cast<int>(sel.number);
          std::string_view name;
          const int m = ed_.ReadNameAt(k, &name);
          ed_.Keep(m);
          name_number_[m] = k;
          set.push_back(m);
        }
        break;
      default:
        break;
    }
    return set;
  }

  // The keyword rows that begin with `text`: in a table in text order one
  // run of rows, found by halving as the KEYWORD find finds its row.
  std::vector<int> KeywordRows(const std::string& text) {
    std::vector<int> rows;
    const int k = db().number_of_keywords;
    const auto& kw = db().keywords;
    if (db().keywords_ascending) {
      const int lo = FirstKeywordNotBefore(db(), text);
      const int hi =
          FirstRowWhere(lo, k + 1, [&](int r) { return !BeginsWith(kw[r].keyword, text); });
      for (int j = lo; j < hi; ++j) rows.push_back(j);
      return rows;
    }
    for (int j = 1; j <= k; ++j) {
      if (BeginsWith(kw[j].keyword, text)) rows.push_back(j);
    }
    return rows;
  }

  // The items of the SCF rows that a ZIP prefix falls in (its first three
  // digits, or every SCF that begins with a shorter prefix); a longer
  // prefix is compared with each item's ZIP code afterwards (Accepts).
  std::vector<int> ZipRows(const std::string& zip) {
    std::vector<int> set;
    const std::string scf = zip.substr(0, std::min<size_t>(zip.size(), 3));
    for (int r = 1; r <= db().geo_row_count; ++r) {
      const std::string& code = db().geo[r].code;
      if (code.size() != 3 || !BeginsWith(code, scf)) continue;
      const auto [first, end] = ed_.GeoRange(r);
      for (int m = first; m < end; ++m) set.push_back(m);
    }
    return set;
  }

  // --name: the names that begin with `text` are one run in the name order
  // file, from the first that does not sort before it. Walked while the
  // chosen items are not fewer than those walked; otherwise the chosen
  // items' own names are compared.
  void Names(const std::string& text, Chosen& c) {
    const int n = db().number_of_names;
    const size_t budget = c.all ? SIZE_MAX : c.items.size();
    std::vector<int> found;
    bool whole = true;
    for (int k = ed_.FirstNameNotBefore(text); k <= n; ++k) {
      if (found.size() >= budget) {
        whole = false;
        break;
      }
      std::string_view name;
      const int m = ed_.ReadNameAt(k, &name);
      if (!BeginsWith(name, text)) break;
      ed_.Keep(m);
      name_number_[m] = k;
      found.push_back(m);
    }
    if (whole) {
      c.Meet(std::move(found));
      return;
    }
    std::vector<int> keep;
    for (int m : c.items) {
      if (BeginsWith(NameIn(ed_.Text(m)), text)) keep.push_back(m);
    }
    c.items = std::move(keep);
  }

  // The selectors that look at the item's text: --zip (beyond the SCF) and
  // --text. `text` is left holding the item's expanded text.
  bool Accepts(int m, std::string& text) {
    text = ed_.Text(m);
    for (const QuerySelector& sel : q_.selectors) {
      if (sel.kind == QuerySelector::kZip && sel.text.size() > 3) {
        ExportedItem it;
        Locate(db(), m, text, it);
        if (it.where.kind != Location::kUs || !it.where.zip.starts_with(sel.text)) return false;
      }
      if (sel.kind == QuerySelector::kText && !ItemHoldsWords(text, sel.words)) return false;
    }
    return true;
  }

  // The name number of each item that has none yet, from the name order
  // file read as one run (a few reads of the file, and no item read).
  void NameNumbers(const std::vector<int>& items) {
    if (std::all_of(items.begin(), items.end(), [&](int m) { return name_number_[m] != 0; }))
      return;
    const int n = db().number_of_names;
    RecordRun run(db().files, kNameFile, 1, 2);
    for (int k = 1; k <= n;) {
      const auto ahead = run.Ahead();
      const int have = std::min<int>(static_cast<int>(ahead.size() / 2), n - k + 1);
      for (int e = 0; e < have; ++e, ++k) {
        const int m = static_cast<int16_t>(LoadU16(ahead.data() + 2 * e));
        if (m < 1 || m > ed_.items()) {
          Fault("name " + N(k) + " in " + db().base_name + ".NP gives item " + N(m) +
                ", which is not an item (1 to " + N(ed_.items()) + ")");
        }
        if (name_number_[m] == 0) name_number_[m] = k;
      }
      run.Take(have);
    }
    for (int m : items) {
      if (name_number_[m] == 0) {
        Fault("item " + N(m) + " has no name: " + db().base_name + ".NP does not list it");
      }
    }
  }

  void Fill(int m, const std::string& text, ExportedItem& it) {
    it.item = m;
    it.name_number = name_number_[m];
    it.name = ExtractName(text);
    it.lines = ItemLines(text);
    // Its keywords: the words of the item that are keywords, each whose list
    // holds the item, in table order.
    std::vector<int> rows;
    for (std::string_view w : Words(text)) {
      const int j = ed_.KeywordRow(w);
      if (j == 0 || std::find(rows.begin(), rows.end(), j) != rows.end()) continue;
      const std::vector<int>& list = ed_.List(j);
      if (std::binary_search(list.begin(), list.end(), m)) rows.push_back(j);
    }
    std::sort(rows.begin(), rows.end());
    for (int j : rows) it.keywords.push_back(db().keywords[j].keyword);
    if (auto f = matched_.find(m); f != matched_.end()) {
      std::vector<int> js = f->second;
      std::sort(js.begin(), js.end());
      for (int j : js) it.matched.push_back(db().keywords[j].keyword);
    }
    Locate(db(), m, text, it);
  }

  Reader ed_;
  const QueryOptions& q_;
  const std::vector<Record>* records_;
  std::vector<int> name_number_;                       // [item], 0 where not known yet
  std::unordered_map<int, std::vector<int>> matched_;  // item -> keyword rows matched
};

}  // namespace

int QueryCommand(const QueryOptions& q, const TablesView* compiled, std::ostream& out,
                 std::ostream& err, QueryReads* reads) {
  EditionReading ed;
  std::string error;
  if (!OpenEditionDir(q.dir, compiled, ed, error)) {
    err << "volantis-edition: " << error << "\n";
    return 2;
  }
  Database& db = ed.db();
  if (db.tables.files.known && db.tables.files.block_size == 0) {
    err << "volantis-edition: " << WholeFilesCheckedLine(db.base_name + kTablesExtension) << "\n";
  }
  // Its records, when VDB.TBL records a file of them that agrees.
  std::vector<Record> records;
  if (const TablesFile* f = ed.tables_file(); f != nullptr && f->has_record) {
    const std::string path = db.base_name + kRecordExtension;
    const FileLimit limit{int64_t{kMaxItems} * 64 * 1024, "the records of the largest edition"};
    std::string bytes, why;
    if (!ReadWholeFile(path, bytes, why, limit)) {
      err << "volantis-edition: " << why << "\n";
      return 2;
    }
    if (bytes.size() != f->record_size || ContentHash(bytes) != f->record_hash ||
        !DecodeRecords(bytes, static_cast<size_t>(db.number_of_items), records, why)) {
      err << "volantis-edition: " << EscapeBytes(path)
          << (why.empty() ? std::string(" is not the record file its VDB.TBL records") : ": " + why)
          << "; 'volantis-edition check' lists what does not agree\n";
      return 2;
    }
  }
  try {
    db.files.ResetCounters();  // what the query reads, not the opening
    Query query(db, q, records.empty() ? nullptr : &records);
    const int status = query.Run(out);
    if (reads != nullptr) {
      reads->texts = db.files.reads(kTextFile);
      reads->offsets = db.files.reads(kOffsetFile);
      reads->postings = db.files.reads(kPostingFile);
      reads->names = db.files.reads(kNameFile);
    }
    return status;
  } catch (const FatalError& e) {
    err << "volantis-edition: " << FaultLine(q.dir, e) << "\n";
    return 2;
  }
}

int QueryHandler(const Invocation& in) {
  QueryOptions q;
  q.dir = in.operands[0];
  for (const Invocation::Given& g : in.options) {
    if (SelectorOf(g.id) == nullptr) continue;
    QuerySelector sel;
    std::string why;
    // The values were checked as the command line was read.
    if (!MakeSelector(g.id, g.value.value_or(""), sel, why)) {
      in.err << "volantis-edition: " << why << "\n";
      return 2;
    }
    q.selectors.push_back(std::move(sel));
  }
  const OutputFormat* format = FindFormat(in.Value(kOptFormat, "text"));
  if (format == nullptr || format->use != kForQuery) {
    // The edition's own words are no items: export writes them.
    std::string names;
    const std::vector<std::string_view> query_formats = FormatNames(true);
    for (size_t i = 0; i < query_formats.size(); ++i) {
      names += i == 0 ? "" : i + 1 == query_formats.size() ? " or " : ", ";
      names += query_formats[i];
    }
    in.err << "volantis-edition: '--format " << EscapeBytes(in.Value(kOptFormat))
           << "' belongs to 'export'; query writes " << names << "\n";
    return 2;
  }
  q.format = format->name;
  const std::string order = in.Value(kOptOrder, "storage");
  if (order != "storage" && order != "name") {
    in.err << "volantis-edition: '--order " << EscapeBytes(order)
           << "' belongs to 'book'; query writes in storage or name order\n";
    return 2;
  }
  q.order = order == "name" ? QueryOrder::kName : QueryOrder::kStorage;
  const int status = QueryCommand(q, in.tables, in.out, in.err);
  // An answer that did not reach the standard output is trouble, not "none"
  // (the caller says why).
  in.out.flush();
  return in.out ? status : 2;
}

}  // namespace vol::edition

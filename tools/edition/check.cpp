#include "edition/check.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <fstream>
#include <map>
#include <set>
#include <span>
#include <sstream>

#include "edition/file_io.h"
#include "edition/states.h"
#include "edition/text.h"
#include "tables/locations.h"

namespace vol::edition {
namespace {

// Record r (from 1) of a file, as the browser reads it: missing bytes read as zero.
int16_t ItemNumber(const std::string& file, int64_t r) {
  return ReadI16(file, static_cast<size_t>(r - 1) * kItemRecordBytes).value_or(0);
}

// Quoted for a message; bytes that are not printable are shown as \xNN.
std::string Q(std::string_view s) { return "\"" + EscapeBytes(s) + "\""; }

std::string N(int64_t v) { return std::to_string(v); }

bool BeginsWith(std::string_view text, std::string_view prefix) {
  return text.substr(0, prefix.size()) == prefix;
}

// What the checks need to know of one item's text.
struct ItemFacts {
  size_t lines = 0;
  std::vector<std::string> keywords;  // its words that are keywords of the table, sorted
  // The words of its last block of lines (after its last empty line) when
  // that block is laid out as build lays out keyword lines (each word once,
  // wrapped as WrapWords wraps them), in their order; empty otherwise.
  std::vector<std::string> keyword_block;
  // The US addresses it shows, and the countries of the geography table
  // that a line of it ends with.
  std::vector<std::pair<std::string, std::string>> addresses;
  std::vector<std::string> countries;
};

// The words of the last block of `lines` when build could have made it as
// an item's keyword lines.
std::vector<std::string> KeywordBlock(const std::vector<std::string>& lines) {
  size_t block = lines.size();
  while (block > 0 && !lines[block - 1].empty()) --block;
  if (block == 0 || block == lines.size()) return {};
  std::vector<std::string> words;
  std::set<std::string_view> seen;
  for (size_t i = block; i < lines.size(); ++i) {
    for (auto w : Words(lines[i])) {
      if (!seen.insert(w).second) return {};
      words.emplace_back(w);
    }
  }
  const std::vector<std::string> wrapped = WrapWords(words, kLineWidth);
  if (!std::equal(wrapped.begin(), wrapped.end(), lines.begin() + static_cast<long>(block),
                  lines.end()) ||
      wrapped.size() != lines.size() - block) {
    return {};
  }
  return words;
}

// Where an item stands in build's storage order: US addresses by ZIP code,
// then countries by name, then the items without an address.
struct Place {
  Location where;
  bool operator<(const Place& o) const {
    if (where.kind != o.where.kind) return where.kind < o.where.kind;
    if (where.kind == Location::kUs) return where.zip < o.where.zip;
    if (where.kind == Location::kCountry) return where.country < o.where.country;
    return false;
  }
};

// The items [lo, hi) that a geography row places at its location, and for
// each whether its text shows that location.
struct GeoRange {
  int lo, hi;
  std::string code, state;
  std::vector<bool> at;
};

class Checker {
 public:
  Checker(const EditionFiles& f, const TablesView& t, size_t keep) : f_(f), t_(t), keep_(keep) {}

  CheckReport Run() {
    ReadItems();
    CheckOffsets();
    if (count_ == 0) return std::move(report_);
    CheckNames();
    CheckAlphabet();
    CheckKeywords();
    CheckGeography();
    CheckDerivedAlphabet();
    CheckDerivedKeywords();
    CheckDerivedGeography();
    return std::move(report_);
  }

 private:
  // Counts every fault; keeps the words of the first `keep_`.
  void Add(std::string words) {
    if (report_.faults.size() < keep_) report_.faults.push_back(std::move(words));
    ++report_.count;
  }

  // What the checks need of item m, when the offsets give it a place in
  // the item text file.
  const ItemFacts* Facts(int m) const {
    if (m < 1 || m > count_ || !facts_[m]) return nullptr;
    return &*facts_[m];
  }

  // Item m's text as the checks read it; m must have facts.
  std::string ItemText(int m) const {
    StoredSpan span = ItemSpan(f_.rp, static_cast<int64_t>(f_.cdb.size()), m);
    span.length = std::min<int64_t>(span.length, kMaxItemTextBytes);
    return ExpandText(StoredBytes(f_.cdb, span));
  }

  // Name k of the name order, taken from its item's text each time it is
  // asked for (names may be as long as their items); nullopt when the name
  // is no item or its item has no text.
  std::optional<std::string> Name(int k) const {
    if (k < 1 || k >= static_cast<int>(has_name_.size()) || !has_name_[k]) return std::nullopt;
    return ExtractName(ItemText(name_item_[k]));
  }

  // The offsets, then each item expanded in turn and reduced to its facts,
  // so that only one item's text is held at a time. An item stored longer
  // than the browser reads is looked at as far as the browser would read
  // it; its length is a fault of its own.
  void ReadItems() {
    count_ = ItemCount(f_.rp);
    offsets_.assign(count_ + 1, 0);
    facts_.assign(count_ + 1, std::nullopt);
    for (int m = 1; m <= count_; ++m) offsets_[m] = ItemOffset(f_.rp, m);
    std::set<std::string, std::less<>> keywords;
    for (const auto& r : t_.keywords) keywords.emplace(r.keyword);
    PlanGeography();
    const int64_t len = static_cast<int64_t>(f_.cdb.size());
    size_t next_range = 0;
    std::vector<size_t> active;  // geography ranges that may cover the item
    for (int m = 1; m <= count_; ++m) {
      while (next_range < geo_order_.size() && geo_ranges_[geo_order_[next_range]].lo <= m) {
        active.push_back(geo_order_[next_range++]);
      }
      std::erase_if(active, [&](size_t r) { return geo_ranges_[r].hi <= m; });
      if (!LiesInText(ItemSpan(f_.rp, len, m), len)) continue;
      const std::string text = ItemText(m);
      ItemFacts& it = facts_[m].emplace();
      const std::vector<std::string> lines = ItemLines(text);
      it.lines = lines.size();
      it.keyword_block = KeywordBlock(lines);
      it.addresses = UsAddresses(text);
      for (const auto& g : t_.geo) {
        if (g.code.size() > 3 && ShowsCountry(text, g.code)) it.countries.emplace_back(g.code);
      }
      for (auto w : Words(text)) {
        if (keywords.find(w) != keywords.end()) it.keywords.emplace_back(w);
      }
      std::sort(it.keywords.begin(), it.keywords.end());
      it.keywords.erase(std::unique(it.keywords.begin(), it.keywords.end()), it.keywords.end());
      for (size_t r : active) {
        GeoRange& g = geo_ranges_[r];
        bool at = false;
        if (g.code.size() > 3) {
          at = ShowsCountry(text, g.code);
        } else {
          for (const auto& [st, zip] : UsAddresses(text)) {
            if (g.code.size() == 2 ? st == g.code : (st == g.state && zip.starts_with(g.code)))
              at = true;
          }
        }
        g.at[static_cast<size_t>(m - g.lo)] = at;
      }
    }
  }

  void CheckOffsets() {
    const int64_t len = static_cast<int64_t>(f_.cdb.size());
    if (f_.rp.size() % 4 != 0) {
      Add("VDB.RP: its length, " + N(f_.rp.size()) +
          " bytes, is not a multiple of 4 (one 4-byte offset per item)");
    }
    const int n = count_;
    if (n == 0) {
      Add("VDB.RP: the edition has no items");
      return;
    }
    if (n > kMaxItems)
      Add("VDB.RP: " + N(n) + " items; item numbers are 16-bit, at most " + N(kMaxItems));
    for (int m = 1; m <= n; ++m) {
      int64_t off = offsets_[m];
      if (off < 1) {
        Add("VDB.RP: item " + N(m) + " has offset " + N(off) + ", below 1");
      } else if (m > 1 && off < offsets_[m - 1]) {
        Add("VDB.RP: the offset of item " + N(m) + " (" + N(off) + ") falls below that of item " +
            N(m - 1) + " (" + N(offsets_[m - 1]) + ")");
      } else if (off > len + 1) {
        Add("VDB.RP: item " + N(m) + " starts at position " + N(off) +
            ", past the end of VDB.CDB (" + N(len) + " bytes)");
      } else if (m == 1 && off != 1) {
        Add("VDB.RP: item 1 starts at position " + N(off) +
            ", not 1; the bytes before it belong to no item");
      }
      if (const ItemFacts* t = Facts(m)) {
        const int64_t stored = ItemSpan(f_.rp, len, m).length;
        if (stored > kMaxItemTextBytes) {
          Add("VDB.CDB: item " + N(m) + " is " + N(stored) + " bytes long; at most " +
              N(kMaxItemTextBytes));
        }
        size_t lines = t->lines;
        if (static_cast<int>(lines) > kLineTableCapacity) {
          Add("VDB.CDB: item " + N(m) + " splits into " + N(lines) +
              " lines; the browser stops at more than " + N(kLineTableCapacity));
        }
      }
    }
  }

  void CheckNames() {
    const int n = count_;
    if (f_.np.size() % 2 != 0) {
      Add("VDB.NP: its length, " + N(f_.np.size()) + " bytes, is odd (2 bytes per name)");
    }
    int have = static_cast<int>(f_.np.size() / 2);
    if (have < n) {
      Add("VDB.NP holds " + N(have) + " names for " + N(n) + " items; names " + N(have + 1) +
          " to " + N(n) + " would all show item 1");
    } else if (have > n) {
      Add("VDB.NP holds " + N(have) + " names for " + N(n) + " items; the ones past name " + N(n) +
          " are never read");
    }
    names_ok_ = have >= n;
    name_item_.assign(n + 1, 0);
    std::vector<int> at(n + 1, 0);
    for (int k = 1; k <= std::min(have, n); ++k) {
      int m = ItemNumber(f_.np, k);
      if (m < 1 || m > n) {
        Add("VDB.NP: name " + N(k) + " is item " + N(m) + ", not an item number 1 to " + N(n));
        names_ok_ = false;
        continue;
      }
      if (at[m] != 0) {
        Add("VDB.NP: item " + N(m) + " stands at name " + N(at[m]) + " and again at name " + N(k) +
            "; the name order is not a permutation of the items");
        names_ok_ = false;
      }
      at[m] = k;
      name_item_[k] = m;
    }
    if (names_ok_) {
      for (int m = 1; m <= n; ++m) {
        if (at[m] == 0) {
          Add("VDB.NP: item " + N(m) + " has no name number");
          names_ok_ = false;
        }
      }
    }
    // Text order of the names.
    has_name_.assign(n + 1, false);
    for (int k = 1; k <= n; ++k) {
      if (Facts(name_item_[k]) != nullptr)
        has_name_[k] = true;
      else
        names_ok_ = false;
    }
    std::optional<std::string> before = Name(1);
    for (int k = 2; k <= n; ++k) {
      std::optional<std::string> name = Name(k);
      if (before && name && *name < *before) {
        Add("VDB.NP: name " + N(k - 1) + " " + Q(*before) + " sorts after name " + N(k) + " " +
            Q(*name) + "; the name order is not in text order");
        names_ok_ = false;
      }
      before = std::move(name);
    }
  }

  void CheckAlphabet() {
    const auto& rows = t_.alphabet;
    const int n = count_;
    const std::string where = "name alphabet table";
    if (rows.empty()) {
      Add(where + ": no rows");
      return;
    }
    if (rows.size() + 1 > kAlphabetCapacity) {
      Add(where + ": " + N(rows.size()) + " rows and the end row exceed the browser's " +
          N(kAlphabetCapacity));
    }
    std::map<std::string, size_t> row_of;
    for (size_t i = 0; i < rows.size(); ++i) {
      const std::string p(rows[i].prefix);
      const int first = rows[i].first_name;
      const std::string id = where + " row " + N(i + 1) + " " + Q(p);
      row_of.emplace(p, i);
      if (p.empty() || p.size() > 2) Add(id + ": a prefix has 1 or 2 characters");
      if (i > 0 && !(std::string(rows[i - 1].prefix) < p)) {
        Add(id + ": the prefixes are not in ascending text order (after " + Q(rows[i - 1].prefix) +
            ")");
      }
      if (i > 0 && first <= rows[i - 1].first_name) {
        Add(id + ": its first name number " + N(first) + " does not rise above the row before (" +
            N(rows[i - 1].first_name) + ")");
      }
      if (first < 1 || first > n) {
        Add(id + ": first name number " + N(first) + " is not a name (1 to " + N(n) + ")");
        continue;
      }
      const std::optional<std::string> name = Name(first);
      if (!name) continue;
      const std::optional<std::string> before = first > 1 ? Name(first - 1) : std::nullopt;
      if (!BeginsWith(*name, p)) {
        Add(id + ": points at name " + N(first) + " " + Q(*name) + ", which does not begin with " +
            Q(p));
      } else if (before && BeginsWith(*before, p)) {
        Add(id + ": points at name " + N(first) + ", but name " + N(first - 1) + " " + Q(*before) +
            " already begins with " + Q(p) + "; a row points at the first name of its prefix");
      }
    }
    // Every group of names needs its row.
    if (!names_ok_) return;
    std::string prev;
    for (int k = 1; k <= n; ++k) {
      const std::string name = *Name(k);
      std::string p = AlphabetPrefix(name);
      if (k > 1 && p == prev) continue;
      prev = p;
      if (row_of.find(p) == row_of.end()) {
        Add(where + ": names from " + N(k) + " on (" + Q(name) + ") begin with " + Q(p) +
            " but no row has that prefix");
      }
    }
  }

  void CheckKeywords() {
    const auto& rows = t_.keywords;
    const int n = count_;
    const size_t records = f_.kp.size() / 2;
    if (f_.kp.size() % 2 != 0) {
      Add("VDB.KP: its length, " + N(f_.kp.size()) + " bytes, is odd (2 bytes per entry)");
    }
    if (rows.size() > kKeywordCapacity) {
      Add("keyword table: " + N(rows.size()) + " rows; the browser has room for " +
          N(kKeywordCapacity));
    }
    for (size_t i = 0; i < rows.size(); ++i) {
      const auto& r = rows[i];
      const std::string kw(r.keyword);
      const std::string id = "keyword table row " + N(i + 1) + " " + Q(kw);
      if (kw.empty()) Add(id + ": empty keyword");
      if (i > 0 && !(std::string(rows[i - 1].keyword) < kw)) {
        Add(id + ": not in ascending text order (after " + Q(rows[i - 1].keyword) + ")");
      }
      std::vector<int> list{r.first_item};
      float c = r.continuation;
      if (!std::isfinite(c) || c != std::floor(c)) {
        Add(id + ": continuation " + std::to_string(c) + " is not a whole number");
        continue;
      }
      // Looked at before it is turned into an item or a record number.
      if (c < -static_cast<float>(kMaxItems) || c > 2147483647.0f) {
        Add(id + ": continuation " + ContinuationText(r) + " is neither minus an item (-1 to -" +
            N(kMaxItems) + "), 0, nor a posting record of VDB.KP (1 to " + N(records) + ")");
        continue;
      }
      if (c < 0) {
        list.push_back(static_cast<int>(-c));
      } else if (c > 0) {
        bool ended = false;
        for (int64_t rec = static_cast<int64_t>(c);; ++rec) {
          if (rec > static_cast<int64_t>(records)) {
            Add(id + ": its posting run from record " + N(static_cast<int64_t>(c)) +
                " reaches the end of VDB.KP (" + N(records) + " records) without its negative end");
            break;
          }
          int e = ItemNumber(f_.kp, rec);
          if (e == 0) {
            Add(id + ": record " + N(rec) + " of its posting run holds 0, which is no item");
          }
          list.push_back(e < 0 ? -e : e);
          if (e < 0) {
            ended = true;
            break;
          }
          if (static_cast<int>(list.size()) > kKeywordListCapacity) {
            Add(id + ": its posting run from record " + N(static_cast<int64_t>(c)) + " passes " +
                N(kKeywordListCapacity) + " items without its negative end");
            break;
          }
        }
        if (!ended) continue;
      }
      for (size_t j = 0; j < list.size(); ++j) {
        int m = list[j];
        if (m < 1 || m > n) {
          Add(id + ": item " + N(m) + " is not an item (1 to " + N(n) + ")");
          continue;
        }
        if (j > 0 && m <= list[j - 1]) {
          Add(id + ": its items are not in ascending order (" + N(list[j - 1]) + " then " + N(m) +
              ")");
        }
        if (const ItemFacts* t = Facts(m);
            t != nullptr && !std::binary_search(t->keywords.begin(), t->keywords.end(), kw)) {
          Add(id + ": item " + N(m) + " does not carry the keyword (it is not a word of the item)");
        }
      }
    }
  }

  void PlanGeography() {
    const auto& rows = t_.geo;
    geo_range_of_.assign(rows.size(), -1);
    geo_ranges_.clear();
    if (rows.empty()) return;
    std::string state;
    for (size_t i = 0; i < rows.size(); ++i) {
      const std::string code(rows[i].code);
      if (i == rows.size() - 1 && code == ".") break;
      if (code.size() == 2)
        state = code;
      else if (code.size() < 2)
        continue;
      // The items the row covers, from the table alone: a state row runs
      // past its own SCF rows to the next state or country.
      const auto [lo, hi] = ItemsOfRow(rows, i, count_, true);
      if (lo >= hi) continue;
      geo_range_of_[i] = static_cast<int>(geo_ranges_.size());
      geo_ranges_.push_back({lo, hi, code, code.size() == 3 ? state : std::string(),
                             std::vector<bool>(static_cast<size_t>(hi - lo), true)});
    }
    geo_order_.resize(geo_ranges_.size());
    for (size_t r = 0; r < geo_order_.size(); ++r) geo_order_[r] = r;
    std::stable_sort(geo_order_.begin(), geo_order_.end(),
                     [&](size_t x, size_t y) { return geo_ranges_[x].lo < geo_ranges_[y].lo; });
  }

  void CheckGeography() {
    const auto& rows = t_.geo;
    const int n = count_;
    if (rows.empty()) {
      Add("geography table: no rows");
      return;
    }
    if (rows.size() > kGeoCapacity) {
      Add("geography table: " + N(rows.size()) + " rows; the browser has room for " +
          N(kGeoCapacity));
    }
    const size_t locations = LocationRows(rows);
    const int first_none = FirstWithoutAddress(rows, n);
    if (locations < rows.size()) {
      if (first_none < 1 || first_none > n + 1) {
        Add("geography table: the sentinel row's first item " + N(first_none) + " is not 1 to " +
            N(n + 1));
      }
    } else if (n < kMaxItems) {
      // Only the largest edition, every item with an address, has no room for it.
      Add("geography table: the last row is not the sentinel row \".\"");
    }
    auto id = [&](size_t i) { return "geography row " + N(i + 1) + " " + Q(rows[i].code); };
    std::string state, last_scf;
    bool countries = false;
    for (size_t i = 0; i < rows.size(); ++i) {
      const std::string code(rows[i].code);
      const int first = rows[i].first_item;
      if (i > 0 && first < rows[i - 1].first_item) {
        Add(id(i) + ": first item " + N(first) + " falls below the row before (" +
            N(rows[i - 1].first_item) + ")");
      }
      if (i == rows.size() - 1 && code == ".") break;
      if (first < 1 || first > n) {
        Add(id(i) + ": first item " + N(first) + " is not an item (1 to " + N(n) + ")");
      }
      if (code.size() == 2) {
        if (!KnownState(code)) Add(id(i) + ": not a US state code");
        if (countries) Add(id(i) + ": a state after the countries; US addresses come first");
        state = code;
        if (i + 1 >= locations || rows[i + 1].code.size() != 3 || rows[i + 1].first_item != first) {
          Add(id(i) + ": a state row is followed at once by its first SCF row, at the same item");
        }
      } else if (code.size() == 3) {
        bool digits = code.find_first_not_of("0123456789") == std::string::npos;
        if (!digits) Add(id(i) + ": an SCF is three digits");
        if (state.empty()) Add(id(i) + ": an SCF row before any state row");
        if (countries) Add(id(i) + ": an SCF after the countries; US addresses come first");
        if (!last_scf.empty() && !(last_scf < code)) {
          Add(id(i) + ": SCF codes do not rise (after " + Q(last_scf) + ")");
        }
        last_scf = code;
      } else if (code.size() > 3) {
        countries = true;
      } else {
        Add(id(i) + ": a one-character code other than the sentinel \".\" last");
        continue;
      }
      // The items of this location.
      if (geo_range_of_[i] < 0) continue;
      const GeoRange& g = geo_ranges_[static_cast<size_t>(geo_range_of_[i])];
      for (int m = g.lo; m < g.hi; ++m) {
        if (Facts(m) == nullptr || g.at[static_cast<size_t>(m - g.lo)]) continue;
        Add(id(i) + ": item " + N(m) + " is not at that location (" +
            (code.size() > 3    ? "no line ends with the country"
             : code.size() == 2 ? "it shows no address in that state"
                                : "it shows no ZIP code beginning " + Q(code)) +
            ")");
      }
    }
    if (rows[0].first_item > 1 && locations > 0) {
      Add("geography table: items 1 to " + N(rows[0].first_item - 1) + " are at no location");
    }
  }

  // Compares the rows of `table` with those build derives (`derived`), by
  // their key: a row build would make that the table lacks, one it would
  // not make, one out of place, one whose values differ (`same` compares
  // the values, `values` shows a row's).
  template <class Row, class Key, class Same, class Values>
  void CompareRows(const std::string& what, std::span<const Row> table,
                   const std::vector<Row>& derived, Key key, Same same, Values values) {
    std::map<std::string, size_t> in_table, in_derived;
    for (size_t i = 0; i < table.size(); ++i) in_table.emplace(key(table, i), i);
    for (size_t i = 0; i < derived.size(); ++i) {
      in_derived.emplace(key(std::span<const Row>(derived), i), i);
    }
    std::vector<size_t> common_table, common_derived;
    for (size_t i = 0; i < table.size(); ++i) {
      const std::string k = key(table, i);
      if (in_derived.count(k) == 0) {
        Add(what + " row " + N(i + 1) + " " + Q(ShownKey(k)) + " (" + values(table[i]) +
            "): build makes no such row from the files");
      } else {
        common_table.push_back(i);
      }
    }
    for (size_t j = 0; j < derived.size(); ++j) {
      const std::string k = key(std::span<const Row>(derived), j);
      if (in_table.count(k) == 0) {
        Add(what + ": row " + Q(ShownKey(k)) + " (" + values(derived[j]) +
            ") is missing; build makes it as row " + N(j + 1));
      } else {
        common_derived.push_back(j);
      }
    }
    for (size_t c = 0; c < common_table.size(); ++c) {
      const size_t i = common_table[c];
      const size_t j = in_derived[key(table, i)];
      if (c >= common_derived.size() || common_derived[c] != j) {
        Add(what + " row " + N(i + 1) + " " + Q(ShownKey(key(table, i))) +
            ": out of order; build makes it as row " + N(j + 1));
      } else if (!same(table[i], derived[j])) {
        Add(what + " row " + N(i + 1) + " " + Q(ShownKey(key(table, i))) + ": " + values(table[i]) +
            ", and build makes " + values(derived[j]));
      }
    }
  }
  // A key as a message shows it: without the count that tells repeated
  // codes apart.
  static std::string ShownKey(const std::string& k) { return k.substr(0, k.find('\0')); }

  // The name alphabet from the names in name order.
  void CheckDerivedAlphabet() {
    if (!names_ok_) return;
    std::vector<std::string> names;
    for (int k = 1; k <= count_; ++k) names.push_back(*Name(k));
    CompareRows<AlphabetRow>(
        "name alphabet table", t_.alphabet, AlphabetRowsOf(names),
        [](std::span<const AlphabetRow> rows, size_t i) { return rows[i].prefix; },
        [](const AlphabetRow& a, const AlphabetRow& b) { return a.first_name == b.first_name; },
        [](const AlphabetRow& r) { return "first name " + N(r.first_name); });
  }

  // The keyword table and the posting file from each item's keyword lines:
  // the last block of an item's lines is its keyword lines when build could
  // have made it so and a word of it is a keyword of the table (so that an
  // item's own last lines are not taken for keywords).
  void CheckDerivedKeywords() {
    std::set<std::string, std::less<>> table;
    for (const auto& r : t_.keywords) table.emplace(r.keyword);
    std::vector<std::vector<std::string>> of_items(static_cast<size_t>(count_));
    bool all_read = true;
    for (int m = 1; m <= count_; ++m) {
      const ItemFacts* t = Facts(m);
      if (t == nullptr) {
        all_read = false;
        continue;
      }
      const bool keywords = std::any_of(t->keyword_block.begin(), t->keyword_block.end(),
                                        [&](const std::string& w) { return table.count(w) > 0; });
      if (keywords) of_items[m - 1] = t->keyword_block;
    }
    if (!all_read) return;
    const KeywordTable derived = KeywordTableOf(of_items);
    CompareRows<KeywordRow>(
        "keyword table", t_.keywords, derived.rows,
        [](std::span<const KeywordRow> rows, size_t i) { return rows[i].keyword; },
        [](const KeywordRow& a, const KeywordRow& b) {
          return a.first_item == b.first_item && a.continuation == b.continuation;
        },
        [](const KeywordRow& r) {
          return "first item " + N(r.first_item) + ", continuation " + ContinuationText(r);
        });
    if (t_.keywords.empty() && !f_.kp.empty()) {
      Add("keyword table: no rows, but VDB.KP holds " + N(f_.kp.size() / 2) + " posting records");
    }
    // The posting file, record by record.
    std::string kp;
    for (int v : derived.postings) {
      kp.push_back(static_cast<char>(v & 0xff));
      kp.push_back(static_cast<char>((v >> 8) & 0xff));
    }
    if (kp != f_.kp) {
      size_t r = 0;
      while (2 * r + 1 < std::min(kp.size(), f_.kp.size()) && kp[2 * r] == f_.kp[2 * r] &&
             kp[2 * r + 1] == f_.kp[2 * r + 1]) {
        ++r;
      }
      const size_t have = f_.kp.size() / 2, want = kp.size() / 2;
      if (r < have && r < want) {
        Add("VDB.KP: record " + N(r + 1) + " holds " + N(ItemNumber(f_.kp, r + 1)) +
            ", and build makes " + N(derived.postings[r]) + " from the items' keywords");
      } else {
        Add("VDB.KP: " + N(have) + " posting records, and build makes " + N(want) +
            " from the items' keywords");
      }
    }
  }
  static std::string ContinuationText(const KeywordRow& r) {
    const float c = r.continuation;
    if (std::isfinite(c) && c >= -2147483648.0f && c <= 2147483648.0f) {
      return N(static_cast<int64_t>(c));
    }
    return std::to_string(c);
  }

  // The geography table from each item's location: the one the table gives
  // it where its text shows it there and it keeps build's storage order,
  // otherwise the first address or country of its text that keeps that
  // order, otherwise none.
  // The location the table gives each item, as the browser walks it.
  std::vector<std::optional<Place>> ClaimedPlaces() const {
    std::vector<std::optional<Place>> claimed(static_cast<size_t>(count_) + 1);
    std::string state;
    for (size_t i = 0; i < LocationRows(t_.geo); ++i) {
      const GeoRow& row = t_.geo[i];
      if (row.code.size() == 2) state = row.code;
      if (row.code.size() < 3) continue;
      const RowItems under = ItemsOfRow(t_.geo, i, count_);
      for (int m = under.first; m < under.end; ++m) {
        Place p;
        if (row.code.size() == 3) {
          p.where.kind = Location::kUs;
          p.where.state = state;
          p.where.zip = row.code;  // the SCF; the ZIP comes from the text
        } else {
          p.where.kind = Location::kCountry;
          p.where.country = row.code;
        }
        claimed[static_cast<size_t>(m)] = p;
      }
    }
    for (int m = std::max(FirstWithoutAddress(t_.geo, count_), 1); m <= count_; ++m) {
      claimed[static_cast<size_t>(m)] = Place{};
    }
    return claimed;
  }

  void CheckDerivedGeography() {
    const std::vector<std::optional<Place>> claimed = ClaimedPlaces();
    std::vector<Location> where(static_cast<size_t>(count_));
    Place before;
    before.where.kind = Location::kUs;
    for (int m = 1; m <= count_; ++m) {
      const ItemFacts* t = Facts(m);
      if (t == nullptr) return;
      std::vector<Place> shown;
      for (const auto& [st, zip] : t->addresses) {
        Place p;
        p.where.kind = Location::kUs;
        p.where.state = st;
        p.where.zip = zip;
        shown.push_back(p);
      }
      for (const auto& c : t->countries) {
        Place p;
        p.where.kind = Location::kCountry;
        p.where.country = c;
        shown.push_back(p);
      }
      std::optional<Place> chosen;
      if (const auto& c = claimed[static_cast<size_t>(m)]) {
        if (c->where.kind == Location::kNone) chosen = c;
        for (const Place& p : shown) {
          if (chosen) break;
          const bool same =
              p.where.kind == c->where.kind &&
              (p.where.kind == Location::kUs
                   ? p.where.state == c->where.state && p.where.zip.starts_with(c->where.zip)
                   : p.where.country == c->where.country);
          if (same && !(p < before)) chosen = p;
        }
      }
      if (!chosen) {
        std::sort(shown.begin(), shown.end());
        for (const Place& p : shown) {
          if (!(p < before)) {
            chosen = p;
            break;
          }
        }
      }
      if (!chosen) chosen = Place{};
      where[static_cast<size_t>(m - 1)] = chosen->where;
      before = *chosen;
    }
    CompareRows<GeoRow>(
        "geography table", t_.geo, GeoRowsOf(where),
        [](std::span<const GeoRow> rows, size_t i) {
          // A code that comes again (a state whose ZIP ranges lie apart) is
          // told apart by how many times it came before.
          int times = 0;
          for (size_t j = 0; j < i; ++j) times += rows[j].code == rows[i].code ? 1 : 0;
          return rows[i].code + (times > 0 ? std::string(1, '\0') + N(times) : std::string());
        },
        [](const GeoRow& a, const GeoRow& b) { return a.first_item == b.first_item; },
        [](const GeoRow& r) { return "first item " + N(r.first_item); });
  }

  const EditionFiles& f_;
  const TablesView& t_;
  int count_ = 0;
  std::vector<int64_t> offsets_;                 // [1..count_]
  std::vector<std::optional<ItemFacts>> facts_;  // [1..count_]
  std::vector<GeoRange> geo_ranges_;             // in row order
  std::vector<size_t> geo_order_;                // geo_ranges_ by first item
  std::vector<int> geo_range_of_;                // geography row -> its range, or -1
  std::vector<int> name_item_;
  std::vector<bool> has_name_;  // [1..count_]: name k's item has a text
  bool names_ok_ = false;
  size_t keep_;
  CheckReport report_;
};

}  // namespace

bool LoadEditionFiles(const std::string& dir, EditionFiles& files, std::string& error) {
  const std::string base = InDir(dir, "VDB");
  return ReadWholeFile(base + ".CDB", files.cdb, error, kCdbLimit) &&
         ReadWholeFile(base + ".RP", files.rp, error, kRpLimit) &&
         ReadWholeFile(base + ".KP", files.kp, error, kKpLimit) &&
         ReadWholeFile(base + ".NP", files.np, error, kNpLimit);
}

DecodedItems DecodeItems(const EditionFiles& f) {
  DecodedItems d;
  d.count = ItemCount(f.rp);
  d.offsets.assign(d.count + 1, 0);
  d.texts.assign(d.count + 1, std::nullopt);
  const int64_t len = static_cast<int64_t>(f.cdb.size());
  for (int m = 1; m <= d.count; ++m) d.offsets[m] = ItemOffset(f.rp, m);
  for (int m = 1; m <= d.count; ++m) {
    const StoredSpan span = ItemSpan(f.rp, len, m);
    if (LiesInText(span, len)) d.texts[m] = ExpandText(StoredBytes(f.cdb, span));
  }
  return d;
}

CheckReport CheckEdition(const EditionFiles& files, const TablesView& tables, size_t keep) {
  return Checker(files, tables, keep).Run();
}

}  // namespace vol::edition

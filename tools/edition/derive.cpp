#include "edition/derive.h"

#include <algorithm>
#include <cstdio>
#include <map>
#include <numeric>

#include "edition/item_id.h"
#include "edition/text.h"
#include "tables/tables_file.h"

namespace vol::edition {
namespace {

void Put16(std::string& out, int v) {
  auto u = static_cast<uint16_t>(static_cast<int16_t>(v));
  out.push_back(static_cast<char>(u & 0xff));
  out.push_back(static_cast<char>(u >> 8));
}

void Put32(std::string& out, int64_t v) {
  auto u = static_cast<uint32_t>(static_cast<int32_t>(v));
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<char>((u >> (8 * i)) & 0xff));
}

// A C++ string literal holding exactly these bytes (Literal: a string_view
// literal): printable ASCII as is, everything else (and the characters that
// need care) as 3-digit octal.
std::string Quoted(std::string_view s) {
  std::string out = "\"";
  for (char c : s) {
    auto b = static_cast<unsigned char>(c);
    if (b >= 32 && b <= 126 && c != '"' && c != '\\' && c != '?') {
      out.push_back(c);
    } else {
      char buf[8];
      std::snprintf(buf, sizeof buf, "\\%03o", b);
      out += buf;
    }
  }
  out += "\"";
  return out;
}

std::string Literal(std::string_view s) { return Quoted(s) + "sv"; }

}  // namespace

std::string AlphabetPrefix(const std::string& name) {
  std::string p = name.substr(0, 2);
  if (p.size() == 2 && p[1] == ' ') p.resize(1);
  return p;
}

namespace {

// Storage order: US addresses by ZIP code, then countries by name, then
// the items without an address; equal places keep their source order.
std::vector<int> StorageOrder(const Source& src) {
  std::vector<int> order(src.items.size());
  std::iota(order.begin(), order.end(), 0);
  std::stable_sort(order.begin(), order.end(), [&](int a, int b) {
    const Location& la = src.items[a].where;
    const Location& lb = src.items[b].where;
    if (la.kind != lb.kind) return la.kind < lb.kind;
    if (la.kind == Location::kUs) return la.zip < lb.zip;
    if (la.kind == Location::kCountry) return la.country < lb.country;
    return false;
  });
  return order;
}

// The item of source item `idx`: its lines and the lines it shows, joined,
// compressed and named; its joined text kept where `keep_text` says.
Item MakeItem(const SourceItem& si, int idx, bool keep_text) {
  Item it;
  it.source_index = idx;
  std::vector<std::string> lines = si.lines;
  for (auto& l : ShownLines(si)) lines.push_back(std::move(l));
  std::string text = JoinLines(lines);
  it.stored = Compress(text);
  it.name = ExtractName(text);
  it.keywords = si.keywords;
  it.where = si.where;
  if (keep_text) it.text = std::move(text);
  return it;
}

// Name order: text order of the names, equal names by item number.
void AddNameOrder(Edition& e) {
  const int n = static_cast<int>(e.items.size());
  e.name_order.resize(n);
  std::iota(e.name_order.begin(), e.name_order.end(), 1);
  std::stable_sort(e.name_order.begin(), e.name_order.end(),
                   [&](int a, int b) { return e.items[a - 1].name < e.items[b - 1].name; });
  std::vector<std::string> names;
  for (int k = 1; k <= n; ++k) names.push_back(e.items[e.name_order[k - 1] - 1].name);
  e.alphabet = AlphabetRowsOf(names);
}

// Keyword table in text order; each keyword's items ascending.
void AddKeywordTable(Edition& e, Diagnostics& diag) {
  // The items' keywords lent to the table and given back: the largest
  // edition's are several megabytes, not to be held twice.
  std::vector<std::vector<std::string>> of_items;
  of_items.reserve(e.items.size());
  for (auto& it : e.items) of_items.push_back(std::move(it.keywords));
  KeywordTable t = KeywordTableOf(of_items);
  for (size_t i = 0; i < e.items.size(); ++i) e.items[i].keywords = std::move(of_items[i]);
  for (size_t k = 0; k < t.rows.size(); ++k) {
    if (static_cast<int>(t.items[k].size()) > kKeywordListCapacity) {
      diag.Add(0, "keyword \"" + t.rows[k].keyword + "\" has " + std::to_string(t.items[k].size()) +
                      " items; the browser's keyword item list holds at most " +
                      std::to_string(kKeywordListCapacity));
    }
  }
  e.keywords = std::move(t.rows);
  e.keyword_items = std::move(t.items);
  e.postings = std::move(t.postings);
}

void AddGeoTable(Edition& e) {
  std::vector<Location> where;
  for (const auto& it : e.items) where.push_back(it.where);
  e.geo = GeoRowsOf(where);
}

// The records, when the source gives any, each with the item's stable id.
void AddRecords(const Source& src, Edition& e) {
  bool any = false;
  for (const auto& si : src.items) any = any || si.record != nullptr;
  if (!any) return;
  std::vector<IdKey> keys;
  for (const auto& it : e.items) {
    const auto& given = src.items[it.source_index].record;
    keys.push_back({it.name, &it.where, given ? std::string_view(given->id) : ""});
  }
  const std::vector<std::string> ids = StableIds(keys);
  for (size_t i = 0; i < e.items.size(); ++i) {
    const auto& given = src.items[e.items[i].source_index].record;
    Record r;
    if (given) {
      r = *given;
    } else {
      // An item the source gives as its lines alone: its location.
      const Location& w = e.items[i].where;
      r.region = w.kind == Location::kUs ? w.state : "";
      r.postcode = w.kind == Location::kUs ? w.zip : "";
      r.country = w.kind == Location::kCountry ? w.country : "";
    }
    r.id = ids[i];
    e.records.push_back(std::move(r));
  }
}

// What the browser has no room for: table rows beyond its capacities, an
// item text file past 2 GB.
void CheckRoom(const Edition& e, Diagnostics& diag) {
  auto too_many = [&](const char* what, size_t have, int max) {
    diag.Add(0, "the edition needs " + std::to_string(have) + " " + what +
                    "; the browser has room for " + std::to_string(max));
  };
  if (static_cast<int>(e.keywords.size()) > kKeywordCapacity) {
    too_many("keyword table rows", e.keywords.size(), kKeywordCapacity);
  }
  if (static_cast<int>(e.geo.size()) > kGeoCapacity) {
    too_many("geography table rows (the sentinel row included)", e.geo.size(), kGeoCapacity);
  }
  // The browser adds the end row to the edition's rows.
  if (static_cast<int>(e.alphabet.size()) > kAlphabetCapacity - 1) {
    too_many("name alphabet rows (besides the end row)", e.alphabet.size(), kAlphabetCapacity - 1);
  }
  int64_t total = 0;
  for (const auto& it : e.items) total += static_cast<int64_t>(it.stored.size());
  if (total > INT32_MAX - 1) diag.Add(0, "the item text file would pass 2 GB");
}

}  // namespace

std::vector<AlphabetRow> AlphabetRowsOf(const std::vector<std::string>& names) {
  std::vector<AlphabetRow> rows;
  for (size_t k = 0; k < names.size(); ++k) {
    std::string p = AlphabetPrefix(names[k]);
    if (rows.empty() || rows.back().prefix != p) {
      rows.push_back({p, static_cast<int>(k) + 1});
    }
  }
  return rows;
}

KeywordTable KeywordTableOf(const std::vector<std::vector<std::string>>& item_keywords) {
  KeywordTable t;
  const int n = static_cast<int>(item_keywords.size());
  std::map<std::string, std::vector<int>> lists;
  for (int i = 1; i <= n; ++i) {
    for (const auto& kw : item_keywords[i - 1]) {
      std::vector<int>& list = lists[kw];
      if (list.empty() || list.back() != i) list.push_back(i);
    }
  }
  for (auto& [kw, items] : lists) {
    KeywordRow row;
    row.keyword = kw;
    row.first_item = items[0];
    if (items.size() == 1) {
      row.continuation = 0;
    } else if (items.size() == 2) {
      row.continuation = static_cast<float>(-items[1]);
    } else {
      row.continuation = static_cast<float>(t.postings.size() + 1);
      for (size_t j = 1; j < items.size(); ++j) {
        t.postings.push_back(j + 1 == items.size() ? -items[j] : items[j]);
      }
    }
    t.rows.push_back(std::move(row));
    t.items.push_back(std::move(items));
  }
  return t;
}

std::vector<GeoRow> GeoRowsOf(const std::vector<Location>& where) {
  std::vector<GeoRow> geo;
  const int n = static_cast<int>(where.size());
  std::string state, scf, country;
  int first_non_address = n + 1;
  for (int i = 1; i <= n; ++i) {
    const Location& w = where[i - 1];
    if (w.kind == Location::kUs) {
      if (w.state != state) {
        geo.push_back({w.state, i});
        state = w.state;
        scf.clear();
      }
      if (w.Scf() != scf) {
        geo.push_back({w.Scf(), i});
        scf = w.Scf();
      }
    } else if (w.kind == Location::kCountry) {
      if (w.country != country) {
        geo.push_back({w.country, i});
        country = w.country;
      }
    } else {
      first_non_address = i;
      break;
    }
  }
  // The sentinel's item number must fit the table's 16 bits: an edition of
  // 32767 items that all have an address has none, which the browser reads
  // as "every item has an address".
  if (first_non_address <= kMaxItems) geo.push_back({".", first_non_address});
  return geo;
}

namespace {

// The edition of `src`. With `consumed` (the same source), each source
// item's lines are let go once its item is made and its keywords move to
// it, and no item keeps its joined text: the largest source is then held about once while its items
// are made, not beside two more copies of its text.
Edition Derive(const Source& src, Source* consumed, Diagnostics& diag) {
  Edition e;
  e.date = src.date;
  e.words = src.words;
  e.items.reserve(src.items.size());
  for (int idx : StorageOrder(src)) {
    e.items.push_back(MakeItem(src.items[idx], idx, consumed == nullptr));
    if (consumed != nullptr) {
      SourceItem& used = consumed->items[idx];
      std::vector<std::string>().swap(used.lines);
      e.items.back().keywords = std::move(used.keywords);
      std::vector<std::string>().swap(used.keywords);
    }
  }
  AddNameOrder(e);
  AddKeywordTable(e, diag);
  AddGeoTable(e);
  AddRecords(src, e);
  CheckRoom(e, diag);
  return e;
}

}  // namespace

Edition DeriveEdition(const Source& src, Diagnostics& diag) { return Derive(src, nullptr, diag); }

Edition DeriveForFiles(Source&& src, Diagnostics& diag) { return Derive(src, &src, diag); }

EditionFiles EncodeFiles(const Edition& e) {
  EditionFiles f;
  size_t cdb = 0;
  for (const auto& it : e.items) cdb += it.stored.size();
  f.cdb.reserve(cdb);
  f.rp.reserve(4 * e.items.size());
  int64_t pos = 1;
  for (const auto& it : e.items) {
    Put32(f.rp, pos);
    f.cdb += it.stored;
    pos += static_cast<int64_t>(it.stored.size());
  }
  for (int v : e.postings) Put16(f.kp, v);
  for (int v : e.name_order) Put16(f.np, v);
  if (!e.records.empty()) f.rec = EncodeRecords(e.records);
  return f;
}

namespace {

// The three tables and the date as constant literals.
std::string RowLiterals(const Edition& e) {
  std::string o;
  o += "struct KeywordLiteral {\n  std::string_view keyword;\n  int16_t first_item;\n"
       "  float continuation;\n};\n";
  o += "struct GeoLiteral {\n  std::string_view code;\n  int16_t first_item;\n};\n";
  o += "struct AlphabetLiteral {\n  std::string_view prefix;\n  int16_t first_name;\n};\n\n";
  o += "constexpr KeywordLiteral kKeywords[] = {\n";
  for (const auto& r : e.keywords) {
    o += "    {" + Literal(r.keyword) + ", " + std::to_string(r.first_item) + ", " +
         std::to_string(static_cast<int64_t>(r.continuation)) + ".0f},\n";
  }
  if (e.keywords.empty()) o += "    {\"\"sv, 0, 0.0f},  // placeholder: the table is empty\n";
  o += "};\nconstexpr int kKeywordCount = " + std::to_string(e.keywords.size()) + ";\n\n";
  o += "constexpr GeoLiteral kGeo[] = {\n";
  for (const auto& r : e.geo) {
    o += "    {" + Literal(r.code) + ", " + std::to_string(r.first_item) + "},\n";
  }
  if (e.geo.empty()) o += "    {\"\"sv, 0},  // placeholder: the table is empty\n";
  o += "};\nconstexpr int kGeoCount = " + std::to_string(e.geo.size()) + ";\n\n";
  o += "constexpr AlphabetLiteral kAlphabet[] = {\n";
  for (const auto& r : e.alphabet) {
    o += "    {" + Literal(r.prefix) + ", " + std::to_string(r.first_name) + "},\n";
  }
  if (e.alphabet.empty()) o += "    {\"\"sv, 0},  // placeholder: the table is empty\n";
  o += "};\nconstexpr int kAlphabetCount = " + std::to_string(e.alphabet.size()) + ";\n\n";
  o += "constexpr std::string_view kCreationDate = " + Literal(e.date) + ";\n\n";
  return o;
}

// What the tables know of their own four files, as VDB.TBL records it:
// the literals, and in `blocks` the spans CompiledFileSums hands out.
std::string SumLiterals(const Edition& e, std::string& blocks) {
  const EditionFiles files = EncodeFiles(e);
  const std::string* contents[] = {&files.cdb, &files.rp, &files.kp, &files.np};
  std::string o, sizes, hashes;
  for (int i = 0; i < kDescribedFiles; ++i) {
    sizes += (i > 0 ? ", " : "") + std::to_string(contents[i]->size()) + "u";
    hashes += (i > 0 ? ", " : "") + std::to_string(ContentHash(*contents[i])) + "u";
    const std::vector<uint32_t> sums = BlockSums(*contents[i], kBlockBytes);
    o += "constexpr uint32_t kBlocks" + std::to_string(i) + "[] = {";
    for (size_t k = 0; k < sums.size(); ++k) {
      o += (k % 6 == 0 ? "\n    " : " ") + std::to_string(sums[k]) + "u,";
    }
    if (sums.empty()) o += "0u  // placeholder: the file is empty";
    o += "\n};\n";
    blocks += (i > 0 ? ", " : "") + std::string("std::span<const uint32_t>(kBlocks") +
              std::to_string(i) + ", " + std::to_string(sums.size()) + ")";
  }
  o += "constexpr uint64_t kSizes[] = {" + sizes + "};\n";
  o += "constexpr uint32_t kHashes[] = {" + hashes + "};\n";
  o += "constexpr uint32_t kBlockSize = " + std::to_string(kBlockBytes) + ";\n\n";
  return o;
}

// CompiledTables and CompiledFileSums over the literals.
std::string Functions(const std::string& blocks) {
  return "TablesView CompiledTables() {\n"
         "  static const Tables tables = [] {\n"
         "    Tables t;\n"
         "    for (int i = 0; i < kKeywordCount; ++i) {\n"
         "      const auto& k = kKeywords[i];\n"
         "      t.keywords.push_back({std::string(k.keyword), k.first_item, k.continuation});\n"
         "    }\n"
         "    for (int i = 0; i < kGeoCount; ++i) {\n"
         "      t.geo.push_back({std::string(kGeo[i].code), kGeo[i].first_item});\n"
         "    }\n"
         "    for (int i = 0; i < kAlphabetCount; ++i) {\n"
         "      t.alphabet.push_back({std::string(kAlphabet[i].prefix), "
         "kAlphabet[i].first_name});\n"
         "    }\n"
         "    t.creation_date = std::string(kCreationDate);\n"
         "    return t;\n"
         "  }();\n"
         "  return tables.View();\n"
         "}\n\n"
         "FileSums CompiledFileSums() {\n"
         "  FileSums sums;\n"
         "  sums.known = true;\n"
         "  for (int i = 0; i < 4; ++i) {\n"
         "    sums.sizes[i] = kSizes[i];\n"
         "    sums.hashes[i] = kHashes[i];\n"
         "  }\n"
         "  sums.block_size = kBlockSize;\n"
         "  sums.blocks = {" +
         blocks +
         "};\n"
         "  return sums;\n"
         "}\n\n";
}

}  // namespace

std::string TableSource(const Edition& e, const std::string& source_name) {
  // The rows as constant literals; CompiledTables makes the program's rows
  // of them at its first call, so nothing runs before main.
  std::string o;
  // The name comes from outside: quoted as a literal, no byte of it can end
  // the comment (a line break, a backslash that joins the next line).
  o += "// Generated by volantis-edition from " + Quoted(source_name) + "; do not edit.\n";
  o += "// The compiled-in tables of this edition, matching its VDB files.\n";
  o += "#include <cstdint>\n#include <span>\n#include <string_view>\n\n#include "
       "\"tables/compiled.h\"\n\n";
  o += "namespace vol {\nnamespace {\nusing namespace std::literals;\n\n";
  o += RowLiterals(e);
  std::string blocks;
  o += SumLiterals(e, blocks);
  o += "}  // namespace\n\n";
  o += Functions(blocks);
  o += "int CompiledItemCount() { return " + std::to_string(e.items.size()) + "; }\n\n";
  o += "}  // namespace vol\n";
  return o;
}

}  // namespace vol::edition

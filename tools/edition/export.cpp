#include "edition/export.h"

#include <algorithm>
#include <ostream>

#include "base/format.h"
#include "edition/check.h"
#include "edition/formats.h"
#include "edition/item_id.h"
#include "edition/source.h"
#include "edition/text.h"
#include "edition/words_source.h"
#include "tables/locations.h"

namespace vol::edition {
namespace {

std::string Joined(const std::vector<std::string>& v, const char* sep) {
  std::string out;
  for (size_t i = 0; i < v.size(); ++i) {
    if (i) out += sep;
    out += v[i];
  }
  return out;
}

// One CSV field (RFC 4180): quoted when it holds a comma, a quote or a line
// break, with quotes doubled.
std::string CsvField(const std::string& s) {
  if (s.find_first_of(",\"\r\n") == std::string::npos) return s;
  std::string out = "\"";
  for (char c : s) {
    if (c == '"') out += '"';
    out += c;
  }
  return out + "\"";
}

// A text cell: its export characters, marked as text, quoted.
std::string CsvText(std::string_view bytes) { return CsvField(CsvCell(Glyphs(bytes))); }

// A cell of several texts: each in export characters, joined by `sep`.
std::string CsvTexts(const std::vector<std::string>& v, const char* sep) {
  // Glyphs is applied to each text before joining, so the separator itself is not converted.
  // CsvCell sees the joined cell as a whole and adds at most one apostrophe, judged by the first
  // character of the first text.
  std::vector<std::string> g;
  for (const auto& x : v) g.push_back(Glyphs(x));
  return CsvField(CsvCell(Joined(g, sep)));
}

// A JSON string of UTF-8 text (a record's): the quote, the backslash and
// any control character escaped.
std::string JsonUtf8(std::string_view text) {
  std::string out = "\"";
  static constexpr char kHex[] = "0123456789abcdef";
  for (char c : text) {
    auto b = static_cast<unsigned char>(c);
    if (b < 0x20 || b == 0x7f) {
      out += "\\u00";
      out += kHex[b >> 4];
      out += kHex[b & 15];
      continue;
    }
    if (c == '"' || c == '\\') out += '\\';
    out += c;
  }
  return out + "\"";
}

// A JSON string of an edition's bytes: their export characters (which
// hold no control character), the quote and the backslash escaped.
std::string JsonString(std::string_view bytes) { return JsonUtf8(Glyphs(bytes)); }

// A record as a JSON object, its fields in the record's order, the empty
// ones left out.
std::string JsonRecord(const Record& r, const std::string& indent) {
  std::string out = "{";
  const char* sep = "\n";
  auto one = [&](const char* key, const std::string& v) {
    if (v.empty()) return;
    out += sep + indent + "  \"" + key + "\": " + JsonUtf8(v);
    sep = ",\n";
  };
  auto many = [&](const char* key, const std::vector<std::string>& v) {
    if (v.empty()) return;
    out += sep + indent + "  \"" + key + "\": [";
    for (size_t i = 0; i < v.size(); ++i) out += (i ? ", " : "") + JsonUtf8(v[i]);
    out += "]";
    sep = ",\n";
  };
  one("kind", RecordKind(r));
  for (const RecordField& f : kRecordFields) {
    if (f.one != nullptr) one(f.list_key, r.*f.one);
    if (f.many != nullptr) many(f.list_key, r.*f.many);
  }
  return out + "\n" + indent + "}";
}

// A JSON array of texts, one per line, indented below `indent`.
std::string JsonArray(const std::vector<std::string>& v, const std::string& indent) {
  if (v.empty()) return "[]";
  std::string out = "[";
  for (size_t i = 0; i < v.size(); ++i)
    out += (i ? ",\n" : "\n") + indent + "  " + JsonString(v[i]);
  return out + "\n" + indent + "]";
}

// These words are the JSON "kind" and the CSV location column, so a change here changes both
// formats.
const char* KindName(Location::Kind k) {
  switch (k) {
    case Location::kUs:
      return "us";
    case Location::kCountry:
      return "country";
    default:
      return "none";
  }
}

}  // namespace

std::string CsvCell(std::string_view glyphs) {
  // The apostrophe is in the list so that CsvCellValue can undo the mark without knowing whether
  // one was added: =1 becomes '=1 and 'x becomes ''x, and dropping one apostrophe gives back =1
  // and 'x.
  if (!glyphs.empty() && std::string_view("=+-@\t\r'").find(glyphs[0]) != std::string_view::npos) {
    return "'" + std::string(glyphs);
  }
  return std::string(glyphs);
}

std::string CsvCellValue(std::string_view cell) {
  if (cell.starts_with('\'')) cell.remove_prefix(1);
  return std::string(cell);
}

namespace {

// Every item's keywords, in keyword table order.
void AddKeywords(const EditionFiles& files, const TablesView& tables,
                 std::vector<ExportedItem>& items) {
  // Each keyword's items, then every item's list made at its size: the
  // largest edition holds some 100,000 of them, kept for the whole run.
  std::vector<std::vector<int>> lists;
  lists.reserve(tables.keywords.size());
  std::vector<size_t> count(items.size());
  for (const auto& row : tables.keywords) {
    std::vector<int>& list = lists.emplace_back(1, row.first_item);
    if (row.continuation < 0) {
      list.push_back(static_cast<int>(-row.continuation));
    } else if (row.continuation > 0) {
      for (size_t r = static_cast<size_t>(row.continuation);; ++r) {
        int e = ReadI16(files.kp, (r - 1) * kItemRecordBytes).value();
        list.push_back(e < 0 ? -e : e);
        if (e < 0) break;
      }
    }
    for (int m : list) ++count[static_cast<size_t>(m - 1)];
  }
  for (size_t i = 0; i < items.size(); ++i) items[i].keywords.reserve(count[i]);
  for (size_t k = 0; k < lists.size(); ++k) {
    for (int m : lists[k])
      items[static_cast<size_t>(m - 1)].keywords.emplace_back(tables.keywords[k].keyword);
  }
}

// Locations from the geography table: the last location row at or before
// an item is its SCF (or its country); the state row before that its state.
void AddLocations(const DecodedItems& d, const TablesView& tables,
                  std::vector<ExportedItem>& items) {
  std::string state;
  for (size_t i = 0; i < LocationRows(tables.geo); ++i) {
    const auto& row = tables.geo[i];
    if (row.code.size() == 2) {
      state = std::string(row.code);
      continue;
    }
    const RowItems under = ItemsOfRow(tables.geo, i, d.count);
    for (int m = under.first; m < under.end; ++m) {
      ExportedItem& it = items[m - 1];
      if (row.code.size() == 3) {
        it.where.kind = Location::kUs;
        it.where.state = state;
        it.scf = std::string(row.code);
        for (const auto& [st, zip] : UsAddresses(*d.texts[m])) {
          if (st == state && zip.starts_with(row.code)) {
            it.where.zip = zip;
            break;
          }
        }
      } else {
        it.where.kind = Location::kCountry;
        it.where.country = std::string(row.code);
      }
    }
  }
}

}  // namespace

void AddIds(std::vector<ExportedItem>& items) {
  std::vector<IdKey> keys;
  keys.reserve(items.size());
  for (const auto& it : items) keys.push_back({it.name, &it.where, it.id});
  std::vector<std::string> ids = StableIds(keys);
  for (size_t i = 0; i < items.size(); ++i) items[i].id = std::move(ids[i]);
}

bool AttachRecords(std::vector<ExportedItem>& items, std::string_view bytes, std::string& error) {
  std::vector<Record> records;
  if (!DecodeRecords(bytes, items.size(), records, error)) return false;
  for (size_t i = 0; i < items.size(); ++i) {
    items[i].id = records[i].id;
    items[i].record = std::make_shared<const Record>(std::move(records[i]));
  }
  return true;
}

bool ExportItems(const EditionFiles& files, const TablesView& tables,
                 std::vector<ExportedItem>& items, std::string& error) {
  const CheckReport report = CheckEdition(files, tables, 0);
  if (!report.empty()) {
    error = "the edition does not agree with the tables (" + std::to_string(report.count) +
            (report.count == 1 ? " inconsistency" : " inconsistencies") + "; 'check' lists them)";
    return false;
  }
  {
    // The decoded texts go before the ids are made, which is the most this
    // takes at once.
    DecodedItems d = DecodeItems(files);
    items.assign(d.count, ExportedItem{});
    for (int m = 1; m <= d.count; ++m) {
      ExportedItem& it = items[m - 1];
      it.item = m;
      it.name = ExtractName(*d.texts[m]);
      it.lines = ItemLines(*d.texts[m]);
    }
    for (int k = 1; k <= d.count; ++k) {
      const int m = ReadI16(files.np, static_cast<size_t>(k - 1) * kItemRecordBytes).value();
      items[m - 1].name_number = k;
    }
    AddKeywords(files, tables, items);
    AddLocations(d, tables, items);
  }
  AddIds(items);
  return true;
}

// Every string in export characters: UTF-8 without a control.
void WriteJson(const FormatInput& in, std::ostream& out) {
  const std::vector<ExportedItem>& items = in.items;
  const TablesView& tables = in.tables;
  out << "{\n  \"creation_date\": " << JsonString(tables.creation_date) << ",\n";
  if (const EditionWords w = WordsOf(tables.words); !w.empty()) {
    // The edition's own words, only when it gives some.
    out << "  \"words\": {";
    const char* sep = "\n";
    if (w.title) {
      out << sep << "    \"title\": "
          << JsonArray(std::vector<std::string>(w.title->begin(), w.title->end()), "    ");
      sep = ",\n";
    }
    if (w.credit) {
      out << sep << "    \"credit\": " << JsonString(*w.credit);
      sep = ",\n";
    }
    if (w.entries) {
      out << sep << "    \"entries\": "
          << JsonArray(std::vector<std::string>(w.entries->begin(), w.entries->end()), "    ");
      sep = ",\n";
    }
    for (int p = 0; p < kPublisherPages; ++p) {
      if (!w.pages[p]) continue;
      out << sep << "    \"" << kPageKeys[p] << "\": " << JsonArray(*w.pages[p], "    ");
      sep = ",\n";
    }
    out << "\n  },\n";
  }
  out << "  \"items\": [";
  for (size_t i = 0; i < items.size(); ++i) {
    const auto& it = items[i];
    out << (i ? ",\n" : "\n") << "    {\n";
    out << "      \"item\": " << it.item << ",\n";
    out << "      \"name_number\": " << it.name_number << ",\n";
    if (!it.id.empty()) out << "      \"id\": " << JsonUtf8(it.id) << ",\n";
    out << "      \"name\": " << JsonString(it.name) << ",\n";
    if (it.record) out << "      \"record\": " << JsonRecord(*it.record, "      ") << ",\n";
    out << "      \"lines\": " << JsonArray(it.lines, "      ") << ",\n";
    out << "      \"keywords\": " << JsonArray(it.keywords, "      ") << ",\n";
    out << "      \"location\": {\n        \"kind\": \"" << KindName(it.where.kind) << '"';
    if (it.where.kind == Location::kUs) {
      out << ",\n        \"state\": " << JsonString(it.where.state)
          << ",\n        \"scf\": " << JsonString(it.scf)
          << ",\n        \"zip\": " << JsonString(it.where.zip);
    } else if (it.where.kind == Location::kCountry) {
      out << ",\n        \"country\": " << JsonString(it.where.country);
    }
    out << "\n      }\n    }";
  }
  out << (items.empty() ? "]\n}\n" : "\n  ]\n}\n");
}

// The written lines and the keywords in the order build shows them: the
// source builds these very files again.
void WriteVed(const FormatInput& in, std::ostream& out) {
  const std::vector<ExportedItem>& items = in.items;
  const TablesView& tables = in.tables;
  Source src;
  src.date = std::string(tables.creation_date);
  src.words = WordsOf(tables.words);
  for (const auto& it : items) {
    SourceItem si;
    si.keywords = it.keywords;
    si.lines = WrittenLines(it.lines, si.keywords);
    si.where = it.where;
    if (it.record) si.record = std::make_shared<const Record>(*it.record);
    src.items.push_back(std::move(si));
  }
  out << SourceText(src);
}

// The edition's date goes in the first row's date cell.
void WriteCsv(const FormatInput& in, std::ostream& out) {
  const std::vector<ExportedItem>& items = in.items;
  const TablesView& tables = in.tables;
  // An edition with records: each record's parts in the columns import
  // reads them from, the address's in state, zip and country.
  const bool records =
      std::any_of(items.begin(), items.end(), [](const auto& it) { return it.record; });
  out << "item,name_number,name,location,state,scf,zip,country,keywords,lines,date";
  if (records) out << ",id,kind,first name,last name,street,city,phone,email,web,notes";
  out << "\r\n";
  auto utf8 = [](const std::string& s) { return CsvField(CsvCell(s)); };
  auto utf8s = [](const std::vector<std::string>& v) { return CsvField(CsvCell(Joined(v, "\n"))); };
  bool first = true;
  for (const auto& it : items) {
    const Record* r = it.record ? &*it.record : nullptr;
    const bool named = r && !(r->person && (!r->given.empty() || !r->family.empty()));
    out << it.item << ',' << it.name_number << ','
        << (named && !r->name.empty() ? utf8(r->name) : CsvText(it.name)) << ','
        << KindName(it.where.kind) << ',' << (r ? utf8(r->region) : CsvText(it.where.state)) << ','
        << CsvText(it.scf) << ',' << (r ? utf8(r->postcode) : CsvText(it.where.zip)) << ','
        << (r ? utf8(r->country) : CsvText(it.where.country)) << ',' << CsvTexts(it.keywords, " ")
        << ',' << CsvTexts(it.lines, "\n") << ','
        << (first ? CsvText(tables.creation_date) : std::string());
    if (records) {
      out << ',' << (r ? utf8(r->id) : utf8(it.id)) << ','
          << (r && r->person         ? "person"
              : r && r->organisation ? "organisation"
                                     : "");
      if (r) {
        out << ',' << utf8(r->given) << ',' << utf8(r->family) << ',' << utf8s(r->street) << ','
            << utf8(r->city) << ',' << utf8s(r->phones) << ',' << utf8s(r->emails) << ','
            << utf8s(r->webs) << ',' << utf8s(r->notes);
      } else {
        out << ",,,,,,,,";
      }
    }
    out << "\r\n";
    first = false;
  }
}

// Text for people, in export characters with "\\" and "\0" escaped.
void WriteText(const FormatInput& in, std::ostream& out) {
  const std::vector<ExportedItem>& items = in.items;
  const TablesView& tables = in.tables;
  // The edition's own words first, as a source holds them; a query's
  // answer is the items alone, so that it stays the same when an edition
  // gets a title.
  if (const EditionWords w = WordsOf(tables.words); in.whole_edition && !w.empty()) {
    out << WordsText(w) << "\n";
  }
  for (const auto& it : items) {
    out << "item " << it.item << " (name " << it.name_number << "): " << TextGlyphs(it.name)
        << "\n";
    out << "  location: ";
    if (it.where.kind == Location::kUs) {
      out << TextGlyphs(it.where.state) << ' ' << TextGlyphs(it.where.zip) << " (SCF "
          << TextGlyphs(it.scf) << ")";
    } else if (it.where.kind == Location::kCountry) {
      out << TextGlyphs(it.where.country);
    } else {
      out << "none";
    }
    out << "\n  keywords: " << TextGlyphs(Joined(it.keywords, " ")) << "\n";
    if (!it.matched.empty()) out << "  matched: " << TextGlyphs(Joined(it.matched, " ")) << "\n";
    for (const auto& l : it.lines) out << "  | " << TextGlyphs(l) << "\n";
    out << "\n";
  }
}

}  // namespace vol::edition

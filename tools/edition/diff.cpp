/*
 * Compares two editions item by item and reports the differences as text or JSON. DiffHandler
 * reads both, DiffItems pairs their items by id and sorts them into added, removed, changed and
 * same, and one of the two writers prints the outcome. The handler returns 0 when nothing differs,
 * 1 when something does, and 2 when an edition cannot be read or the output cannot be written.
 */
#include "edition/diff.h"

#include <algorithm>
#include <map>
#include <ostream>

#include "edition/chars.h"
#include "edition/command.h"
#include "edition/text.h"

namespace vol::edition {
namespace {

// Works on its own copy, so the caller's list keeps its order. Repeats stay in, so the lists A, A,
// B and A, B still count as different.
std::vector<std::string> Sorted(std::vector<std::string> v) {
  std::sort(v.begin(), v.end());
  return v;
}

bool SameWhere(const Location& a, const Location& b) {
  return a.kind == b.kind && a.state == b.state && a.zip == b.zip && a.country == b.country;
}

// A JSON string of UTF-8 text, every control escaped.
std::string Json(std::string_view text) {
  std::string out = "\"";
  static constexpr char kHex[] = "0123456789abcdef";
  for (char c : text) {
    const auto b = static_cast<unsigned char>(c);
    if (b < 0x20 || b == 0x7f) {
      out += "\\u00";
      out += kHex[b >> 4];
      out += kHex[b & 15];
    } else {
      if (c == '"' || c == '\\') out += '\\';
      out += c;
    }
  }
  return out + "\"";
}

std::string Counted(size_t n, const char* what) { return std::to_string(n) + " " + what; }

}  // namespace

EditionDiff DiffItems(const std::vector<ExportedItem>& old_items,
                      const std::vector<ExportedItem>& new_items) {
  EditionDiff d;
  // The maps hold views and pointers into the two vectors, which must stay unchanged until the
  // function returns. emplace keeps the first item of a repeated id.
  std::map<std::string_view, const ExportedItem*> old_by_id, new_by_id;
  for (const auto& it : old_items) old_by_id.emplace(it.id, &it);
  for (const auto& it : new_items) new_by_id.emplace(it.id, &it);
  for (const auto& it : new_items) {
    const auto o = old_by_id.find(it.id);
    if (o == old_by_id.end()) {
      d.added.push_back({it.id, it.name, {}});
      continue;
    }
    const ExportedItem& was = *o->second;
    std::vector<std::string> what;
    // Lines are compared in order, keywords as sorted lists, so a mere reordering of keywords is
    // no change.
    if (was.lines != it.lines) what.emplace_back("lines");
    if (Sorted(was.keywords) != Sorted(it.keywords)) what.emplace_back("keywords");
    if (!SameWhere(was.where, it.where)) what.emplace_back("location");
    // With a record on both sides the contents are compared, not the pointers; a record on one
    // side only is a difference, and none on either side is not.
    const bool records_differ = was.record && it.record
                                    ? !(*was.record == *it.record)
                                    : (was.record == nullptr) != (it.record == nullptr);
    if (records_differ) what.emplace_back("record");
    if (what.empty()) {
      ++d.same;
    } else {
      d.changed.push_back({it.id, it.name, std::move(what)});
    }
  }
  for (const auto& it : old_items) {
    if (!new_by_id.contains(it.id)) d.removed.push_back({it.id, it.name, {}});
  }
  return d;
}

void WriteDiffText(const EditionDiff& d, const std::string& old_dir, const std::string& new_dir,
                   std::ostream& out) {
  auto line = [&](const char* how, const EditionDiff::Entry& e) {
    out << how << EscapeUtf8(e.id) << "  " << TextGlyphs(e.name);
    if (!e.what.empty()) {
      out << " (";
      for (size_t i = 0; i < e.what.size(); ++i) out << (i ? ", " : "") << e.what[i];
      out << ")";
    }
    out << "\n";
  };
  for (const auto& e : d.added) line("added    ", e);
  for (const auto& e : d.removed) line("removed  ", e);
  for (const auto& e : d.changed) line("changed  ", e);
  out << EscapeBytes(old_dir) << " -> " << EscapeBytes(new_dir) << ": "
      << Counted(d.added.size(), "added") << ", " << Counted(d.removed.size(), "removed") << ", "
      << Counted(d.changed.size(), "changed") << ", " << Counted(d.same, "the same") << "\n";
}

void WriteDiffJson(const EditionDiff& d, const std::string& old_dir, const std::string& new_dir,
                   std::ostream& out) {
  // Paths are bytes of no known encoding: shown as the messages show them.
  out << "{\n  \"old\": " << Json(EscapeBytes(old_dir))
      << ",\n  \"new\": " << Json(EscapeBytes(new_dir)) << ",\n";
  auto list = [&](const char* key, const std::vector<EditionDiff::Entry>& v) {
    out << "  \"" << key << "\": [";
    for (size_t i = 0; i < v.size(); ++i) {
      // The id is UTF-8 already, while the name is in the edition's bytes and goes through Glyphs
      // first.
      out << (i ? ",\n" : "\n") << "    {\"id\": " << Json(v[i].id)
          << ", \"name\": " << Json(Glyphs(v[i].name));
      if (!v[i].what.empty()) {
        out << ", \"what\": [";
        for (size_t k = 0; k < v[i].what.size(); ++k) out << (k ? ", " : "") << Json(v[i].what[k]);
        out << "]";
      }
      out << "}";
    }
    // The comma belongs after the last list too, because "same" follows it.
    out << (v.empty() ? "],\n" : "\n  ],\n");
  };
  list("added", d.added);
  list("removed", d.removed);
  list("changed", d.changed);
  out << "  \"same\": " << d.same << "\n}\n";
}

int DiffHandler(const Invocation& in) {
  // Every item of each, with its records and ids.
  std::vector<ExportedItem> old_items, new_items;
  EditionTables old_tables, new_tables;
  if (!ReadAllItems(in, in.operands[0], old_tables, old_items) ||
      !ReadAllItems(in, in.operands[1], new_tables, new_items)) {
    return 2;
  }
  const EditionDiff d = DiffItems(old_items, new_items);
  if (in.Has(kOptJson)) {
    WriteDiffJson(d, in.operands[0], in.operands[1], in.out);
  } else {
    WriteDiffText(d, in.operands[0], in.operands[1], in.out);
  }
  // An answer that cannot be written is trouble, as query's (the tool's
  // main loop says why).
  in.out.flush();
  if (!in.out) return 2;
  return d.empty() ? 0 : 1;
}

}  // namespace vol::edition

// What a new edition changes: the items added, removed and changed between
// two editions, each known by its stable id (edition/item_id.h), so that
// an item whose place, name number or neighbours moved is still the same
// item. An item is changed when its display lines, keywords, location or
// record differ.
#pragma once
#include <iosfwd>
#include <string>
#include <vector>

#include "edition/export.h"

namespace vol::edition {

struct EditionDiff {
  struct Entry {
    std::string id;
    std::string name;               // in the edition's bytes (the new one's where both have it)
    std::vector<std::string> what;  // changed: "lines", "keywords", "location", "record"
  };
  std::vector<Entry> added, removed, changed;
  size_t same = 0;
  bool empty() const { return added.empty() && removed.empty() && changed.empty(); }
};

// The changes from `old_items` to `new_items` (both whole editions, with
// their ids): added and changed in the new edition's storage order,
// removed in the old one's.
EditionDiff DiffItems(const std::vector<ExportedItem>& old_items,
                      const std::vector<ExportedItem>& new_items);

// The changes for people: a line per item ("added    ID  NAME"), then one
// line of counts.
void WriteDiffText(const EditionDiff& d, const std::string& old_dir, const std::string& new_dir,
                   std::ostream& out);
// The same as JSON: {"old", "new", "added", "removed", "changed", "same"}.
void WriteDiffJson(const EditionDiff& d, const std::string& old_dir, const std::string& new_dir,
                   std::ostream& out);

}  // namespace vol::edition

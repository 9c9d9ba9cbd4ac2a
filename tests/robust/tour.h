// The scripted tour: every page of the help menu, every item, name, keyword
// and geo row of an edition of the given size, the skips, the finds, the
// keyword walk, the profile page, and F10 at the end. Any damage that the
// program meets only on some item, name, keyword or row is met by the tour.
#pragma once
#include <string>
#include <vector>

namespace vol::test {

inline std::vector<std::string> Tour(int items, int keywords, int geo_rows) {
  std::vector<std::string> k;
  auto add = [&](std::initializer_list<const char*> keys) {
    k.insert(k.end(), keys.begin(), keys.end());
  };
  auto repeat = [&](const char* key, int n) { k.insert(k.end(), static_cast<size_t>(n), key); };

  // The help menu: each page, closed by a key, and back.
  add({"F1", "F2", "Enter", "F3", "Enter", "F4", "Enter", "F5", "Enter", "F6", "Enter", "F7",
       "Enter", "F8", "Enter", "F9", "Enter", "F10"});
  // ITEM: its two help pages, every item, the skips, first and last.
  add({"F2", "F1", "Enter", "Enter"});
  repeat("F3", items);
  add({"F2", "F7", "F8", "F8", "F5", "F4", "F2", "F4", "F10"});
  // NAME: every name, the skips, the letters, finds (found, past the end,
  // before the start, empty), its help page.
  add({"F3", "F1", "Enter"});
  repeat("F3", items);
  add({"F2", "F7", "F8", "F5", "F4"});
  repeat("F9", 30);
  add({"F6", "'b'", "Enter", "F6", "'zzzz'", "Enter", "F6", "'!'", "Enter", "F6", "'x'", "Esc",
       "Enter", "F6", "'mid'", "Bksp", "Left", "Enter", "F10"});
  // KEYWORD: every keyword, then the walk through the last one's items, the
  // skips, finds, and the walk through a found keyword's items.
  add({"F4", "F1", "Enter"});
  repeat("F3", keywords);
  repeat("F9", 5);
  add({"F2", "F7", "F8", "F5", "F4", "F6", "'co'", "Enter"});
  repeat("F9", 5);
  add({"F6", "'zzzz'", "Enter", "F6", "'0'", "Enter", "F6", "Enter", "F10"});
  // GEO: every row, the next state and country, first non-address item,
  // finds of a state, an SCF between rows, a country, nothing.
  add({"F5", "F1", "Enter"});
  repeat("F3", geo_rows);
  add({"F2"});
  repeat("F7", 60);
  add({"F2"});
  repeat("F8", 60);
  add({"F9", "F5", "F4", "F6", "'ma'", "Enter", "F6", "'015'", "Enter", "F6", "'thailand'", "Enter",
       "F6", "'?!'", "Enter", "F6", "Enter", "F10"});
  // The profile page, the unused keys, and the end.
  add({"F9", "Enter", "F6", "F7", "F8", "'x'", "Esc", "F10"});
  return k;
}

}  // namespace vol::test

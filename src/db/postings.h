// Keyword posting reader: a keyword's item list from its table row and the
// posting file.
#pragma once
#include <cstdint>
#include <vector>

#include "base/state.h"

namespace vol {

// The entries of the posting run that begins at record `first`, its
// negative last entry made positive. At most `room` entries: a run that has
// not ended by then comes back with `ended` false, having read one record
// more than it holds.
struct PostingRun {
  std::vector<int16_t> entries;
  bool ended = true;
};
PostingRun ReadPostingRun(DatabaseFiles& files, int first, int room);

// A keyword's item list: the row's first item number, then its second item
// (a negative continuation) or its posting run (a positive one). A run that
// has no end within the 4250 entries of the list leaves `complete` false
// and the list full.
struct KeywordItemList {
  std::vector<int16_t> items;
  bool complete = true;
};
KeywordItemList ReadKeywordItems(DatabaseFiles& files, const KeywordRow& row);

// Loads the list of the current keyword number (1 when out of range); sets
// the current keyword text, the list, its count and the position 1. A list
// that would need more than 4250 entries raises the fatal error.
void LoadKeywordItems(State& s);

}  // namespace vol

// Keyword posting reader: a keyword's item list from its table row and the
// posting file.
#pragma once
#include <cstdint>

#include "base/database.h"

namespace vol {

// Reads the posting run that begins at record `first` into out[0..], its
// negative last entry made positive, and returns how many entries it wrote.
// At most `room` entries: a run that has not ended by then leaves *ended
// false, having read one record more than it wrote.
int ReadPostingRun(DatabaseFiles& files, int first, int room, int16_t* out, bool* ended);

// A keyword's item list into out[0..]: the row's first item number, then its
// second item (a negative continuation) or its posting run (a positive
// one); returns the entries written, at most the kKeywordListCapacity of
// the list. A run that has no end within them leaves *complete false and
// the list full.
int ReadKeywordItems(DatabaseFiles& files, const KeywordRow& row, int16_t* out, bool* complete);

// Loads the list of keyword `keyword` (made 1 first when it is out of
// range): its text, its items, their count and the position 1. A list that
// would need more than kKeywordListCapacity entries raises the fatal error.
// Without keywords the text is empty, the count 0 and the position kept.
void LoadKeywordItems(Database& db, int& keyword, KeywordList& list);

}  // namespace vol

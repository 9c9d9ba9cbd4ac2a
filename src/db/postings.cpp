#include "db/postings.h"

#include <algorithm>
#include <cstdlib>

#include "base/error.h"

namespace vol {

PostingRun ReadPostingRun(DatabaseFiles& files, int first, int room) {
  PostingRun run;
  RecordRun records(files, kPostingFile, first, 2);
  for (;;) {
    int entry = records.Next();
    if (static_cast<int>(run.entries.size()) >= room) {
      run.ended = false;
      return run;
    }
    if (entry < 0) {
      run.entries.push_back(static_cast<int16_t>(-entry));
      return run;
    }
    run.entries.push_back(static_cast<int16_t>(entry));
  }
}

namespace {

// The continuation field rounded to the nearest whole number, halves away
// from zero; NaN and values beyond the item numbers are 0 and the bounds.
// (Done here rather than with lround, the program's only use of libm.)
long RoundContinuation(float f) {
  const double x = f;  // exact: every float is a double
  if (!(x == x)) return 0;
  if (x >= 1e9) return 1000000000L;
  if (x <= -1e9) return -1000000000L;
  return static_cast<long>(x < 0 ? x - 0.5 : x + 0.5);
}

}  // namespace

KeywordItemList ReadKeywordItems(DatabaseFiles& files, const KeywordRow& row) {
  KeywordItemList list;
  list.items.push_back(static_cast<int16_t>(row.first_item));
  const long c = RoundContinuation(row.continuation);
  if (c < 0) {
    list.items.push_back(static_cast<int16_t>(-c));
  } else if (c > 0) {
    PostingRun run = ReadPostingRun(files, static_cast<int>(c), kKeywordListCapacity - 1);
    list.items.insert(list.items.end(), run.entries.begin(), run.entries.end());
    list.complete = run.ended;
  }
  return list;
}

void LoadKeywordItems(State& s) {
  s.current_keyword_text.clear();
  s.keyword_count = 0;
  if (s.current_keyword < 1 || s.current_keyword > s.number_of_keywords) s.current_keyword = 1;
  const KeywordRow& row = s.keywords[s.current_keyword];
  s.current_keyword_text = row.keyword;
  s.keyword_position = 1;
  const KeywordItemList list = ReadKeywordItems(s.files, row);
  // Entries past the count keep what earlier lists left there.
  std::copy(list.items.begin(), list.items.end(), s.keyword_items.begin() + 1);
  s.keyword_count = static_cast<int>(list.items.size());
  if (!list.complete) {
    Fail(kErrKeywordList, s.current_keyword,
         "the posting run of keyword " + std::to_string(s.current_keyword) + " (\"" +
             s.current_keyword_text + "\") in " + s.base_name + kExtensions[kPostingFile] +
             " has no end within " + std::to_string(kKeywordListCapacity) + " items");
  }
}

}  // namespace vol

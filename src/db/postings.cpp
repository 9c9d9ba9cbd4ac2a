#include "db/postings.h"

#include <cstdlib>

#include "base/error.h"

namespace vol {

void ReadPostingRun(State& s, int first) {
  s.keyword_count = 1;
  RecordRun run(s.files, kPostingFile, first, 2);
  for (;;) {
    int entry = run.Next();
    if (s.keyword_count + 1 > kKeywordListCapacity) {
      Fail(kErrKeywordList, s.current_keyword,
           "the posting run of keyword " + std::to_string(s.current_keyword) + " (\"" +
               s.current_keyword_text + "\") in " + s.base_name + kExtensions[kPostingFile] +
               " has no end within " + std::to_string(kKeywordListCapacity) + " items");
    }
    ++s.keyword_count;
    if (entry < 0) {
      s.keyword_items[s.keyword_count] = static_cast<int16_t>(-entry);
      return;
    }
    s.keyword_items[s.keyword_count] = static_cast<int16_t>(entry);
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

void LoadKeywordItems(State& s) {
  s.current_keyword_text.clear();
  s.keyword_count = 0;
  if (s.current_keyword < 1 || s.current_keyword > s.number_of_keywords) s.current_keyword = 1;
  const KeywordRow& row = s.keywords[s.current_keyword];
  s.current_keyword_text = row.keyword;
  s.keyword_items[1] = static_cast<int16_t>(row.first_item);
  long c = RoundContinuation(row.continuation);
  s.keyword_position = 1;
  if (c == 0) {
    s.keyword_count = 1;
  } else if (c < 0) {
    s.keyword_items[2] = static_cast<int16_t>(-c);
    s.keyword_count = 2;
  } else {
    ReadPostingRun(s, static_cast<int>(c));
  }
}

}  // namespace vol

#include "db/postings.h"

#include <algorithm>
#include <cstdlib>

#include "base/error.h"
#include "base/format.h"

namespace vol {

int ReadPostingRun(DatabaseFiles& files, int first, int room, int16_t* out, bool* ended) {
  RecordRun records(files, kPostingFile, first, 2);
  *ended = true;
  int n = 0;
  for (;;) {
    const std::span<const unsigned char> ahead = records.Ahead();
    const int have = static_cast<int>(ahead.size() / 2);
    for (int k = 0; k < have; ++k) {
      const auto entry = static_cast<int16_t>(LoadU16(ahead.data() + 2 * k));
      if (n >= room) {
        records.Take(k + 1);
        *ended = false;
        return n;
      }
      if (entry < 0) {
        records.Take(k + 1);
        out[n] = static_cast<int16_t>(-entry);
        return n + 1;
      }
      out[n++] = entry;
    }
    records.Take(have);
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

int ReadKeywordItems(DatabaseFiles& files, const KeywordRow& row, int16_t* out, bool* complete) {
  *complete = true;
  out[0] = static_cast<int16_t>(row.first_item);
  const long c = RoundContinuation(row.continuation);
  if (c < 0) {
    out[1] = static_cast<int16_t>(-c);
    return 2;
  }
  if (c > 0) {
    return 1 +
           ReadPostingRun(files, static_cast<int>(c), kKeywordListCapacity - 1, out + 1, complete);
  }
  return 1;
}

void LoadKeywordItems(Database& db, int& keyword, KeywordList& list) {
  list.keyword.clear();
  list.count = 0;
  if (keyword < 1 || keyword > db.number_of_keywords) keyword = 1;
  // An edition without keywords has no list: nothing read, a count of 0.
  if (db.number_of_keywords < 1) return;
  const KeywordRow& row = db.keywords[keyword];
  list.keyword = row.keyword;
  list.position = 1;
  // Straight into the list from entry 1; entries past the count keep what
  // earlier lists left there.
  bool complete = true;
  list.count = ReadKeywordItems(db.files, row, list.items.data() + 1, &complete);
  if (!complete) {
    Fail(kErrKeywordList, keyword,
         "the posting run of keyword " + std::to_string(keyword) + " (\"" + list.keyword +
             "\") in " + db.base_name + kExtensions[kPostingFile] + " has no end within " +
             std::to_string(kKeywordListCapacity) + " items");
  }
}

}  // namespace vol

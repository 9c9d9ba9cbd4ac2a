// The sample edition damaged in many ways, each run headless through the
// scripted tour of every mode. Each damage states its outcome: the tour ends
// normally at its last F10, or the program ends in the fatal-error stop with
// the stated code and location.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

#include "base/error.h"
#include "db/items.h"
#include "modes/reads.h"
#include "sample.h"
#include "support/edition.h"
#include "support/sample.h"

namespace vol {
namespace {

using test::MaybeFiles;

enum { kCdb = 0, kRp = 1, kKp = 2, kNp = 3 };

// What the intact sample edition holds, for placing damages.
struct Facts {
  test::EditionFiles f;
  int items = 0;                 // number of items
  std::vector<int32_t> offsets;  // item offsets, [n - 1] for item n
  int first_run_keyword = 0;     // the lowest keyword number with a posting run
  int last_run_keyword = 0;      // the keyword whose run ends the posting file
  int first_run_end = 0;         // record of the first run's negative entry
  // An item in the middle that the tour first reads when ITEM mode's walk
  // reaches it, right after the item before it: start-up reads only item 1
  // and the items of the first and the last name.
  int quiet_item = 0;
};

const Facts& Sample() {
  static const Facts facts = [] {
    Facts x;
    x.f = test::ReadSampleEdition();
    x.items = static_cast<int>(x.f.rp.size() / 4);
    for (int n = 1; n <= x.items; ++n) x.offsets.push_back(test::Int32At(x.f.rp, n));
    float last_c = 0;
    const auto keywords = CompiledTables().keywords;
    for (int k = 1; k <= static_cast<int>(keywords.size()); ++k) {
      const float c = keywords[k - 1].continuation;
      if (c <= 0) continue;
      if (x.first_run_keyword == 0) x.first_run_keyword = k;
      if (c > last_c) {
        last_c = c;
        x.last_run_keyword = k;
      }
    }
    for (int r = 1; 2 * static_cast<size_t>(r) <= x.f.kp.size(); ++r) {
      if (test::Int16At(x.f.kp, r) < 0) {
        x.first_run_end = r;
        break;
      }
    }
    const auto name_item = [&](int k) { return test::Int16At(x.f.np, k); };
    const int early[] = {1, name_item(1), name_item(x.items)};
    for (int k = std::max(x.items / 2, 3); k <= x.items; ++k) {
      if (std::find(std::begin(early), std::end(early), k) == std::end(early) &&
          std::find(std::begin(early), std::end(early), k - 1) == std::end(early)) {
        x.quiet_item = k;
        break;
      }
    }
    return x;
  }();
  return facts;
}

// The lowest keyword number whose posting run does not end within the first
// `records` records of the posting file.
int FirstRunCutAt(const Facts& x, size_t records) {
  auto entry = [&](size_t r) { return test::Int16At(x.f.kp, static_cast<int>(r)); };
  const auto keywords = CompiledTables().keywords;
  for (int k = 1; k <= static_cast<int>(keywords.size()); ++k) {
    const float c = keywords[k - 1].continuation;
    if (c <= 0) continue;
    size_t r = static_cast<size_t>(c);
    while (r <= x.f.kp.size() / 2 && entry(r) >= 0) ++r;
    if (r > records) return k;
  }
  return 0;
}

// The item texts of the sample as stored, item n at [n - 1].
std::vector<std::string> StoredItems(const Facts& x) {
  std::vector<std::string> out;
  for (int n = 1; n <= x.items; ++n) {
    const int64_t start = x.offsets[n - 1];
    const int64_t end = n == x.items ? static_cast<int64_t>(x.f.cdb.size()) + 1 : x.offsets[n];
    out.push_back(x.f.cdb.substr(static_cast<size_t>(start - 1), static_cast<size_t>(end - start)));
  }
  return out;
}

// The edition with the stored text of item n replaced (offsets follow).
void ReplaceItem(MaybeFiles& f, const Facts& x, int n, const std::string& stored) {
  auto items = StoredItems(x);
  items[n - 1] = stored;
  std::string cdb, rp;
  for (const auto& t : items) {
    rp += test::Int32Le({static_cast<int32_t>(cdb.size() + 1)});
    cdb += t;
  }
  f[kCdb] = cdb;
  f[kRp] = rp;
}

// Line marks joined: `lines` lines of "L", separated by `mark`.
std::string Lines(int lines, const std::string& mark) {
  std::string t = "L";
  for (int i = 1; i < lines; ++i) t += mark + "L";
  return t;
}

struct Outcome {
  int code = 0;  // 0: the tour ends normally
  int location = 0;
};
constexpr Outcome kNormal{};

struct Case {
  const char* name;
  // Damages the files and returns the outcome the damage must have.
  std::function<Outcome(MaybeFiles&, const Facts&)> damage;
};

const Case kCases[] = {
    // Missing files: the first one that cannot be opened is reported.
    {"CdbMissing",
     [](MaybeFiles& f, const Facts&) {
       f[kCdb].reset();
       return Outcome{kErrOpen, 1};
     }},
    {"RpMissing",
     [](MaybeFiles& f, const Facts&) {
       f[kRp].reset();
       return Outcome{kErrOpen, 2};
     }},
    {"KpMissing",
     [](MaybeFiles& f, const Facts&) {
       f[kKp].reset();
       return Outcome{kErrOpen, 3};
     }},
    {"NpMissing",
     [](MaybeFiles& f, const Facts&) {
       f[kNp].reset();
       return Outcome{kErrOpen, 4};
     }},

    // Emptied files. No text: every item is empty. No offsets: no items, and
    // reading the last name at start-up meets item 1's offset of 0. No
    // postings: the first run read never ends. No name order: every name
    // number reads item 1.
    {"CdbEmptied",
     [](MaybeFiles& f, const Facts&) {
       f[kCdb] = "";
       return kNormal;
     }},
    {"RpEmptied",
     [](MaybeFiles& f, const Facts&) {
       f[kRp] = "";
       return Outcome{kErrOffsetBelowOne, 1};
     }},
    {"KpEmptied",
     [](MaybeFiles& f, const Facts& x) {
       f[kKp] = "";
       return Outcome{kErrKeywordList, x.first_run_keyword};
     }},
    {"NpEmptied",
     [](MaybeFiles& f, const Facts&) {
       f[kNp] = "";
       return kNormal;
     }},

    // Truncated files. A text cut anywhere only shortens or empties items.
    {"CdbTruncatedByOneByte",
     [](MaybeFiles& f, const Facts&) {
       f[kCdb]->pop_back();
       return kNormal;
     }},
    {"CdbTruncatedToHalf",
     [](MaybeFiles& f, const Facts&) {
       f[kCdb]->resize(f[kCdb]->size() / 2);
       return kNormal;
     }},
    {"CdbTruncatedToOneByte",
     [](MaybeFiles& f, const Facts&) {
       f[kCdb]->resize(1);
       return kNormal;
     }},
    // A last record cut short is no item: the item before it runs to the end
    // of the text and so takes in the last item's lines too.
    {"RpTruncatedByOneByte",
     [](MaybeFiles& f, const Facts&) {
       f[kRp]->pop_back();
       return kNormal;
     }},
    {"RpTruncatedToOneOffset",
     [](MaybeFiles& f, const Facts& x) {
       // Item 1 is then the whole text file: short enough for one item, but
       // its lines (those of every item) overflow the line table when the
       // ITEM box first shows it.
       EXPECT_LE(x.f.cdb.size(), 32767u);
       f[kRp]->resize(4);
       return Outcome{kErrLineTable, 1};
     }},
    // The last run loses its negative end (wholly, or its high byte, which
    // then reads as zero): it runs on into zeros.
    {"KpTruncatedByOneRecord",
     [](MaybeFiles& f, const Facts& x) {
       f[kKp]->resize(f[kKp]->size() - 2);
       return Outcome{kErrKeywordList, x.last_run_keyword};
     }},
    {"KpTruncatedByOneByte",
     [](MaybeFiles& f, const Facts& x) {
       f[kKp]->pop_back();
       return Outcome{kErrKeywordList, x.last_run_keyword};
     }},
    // Half the offsets: the last item left runs to the end of the text and
    // holds the lines of every item after it.
    {"RpTruncatedToHalf",
     [](MaybeFiles& f, const Facts& x) {
       const int half = x.items / 2;
       EXPECT_LE(x.f.cdb.size() - static_cast<size_t>(x.offsets[half - 1]) + 1, 32767u);
       f[kRp]->resize(4 * static_cast<size_t>(half));
       return Outcome{kErrLineTable, half};
     }},
    // Half the postings: the first run that loses its end stops the tour.
    {"KpTruncatedToHalf",
     [](MaybeFiles& f, const Facts& x) {
       const size_t records = x.f.kp.size() / 4;
       f[kKp]->resize(2 * records);
       return Outcome{kErrKeywordList, FirstRunCutAt(x, records)};
     }},
    // A name order entry cut to its low byte names an item, or none.
    {"NpTruncatedByOneByte",
     [](MaybeFiles& f, const Facts&) {
       f[kNp]->pop_back();
       return kNormal;
     }},
    {"NpTruncatedToHalf",
     [](MaybeFiles& f, const Facts&) {
       f[kNp]->resize(f[kNp]->size() / 2);
       return kNormal;
     }},

    // Bytes flipped at chosen places.
    {"CdbHighBitFlippedEvery97Bytes",
     [](MaybeFiles& f, const Facts&) {
       for (size_t i = 0; i < f[kCdb]->size(); i += 97) (*f[kCdb])[i] ^= '\x80';
       return kNormal;
     }},
    {"RpFirstOffsetSignFlipped",
     [](MaybeFiles& f, const Facts&) {
       (*f[kRp])[3] ^= '\x80';
       return Outcome{kErrOffsetBelowOne, 1};
     }},
    {"RpSecondOffsetSignFlipped",
     [](MaybeFiles& f, const Facts&) {
       (*f[kRp])[7] ^= '\x80';
       return Outcome{kErrOffsetFalls, 1};
     }},
    {"RpMiddleOffsetSignFlipped",
     [](MaybeFiles& f, const Facts& x) {
       (*f[kRp])[4 * static_cast<size_t>(x.quiet_item) - 1] ^= '\x80';
       return Outcome{kErrOffsetFalls, x.quiet_item - 1};
     }},
    // The first run's end made positive: the run goes on into the next one
    // and ends with it.
    {"KpFirstRunEndSignFlipped",
     [](MaybeFiles& f, const Facts& x) {
       EXPECT_NE(x.first_run_keyword, x.last_run_keyword);
       (*f[kKp])[2 * static_cast<size_t>(x.first_run_end) - 1] ^= '\x80';
       return kNormal;
     }},
    // Name order entries out of range read item 1.
    {"NpEntriesOutOfRange",
     [](MaybeFiles& f, const Facts& x) {
       const std::vector<int16_t> bad = {0, -1, static_cast<int16_t>(x.items + 1), 32767, -32768};
       for (size_t i = 0; i < bad.size(); ++i) f[kNp]->replace(2 * i, 2, test::Int16Le({bad[i]}));
       return kNormal;
     }},

    // Offsets that drop below 1 or fall from one record to the next. Item 1
    // is read first of all; any other item is first read after the item
    // before it, whose length is then negative.
    {"RpFirstOffsetZero",
     [](MaybeFiles& f, const Facts&) {
       test::SetInt32At(*f[kRp], 1, 0);
       return Outcome{kErrOffsetBelowOne, 1};
     }},
    {"RpFirstOffsetMinusOne",
     [](MaybeFiles& f, const Facts&) {
       test::SetInt32At(*f[kRp], 1, -1);
       return Outcome{kErrOffsetBelowOne, 1};
     }},
    {"RpFirstOffsetLowest",
     [](MaybeFiles& f, const Facts&) {
       test::SetInt32At(*f[kRp], 1, INT32_MIN);
       return Outcome{kErrOffsetBelowOne, 1};
     }},
    {"RpMiddleOffsetFalls",
     [](MaybeFiles& f, const Facts& x) {
       const int k = x.quiet_item;
       test::SetInt32At(*f[kRp], k, x.offsets[k - 2] - 1);
       return Outcome{kErrOffsetFalls, k - 1};
     }},
    {"RpMiddleOffsetZero",
     [](MaybeFiles& f, const Facts& x) {
       const int k = x.quiet_item;
       test::SetInt32At(*f[kRp], k, 0);
       return Outcome{kErrOffsetFalls, k - 1};
     }},
    {"RpSecondOffsetHighest",
     [](MaybeFiles& f, const Facts&) {
       test::SetInt32At(*f[kRp], 2, INT32_MAX);
       return Outcome{kErrItemTooLong, 1};
     }},
    // The last offset past the end of the text: the item before it is cut
    // at the end of the file, and the last item is empty.
    {"RpLastOffsetPastTheEnd",
     [](MaybeFiles& f, const Facts& x) {
       test::SetInt32At(*f[kRp], x.items, static_cast<int32_t>(x.f.cdb.size()) + 100);
       return kNormal;
     }},

    // Items of too many lines (the line table holds 99) and too many bytes.
    {"ItemOf99Lines",
     [](MaybeFiles& f, const Facts& x) {
       ReplaceItem(f, x, x.quiet_item, Lines(99, "*"));
       return kNormal;
     }},
    {"ItemOf100Lines",
     [](MaybeFiles& f, const Facts& x) {
       ReplaceItem(f, x, x.quiet_item, Lines(100, "*"));
       return Outcome{kErrLineTable, x.quiet_item};
     }},
    {"ItemOf100LinesByColons",
     [](MaybeFiles& f, const Facts& x) {
       // 49 ":" (two line ends each) and one "*".
       ReplaceItem(f, x, x.quiet_item, Lines(50, ":") + "*L");
       return Outcome{kErrLineTable, x.quiet_item};
     }},
    {"ItemOf101LinesByCodePairs",
     [](MaybeFiles& f, const Facts& x) {
       // Code 141 stands for "**": 50 of them make 101 lines.
       ReplaceItem(f, x, x.quiet_item, Lines(51, "\x8d"));
       return Outcome{kErrLineTable, x.quiet_item};
     }},
    {"ItemOf32767Bytes",
     [](MaybeFiles& f, const Facts& x) {
       ReplaceItem(f, x, x.quiet_item, std::string(32767, 'A'));
       return kNormal;
     }},
    {"ItemOf32768Bytes",
     [](MaybeFiles& f, const Facts& x) {
       ReplaceItem(f, x, x.quiet_item, std::string(32768, 'A'));
       return Outcome{kErrItemTooLong, x.quiet_item};
     }},
    {"LastItemOf32768Bytes",
     [](MaybeFiles& f, const Facts& x) {
       ReplaceItem(f, x, x.items, std::string(32768, 'A'));
       return Outcome{kErrItemTooLong, x.items};
     }},
};

void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

class Corruption : public ::testing::TestWithParam<Case> {};

TEST_P(Corruption, EndsAsStated) {
  SKIP_UNLESS_SAMPLE_EDITION();
  const Facts& x = Sample();
  ASSERT_GT(x.quiet_item, 0);
  ASSERT_GT(x.first_run_keyword, 0);
  MaybeFiles files{x.f.cdb, x.f.rp, x.f.kp, x.f.np};
  const Outcome want = GetParam().damage(files, x);
  const auto out = test::RunEdition(files, test::SampleTour());
  ASSERT_FALSE(out.keys_ran_out) << "the tour did not end";
  if (want.code == 0) {
    EXPECT_EQ(out.status, 0) << out.report;
    EXPECT_EQ(out.keys_left, 0u) << "the program left the main menu early";
    EXPECT_EQ(out.beeps, 1);
  } else {
    EXPECT_EQ(out.status, 1);
    EXPECT_EQ(out.code, want.code) << out.report;
    EXPECT_EQ(out.location, want.location) << out.report;
    EXPECT_EQ(out.beeps, 3);
  }
}

INSTANTIATE_TEST_SUITE_P(Sample, Corruption, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace vol

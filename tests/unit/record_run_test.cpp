// Long posting runs are read a block of records at a time: the list must be
// the same as record by record, across block boundaries and past the end of
// the file, and each record handed out counts as one record read.
#include <gtest/gtest.h>

#include "base/error.h"
#include "base/files.h"
#include "db/postings.h"
#include "modes/reads.h"
#include "support/edition.h"
#include "support/headless.h"
#include "tables/tables.h"

namespace vol {
namespace {

TEST(RecordRun, LongRunsAcrossBlocksReadEveryRecordOnce) {
  // Record r holds r + 1000 (the last of each run negated): runs of 1, 1023,
  // 1024, 1025 and 3000 records, one after the other.
  const std::vector<int> lengths = {1, 1023, 1024, 1025, 3000};
  std::vector<int16_t> postings;
  std::vector<KeywordRow> rows;
  for (int len : lengths) {
    const int first = static_cast<int>(postings.size()) + 1;
    for (int i = 0; i < len; ++i) {
      const int16_t v = static_cast<int16_t>(first + i + 1000);
      postings.push_back(i + 1 == len ? static_cast<int16_t>(-v) : v);
    }
    rows.push_back({"K", 7, static_cast<float>(first)});
  }
  test::TempDir dir;
  test::WriteEdition(dir.path(), test::MakeEdition({"A*1", "B*2"}, postings));
  test::Headless h;
  h.OpenWith(dir.path(), rows, {}, {});
  for (size_t k = 0; k < lengths.size(); ++k) {
    SCOPED_TRACE("run of " + std::to_string(lengths[k]));
    h.s.current_keyword = static_cast<int>(k) + 1;
    h.s.db.files.ResetCounters();
    LoadKeywordItems(h.s);
    ASSERT_EQ(h.s.keyword_list.count, lengths[k] + 1);
    EXPECT_EQ(h.s.db.files.reads(kPostingFile), static_cast<uint64_t>(lengths[k]));
    const int first = static_cast<int>(rows[k].continuation);
    EXPECT_EQ(h.s.keyword_list.items[1], 7);
    for (int i = 0; i < lengths[k]; ++i) {
      ASSERT_EQ(h.s.keyword_list.items[i + 2], first + i + 1000) << "entry " << i + 2;
    }
  }
}

TEST(RecordRun, PastTheEndRecordsReadAsZeroUntilTheListIsFull) {
  // A run that never ends within the file: the records past its end read as
  // zero, across several blocks, until the list would pass 4250 entries.
  test::TempDir dir;
  test::WriteEdition(dir.path(), test::MakeEdition({"A*1"}, {5, 6, 7}));
  test::Headless h;
  h.OpenWith(dir.path(), {{"K", 1, 2.0f}}, {}, {});
  h.s.current_keyword = 1;
  h.s.db.files.ResetCounters();
  EXPECT_THROW(LoadKeywordItems(h.s), FatalError);
  EXPECT_EQ(h.s.keyword_list.items[2], 6);
  EXPECT_EQ(h.s.keyword_list.items[3], 7);
  EXPECT_EQ(h.s.keyword_list.items[4], 0);
  EXPECT_EQ(h.s.keyword_list.items[4250], 0);
  EXPECT_EQ(h.s.db.files.reads(kPostingFile), 4250u);
}

TEST(RecordRun, RunsInTheWindowAlreadyReadDoNotReadTheFileAgain) {
  // Runs of 3 records one after the other, as the keywords' runs lie in the
  // posting file, over three windows' worth of the file; the last run
  // crosses from the second window's bytes into the third's.
  constexpr int kPerWindow = DatabaseFiles::kRunBlockBytes / 2;
  std::vector<int16_t> postings;
  std::vector<KeywordRow> rows;
  auto add_run = [&](int first) {
    postings.resize(static_cast<size_t>(first - 1), 1);
    rows.push_back({"K", 7, static_cast<float>(first)});
    postings.push_back(static_cast<int16_t>(first % 30000 + 1));
    postings.push_back(static_cast<int16_t>(first % 30000 + 2));
    postings.push_back(static_cast<int16_t>(-(first % 30000 + 3)));
  };
  for (int first : {1, 4, 7, kPerWindow - 2, kPerWindow + 1, 2 * kPerWindow - 1}) add_run(first);
  test::TempDir dir;
  test::WriteEdition(dir.path(), test::MakeEdition({"A*1", "B*2"}, postings));
  test::Headless h;
  h.OpenWith(dir.path(), rows, {}, {});
  struct Step {
    int keyword;
    uint64_t fetches;  // reads of the file the load makes
  };
  // Keywords 1 to 4 lie in the window read for keyword 1; 5 starts past it
  // and reads the next; 6 begins in that one, which is kept, and ends past
  // it; going back to keyword 1 reads its window again, and loading keyword
  // 1 twice reads it once; keyword 6 on its own is read with one read.
  const Step steps[] = {{1, 1}, {2, 0}, {3, 0}, {4, 0}, {5, 1}, {6, 1}, {1, 1}, {1, 0}, {6, 1}};
  for (const Step& st : steps) {
    SCOPED_TRACE("keyword " + std::to_string(st.keyword));
    h.s.current_keyword = st.keyword;
    h.s.db.files.ResetCounters();
    LoadKeywordItems(h.s);
    EXPECT_EQ(h.s.db.files.fetches(kPostingFile), st.fetches);
    EXPECT_EQ(h.s.db.files.reads(kPostingFile), 3u);
    const int first = static_cast<int>(rows[static_cast<size_t>(st.keyword - 1)].continuation);
    ASSERT_EQ(h.s.keyword_list.count, 4);
    for (int i = 0; i < 3; ++i) EXPECT_EQ(h.s.keyword_list.items[i + 2], first % 30000 + 1 + i);
  }
}

TEST(RecordRun, TheKeptWindowIsForgottenWhenTheFileIsOpenedAgain) {
  // The same edition directory written anew between two loads: the second
  // load reads the new file, not the window kept from the old one.
  test::TempDir dir;
  test::WriteEdition(dir.path(), test::MakeEdition({"A*1"}, {5, -6}));
  test::Headless h;
  h.OpenWith(dir.path(), {{"K", 1, 1.0f}}, {}, {});
  h.s.current_keyword = 1;
  LoadKeywordItems(h.s);
  ASSERT_EQ(h.s.keyword_list.items[3], 6);
  test::WriteEdition(dir.path(), test::MakeEdition({"A*1"}, {8, -9}));
  h.s.db.files.Open(kPostingFile, h.s.db.base_name);
  LoadKeywordItems(h.s);
  EXPECT_EQ(h.s.keyword_list.items[2], 8);
  EXPECT_EQ(h.s.keyword_list.items[3], 9);
}

TEST(ReadRecords, PairsAtTheEdgesOfTheFile) {
  // Offsets 1, 40 and 95: records read in pairs, and past the end as zero.
  test::TempDir dir;
  test::WriteFile(dir.File("VDB.RP"), test::Int32Le({1, 40, 95}));
  DatabaseFiles f;
  f.Open(kOffsetFile, dir.File("VDB"));
  struct Case {
    int64_t r;
    int32_t a, b;
  } cases[] = {{1, 1, 40}, {2, 40, 95}, {3, 95, 0}, {4, 0, 0}, {0, 0, 1}, {-5, 0, 0}};
  for (const Case& c : cases) {
    int32_t out[2] = {-1, -1};
    f.ResetCounters();
    f.ReadRecords(kOffsetFile, c.r, 4, 2, out);
    EXPECT_EQ(out[0], c.a) << "record " << c.r;
    EXPECT_EQ(out[1], c.b) << "record " << c.r + 1;
    EXPECT_EQ(f.reads(kOffsetFile), 2u);
  }
}

}  // namespace
}  // namespace vol

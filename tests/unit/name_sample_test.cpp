// NAME mode on the sample edition with the compiled-in tables: every name is
// reached by F3 and F4 and by a find of its full text, every group of the
// alphabet table by a find of its prefix.
#include <gtest/gtest.h>

#include "base/text_order.h"
#include "db/names.h"
#include "modes/name_mode.h"
#include "modes/reads.h"
#include "modes/show.h"
#include "support/headless.h"
#include "support/sample.h"
#include "tables/compiled.h"

namespace vol {
namespace {

using test::Headless;

struct SampleNames : ::testing::Test {
  Headless h;
  std::vector<std::string> names;  // names[k] is name k; names[0] unused

  void SetUp() override {
    SKIP_UNLESS_SAMPLE_EDITION();
    h.OpenAtMainScreen(test::EditionDir());
    names.push_back("");
    for (int k = 1; k <= h.s.db.number_of_names; ++k) {
      h.s.current_name = k;
      ReadName(h.s);
      names.push_back(h.s.current_name_text);
    }
    h.s.current_name = 1;
  }

  void Run(const std::vector<std::string>& keys) {
    h.Keys(keys);
    EXPECT_THROW(NameMode(h.s), KeysExhausted);
  }
};

TEST_F(SampleNames, AreInTextOrderAndMatchTheAlphabetTable) {
  const int N = h.s.db.number_of_names;
  for (int k = 2; k <= N; ++k) EXPECT_FALSE(SortsBefore(names[k], names[k - 1])) << k;
  const int R = h.s.db.alphabet_count;
  ASSERT_EQ(R, 129);
  EXPECT_EQ(h.s.db.alphabet[R].prefix, names[N]);
  EXPECT_EQ(h.s.db.alphabet[R].first_name, N);
  for (int i = 1; i < R; ++i) {
    const auto& row = h.s.db.alphabet[i];
    ASSERT_GE(row.first_name, 1);
    ASSERT_LE(row.first_name, N);
    EXPECT_TRUE(BeginsWith(names[row.first_name], row.prefix)) << row.prefix;
    if (row.first_name > 1) {
      EXPECT_FALSE(BeginsWith(names[row.first_name - 1], row.prefix)) << row.prefix;
    }
  }
}

TEST_F(SampleNames, F3WalksEveryNameAndF4WalksBack) {
  const int N = h.s.db.number_of_names;
  Run({});
  for (int k = 2; k <= N; ++k) {
    Run({"F3"});
    ASSERT_EQ(h.s.current_name, k);
    ASSERT_EQ(h.s.current_name_text, names[k]);
    ASSERT_EQ(h.s.current_item, h.s.fetched.item);
  }
  Run({"F3"});
  EXPECT_EQ(h.s.current_name, N);
  for (int k = N - 1; k >= 1; --k) {
    Run({"F4"});
    ASSERT_EQ(h.s.current_name, k);
    ASSERT_EQ(h.s.current_name_text, names[k]);
  }
}

TEST_F(SampleNames, EveryNameIsFoundByItsFullText) {
  for (int k = 1; k <= h.s.db.number_of_names; ++k) {
    h.s.db.files.ResetCounters();
    FindName(h.s, names[k]);
    EXPECT_EQ(h.s.current_name_text, names[k]) << k;
    EXPECT_EQ(h.s.current_item, h.s.fetched.item) << k;
    // The largest group ("NA", 18 names) takes five halvings.
    EXPECT_LE(h.s.db.files.reads(kNameFile), 5u + 3u) << names[k];
  }
}

TEST_F(SampleNames, EveryGroupIsFoundByItsPrefix) {
  for (int i = 1; i <= h.s.db.alphabet_count; ++i) {
    const auto& row = h.s.db.alphabet[i];
    h.s.db.files.ResetCounters();
    FindName(h.s, row.prefix);
    EXPECT_EQ(h.s.current_name, row.first_name) << row.prefix;
    EXPECT_EQ(h.s.db.files.reads(kNameFile), 1u) << row.prefix;
  }
}

TEST_F(SampleNames, F9WalksTheLettersOnceAndComesBackToName1) {
  Run({});
  std::vector<int> expected;
  for (int i = 2; i <= h.s.db.alphabet_count; ++i) {
    if (h.s.db.alphabet[i].prefix[0] != h.s.db.alphabet[i - 1].prefix[0])
      expected.push_back(h.s.db.alphabet[i].first_name);
  }
  expected.push_back(1);
  std::vector<int> seen;
  for (size_t i = 0; i < expected.size(); ++i) {
    Run({"F9"});
    seen.push_back(h.s.current_name);
  }
  EXPECT_EQ(seen, expected);
  // 2, 4, A..W without X, Y, Z: 27 letters, so 26 moves and one back to name 1.
  EXPECT_EQ(seen.size(), 27u);
}

}  // namespace
}  // namespace vol

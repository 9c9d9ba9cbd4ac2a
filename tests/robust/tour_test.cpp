// The scripted tour over the sample edition, and every fuzz seed and
// regression input through the whole program. memcheck.tour runs these
// under valgrind.
#include <gtest/gtest.h>

#include <filesystem>

#include "sample.h"

namespace vol {
namespace {

TEST(Tour, SampleEditionEndsNormallyAfterEveryKey) {
  const auto keys = test::SampleTour();
  const auto out = test::RunEdition(test::ReadSampleEdition(), keys);
  EXPECT_FALSE(out.keys_ran_out);
  EXPECT_EQ(out.status, 0) << out.report;
  // The tour ends with the F10 of the main menu, and only that one beeps.
  EXPECT_EQ(out.keys_left, 0u);
  EXPECT_EQ(out.beeps, 1);
}

// Inputs that once failed (tests/fuzz/regressions) and the seeds: each ends
// at F10, in the fatal stop with a documented code, when its keys run out,
// or refused for its tables file with the one line that names it.
TEST(Tour, FuzzSeedsAndRegressionsEndCleanly) {
  int files = 0;
  for (const char* sub : {"corpus/program", "regressions/program"}) {
    const std::filesystem::path d = std::filesystem::path(VOLANTIS_FUZZ_DIR) / sub;
    if (!std::filesystem::exists(d)) continue;
    for (const auto& e : std::filesystem::directory_iterator(d)) {
      if (!e.is_regular_file()) continue;
      ++files;
      SCOPED_TRACE(e.path());
      const auto in = fuzz::ParseProgramInput(test::ReadFile(e.path()));
      test::TempDir dir;
      const auto out = fuzz::RunProgramInput(in, dir.path());
      if (!out.refused.empty()) {
        EXPECT_EQ(out.refused.rfind("VDB.TBL: ", 0), 0u) << out.refused;
      } else if (!out.keys_ran_out && out.status == 1) {
        EXPECT_TRUE(fuzz::IsDocumentedCode(out.code)) << out.report;
      }
    }
  }
  EXPECT_GT(files, 0);
}

}  // namespace
}  // namespace vol

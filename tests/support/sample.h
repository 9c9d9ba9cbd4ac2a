// The build's edition and what the tests know of the sample edition.
//
// The build writes one edition into build/edition from the configured
// edition source and compiles that edition's tables into the programs, so
// the files there always agree with the tables. By default the source is
// the sample edition (edition/sample.ved); a build configured with another
// source (-DVOLANTIS_EDITION_SOURCE=...) has other files and other tables,
// and a test that relies on the sample's contents skips there:
//
//   TEST(KeywordSample, TheTableAsLoaded) {
//     SKIP_UNLESS_SAMPLE_EDITION();
//     ...
//     ASSERT_EQ(s.number_of_keywords, vol::test::kSample.keywords);
//   }
#pragma once
#include <string>
#include <string_view>

namespace vol::test {

// The directory of the build's edition (VDB.CDB, .RP, .KP, .NP).
std::string EditionDir();

// True when the build's edition is the sample edition: the build was
// configured with the sample source. Decided by the build, not by looking
// at the tables, so a test can also assert the sample's figures.
bool SampleBuiltIn();

// Figures of the sample edition that tests assert. They are the sample
// source's (tools/sample/generate.py makes it with 613 keyword rows), and
// the edition tests check each against the edition derived from the source
// and against the tables compiled from it (tests/edition/sample_test.cpp).
struct SampleFacts {
  int keywords;       // rows of the keyword table
  int geo_rows;       // rows of the geography table, the closing "." row included
  int alphabet_rows;  // rows of the name alphabet, without the end row
  std::string_view date;
};
inline constexpr SampleFacts kSample{613, 107, 128, "September 18, 1992"};

}  // namespace vol::test

// Skips the running test (or fixture set-up) unless the build's edition is
// the sample edition.
#define SKIP_UNLESS_SAMPLE_EDITION() \
  if (!::vol::test::SampleBuiltIn()) \
  GTEST_SKIP() << "this build's edition is not the sample edition"

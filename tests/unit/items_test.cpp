// The item reader over small editions written byte by byte: offsets,
// lengths, out-of-range numbers, the two-character expansion and its errors.
#include "db/items.h"

#include <gtest/gtest.h>

#include <cctype>

#include "base/error.h"
#include "modes/reads.h"
#include "support/edition.h"
#include "support/headless.h"

namespace vol {
namespace {

using test::Headless;
using test::Int16Le;
using test::Int32Le;

// A 120-byte item text file whose items start at 1, 40 and 95: item 1 is
// 39 'a', item 2 55 'b', item 3 26 'c'.
struct ThreeItems : ::testing::Test {
  test::TempDir dir;
  Headless h;
  void SetUp() override {
    test::EditionFiles f;
    f.cdb = std::string(39, 'a') + std::string(55, 'b') + std::string(26, 'c');
    f.rp = Int32Le({1, 40, 95});
    f.np = Int16Le({1, 2, 3});
    test::WriteEdition(dir.path(), f);
    h.Open(dir.path());
  }
};

TEST_F(ThreeItems, OffsetsGiveEachItemItsBytesAndTheLastRunsToTheEnd) {
  ASSERT_EQ(h.s.db.text_length, 120);
  ASSERT_EQ(h.s.db.number_of_items, 3);
  const std::string expected[] = {std::string(39, 'a'), std::string(55, 'b'), std::string(26, 'c')};
  for (int n = 1; n <= 3; ++n) {
    h.s.current_item = n;
    h.s.db.files.ResetCounters();
    ReadItem(h.s);
    EXPECT_EQ(h.s.fetched.stored, expected[n - 1]) << "item " << n;
    EXPECT_EQ(h.s.fetched.text, expected[n - 1]) << "item " << n;
    EXPECT_EQ(h.s.fetched.item, n);
    // At most two offset records and one text read per item; the last item
    // takes its length from the file length, not from a record after it.
    EXPECT_EQ(h.s.db.files.reads(kOffsetFile), n == 3 ? 1u : 2u) << "item " << n;
    EXPECT_EQ(h.s.db.files.reads(kTextFile), 1u);
  }
}

TEST_F(ThreeItems, AnItemNumberOutOfRangeReadsItemOneAndIsWrittenBack) {
  for (int n : {0, 4, -7, 1000}) {
    h.s.current_item = n;
    ReadItem(h.s);
    EXPECT_EQ(h.s.current_item, 1) << n;
    EXPECT_EQ(h.s.fetched.item, 1) << n;
    EXPECT_EQ(h.s.fetched.text, std::string(39, 'a')) << n;
  }
}

TEST_F(ThreeItems, ReadingEmptiesWhatTheLastReadLeft) {
  h.s.fetched.stored = "old";
  h.s.fetched.text = "old text";
  h.s.current_item = 2;
  ReadItem(h.s);
  EXPECT_EQ(h.s.fetched.text, std::string(55, 'b'));
}

// One edition per case: the offsets, the text, what item `n` reads as and
// whether its span lies wholly in the text (the edition tool's test of an
// item it can take apart).
struct OffsetCase {
  const char* what;
  std::vector<int32_t> offsets;
  std::string text;
  int n;
  std::string stored;
  bool lies_in_text;
};

void PrintTo(const OffsetCase& c, std::ostream* os) { *os << c.what; }

class Offsets : public ::testing::TestWithParam<OffsetCase> {};

TEST_P(Offsets, ReadTheStoredText) {
  const OffsetCase& c = GetParam();
  test::TempDir dir;
  test::EditionFiles f;
  f.cdb = c.text;
  f.rp = Int32Le(c.offsets);
  f.np = Int16Le(std::vector<int16_t>(c.offsets.size(), 1));
  test::WriteEdition(dir.path(), f);
  Headless h;
  h.Open(dir.path());
  h.s.current_item = c.n;
  ReadItem(h.s);
  EXPECT_EQ(h.s.fetched.stored, c.stored);
  EXPECT_EQ(h.s.current_item, c.n);
  // The same bytes from the whole files, as the edition tool reads them.
  const StoredSpan span = ItemSpan(f.rp, static_cast<int64_t>(f.cdb.size()), c.n);
  EXPECT_EQ(FaultOf(span), SpanFault::kNone);
  EXPECT_EQ(StoredBytes(f.cdb, span), c.stored);
  EXPECT_EQ(LiesInText(span, static_cast<int64_t>(f.cdb.size())), c.lies_in_text);
}

INSTANTIATE_TEST_SUITE_P(
    ItemReader, Offsets,
    ::testing::Values(
        OffsetCase{"equal offsets give an empty item", {1, 4, 4, 7}, "ABCDEFGHI", 2, "", true},
        OffsetCase{"the one after the empty item", {1, 4, 4, 7}, "ABCDEFGHI", 3, "DEF", true},
        OffsetCase{"the last item", {1, 4, 4, 7}, "ABCDEFGHI", 4, "GHI", true},
        OffsetCase{"an empty last item", {1, 10}, "ABCDEFGHI", 2, "", true},
        OffsetCase{"a text past the end is cut there", {1, 5, 50}, "ABCDEFGHI", 2, "EFGHI", false},
        OffsetCase{
            "a last item starting past the end is empty", {1, 50}, "ABCDEFGHI", 2, "", false},
        OffsetCase{"a middle item starting past the end is empty",
                   {1, 50, 60},
                   "ABCDEFGHI",
                   2,
                   "",
                   false}),
    [](const auto& info) {
      std::string name;
      for (char c : std::string(info.param.what))
        name += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
      return name;
    });

TEST(ItemReader, ExpansionIsOnePassOverTheCodeTable) {
  Headless h;
  BuildCodeTable(h.s.db);
  const struct {
    std::string stored, working;
  } cases[] = {
      {"\x7b\x20\x7d", "IN S "},  // 123, blank, 125: five characters
      {"A\x8d"
       "B",
       "A**B"},                    // 141 is "**"
      {"\xb2\xc5\xed", ":9*8S*"},  // pairs that hold line marks
      {"\xfe\xff\xfe", "PLPL"},    // 254 is the last pair, 255 stands for nothing
      {"az{|}", "azINERS "},       // up to 122 ("z") stands for itself; "{" is 123
      {std::string("\0\x01\x1b\x7a", 4), std::string("\0\x01\x1b\x7a", 4)},
      {"", ""},
  };
  for (const auto& c : cases) {
    h.s.fetched.text = "left over";
    ExpandText(h.s.fetched, c.stored);
    EXPECT_EQ(h.s.fetched.text, c.working);
  }
}

TEST(ItemReader, CodeTableEntriesCarryTheirPairsInCodeOrder) {
  Headless h;
  BuildCodeTable(h.s.db);
  // Spot checks across the table; every entry is two characters.
  const std::pair<int, const char*> spots[] = {{123, "IN"}, {125, "S "}, {141, "**"},
                                               {164, "80"}, {178, ":9"}, {197, "*8"},
                                               {223, " N"}, {237, "S*"}, {254, "PL"}};
  for (auto [code, pair] : spots) EXPECT_EQ(h.s.db.code_table[code - 122], pair) << code;
  for (int i = 1; i <= 132; ++i) EXPECT_EQ(h.s.db.code_table[i].size(), 2u) << i;
}

// Errors of the item reader, each a FatalError with its code and location.
struct ErrorCase {
  const char* what;
  std::vector<int32_t> offsets;
  int n;
  int code;
  int location;
  SpanFault fault;  // the same fault as the edition tool finds it
};

void PrintTo(const ErrorCase& c, std::ostream* os) { *os << c.what; }

class ItemErrors : public ::testing::TestWithParam<ErrorCase> {};

TEST_P(ItemErrors, EndInTheFatalError) {
  const ErrorCase& c = GetParam();
  test::TempDir dir;
  test::EditionFiles f;
  f.cdb = std::string(33000, 'x');
  f.rp = Int32Le(c.offsets);
  f.np = Int16Le({3, 3, 3});  // every name is item 3, which is sound
  test::WriteEdition(dir.path(), f);
  const StoredSpan span = ItemSpan(f.rp, static_cast<int64_t>(f.cdb.size()), c.n);
  EXPECT_EQ(FaultOf(span), c.fault) << c.what;
  EXPECT_FALSE(LiesInText(span, static_cast<int64_t>(f.cdb.size())) &&
               c.fault != SpanFault::kTooLong)
      << c.what;
  Headless h;
  h.Open(dir.path());
  h.s.current_item = c.n;
  try {
    ReadItem(h.s);
    FAIL() << c.what << ": no error";
  } catch (const FatalError& e) {
    EXPECT_EQ(e.code, c.code) << c.what;
    EXPECT_EQ(e.location, c.location) << c.what;
    EXPECT_FALSE(e.words.empty());
  }
}

INSTANTIATE_TEST_SUITE_P(
    ItemReader, ItemErrors,
    ::testing::Values(
        ErrorCase{"offset 0", {0, 10, 32900}, 1, kErrOffsetBelowOne, 1, SpanFault::kOffsetBelowOne},
        ErrorCase{"negative offset",
                  {-5, 10, 32900},
                  1,
                  kErrOffsetBelowOne,
                  1,
                  SpanFault::kOffsetBelowOne},
        ErrorCase{
            "falling offset", {1, 32000, 31990}, 2, kErrOffsetFalls, 2, SpanFault::kOffsetFalls},
        ErrorCase{
            "item over 32767 bytes", {1, 2, 32770}, 2, kErrItemTooLong, 2, SpanFault::kTooLong}));

TEST(ItemReader, TheLastItemRunsToTheEndOfTheFileAndMayBeTooLongThere) {
  EXPECT_EQ(SpanOfItem(1, std::nullopt, 32767).length, 32767);
  EXPECT_EQ(FaultOf(SpanOfItem(1, std::nullopt, 32767)), SpanFault::kNone);
  EXPECT_EQ(FaultOf(SpanOfItem(1, std::nullopt, 32768)), SpanFault::kTooLong);
  EXPECT_EQ(FaultOf(SpanOfItem(5, std::nullopt, 32771)), SpanFault::kNone);
  EXPECT_EQ(FaultOf(SpanOfItem(0, std::nullopt, 10)), SpanFault::kOffsetBelowOne);
}

TEST(ItemReader, AnOffsetFileOfLengthZeroEndsTheOpening) {
  test::TempDir dir;
  test::EditionFiles f;
  f.cdb = "ABC";
  test::WriteEdition(dir.path(), f);
  Headless h;
  try {
    h.Open(dir.path());
    FAIL() << "no error";
  } catch (const FatalError& e) {
    // The last name is read while the tables are loaded: item 1 has offset 0.
    EXPECT_EQ(e.code, kErrOffsetBelowOne);
  }
}

}  // namespace
}  // namespace vol

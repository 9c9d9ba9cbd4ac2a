// The two-character compression against the browser's own expansion.
#include "edition/text.h"

#include <gtest/gtest.h>

#include <random>

#include "db/items.h"
#include "modes/reads.h"
#include "support.h"

namespace vol::edition {
namespace {

// The browser's expansion, as its item reader makes it.
std::string BrowserExpand(std::string_view stored) {
  ItemRead read;
  ExpandText(read, stored);
  return read.text;
}

// The fewest stored bytes for `text`, by trying every split (short texts only).
size_t Fewest(std::string_view text) {
  if (text.size() < 2) return text.size();
  size_t best = 1 + Fewest(text.substr(1));
  for (int c = 123; c <= 254; ++c) {
    if (text.substr(0, 2) == CodePair(c)) best = std::min(best, 1 + Fewest(text.substr(2)));
  }
  return best;
}

void ExpectRoundTrip(const std::string& text) {
  std::string stored = Compress(text);
  EXPECT_EQ(BrowserExpand(stored), text) << text;
  EXPECT_EQ(ExpandText(stored), text) << text;
  for (char c : stored) EXPECT_NE(static_cast<unsigned char>(c), 255) << text;
}

TEST(Compress, EveryItemOfTheSampleRoundTrips) {
  const auto& s = test::Sample::Get();
  ASSERT_TRUE(s.diag.empty());
  size_t plain = 0, stored = 0;
  for (const auto& it : s.ed.items) {
    EXPECT_EQ(BrowserExpand(it.stored), it.text);
    EXPECT_EQ(it.stored, Compress(it.text));
    plain += it.text.size();
    stored += it.stored.size();
  }
  EXPECT_LT(stored, plain * 3 / 4);  // the pairs earn their keep on real text
}

TEST(Compress, CraftedTexts) {
  const std::string cases[] = {
      "",
      "A",
      "**",  // a pair of line marks (code 141)
      "A**B",
      ":9",  // ":" and a digit (code 178)
      "*8",  // "*" and a digit (code 197)
      "S*",  // a letter and "*" (code 237)
      "THINGS*:9*8**S*:",
      "INE",  // "IN"+"E" or "I"+"NE": either way two bytes
      "ERS",  // "ER"+"S" or "E"+"RS"
      "SE ",  // "SE"+" " or "S"+"E "
      "z{",   // "{" is byte 123: not storable literally
  };
  for (const auto& t : cases) {
    if (t.find('{') != std::string::npos) {
      EXPECT_THROW(Compress(t), std::invalid_argument);
      continue;
    }
    ExpectRoundTrip(t);
    EXPECT_EQ(Compress(t).size(), Fewest(t)) << t;
  }
  EXPECT_EQ(Compress("INE").size(), 2u);
  EXPECT_EQ(Compress("**"), std::string(1, static_cast<char>(141)));
}

TEST(Compress, EveryPairAloneAndEveryLiteralByte) {
  for (int c = 123; c <= 254; ++c) {
    std::string pair(CodePair(c));
    EXPECT_EQ(Compress(pair), std::string(1, static_cast<char>(c))) << pair;
  }
  std::string all;
  for (int b = 0; b <= 122; ++b) all.push_back(static_cast<char>(b));
  ExpectRoundTrip(all);
}

TEST(Compress, RandomTextsAreShortestAndRoundTrip) {
  // Letters that make many pairs, plus the marks and digits.
  const std::string alphabet = "AEINORST *:0289-";
  std::mt19937 rng(1992);
  for (int n = 0; n < 3000; ++n) {
    std::string t(rng() % 12, ' ');
    for (auto& c : t) c = alphabet[rng() % alphabet.size()];
    ExpectRoundTrip(t);
    EXPECT_EQ(Compress(t).size(), Fewest(t)) << t;
  }
}

// The expansion cases that the browser must meet, for both expansions.
TEST(Expand, StoredBytes) {
  struct Case {
    std::string stored;
    std::string text;
  };
  const Case cases[] = {
      {{'\173', ' ', '\175'}, "IN S "},  // 123, 32, 125: five characters
      {{'\215'}, "**"},                  // 141
      {{'\377'}, ""},                    // 255 stands for nothing
      {{'A', '\377', 'B'}, "AB"},
      {"", ""},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ExpandText(c.stored), c.text);
    EXPECT_EQ(BrowserExpand(c.stored), c.text);
  }
}

TEST(Expand, BytesUpTo122StandForThemselves) {
  std::string stored;
  for (int b = 0; b <= 122; ++b) stored.push_back(static_cast<char>(b));
  EXPECT_EQ(ExpandText(stored), stored);
  EXPECT_EQ(BrowserExpand(stored), stored);
  EXPECT_EQ(ExpandText("z"), "z");
}

TEST(Lines, MarksAndEmptyLines) {
  using L = std::vector<std::string>;
  struct Case {
    L lines;
    std::string text;
  };
  const Case cases[] = {
      {{"A"}, "A"},
      {{"A", "B"}, "A*B"},
      {{"A", "", "B"}, "A:B"},
      {{"A", "", "", "B"}, "A:*B"},
      {{"A", "", "", "", "B"}, "A::B"},
      {{"A", ""}, "A*"},
      {{"A", "", ""}, "A:"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(JoinLines(c.lines), c.text);
    EXPECT_EQ(ItemLines(c.text), c.lines) << c.text;
  }
  EXPECT_EQ(ExtractName("SMITH CO/THE:MORE*TEXT"), "SMITH CO/THE");
  EXPECT_EQ(ExtractName("SMITH/JOHN*1 MAIN ST:X"), "SMITH/JOHN");
}

TEST(Lines, WordsForKeywordsAndAddresses) {
  const std::string text = "ACME*1 MAIN ST*AMHERST MA 01002-1234:800# BOOKS";
  EXPECT_TRUE(CarriesKeyword(text, "800#"));
  EXPECT_TRUE(CarriesKeyword(text, "BOOKS"));
  EXPECT_FALSE(CarriesKeyword(text, "BOOK"));
  auto a = UsAddresses(text);
  ASSERT_EQ(a.size(), 1u);
  EXPECT_EQ(a[0].first, "MA");
  EXPECT_EQ(a[0].second, "01002-1234");
  EXPECT_TRUE(ShowsCountry("X*BANGKOK 10110*THAILAND", "THAILAND"));
  EXPECT_TRUE(ShowsCountry("X*10110 BANGKOK THAILAND", "THAILAND"));
  EXPECT_FALSE(ShowsCountry("X*NOTTHAILAND", "THAILAND"));
}

}  // namespace
}  // namespace vol::edition

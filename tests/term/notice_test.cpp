// The too-small notice laid out for every terminal size that shows it.
#include "term/notice.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace vol::term {
namespace {

std::string Joined(const std::vector<std::string>& lines) {
  std::string out;
  for (const auto& l : lines) out += (out.empty() ? "" : " ") + l;
  return out;
}

// Each size: at most rows lines of at most cols characters, no line
// beginning or ending with a blank or holding two blanks in a row, no word
// alone on the last line, and the words one of the notice's texts, naming
// the size the terminal has.
TEST(Notice, EverySizeTooSmallIsLaidOutCleanly) {
  std::vector<std::pair<int, int>> sizes;
  for (int rows = 1; rows <= 23; ++rows)
    for (int cols = 1; cols <= 79; ++cols) sizes.emplace_back(rows, cols);
  for (int rows = 1; rows <= 23; ++rows)
    for (int cols : {80, 81, 120, 200, 1000}) sizes.emplace_back(rows, cols);
  for (int rows : {24, 25, 60, 1000})
    for (int cols = 1; cols <= 79; ++cols) sizes.emplace_back(rows, cols);
  for (auto [rows, cols] : sizes) {
    SCOPED_TRACE(std::to_string(cols) + "x" + std::to_string(rows));
    const std::vector<std::string> lines = NoticeLines(rows, cols);
    ASSERT_LE(lines.size(), static_cast<size_t>(rows));
    for (const auto& l : lines) {
      ASSERT_FALSE(l.empty());
      EXPECT_LE(l.size(), static_cast<size_t>(cols)) << l;
      EXPECT_NE(l.front(), ' ') << l;
      EXPECT_NE(l.back(), ' ') << l;
      EXPECT_EQ(l.find("  "), std::string::npos) << l;
    }
    if (lines.size() > 1) {
      EXPECT_NE(lines.back().find(' '), std::string::npos) << Joined(lines);
    }
    const std::string text = Joined(lines);
    const std::vector<std::string> texts = NoticeTexts(rows, cols);
    if (!lines.empty()) {
      EXPECT_NE(std::find(texts.begin(), texts.end(), text), texts.end()) << text;
    }
    // Room enough gets the whole text; only a terminal too narrow for any
    // gets nothing.
    if (rows >= 8 && cols >= 30) {
      EXPECT_EQ(text,
                "Volantis needs a terminal of at least 80 columns and 24 rows; this one has " +
                    std::to_string(cols) + " columns and " + std::to_string(rows) +
                    " rows. Make the window larger, or press F10 to leave.");
    }
    EXPECT_EQ(lines.empty(), cols < 5);
  }
}

// The lines come out even: at 70x20 the text takes three lines, the last
// as long as the others give or take a word.
TEST(Notice, LinesComeOutEven) {
  const std::vector<std::string> lines = NoticeLines(20, 70);
  ASSERT_EQ(lines.size(), 3u) << Joined(lines);
  for (const auto& l : lines) EXPECT_GE(l.size(), 40u) << l;
  EXPECT_EQ(lines.back(), "Make the window larger, or press F10 to leave.");
}

// Each shorter text names the size the terminal has, and what is needed.
TEST(Notice, EveryTextSaysWhatIsNeeded) {
  const std::vector<std::string> texts = NoticeTexts(20, 70);
  ASSERT_EQ(texts.size(), 4u);
  EXPECT_EQ(texts[1],
            "Volantis needs at least 80x24; this terminal is 70x20. Make it larger, or "
            "press F10 to leave.");
  EXPECT_EQ(texts[2], "Needs 80x24, has 70x20. F10 leaves.");
  EXPECT_EQ(texts[3], "80x24");
}

}  // namespace
}  // namespace vol::term

// The page lists of the book's indexes.
#include "edition/book.h"

#include <gtest/gtest.h>

namespace vol::edition {
namespace {

// Between the pages of a run: a dash with word joiners either side.
const std::string kRun = "\u2060\u2013\u2060";

TEST(BookPageList, InOrderOnceWithRunsMerged) {
  const struct {
    std::vector<int> pages;
    std::string list;
  } cases[] = {
      {{}, ""},
      {{5}, "5"},
      {{3, 7, 12, 13}, "3, 7, 12" + kRun + "13"},
      {{13, 12, 3, 12, 7, 3}, "3, 7, 12" + kRun + "13"},
      {{1, 2, 3, 4}, "1" + kRun + "4"},
      {{4, 6, 8}, "4, 6, 8"},
      {{9, 10, 11, 20, 99, 100}, "9" + kRun + "11, 20, 99" + kRun + "100"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(PageList(c.pages), c.list);
  }
}

}  // namespace
}  // namespace vol::edition

// The browser's word search (/ and n) against volantis-edition query
// --text on the same edition: for each search the items it goes to, from
// the last item round to it again, are exactly the items the query lists,
// in the same order; what the status line says of each; a search that
// finds nothing leaves the item where it was; and the keys through the
// terminal.
#include "modes/word_search.h"

#include <gtest/gtest.h>

#include <regex>
#include <string>
#include <vector>

#include "db/word_search.h"
#include "harness.h"
#include "modes/item_mode.h"
#include "support/headless.h"

namespace {

// The item numbers query --text lists, in its order (JSON, "item": N).
std::vector<int> QueryItems(const std::string& words) {
  const e2e::RunResult r = e2e::RunCaptured(
      {VOLANTIS_EDITION_TOOL, "query", e2e::EditionDir(), "--text", words, "--format", "json"});
  EXPECT_EQ(r.status, words == "zyzzyva" ? 1 : 0) << r.err;
  std::vector<int> items;
  static const std::regex kItem("\"item\": ([0-9]+)");
  for (std::sregex_iterator it(r.out.begin(), r.out.end(), kItem), end; it != end; ++it)
    items.push_back(std::stoi((*it)[1]));
  return items;
}

TEST(WordSearch, FindsWhatQueryTextFindsInItsOrder) {
  // Words in small letters and capitals, two words at once, a word with a
  // slash and one with a hyphen, digits, a word that is the start of
  // others, and one that no item holds.
  for (const std::string words : {"literacy", "Reading ADULTS", "ma", "new york", "abuse/alcohol",
                                  "24-hour", "9209", "school", "help", "zyzzyva"}) {
    SCOPED_TRACE(words);
    const std::vector<int> want = QueryItems(words);
    vol::test::Headless h;
    h.OpenAtMainScreen(e2e::EditionDir());
    const int last = h.s.db.number_of_items;
    h.s.current_item = last;
    h.Keys({"'" + words + "'", "Enter"});
    vol::WordSearchByEntry(h.s);
    std::vector<int> went;
    if (want.empty()) {
      EXPECT_EQ(h.s.current_item, last);  // nothing found: the item stays
      EXPECT_EQ(h.s.note, "No item holds ZYZZYVA");
      continue;
    }
    went.push_back(h.s.current_item);
    // Past the last item the search begins again at the first hit.
    const std::string items = want.size() == 1 ? " item with " : " items with ";
    EXPECT_EQ(h.s.note, "1 of " + std::to_string(want.size()) + items + vol::FoldedText(words) +
                            "; from the first again");
    for (size_t i = 1; i < want.size(); ++i) {
      vol::NextWordHit(h.s);
      went.push_back(h.s.current_item);
      EXPECT_EQ(h.s.note, std::to_string(i + 1) + " of " + std::to_string(want.size()) + items +
                              vol::FoldedText(words));
    }
    EXPECT_EQ(went, want);
    // And round again: n after the last hit goes to the first.
    vol::NextWordHit(h.s);
    EXPECT_EQ(h.s.current_item, want.front());
  }
}

// "/" then Enter alone goes on with the last search, as n does; "/" in the
// main menu opens ITEM mode with the search; each shows the screen ITEM
// mode shows on that item.
TEST(WordSearch, EnterAloneAndNGoOnFromTheMainMenuToo) {
  const std::vector<int> want = QueryItems("education");
  ASSERT_GE(want.size(), 3u);
  auto screen = [](const std::string& keys) {
    const e2e::RunResult r =
        e2e::RunCaptured({e2e::VolantisBinary(), "--print-screen", keys}, e2e::EditionDir());
    EXPECT_EQ(r.status, 0) << keys << ": " << r.err;
    return r.out;
  };
  auto item_mode_at = [&](int n) {
    std::string keys = "F2";
    for (int i = 1; i < n; ++i) keys += " F3";
    return screen(keys);
  };
  // From item 1, the search goes to the first hit after it.
  const size_t first = want.front() == 1 ? 1 : 0;
  EXPECT_EQ(screen("'/' 'education' Enter"), item_mode_at(want[first]));
  EXPECT_EQ(screen("'/' 'education' Enter 'n'"), item_mode_at(want[first + 1]));
  EXPECT_EQ(screen("'/' 'education' Enter '/' Enter"), item_mode_at(want[first + 1]));
  EXPECT_EQ(screen("F2 '/' 'education' Enter 'n' 'n'"), item_mode_at(want[first + 2]));
  // Nothing typed and no search before: the item again, the box as it was.
  EXPECT_EQ(screen("F2 F3 '/' Enter"), item_mode_at(2));
  // The find line itself.
  const std::string line = screen("F2 '/' 'read'");
  EXPECT_NE(line.find("Find words:"), std::string::npos) << line;
  EXPECT_NE(line.find("read█"), std::string::npos) << line;
}

// Through the terminal, at 80x30: the status line tells which hit it is.
TEST(WordSearch, TheStatusLineSaysWhichHitOfHowMany) {
  const std::vector<int> want = QueryItems("literacy");
  e2e::Options o;
  o.dir = e2e::EditionDir();
  o.rows = 30;
  e2e::Session s(o);
  ASSERT_TRUE(s.WaitForText("F10 Exit from this")) << s.Text();
  s.SendText("/literacy");
  s.SendKey(VTERM_KEY_ENTER);
  const std::string words = "1 of " + std::to_string(want.size()) +
                            (want.size() == 1 ? " item" : " items") + " with LITERACY";
  EXPECT_TRUE(s.WaitFor([&](const e2e::Session& t) {
    return t.Span(28, 1, 80).find(words) != std::string::npos;
  })) << s.Text();
  s.SendText("n");
  const std::string next = want.size() > 1 ? "2 of " : "1 of ";
  EXPECT_TRUE(s.WaitFor([&](const e2e::Session& t) {
    return t.Span(28, 1, 80).find(next + std::to_string(want.size())) != std::string::npos;
  })) << s.Text();
}

}  // namespace

// KEYWORD and GEO mode in a real terminal, on the sample edition: F3 walks
// every keyword and every location row, each screen being the one the
// program's console holds after the same keys; then F6 finds each of them
// again by its full text and shows the same screen.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "find_entry.h"
#include "harness.h"

namespace {

using e2e::ScreenAfter;

// One box line: the text left of column 72 and the count written from it.
struct BoxLine {
  std::string text;
  std::string count;  // the digits, "" when none is shown
};

BoxLine ReadBox(const e2e::Session& s, int row) {
  BoxLine b{s.Span(row, 33, 71), s.Span(row, 72, 77)};
  while (!b.count.empty() && b.count.front() == ' ') b.count.erase(0, 1);
  return b;
}

bool IsNumber(const std::string& t) {
  return !t.empty() && t.find_first_not_of("0123456789") == std::string::npos;
}

struct Visited {
  std::string text, count, screen;
};

// Enters a mode with `mode_key`, then presses F3 until the last row: every
// screen must be the console's after the same keys. Returns each row's box
// line and screen text.
std::vector<Visited> WalkWithF3(e2e::Session& s, int mode_key, int box_row, int rows) {
  std::vector<Visited> seen;
  std::string keys = "F" + std::to_string(mode_key);
  s.SendFKey(mode_key);
  for (int n = 1; n <= rows; ++n) {
    const std::string expected = ScreenAfter(keys);
    EXPECT_TRUE(s.WaitFor([&](const e2e::Session& t) { return t.DumpText() == expected; }))
        << "row " << n << ":\n"
        << s.Text() << "\nexpected:\n"
        << expected;
    if (s.DumpText() != expected) return seen;
    BoxLine b = ReadBox(s, box_row);
    seen.push_back({b.text, b.count, expected});
    if (n < rows) {
      keys += " F3";
      s.SendFKey(3);
    }
  }
  // F3 on the last row changes nothing.
  s.SendFKey(3);
  EXPECT_TRUE(s.WaitQuiet(0.3));
  EXPECT_EQ(s.DumpText(), seen.back().screen);
  return seen;
}

// F6 with each text in turn, last row first: the screen must be the one F3
// showed for that row.
void FindEach(e2e::Session& s, int box_row, const std::vector<Visited>& seen,
              const std::string& what) {
  for (size_t i = seen.size(); i-- > 0;) {
    if (!e2e::Find(s, box_row, seen[i].text)) return;
    if (!s.WaitFor([&](const e2e::Session& t) { return t.DumpText() == seen[i].screen; })) {
      ADD_FAILURE() << what << " " << i + 1 << " \"" << seen[i].text << "\":\n"
                    << s.Text() << "\nexpected:\n"
                    << seen[i].screen;
      return;  // the rest would only wait out their deadlines
    }
  }
}

void EndProgram(e2e::Session& s) {
  s.SendFKey(10);
  ASSERT_TRUE(s.WaitForText("F10 Exit from this"));
  s.SendFKey(10);
  EXPECT_TRUE(s.WaitExit().Exited(0));
}

TEST(KeywordInTerminal, EveryKeywordWalkedWithF3AndFoundWithF6) {
  SKIP_UNLESS_SAMPLE_EDITION();
  e2e::Options o;
  o.dir = e2e::EditionDir();
  e2e::Session s(o);
  ASSERT_TRUE(s.WaitForText("F10 Exit from this"));
  const std::vector<Visited> seen = WalkWithF3(s, 4, 19, vol::test::kSample.keywords);
  ASSERT_EQ(seen.size(), static_cast<size_t>(vol::test::kSample.keywords));
  EXPECT_EQ(seen.front().text, "24-HOUR");
  EXPECT_EQ(seen.front().count, "1");
  EXPECT_EQ(seen.back().text, "ZUNI-PUEBLO");
  for (size_t i = 0; i < seen.size(); ++i) {
    EXPECT_TRUE(IsNumber(seen[i].count)) << seen[i].text << ": \"" << seen[i].count << "\"";
    if (i > 0) {
      EXPECT_LT(seen[i - 1].text, seen[i].text) << "keywords " << i << " and " << i + 1;
    }
    if (seen[i].text == "ACCIDENTS") {
      EXPECT_EQ(seen[i].count, "2");
    }
  }
  FindEach(s, 19, seen, "keyword");

  // F9 on "ACCIDENTS" alternates between its two items.
  const std::string find = "F4 F6 'ACCIDENTS' Enter";
  const std::string found = ScreenAfter(find);
  ASSERT_TRUE(e2e::Find(s, 19, "accidents"));
  ASSERT_TRUE(s.WaitFor([&](const e2e::Session& t) { return t.DumpText() == found; })) << s.Text();
  for (const std::string presses : {" F9", " F9 F9", " F9 F9 F9"}) {
    const std::string expected = ScreenAfter(find + presses);
    s.SendFKey(9);
    EXPECT_TRUE(s.WaitFor([&](const e2e::Session& t) { return t.DumpText() == expected; }))
        << presses << ":\n"
        << s.Text() << "\nexpected:\n"
        << expected;
  }
  EndProgram(s);
}

TEST(GeoInTerminal, EveryRowShownWithItsCountAndFoundByItsCode) {
  e2e::Options o;
  o.dir = e2e::EditionDir();
  e2e::Session s(o);
  ASSERT_TRUE(s.WaitForText("F10 Exit from this"));
  const std::vector<Visited> seen = WalkWithF3(s, 5, 22, 106);
  ASSERT_EQ(seen.size(), 106u);
  const int items = static_cast<int>(e2e::ReadFile(e2e::EditionDir() + "/VDB.RP").size() / 4);
  struct Known {
    size_t row;
    std::string code, count;
  };
  const Known known[] = {
      {1, "MA", "19"},  {2, "010", "1"},   {7, "027", "1"},
      {22, "NY", "44"}, {23, "100", "39"}, {75, "CA", "29"},
      {103, "AK", "8"}, {105, "996", "2"}, {106, "THAILAND", std::to_string(items - 172)}};
  for (const Known& k : known) {
    EXPECT_EQ(seen[k.row - 1].text, k.code) << "row " << k.row;
    EXPECT_EQ(seen[k.row - 1].count, k.count) << "row " << k.row;
  }
  int scf_and_country_items = 0;
  for (const Visited& v : seen) {
    ASSERT_TRUE(IsNumber(v.count)) << v.text << ": \"" << v.count << "\"";
    if (v.text.size() != 2) scf_and_country_items += std::stoi(v.count);
  }
  EXPECT_EQ(scf_and_country_items, items);
  FindEach(s, 22, seen, "geo row");

  // F9: the first item without an address; the GEO box keeps "MA".
  const std::string expected = ScreenAfter("F5 F9");
  s.SendFKey(9);
  EXPECT_TRUE(s.WaitFor([&](const e2e::Session& t) { return t.DumpText() == expected; }))
      << s.Text() << "\nexpected:\n"
      << expected;
  EXPECT_EQ(ReadBox(s, 22).text, "MA");
  EndProgram(s);
}

}  // namespace

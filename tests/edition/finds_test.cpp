// The query and the browser's finds agree: for a table of texts (every
// first letter, texts with no match, texts past the last entry, the GEO
// find's special texts) the browser's NAME, KEYWORD and GEO finds are
// played headless, and the item the browser shows after the find is the
// query's first item in the order the find goes by, the box's count the
// query's count. On the sample edition and on a small edition of the test's
// own.
#include <gtest/gtest.h>

#include <algorithm>
#include <iostream>
#include <nlohmann/json.hpp>
#include <set>

#include "base/cp437.h"
#include "base/text_order.h"
#include "support.h"
#include "tables/tables_file.h"

namespace vol::edition {
namespace {

std::string Sh(const std::string& s) {
  std::string out = "'";
  for (char c : s) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return out + "'";
}

// The printed screen: 25 rows of code points.
struct Screen {
  std::vector<std::u32string> rows;

  // Columns from `col` (1-based) for `width`, as UTF-8, trailing blanks cut.
  std::string At(int row, int col, int width) const {
    std::string out;
    const std::u32string& r = rows.at(static_cast<size_t>(row - 1));
    for (int c = col; c < col + width && c <= static_cast<int>(r.size()); ++c)
      AppendUtf8(out, r[static_cast<size_t>(c - 1)]);
    while (!out.empty() && out.back() == ' ') out.pop_back();
    while (!out.empty() && out.front() == ' ') out.erase(0, 1);
    return out;
  }
  // The ITEM box's lines.
  std::vector<std::string> ItemLines() const {
    std::vector<std::string> lines;
    for (int r = 3; r < 3 + 11; ++r) lines.push_back(At(r, 33, 44));
    while (!lines.empty() && lines.back().empty()) lines.pop_back();
    return lines;
  }
};

Screen Play(const std::string& dir, const std::string& mode_key, const std::string& text) {
  std::string out, err;
  const std::string keys = mode_key + " F6 '" + text + "' Enter";
  const int status = test::Run(
      std::string(VOLANTIS_BROWSER) + " -C " + Sh(dir) + " --print-screen " + Sh(keys), &out, &err);
  EXPECT_EQ(status, 0) << keys << ": " << err;
  Screen s;
  size_t start = 0;
  for (size_t nl; (nl = out.find('\n', start)) != std::string::npos; start = nl + 1) {
    const std::string line = out.substr(start, nl - start);
    std::u32string row;
    for (size_t pos = 0; pos < line.size();) {
      char32_t cp = 0;
      EXPECT_TRUE(NextUtf8(line, pos, cp));
      row.push_back(cp);
    }
    s.rows.push_back(row);
  }
  EXPECT_EQ(s.rows.size(), 25u) << keys;
  if (s.rows.size() != 25) s.rows.resize(25);
  return s;
}

struct Answer {
  int status = -1;
  nlohmann::json items = nlohmann::json::array();
};

Answer Ask(const std::string& dir, const std::vector<std::string>& args) {
  std::string cmd = test::Tool() + " query " + Sh(dir);
  for (const auto& a : args) cmd += " " + Sh(a);
  std::string out, err;
  Answer a;
  a.status = test::Run(cmd + " --format json", &out, &err);
  EXPECT_TRUE(a.status == 0 || a.status == 1) << cmd << ": " << err;
  if (a.status <= 1) a.items = nlohmann::json::parse(out)["items"];
  return a;
}

// The item box shows the first 11 lines of an item, each cut to 44
// characters.
std::vector<std::string> Shown(const nlohmann::json& item) {
  std::vector<std::string> lines;
  for (const auto& l : item["lines"]) {
    if (lines.size() == 11) break;
    std::u32string cps;
    const std::string s = l.get<std::string>();
    for (size_t pos = 0; pos < s.size() && cps.size() < 44;) {
      char32_t cp = 0;
      NextUtf8(s, pos, cp);
      cps.push_back(cp == 0x2400 ? U' ' : cp);
    }
    std::string out;
    for (char32_t cp : cps) AppendUtf8(out, cp);
    while (!out.empty() && out.back() == ' ') out.pop_back();
    while (!out.empty() && out.front() == ' ') out.erase(0, 1);
    lines.push_back(out);
  }
  while (!lines.empty() && lines.back().empty()) lines.pop_back();
  return lines;
}

// The first characters of every name and keyword, and more: every letter
// and digit, texts before everything and past everything, texts that match
// nothing.
std::vector<std::string> FindTexts(const std::string& dir) {
  std::set<std::string> texts = {"!", "~", "ZZZZZZ", "QZ", "XQ", "9999", "A", "ABUSE", "ABUSE/"};
  for (char c = 'A'; c <= 'Z'; ++c) texts.insert(std::string(1, c));
  for (char c = '0'; c <= '9'; ++c) texts.insert(std::string(1, c));
  const Answer all = Ask(dir, {});
  for (const auto& it : all.items) {
    const std::string name = it["name"].get<std::string>();
    if (!name.empty()) texts.insert(name.substr(0, 1));
  }
  return {texts.begin(), texts.end()};
}

// The alphabet rows of the edition in dir (its VDB.TBL).
std::vector<AlphabetRow> Alphabet(const std::string& dir) {
  TablesFile file;
  TablesFault fault = TablesFault::kNone;
  std::string what;
  EXPECT_TRUE(ReadTablesFile(dir + "/VDB", &file, &fault, &what)) << dir;
  EXPECT_EQ(fault, TablesFault::kNone) << what;
  return file.tables.alphabet;
}

void ExpectNameFindAgrees(const std::string& dir, const std::vector<std::string>& texts,
                          int* second_shown) {
  const std::vector<AlphabetRow> alphabet = Alphabet(dir);
  for (const std::string& text : texts) {
    SCOPED_TRACE("NAME find of '" + text + "' in " + dir);
    const Screen screen = Play(dir, "F3", text);
    const Answer a = Ask(dir, {"--name", text, "--order", "name"});
    const std::string shown_name = screen.At(16, 33, 44);
    if (a.items.empty()) {
      EXPECT_EQ(a.status, 1);
      // The browser shows the name before the text's place, which does not
      // begin with it.
      EXPECT_FALSE(BeginsWith(shown_name, text)) << shown_name;
      continue;
    }
    // The first name in name order that begins with the text; or, where the
    // find's closing step takes the second of a group's first two names that
    // both begin with it, the second (the NAME find's rule).
    const std::vector<std::string> shown = screen.ItemLines();
    if (shown != Shown(a.items[0]) && a.items.size() >= 2 && shown == Shown(a.items[1])) {
      const int first = a.items[0]["name_number"].get<int>();
      EXPECT_TRUE(std::any_of(alphabet.begin(), alphabet.end(), [&](const AlphabetRow& r) {
        return r.first_name == first;
      })) << "the second name is shown, and the first is no group's first name";
      ++*second_shown;
      continue;
    }
    EXPECT_EQ(shown, Shown(a.items[0]));
    EXPECT_EQ(shown_name, screen.At(3, 33, 44));
  }
}

TEST(FindsAgree, NameFindShowsTheQuerysFirstName) {
  SKIP_UNLESS_SAMPLE_EDITION();
  int second = 0;
  ExpectNameFindAgrees(test::EditionDir(), FindTexts(test::EditionDir()), &second);
  std::cout << "finds that show the second name: " << second << "\n";
}

void ExpectKeywordFindAgrees(const std::string& dir, const std::vector<std::string>& texts) {
  for (const std::string& text : texts) {
    SCOPED_TRACE("KEYWORD find of '" + text + "' in " + dir);
    const Screen screen = Play(dir, "F4", text);
    const std::string box = screen.At(19, 33, 39);
    const std::string count = screen.At(19, 72, 5);
    const Answer a = Ask(dir, {"--keyword", text});
    if (a.items.empty()) {
      EXPECT_EQ(a.status, 1);
      EXPECT_FALSE(BeginsWith(box, text)) << box;
      continue;
    }
    // The find's keyword: the first in text order that begins with the text.
    std::string first;
    for (const auto& it : a.items) {
      for (const auto& k : it["keywords"]) {
        const std::string kw = k.get<std::string>();
        if (BeginsWith(kw, text) && (first.empty() || SortsBefore(kw, first))) first = kw;
      }
    }
    EXPECT_EQ(box, first);
    // Its items among the query's; the first is the one shown, their number
    // the box's count.
    std::vector<const nlohmann::json*> of_first;
    for (const auto& it : a.items) {
      const auto& kws = it["keywords"];
      if (std::find(kws.begin(), kws.end(), first) != kws.end()) of_first.push_back(&it);
    }
    ASSERT_FALSE(of_first.empty());
    EXPECT_EQ(screen.ItemLines(), Shown(*of_first[0]));
    EXPECT_EQ(count, std::to_string(of_first.size()));
    // Only one keyword begins with the text: the query's count is the box's.
    if (std::all_of(a.items.begin(), a.items.end(), [&](const nlohmann::json& it) {
          for (const auto& k : it["keywords"]) {
            const std::string kw = k.get<std::string>();
            if (BeginsWith(kw, text) && kw != first) return false;
          }
          return true;
        })) {
      EXPECT_EQ(count, std::to_string(a.items.size()));
    }
  }
}

TEST(FindsAgree, KeywordFindShowsTheQuerysFirstKeywordAndItsCount) {
  SKIP_UNLESS_SAMPLE_EDITION();
  ExpectKeywordFindAgrees(test::EditionDir(), FindTexts(test::EditionDir()));
}

// The GEO find's texts: every location of the table, and the special ones:
// an SCF between two (found as the one below), below the lowest, the start
// of a country's name, two characters that are no state, three letters.
void ExpectGeoFindAgrees(const std::string& dir, std::vector<std::string> texts) {
  for (const char* t : {"012", "028", "102", "999", "005", "THAI", "01", "ZZZ", "CAN", " ny "})
    texts.push_back(t);
  for (const std::string& text : texts) {
    SCOPED_TRACE("GEO find of '" + text + "' in " + dir);
    std::string folded = text;
    folded.erase(0, folded.find_first_not_of(' '));
    folded.erase(folded.find_last_not_of(' ') + 1);
    std::transform(folded.begin(), folded.end(), folded.begin(), ::toupper);
    const Screen screen = Play(dir, "F5", text);
    const std::string code = screen.At(22, 33, 39);
    const std::string count = screen.At(22, 72, 5);
    const bool digits = std::all_of(folded.begin(), folded.end(), ::isdigit);
    std::vector<std::string> args;
    if (folded.size() == 2) {
      args = {"--state", folded};
    } else if (folded.size() == 3 && digits) {
      args = {"--scf", folded};
    } else if (folded.size() > 3) {
      args = {"--country", folded};
    } else {
      // Three letters: no selector takes them; the find shows another row.
      EXPECT_NE(code, folded);
      continue;
    }
    const Answer a = Ask(dir, args);
    if (a.items.empty()) {
      EXPECT_EQ(a.status, 1);
      EXPECT_NE(code, folded) << "the browser found the row the query did not";
      continue;
    }
    EXPECT_EQ(code, folded);
    EXPECT_EQ(count, std::to_string(a.items.size()));
    EXPECT_EQ(screen.ItemLines(), Shown(a.items[0]));
  }
}

std::vector<std::string> GeoCodes(const std::string& dir) {
  std::set<std::string> codes;
  const Answer all = Ask(dir, {});
  for (const auto& it : all.items) {
    const auto& where = it["location"];
    if (where["kind"] == "us") {
      codes.insert(where["state"].get<std::string>());
      codes.insert(where["scf"].get<std::string>());
    } else if (where["kind"] == "country") {
      codes.insert(where["country"].get<std::string>());
    }
  }
  return {codes.begin(), codes.end()};
}

TEST(FindsAgree, GeoFindShowsTheQuerysFirstItemAndCount) {
  SKIP_UNLESS_SAMPLE_EDITION();
  ExpectGeoFindAgrees(test::EditionDir(), GeoCodes(test::EditionDir()));
}

// A small edition: names that begin with one another, a keyword run, two
// states, a country, no address.
TEST(FindsAgree, OnASmallEdition) {
  test::TempDir work;
  const std::string source =
      "date: January 1, 2000\n"
      "item\nwhere: NH 03101\nkeywords: BOOKS FOOD\n| CAFETERIA BOOKS\n| MANCHESTER NH 03101\n"
      "item\nwhere: ME 04101\nkeywords: FOOD-BANK FOOD\n| CAFE DU PORT\n| PORTLAND ME 04101\n"
      "item\nwhere: ME 04102\nkeywords: FOOD\n| CAFE\n| PORTLAND ME 04102\n"
      "item\nwhere: ME 04401\nkeywords: ZOO\n| BANGOR ZOO\n| BANGOR ME 04401\n"
      "item\nwhere: country CANADA\nkeywords: BOOKS\n| ABC BOOKS\n| TORONTO CANADA\n"
      "item\nwhere: none\nkeywords: BOOKS FOOD-BANK\n| ZED PRESS\n| NO ADDRESS\n";
  test::WriteFile(work.path() + "/small.ved", source);
  std::string err;
  ASSERT_EQ(test::Run(test::Tool() + " build " + Sh(work.path() + "/small.ved") + " " +
                          Sh(work.path() + "/ed"),
                      nullptr, &err),
            0)
      << err;
  const std::string dir = work.path() + "/ed";
  std::vector<std::string> texts = FindTexts(dir);
  for (const char* t : {"CAFE", "CAFE ", "CAFE D", "CAFET", "CAFEZ", "ZED PRESS", "ZED PRESS!"})
    texts.push_back(t);
  int second = 0;
  ExpectNameFindAgrees(dir, texts, &second);
  // "CAFE" and "CAFE " (trimmed to it): the group's first name is CAFE
  // itself, never read by the halving, and the closing step shows the next
  // name, CAFE DU PORT, which begins with it too.
  EXPECT_EQ(second, 2);
  ExpectKeywordFindAgrees(dir, texts);
  ExpectGeoFindAgrees(dir, GeoCodes(dir));
}

}  // namespace
}  // namespace vol::edition

// The edition's own words through the tool: kept by the round trips (the
// source export, and the spreadsheet with the words file beside it), shown
// by info and export, and written into the web edition.
#include <gtest/gtest.h>

#include <filesystem>
#include <nlohmann/json.hpp>

#include "edition/site.h"
#include "support.h"
#include "support/run.h"

namespace vol::edition {
namespace {

using namespace test;

constexpr const char* kWords =
    "title\n>   The <Zither>\n> MAKERS & CO\n>   \u00c9dition\ncredit\n> The Guild, 2025\n"
    "page other-databases\n>\n>\n>   No others, \"yet\".\n";

std::string Tool() { return VOLANTIS_EDITION_TOOL; }

vol::test::RunResult Tool_(const std::vector<std::string>& argv) {
  return vol::test::RunCaptured(argv);
}

// The twenty-item source with the words, built into a; its tables file.
void BuildOwn(TempDir& dir, std::string& tbl) {
  std::string src = ReadFile(SourceDir() + "/tests/fixtures/twenty.ved");
  const std::string date = "date: March 3, 2025\n";
  src.replace(src.find(date), date.size(), date + kWords);
  const std::string ved = dir.Write("own.ved", src);
  ASSERT_EQ(Tool_({Tool(), "build", ved, dir.File("a")}).status, 0);
  tbl = ReadFile(dir.File("a/VDB.TBL"));
}

// An edition source again, and built again: the same tables file.
void SourceRoundTripKeepsThem(TempDir& dir, const std::string& tbl) {
  auto exported = Tool_({Tool(), "export", dir.File("a"), "--format", "ved"});
  ASSERT_EQ(exported.status, 0);
  EXPECT_NE(exported.out.find(kWords), std::string::npos) << exported.out;
  ASSERT_EQ(Tool_({Tool(), "build", dir.Write("again.ved", exported.out), dir.File("b")}).status,
            0);
  EXPECT_EQ(ReadFile(dir.File("b/VDB.TBL")), tbl);
}

// The spreadsheet and its words file beside it.
void SpreadsheetRoundTripKeepsThem(TempDir& dir, const std::string& tbl) {
  auto csv = Tool_({Tool(), "export", dir.File("a"), "--format", "csv"});
  auto words = Tool_({Tool(), "export", dir.File("a"), "--format", "words"});
  ASSERT_EQ(words.status, 0);
  EXPECT_EQ(words.out, kWords);
  const std::string sheet = dir.Write("sheet.csv", csv.out);
  dir.Write("sheet.words", words.out);
  auto built = Tool_({Tool(), "build", sheet, dir.File("c")});
  ASSERT_EQ(built.status, 0) << built.err;
  EXPECT_EQ(ReadFile(dir.File("c/VDB.TBL")), tbl);
  // A fault in the words file names it and its line.
  dir.Write("sheet.words", "credit\n> " + std::string(80, 'x') + "\n");
  built = Tool_({Tool(), "build", sheet, dir.File("d")});
  EXPECT_EQ(built.status, 1);
  EXPECT_NE(built.err.find("sheet.words:2: the credit line: 80 characters"), std::string::npos)
      << built.err;
}

// info names them and shows the start screen's; JSON holds them all.
void InfoAndJsonShowThem(TempDir& dir) {
  auto info = Tool_({Tool(), "info", dir.File("a")});
  EXPECT_NE(info.out.find("own words:        title, credit line, page \"Other databases\"\n"
                          "  title:            The <Zither>\n"),
            std::string::npos)
      << info.out;
  auto json =
      nlohmann::json::parse(Tool_({Tool(), "export", dir.File("a"), "--format", "json"}).out);
  EXPECT_EQ(json["words"]["credit"], "The Guild, 2025");
  EXPECT_EQ(json["words"]["other-databases"][2], "  No others, \"yet\".");
  EXPECT_FALSE(json["words"].contains("ordering"));
  // An edition without words shows none.
  auto plain =
      nlohmann::json::parse(Tool_({Tool(), "export", EditionDir(), "--format", "json"}).out);
  EXPECT_FALSE(plain.contains("words"));
}

// An edition without words: its words export is the stock words as a
// template; beside a spreadsheet it builds, and gives those words as the
// edition's own.
void StockWordsAreATemplate(TempDir& dir) {
  const std::string stock = Tool_({Tool(), "export", EditionDir(), "--format", "words"}).out;
  ASSERT_TRUE(stock.starts_with("# The stock words")) << stock;
  // It shows the block it has no stock text for, commented out.
  EXPECT_NE(stock.find("\n# entries\n# > member\n# > members\n"), std::string::npos) << stock;
  WriteFile(dir.File("s.words"), stock);
  WriteFile(dir.File("s.csv"), Tool_({Tool(), "export", EditionDir(), "--format", "csv"}).out);
  const auto stocked = Tool_({Tool(), "build", dir.File("s.csv"), dir.File("s")});
  ASSERT_EQ(stocked.status, 0) << stocked.err;
  EXPECT_EQ(stocked.err, "");
  std::string uncommented;
  for (size_t at = 0; at < stock.size();) {
    const size_t end = stock.find('\n', at) + 1;
    if (stock[at] != '#') uncommented += stock.substr(at, end - at);
    at = end;
  }
  EXPECT_EQ(Tool_({Tool(), "export", dir.File("s"), "--format", "words"}).out, uncommented);
}

// The web edition: the own title on every page, the page text on its own.
void WebEditionShowsThem(TempDir& dir) {
  ASSERT_EQ(Tool_({Tool(), "site", dir.File("a"), dir.File("web")}).status, 0);
  const std::string front = ReadFile(dir.File("web/index.html"));
  EXPECT_NE(front.find("<span>The &lt;Zither&gt;</span> <span>MAKERS &amp; CO</span>"),
            std::string::npos);
  EXPECT_NE(front.find("<p class=\"site\"><a href=\"index.html\">The &lt;Zither&gt; MAKERS &amp; "
                       "CO \u00c9dition</a></p>"),
            std::string::npos);
  EXPECT_NE(front.find("<p>The Guild, 2025</p>"), std::string::npos);
  const std::string other = ReadFile(dir.File("web/other-databases.html"));
  EXPECT_NE(other.find("<p>No others, &quot;yet&quot;.</p>"), std::string::npos) << other;
  EXPECT_EQ(other.find("Lantern Hill"), std::string::npos);
  EXPECT_NE(ReadFile(dir.File("web/ordering.html")).find("Lantern Hill Data Press"),
            std::string::npos);
}

TEST(EditionWords, RoundTripsKeepThemAndInfoAndExportShowThem) {
  TempDir dir;
  std::string tbl;
  ASSERT_NO_FATAL_FAILURE(BuildOwn(dir, tbl));
  ASSERT_NO_FATAL_FAILURE(SourceRoundTripKeepsThem(dir, tbl));
  ASSERT_NO_FATAL_FAILURE(SpreadsheetRoundTripKeepsThem(dir, tbl));
  InfoAndJsonShowThem(dir);
  ASSERT_NO_FATAL_FAILURE(StockWordsAreATemplate(dir));
  WebEditionShowsThem(dir);
}

// The edition's own word for its entries.
constexpr const char* kEntries = "entries\n> member\n> members\n";

// `src` with the words `block` given after its date line.
std::string WithWords(std::string src, const std::string& block) {
  const std::string date = "date: March 3, 2025\n";
  src.replace(src.find(date), date.size(), date + block);
  return src;
}

// The twenty-item source with a keyword of one item, so that a count of
// one is said.
std::string TwentyWithALoneKeyword() {
  std::string src = ReadFile(SourceDir() + "/tests/fixtures/twenty.ved");
  const std::string first = "keywords: ZITHER-MAKERS WOODWORK-0\n";
  src.replace(src.find(first), first.size(), "keywords: ZITHER-MAKERS WOODWORK-0 LONE\n");
  return src;
}

// `src` built into plain, and with the word into a, which checks; a's
// tables file, which is not plain's.
void BuildWithAndWithoutTheWord(TempDir& dir, const std::string& src, std::string& tbl) {
  ASSERT_EQ(Tool_({Tool(), "build", dir.Write("plain.ved", src), dir.File("plain")}).status, 0);
  const auto a =
      Tool_({Tool(), "build", dir.Write("own.ved", WithWords(src, kEntries)), dir.File("a")});
  ASSERT_EQ(a.status, 0) << a.err;
  tbl = ReadFile(dir.File("a/VDB.TBL"));
  EXPECT_NE(tbl, ReadFile(dir.File("plain/VDB.TBL")));
  EXPECT_EQ(Tool_({Tool(), "check", dir.File("a")}).status, 0);
}

// export --format words gives it, and beside the spreadsheet (whose path
// goes to `sheet`) it builds the same tables file again; so does the
// source export.
void RoundTripsKeepTheWord(TempDir& dir, const std::string& tbl, std::string& sheet) {
  auto words = Tool_({Tool(), "export", dir.File("a"), "--format", "words"});
  ASSERT_EQ(words.status, 0);
  EXPECT_EQ(words.out, kEntries);
  sheet = dir.Write("sheet.csv", Tool_({Tool(), "export", dir.File("a"), "--format", "csv"}).out);
  dir.Write("sheet.words", words.out);
  auto built = Tool_({Tool(), "build", sheet, dir.File("c")});
  ASSERT_EQ(built.status, 0) << built.err;
  EXPECT_EQ(ReadFile(dir.File("c/VDB.TBL")), tbl);
  auto ved = Tool_({Tool(), "export", dir.File("a"), "--format", "ved"});
  EXPECT_NE(ved.out.find(kEntries), std::string::npos) << ved.out;
  ASSERT_EQ(Tool_({Tool(), "build", dir.Write("again.ved", ved.out), dir.File("b")}).status, 0);
  EXPECT_EQ(ReadFile(dir.File("b/VDB.TBL")), tbl);
}

void InfoAndJsonShowTheWord(TempDir& dir) {
  auto info = Tool_({Tool(), "info", dir.File("a")});
  EXPECT_NE(info.out.find("own words:        word for the entries\n"
                          "  entries:        member, members\n"),
            std::string::npos)
      << info.out;
  auto json =
      nlohmann::json::parse(Tool_({Tool(), "export", dir.File("a"), "--format", "json"}).out);
  EXPECT_EQ(json["words"]["entries"], nlohmann::json::array({"member", "members"}));
}

// The browser starts on it and shows what it shows without the word.
void TheBrowserPassesItOver(TempDir& dir) {
  for (const std::string keys : {"F9", "F10"}) {
    auto with = Tool_({VOLANTIS_BROWSER, "-C", dir.File("a"), "--print-screen", keys});
    auto without = Tool_({VOLANTIS_BROWSER, "-C", dir.File("plain"), "--print-screen", keys});
    EXPECT_EQ(with.status, 0) << with.err;
    EXPECT_EQ(with.err, "");
    EXPECT_FALSE(with.out.empty());
    EXPECT_EQ(with.out, without.out) << keys;
  }
}

// The web edition (web, and web0 without the word) says the word where it
// said "entry" and "entries", and the pages without the word are those
// the tool writes without it.
void TheSiteSaysIt(TempDir& dir) {
  ASSERT_EQ(Tool_({Tool(), "site", dir.File("a"), dir.File("web")}).status, 0);
  ASSERT_EQ(Tool_({Tool(), "site", dir.File("plain"), dir.File("web0")}).status, 0);
  const std::string front = ReadFile(dir.File("web/index.html"));
  EXPECT_NE(front.find("20 members, as of"), std::string::npos) << front;
  EXPECT_NE(front.find("Every member as a contact card"), std::string::npos);
  EXPECT_NE(front.find("Every member by name"), std::string::npos);
  EXPECT_NE(ReadFile(dir.File("web0/index.html")).find("20 entries, as of"), std::string::npos);
  const std::string profile = ReadFile(dir.File("web/profile.html"));
  EXPECT_NE(profile.find("Members per state</h2>"), std::string::npos) << profile;
  EXPECT_NE(profile.find("<th scope=\"row\">Members with an address</th>"), std::string::npos);
  EXPECT_NE(profile.find("3<span class=\"hide\"> members</span>"), std::string::npos) << profile;
  bool one = false;
  for (const auto& e : std::filesystem::directory_iterator(dir.File("web"))) {
    one = one || ReadFile(e.path().string()).find("<p>1 member</p>") != std::string::npos;
  }
  EXPECT_TRUE(one) << "no page says \"1 member\"";
  EXPECT_NE(ReadFile(dir.File("web/keywords.html")).find("number of its members."),
            std::string::npos);
  EXPECT_NE(ReadFile(dir.File("web/geo.html")).find("<p>The members by state"), std::string::npos);
  EXPECT_NE(ReadFile(dir.File("web/find-index.js")).find("\"noun\": [\"member\",\"members\"]"),
            std::string::npos);
}

// What a page says to the reader: its text outside the tags, without the
// class names of the entries.
std::string WordsOfThePage(std::string page) {
  for (const std::string code : {"class=\"entries\"", "class=\"entry\""}) {
    for (size_t at; (at = page.find(code)) != std::string::npos;) page.erase(at, code.size());
  }
  std::string plain_page;
  bool in_tag = false;
  for (char c : page) {
    if (c == '<') in_tag = true;
    if (!in_tag) plain_page += c;
    if (c == '>') in_tag = false;
  }
  return plain_page;
}

// Nowhere does a page of the web edition say "entry" or "entries" to the
// reader (a class name and the find's index keys are no words of the page).
void NoPageSaysEntry(TempDir& dir) {
  int pages = 0;
  for (const auto& e : std::filesystem::directory_iterator(dir.File("web"))) {
    if (e.path().extension() != ".html") continue;
    ++pages;
    const std::string plain_page = WordsOfThePage(ReadFile(e.path().string()));
    for (const char* word : {"entry", "entries", "Entry", "Entries"}) {
      EXPECT_EQ(plain_page.find(word), std::string::npos) << e.path() << " says " << word;
    }
  }
  EXPECT_GT(pages, 5);
}

// A malformed word in `src` is refused at its line, with what it must be;
// in the words file beside the spreadsheet `sheet` too.
void AMalformedWordIsRefused(TempDir& dir, const std::string& src, const std::string& sheet) {
  const std::pair<std::string, std::string> bad[] = {
      {"entries\n> member\n> mem-bers\n",
       "own.ved:8: the word for the entries, the many (\"members\"): \"mem-bers\": character 4 is "
       "not a letter (a to z, A to Z) or a blank; it is 1 to 24 letters"},
      {"entries\n> member\n", "own.ved:6: the word for the entries takes two \"> \" lines"},
      {"entries\n> member\n> members\n> more\n", "own.ved:9: the word for the entries takes two"},
      {"entries\n> " + std::string(25, 'm') + "\n> members\n",
       "own.ved:7: the word for the entries, the one (\"member\"): \"" + std::string(25, 'm') +
           "\": 25 characters where at most 24 fit"},
      {"entries\n>\n> members\n", "own.ved:7: the word for the entries, the one"},
      {"entries\n> a\n> b\nentries\n> c\n> d\n",
       "own.ved:9: the word for the entries is given twice (first on line 6)"},
  };
  for (const auto& [block, why] : bad) {
    auto r = Tool_({Tool(), "build", dir.Write("own.ved", WithWords(src, block)), dir.File("bad")});
    EXPECT_EQ(r.status, 1) << block;
    EXPECT_NE(r.err.find(why), std::string::npos) << r.err;
  }
  dir.Write("sheet.words", "# mine\nentries\n> member\n> mem_bers\n");
  const auto built = Tool_({Tool(), "build", sheet, dir.File("d")});
  EXPECT_EQ(built.status, 1);
  EXPECT_NE(built.err.find("sheet.words:4: the word for the entries, the many"), std::string::npos)
      << built.err;
}

// The edition's own word for its entries: kept by both round trips, shown
// by info and export, said by the web edition where it would say "entry"
// and "entries", and passed over by the browser.
TEST(EditionWords, TheWordForTheEntriesIsKeptAndTheSiteSaysIt) {
  TempDir dir;
  const std::string src = TwentyWithALoneKeyword();
  std::string tbl;
  ASSERT_NO_FATAL_FAILURE(BuildWithAndWithoutTheWord(dir, src, tbl));
  std::string sheet;
  ASSERT_NO_FATAL_FAILURE(RoundTripsKeepTheWord(dir, tbl, sheet));
  InfoAndJsonShowTheWord(dir);
  TheBrowserPassesItOver(dir);
  ASSERT_NO_FATAL_FAILURE(TheSiteSaysIt(dir));
  NoPageSaysEntry(dir);
  AMalformedWordIsRefused(dir, src, sheet);
}

}  // namespace
}  // namespace vol::edition

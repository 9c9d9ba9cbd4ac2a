// The edition's own words through the tool: kept by the round trips (the
// source export, and the spreadsheet with the words file beside it), shown
// by info and export, and written into the web edition.
#include <gtest/gtest.h>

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

}  // namespace
}  // namespace vol::edition

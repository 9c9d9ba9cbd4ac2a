// The keyword lines an item shows are made from its keywords: in a
// spreadsheet that export wrote, a keyword taken out of the keywords cell
// leaves the item's screen and its keyword's list, one put in joins them,
// and a spreadsheet left as it is builds the very same files.
#include <gtest/gtest.h>

#include <algorithm>

#include "edition/text.h"
#include "support.h"
#include "support/csv.h"

namespace vol::edition {
namespace {

std::string CsvField(const std::string& v) {
  std::string out = "\"";
  for (char c : v) out += c == '"' ? std::string("\"\"") : std::string(1, c);
  return out + "\"";
}

std::string WriteCsv(const std::vector<std::vector<std::string>>& rows) {
  std::string out;
  for (const auto& r : rows) {
    for (size_t i = 0; i < r.size(); ++i) out += (i ? "," : "") + CsvField(r[i]);
    out += "\r\n";
  }
  return out;
}

// The words of item `item`'s keyword lines (its last block) as the built
// edition in `dir` shows them, and whether keyword `kw` lists the item.
struct Shown {
  std::vector<std::string> last_block;
  bool listed = false;
};
Shown ShownOf(const std::string& dir, int item, const std::string& kw) {
  Shown s;
  std::string out;
  EXPECT_EQ(test::Run(test::Tool() + " export " + dir + " --format json", &out), 0);
  // The JSON holds each item's lines and keywords; found by the item number.
  const std::string key = "\"item\": " + std::to_string(item) + ",";
  const size_t at = out.find(key);
  EXPECT_NE(at, std::string::npos);
  const size_t end = out.find("\"location\"", at);
  const std::string part = out.substr(at, end - at);
  s.listed = part.find("\"" + kw + "\"", part.find("\"keywords\"")) != std::string::npos;
  const size_t lines = part.find("\"lines\"");
  const std::string lines_part = part.substr(lines, part.find("\"keywords\"") - lines);
  // The lines after the last empty one.
  const size_t empty = lines_part.rfind("\"\"");
  std::string rest = lines_part.substr(empty == std::string::npos ? 0 : empty + 2);
  for (size_t q = rest.find('"'); q != std::string::npos; q = rest.find('"', q)) {
    const size_t e = rest.find('"', q + 1);
    const std::string line = rest.substr(q + 1, e - q - 1);
    for (auto w : Words(line)) s.last_block.emplace_back(w);
    q = e + 1;
  }
  return s;
}

TEST(KeywordLines, FollowTheKeywordsCellOfAnExportedSpreadsheet) {
  const test::TempDir tmp;
  const std::string dir = tmp.path();
  std::string csv;
  ASSERT_EQ(test::Run(test::Tool() + " export " + test::EditionDir() + " --format csv", &csv), 0);
  auto read = vol::test::ReadCsv(csv);
  ASSERT_TRUE(read.faults.empty());
  auto& rows = read.rows;
  const auto& header = rows[0];
  const auto col = [&](const char* name) {
    return static_cast<size_t>(std::find(header.begin(), header.end(), name) - header.begin());
  };
  const size_t kw_col = col("keywords"), item_col = col("item");
  ASSERT_LT(kw_col, header.size());
  // An item of three keywords or more.
  size_t r = 1;
  while (r < rows.size() && std::count(rows[r][kw_col].begin(), rows[r][kw_col].end(), ' ') < 2)
    ++r;
  ASSERT_LT(r, rows.size());
  const int item = std::stoi(rows[r][item_col]);
  std::vector<std::string> kws;
  for (auto w : Words(rows[r][kw_col])) kws.emplace_back(w);
  const std::string removed = kws.back();

  // As it is: the very same files.
  test::WriteFile(dir + "/same.csv", WriteCsv(rows));
  ASSERT_EQ(test::Run(test::Tool() + " build " + dir + "/same.csv " + dir + "/same"), 0);
  for (const char* f : {"VDB.CDB", "VDB.RP", "VDB.KP", "VDB.NP", "VDB.TBL"}) {
    EXPECT_EQ(test::ReadFile(dir + "/same/" + f), test::ReadFile(test::EditionDir() + "/" + f))
        << f;
  }

  // The last keyword taken out of the cell: it leaves the screen and the list.
  std::string cell;
  for (size_t i = 0; i + 1 < kws.size(); ++i) cell += (i ? " " : "") + kws[i];
  rows[r][kw_col] = cell;
  test::WriteFile(dir + "/less.csv", WriteCsv(rows));
  std::string err;
  ASSERT_EQ(test::Run(test::Tool() + " build " + dir + "/less.csv " + dir + "/less", nullptr, &err),
            0)
      << err;
  const Shown less = ShownOf(dir + "/less", item, removed);
  EXPECT_FALSE(less.listed) << removed;
  EXPECT_EQ(std::count(less.last_block.begin(), less.last_block.end(), removed), 0) << removed;
  // The others stay, in the order they showed.
  std::vector<std::string> expected = ShownOf(test::EditionDir(), item, removed).last_block;
  ASSERT_EQ(std::count(expected.begin(), expected.end(), removed), 1);
  std::erase(expected, removed);
  EXPECT_EQ(less.last_block, expected);
  std::string out;
  EXPECT_EQ(test::Run(test::Tool() + " check " + dir + "/less", &out), 0) << out;

  // One put in: it joins them (at the end, as the cell gives it).
  rows[r][kw_col] = rows[r][kw_col] + " ZYZZYVA";
  test::WriteFile(dir + "/more.csv", WriteCsv(rows));
  ASSERT_EQ(test::Run(test::Tool() + " build " + dir + "/more.csv " + dir + "/more"), 0);
  const Shown more = ShownOf(dir + "/more", item, "ZYZZYVA");
  EXPECT_TRUE(more.listed);
  EXPECT_EQ(more.last_block.back(), "ZYZZYVA");
  EXPECT_EQ(std::count(more.last_block.begin(), more.last_block.end(), removed), 0);

  // A spreadsheet written by hand (no item numbers): lines that only look
  // like keyword lines stay the item's own.
  std::vector<std::vector<std::string>> hand = {
      {"lines", "keywords", "location", "date"},
      {"ACME\n\nCOFFEE SHOP", "COFFEE", "none", "June 1, 1993"}};
  test::WriteFile(dir + "/hand.csv", WriteCsv(hand));
  ASSERT_EQ(test::Run(test::Tool() + " build " + dir + "/hand.csv " + dir + "/hand", nullptr, &err),
            0)
      << err;
  const Shown h = ShownOf(dir + "/hand", 1, "COFFEE");
  EXPECT_TRUE(h.listed);
  std::string json;
  test::Run(test::Tool() + " export " + dir + "/hand --format json", &json);
  EXPECT_NE(json.find("\"COFFEE SHOP\""), std::string::npos) << json;
}

}  // namespace
}  // namespace vol::edition

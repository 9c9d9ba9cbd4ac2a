// The sample edition: its derived tables against the edition's tables, row
// by row, in the compiled program and straight from the source.
#include <gtest/gtest.h>

#include <regex>
#include <set>

#include "edition/text.h"
#include "support.h"
#include "tables/compiled.h"

namespace vol::edition {
namespace {

using test::ReadTsv;
using test::Sample;

TablesView Compiled() { return CompiledTables(); }

TEST(SampleEdition, SourceBuildsCleanly) {
  const auto& s = Sample::Get();
  // Each diagnostic becomes a failure of its own and does not stop the test, so one run lists all
  // the messages.
  for (const auto& m : s.diag.messages) ADD_FAILURE() << m;
  const int n = static_cast<int>(s.ed.items.size());
  EXPECT_GE(n, 313);
  EXPECT_LE(n, 329);
  EXPECT_EQ(s.ed.date, test::kSample.date);
  EXPECT_EQ(CompiledTables().creation_date, test::kSample.date);
}

TEST(SampleEdition, GeographyTableRowByRow) {
  const auto facts = ReadTsv("geo-table.tsv");
  const auto& derived = Sample::Get().ed.geo;
  const auto compiled = Compiled().geo;
  // The counts are fatal checks because the loop indexes all three tables with one i. Comparing
  // the facts file with a constant first means that a shortened file cannot quietly reduce the
  // number of rows compared.
  ASSERT_EQ(facts.size(), static_cast<size_t>(test::kSample.geo_rows));
  ASSERT_EQ(derived.size(), facts.size());
  ASSERT_EQ(compiled.size(), facts.size());
  for (size_t i = 0; i < facts.size(); ++i) {
    SCOPED_TRACE("row " + facts[i][0]);
    EXPECT_EQ(derived[i].code, facts[i][1]);
    EXPECT_EQ(derived[i].first_item, std::stoi(facts[i][2]));
    EXPECT_EQ(compiled[i].code, facts[i][1]);
    EXPECT_EQ(compiled[i].first_item, std::stoi(facts[i][2]));
  }
}

// Each row of facts is checked twice, against the table derived from the source and against the
// compiled one, so a failure shows which of the two departs from the facts.
TEST(SampleEdition, NameAlphabetRowByRow) {
  const auto facts = ReadTsv("name-alphabet.tsv");
  const auto& derived = Sample::Get().ed.alphabet;
  const auto compiled = Compiled().alphabet;
  ASSERT_EQ(facts.size(), static_cast<size_t>(test::kSample.alphabet_rows));
  ASSERT_EQ(derived.size(), facts.size());
  ASSERT_EQ(compiled.size(), facts.size());
  for (size_t i = 0; i < facts.size(); ++i) {
    SCOPED_TRACE("row " + facts[i][0]);
    EXPECT_EQ(derived[i].prefix, facts[i][1]);
    EXPECT_EQ(derived[i].first_name, std::stoi(facts[i][2]));
    EXPECT_EQ(compiled[i].prefix, facts[i][1]);
    EXPECT_EQ(compiled[i].first_name, std::stoi(facts[i][2]));
  }
  // No group outgrows "NA" (names 192 to 209), the last one included.
  const int n = static_cast<int>(Sample::Get().ed.items.size());
  // A group's size is the next row's first name less its own. Names count from 1, so the last
  // group is closed by n + 1: for NA, 192 to 209, the next row begins at 210 and 210 - 192 gives
  // the limit of 18.
  for (size_t i = 0; i < derived.size(); ++i) {
    int next = i + 1 < derived.size() ? derived[i + 1].first_name : n + 1;
    EXPECT_LE(next - derived[i].first_name, 18) << derived[i].prefix;
  }
}

TEST(SampleEdition, KeywordTableRows) {
  const auto& ed = Sample::Get().ed;
  const auto compiled = Compiled().keywords;
  const auto rows = static_cast<size_t>(test::kSample.keywords);
  ASSERT_EQ(ed.keywords.size(), rows);
  ASSERT_EQ(compiled.size(), rows);
  for (size_t i = 0; i < rows; ++i) {
    SCOPED_TRACE("row " + std::to_string(i + 1));
    EXPECT_EQ(compiled[i].keyword, ed.keywords[i].keyword);
    EXPECT_EQ(compiled[i].first_item, ed.keywords[i].first_item);
    // Whole numbers up to 16777216 convert to float exactly, so in that range the cast hides no
    // difference.
    EXPECT_EQ(compiled[i].continuation, static_cast<float>(ed.keywords[i].continuation));
  }
  // The listed keywords in their order; the others only where the telling
  // rows leave room for them.
  std::vector<std::string> listed;
  {
    std::istringstream in(test::ReadFile(test::FactsDir() + "/keywords-listed.txt"));
    for (std::string l; std::getline(in, l);) {
      if (!l.empty()) listed.push_back(l);
    }
  }
  ASSERT_EQ(listed.size(), 591u);
  // One pass matches the listed keywords as a subsequence of the table, and j moves on only at a
  // match. A listed keyword that is missing or out of order stops j there, so j ends short of the
  // list's size and the rows after it swell the others.
  size_t j = 0;
  std::vector<std::string> others;
  for (const auto& r : ed.keywords) {
    if (j < listed.size() && r.keyword == listed[j]) {
      ++j;
    } else {
      others.push_back(r.keyword);
      EXPECT_GT(r.keyword, "ACCIDENTS");
      EXPECT_LT(r.keyword, "WRITING-CONTEST");
    }
  }
  EXPECT_EQ(j, listed.size());
  EXPECT_EQ(others.size(), 22u);
  int people = 0;
  for (const auto& k : others) people += k.find('/') != std::string::npos;
  EXPECT_GE(people, 2);  // personal names in the SMITH/JOHN form
  // Telling rows, exactly.
  for (const auto& f : ReadTsv("keyword-telling-rows.tsv")) {
    // The first column is a row number counted from 1, hence the - 1.
    const auto& r = ed.keywords[std::stoi(f[0]) - 1];
    SCOPED_TRACE(f[1]);
    EXPECT_EQ(r.keyword, f[1]);
    EXPECT_EQ(r.first_item, std::stoi(f[2]));
    EXPECT_EQ(r.continuation, std::stoi(f[3]));
  }
}

// The sign of the continuation tells how the items after the first are stored: 0 means there are
// none, a negative value is the second item itself negated, and a positive value is the posting
// record where the rest begin. The three counts add up to 613, which is also the 591 listed
// keywords and the 22 others.
TEST(SampleEdition, KeywordCountsAndPostingRuns) {
  const auto& ed = Sample::Get().ed;
  int one = 0, two = 0, more = 0;
  int next_record = 1;
  for (size_t k = 0; k < ed.keywords.size(); ++k) {
    const auto& r = ed.keywords[k];
    const auto& items = ed.keyword_items[k];
    if (r.continuation == 0) {
      ++one;
      EXPECT_EQ(items.size(), 1u);
    } else if (r.continuation < 0) {
      ++two;
      EXPECT_EQ(items.size(), 2u);
      // The second item has the higher number, so the pair is ascending and never the same item
      // twice.
      EXPECT_GT(-r.continuation, r.first_item);
    } else {
      ++more;
      // Runs follow each other from record 1, in table order.
      EXPECT_EQ(r.continuation, next_record) << r.keyword;
      // The first item stands in the table row, so a run takes one record fewer than the keyword
      // has items: three items take two records.
      next_record += static_cast<int>(items.size()) - 1;
    }
  }
  EXPECT_EQ(one, 473);
  EXPECT_EQ(two, 49);
  EXPECT_EQ(more, 91);
  // The posting file holds exactly the runs; the run of 9206 is 130, -140.
  const std::string kp = test::ReadFile(test::EditionDir() + "/VDB.KP");
  // After the loop next_record is one past the last record, and a record is two bytes. The exact
  // size rules out gaps as well as leftover records at the end.
  ASSERT_EQ(kp.size(), static_cast<size_t>(next_record - 1) * 2);
  auto rec = [&](int r) { return test::Int16At(kp, r); };
  EXPECT_EQ(rec(126), 130);
  EXPECT_EQ(rec(127), -140);
}

TEST(SampleEdition, BuiltFilesAreTheSourcesFiles) {
  const auto files = EncodeFiles(Sample::Get().ed);
  const std::string dir = test::EditionDir();
  EXPECT_EQ(test::ReadFile(dir + "/VDB.CDB"), files.cdb);
  EXPECT_EQ(test::ReadFile(dir + "/VDB.RP"), files.rp);
  EXPECT_EQ(test::ReadFile(dir + "/VDB.KP"), files.kp);
  EXPECT_EQ(test::ReadFile(dir + "/VDB.NP"), files.np);
  EXPECT_EQ(test::ReadFile(dir + "/builtin_tables.cpp"),
            TableSource(Sample::Get().ed, "sample.ved"));
}

// The content rules of the sample: invented numbers, keywords shown in the
// item, the Zuni item in New Mexico, tags only after a number.
TEST(SampleEdition, ContentRules) {
  const auto& ed = Sample::Get().ed;
  // The flanking groups keep longer digit strings out, so the end of 02114-1234 is no match. In
  // 413-555-0137 the match starts at the first hyphen, giving 555 as group 2 and 0137 as group 3.
  const std::regex phone(R"((^|[^0-9])([0-9]{3})-([0-9]{4})([^0-9]|$))");
  const std::regex tag(R"(\((CS|TS|BBS|FAX)\))");
  // The tag must follow the number after exactly one space, as in 555-0137 (FAX).
  const std::regex tag_after_number(R"([0-9]{3}-[0-9]{4} \((CS|TS|BBS|FAX)\))");
  int phones = 0;
  for (size_t n = 1; n <= ed.items.size(); ++n) {
    const auto& it = ed.items[n - 1];
    SCOPED_TRACE("item " + std::to_string(n) + " " + it.name);
    for (const auto& line : ItemLines(it.text)) {
      for (std::sregex_iterator m(line.begin(), line.end(), phone), end; m != end; ++m) {
        ++phones;
        EXPECT_EQ((*m)[2], "555") << line;
        EXPECT_EQ((*m)[3].str().substr(0, 2), "01") << line;
      }
      if (std::regex_search(line, tag)) {
        EXPECT_TRUE(std::regex_search(line, tag_after_number)) << line;
      }
      EXPECT_LE(line.size(), 44u);
    }
    EXPECT_LE(ItemLines(it.text).size(), 11u);
    for (const auto& kw : it.keywords) EXPECT_TRUE(CarriesKeyword(it.text, kw)) << kw;
    if (std::find(it.keywords.begin(), it.keywords.end(), "ZUNI-PUEBLO") != it.keywords.end()) {
      EXPECT_EQ(it.where.kind, Location::kUs);
      EXPECT_EQ(it.where.state, "NM");
    }
  }
  // The phone checks run only on matches, so this lower bound keeps the test from passing when the
  // pattern finds few numbers or none.
  EXPECT_GT(phones, 200);
}

}  // namespace
}  // namespace vol::edition

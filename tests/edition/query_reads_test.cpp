// A query reads the items it answers with, not the edition: the records
// read for a one-item answer on the sample edition (316 items) and on the
// scale edition (32767) are counted, as the browser's readers count them.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <iostream>
#include <map>
#include <nlohmann/json.hpp>
#include <sstream>

#include "base/text_order.h"
#include "edition/command.h"
#include "edition/query.h"
#include "support.h"
#include "tables/tables_file.h"

namespace vol::edition {
namespace {

struct Counted {
  int status = -1;
  std::string out;
  QueryReads reads;
  uint64_t items() const { return reads.offsets + reads.texts; }
};

// The query of `args` (selectors and --format, each with its value) in DIR.
Counted Count(const std::string& dir, const std::vector<std::string>& args) {
  static const std::map<std::string, OptionId> kIds = {{"--name", kOptName},
                                                       {"--keyword", kOptKeyword},
                                                       {"--state", kOptState},
                                                       {"--item", kOptItem},
                                                       {"--name-number", kOptNameNumber}};
  QueryOptions q;
  q.dir = dir;
  for (size_t i = 0; i + 1 < args.size(); i += 2) {
    if (args[i] == "--format") {
      q.format = args[i + 1];
      continue;
    }
    QuerySelector sel;
    std::string why;
    EXPECT_TRUE(MakeSelector(kIds.at(args[i]), args[i + 1], sel, why)) << why;
    q.selectors.push_back(sel);
  }
  Counted c;
  std::ostringstream out, err;
  c.status = QueryCommand(q, nullptr, out, err, &c.reads);
  c.out = out.str();
  EXPECT_EQ(err.str(), "");
  return c;
}

// One item of the edition, with what selects it alone and with others.
struct Probe {
  std::string dir;
  int item = 0, name_number = 0;
  std::string name, keyword, state;
  int group = 0;  // names in its alphabet group
};

Probe Pick(const std::string& dir) {
  Probe p;
  p.dir = dir;
  TablesFile file;
  TablesFault fault = TablesFault::kNone;
  std::string what;
  EXPECT_TRUE(ReadTablesFile(dir + "/VDB", &file, &fault, &what)) << what;
  const auto& alphabet = file.tables.alphabet;
  // From the middle of the name order on, the first US item whose name
  // no other name begins with.
  const Counted all = Count(dir, {"--format", "count"});
  const int n = std::stoi(all.out);
  for (int k = n / 2; k <= n; ++k) {
    const auto j = nlohmann::json::parse(
        Count(dir, {"--name-number", std::to_string(k), "--format", "json"}).out)["items"][0];
    if (j["location"]["kind"] != "us" || j["keywords"].empty()) continue;
    p.name = j["name"].get<std::string>();
    if (Count(dir, {"--name", p.name, "--format", "count"}).out != "1\n") continue;
    p.item = j["item"].get<int>();
    p.name_number = k;
    p.keyword = j["keywords"][0].get<std::string>();
    p.state = j["location"]["state"].get<std::string>();
    for (size_t i = 0; i < alphabet.size(); ++i) {
      const int next = i + 1 < alphabet.size() ? alphabet[i + 1].first_name : n;
      if (alphabet[i].first_name <= k && k < next) p.group = next - alphabet[i].first_name;
    }
    break;
  }
  EXPECT_GT(p.item, 0) << "no item to probe in " << dir;
  return p;
}

TEST(QueryReads, AOneItemAnswerReadsAboutAsMuchOnTheScaleEditionAsOnTheSample) {
  SKIP_UNLESS_SAMPLE_EDITION();
  const Probe sample = Pick(test::EditionDir());
  const Probe scale = Pick(VOLANTIS_SCALE_DIR);
  ASSERT_GT(sample.item, 0);
  ASSERT_GT(scale.item, 0);
  struct Ask {
    const char* what;
    std::function<std::vector<std::string>(const Probe&)> args;
  };
  // The scale edition has no keyword and no location of one item: there the
  // one-item answers of a keyword or a place are those of an item with it.
  const std::vector<Ask> asks = {
      {"keyword",
       [](const Probe& p) {
         return std::vector<std::string>{"--keyword", p.keyword, "--item", std::to_string(p.item)};
       }},
      {"state",
       [](const Probe& p) {
         return std::vector<std::string>{"--state", p.state, "--item", std::to_string(p.item)};
       }},
      {"name number",
       [](const Probe& p) {
         return std::vector<std::string>{"--name-number", std::to_string(p.name_number)};
       }},
  };
  for (const char* format : {"text", "count"}) {
    for (const Ask& a : asks) {
      SCOPED_TRACE(std::string(a.what) + ", format " + format);
      std::vector<std::string> sa = a.args(sample), sc = a.args(scale);
      sa.insert(sa.end(), {"--format", format});
      sc.insert(sc.end(), {"--format", format});
      const Counted small = Count(sample.dir, sa), large = Count(scale.dir, sc);
      ASSERT_EQ(small.status, 0);
      ASSERT_EQ(large.status, 0);
      // The item records read (offsets and texts): within 1.2 times; for
      // the count, none.
      EXPECT_LE(large.items() * 10, small.items() * 12) << small.items() << " " << large.items();
      EXPECT_LE(small.items() * 10, large.items() * 12) << small.items() << " " << large.items();
      std::cout << a.what << " (" << format << "): item records " << small.items() << " / "
                << large.items() << ", posting records " << small.reads.postings << " / "
                << large.reads.postings << ", name records " << small.reads.names << " / "
                << large.reads.names << " (sample / scale)\n";
    }
  }
  // A name: the find halves the name's alphabet group, one name a step, as
  // the browser's NAME find does; then the names that begin with the text
  // and the one after. Printing reads nothing more.
  for (const Probe* p : {&sample, &scale}) {
    SCOPED_TRACE(p->dir);
    const Counted c = Count(p->dir, {"--name", p->name});
    ASSERT_EQ(c.status, 0);
    const uint64_t halvings = static_cast<uint64_t>(std::ceil(std::log2(p->group + 1)));
    // The texts: the halving, the walk's two; two offset records for each
    // (one for the last item).
    EXPECT_LE(c.reads.texts, halvings + 2) << "group of " << p->group;
    EXPECT_LE(c.reads.offsets, 2 * c.reads.texts);
    std::cout << "name, group of " << p->group << " names: item records " << c.items() << " (texts "
              << c.reads.texts << "), name records " << c.reads.names << "\n";
  }
}

}  // namespace
}  // namespace vol::edition

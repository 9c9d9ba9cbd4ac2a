// diff OLD NEW: the sample against itself with one item added, one removed
// and one changed names exactly those three, by id, as text and JSON; a
// member list's record changed is a change; the exit statuses as grep's.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <set>

#include "support.h"

namespace vol::edition {
namespace {

struct Edited {
  std::string source;
  std::string removed, changed;  // the names of the item taken out and the one changed
};

// The sample's source with its fourth item taken out, a line added to its
// eleventh, and an item added at the end.
Edited EditSample(const std::string& ved) {
  std::vector<std::string> items;
  const std::string head = ved.substr(0, ved.find("\nitem\n"));
  for (size_t at = ved.find("\nitem\n"); at != std::string::npos;) {
    const size_t next = ved.find("\nitem\n", at + 1);
    items.push_back(ved.substr(at, next == std::string::npos ? next : next - at));
    at = next;
  }
  auto name = [](const std::string& item) {
    const size_t bar = item.find("\n| ") + 3;
    return item.substr(bar, item.find('\n', bar) - bar);
  };
  Edited e;
  e.removed = name(items[3]);
  e.changed = name(items[10]);
  items.erase(items.begin() + 3);
  items[9] = items[9].substr(0, items[9].find_last_not_of('\n') + 1) + "\n| A LINE ADDED\n";
  items.push_back("\nitem\nwhere: none\n| A NEW ITEM\n");
  e.source = head;
  for (const auto& it : items) e.source += it;
  return e;
}

TEST(Diff, NamesExactlyTheItemsAddedRemovedAndChanged) {
  const std::string dir = test::ScratchDir("diff");
  const std::string t = test::Tool();
  std::string ved, err;
  ASSERT_EQ(test::Run(t + " export --format ved " + test::EditionDir(), &ved, &err), 0) << err;
  const Edited e = EditSample(ved);
  test::WriteFile(dir + "/new.ved", e.source);
  ASSERT_EQ(test::Run(t + " build " + dir + "/new.ved " + dir + "/new", nullptr, &err), 0) << err;
  std::string out;
  EXPECT_EQ(test::Run(t + " diff " + test::EditionDir() + " " + dir + "/new", &out, &err), 1)
      << err;
  std::vector<std::string> lines;
  for (size_t at = 0; at < out.size();) {
    const size_t end = out.find('\n', at);
    lines.push_back(out.substr(at, end - at));
    at = end + 1;
  }
  ASSERT_EQ(lines.size(), 4u) << out;
  EXPECT_TRUE(lines[0].starts_with("added    ") && lines[0].ends_with("  A NEW ITEM")) << out;
  EXPECT_TRUE(lines[1].starts_with("removed  ") && lines[1].ends_with("  " + e.removed)) << out;
  EXPECT_TRUE(lines[2].starts_with("changed  ") &&
              lines[2].ends_with("  " + e.changed + " (lines)"))
      << out;
  EXPECT_TRUE(lines[3].ends_with(": 1 added, 1 removed, 1 changed, 314 the same")) << out;

  ASSERT_EQ(test::Run(t + " diff --json " + test::EditionDir() + " " + dir + "/new", &out, &err),
            1);
  const auto j = nlohmann::json::parse(out);
  ASSERT_EQ(j["added"].size(), 1u);
  ASSERT_EQ(j["removed"].size(), 1u);
  ASSERT_EQ(j["changed"].size(), 1u);
  EXPECT_EQ(j["added"][0]["name"], "A NEW ITEM");
  EXPECT_EQ(j["removed"][0]["name"], e.removed);
  EXPECT_EQ(j["changed"][0]["name"], e.changed);
  EXPECT_EQ(j["changed"][0]["what"], nlohmann::json::array({"lines"}));
  EXPECT_EQ(j["same"], 314);
  // The ids are those export gives the same items.
  std::string json;
  ASSERT_EQ(test::Run(t + " export --format json " + test::EditionDir(), &json), 0);
  std::set<std::string> ids;
  const auto all = nlohmann::json::parse(json);
  for (const auto& it : all["items"]) ids.insert(it["id"].get<std::string>());
  EXPECT_TRUE(ids.contains(j["removed"][0]["id"].get<std::string>()));
  EXPECT_TRUE(ids.contains(j["changed"][0]["id"].get<std::string>()));
  EXPECT_FALSE(ids.contains(j["added"][0]["id"].get<std::string>()));

  // The same edition: nothing, status 0; an edition that is not: 2.
  EXPECT_EQ(test::Run(t + " diff " + test::EditionDir() + " " + test::EditionDir(), &out), 0);
  EXPECT_TRUE(out.ends_with(": 0 added, 0 removed, 0 changed, 316 the same\n")) << out;
  EXPECT_EQ(test::Run(t + " diff " + test::EditionDir() + " " + dir + "/none", &out, &err), 2);
  EXPECT_NE(err.find(dir + "/none"), std::string::npos) << err;
}

TEST(Diff, AMemberListsRecordAndItsIdsTellTheChange) {
  const std::string dir = test::ScratchDir("diff-list");
  const std::string t = test::Tool();
  std::string list = test::ReadFile(test::SourceDir() + "/tests/fixtures/members/abroad.csv");
  test::WriteFile(dir + "/old.csv", list);
  // Renée's e-mail changes, which her record holds (and her lines); Mary
  // moves house to another ZIP code: her id keeps her the same item.
  const std::string email = "renee.cote@example.org";
  list.replace(list.find(email), email.size(), "renee@example.net");
  const std::string mary = "5 Main St,Amherst,MA,1002";
  list.replace(list.find(mary), mary.size(), "9 Oak St,Northampton,MA,01060");
  test::WriteFile(dir + "/new.csv", list);
  std::string out, err;
  for (const char* name : {"old", "new"}) {
    ASSERT_EQ(test::Run(t + " build --upper " + dir + "/" + name + ".csv " + dir + "/" + name,
                        nullptr, &err),
              0)
        << err;
  }
  EXPECT_EQ(test::Run(t + " diff " + dir + "/old " + dir + "/new", &out, &err), 1) << err;
  EXPECT_NE(out.find("changed  M-01  COTE/RENEE (lines, record)\n"), std::string::npos) << out;
  EXPECT_NE(out.find("changed  M-04  JONES/MARY (lines, location, record)\n"), std::string::npos)
      << out;
  EXPECT_NE(out.find(": 0 added, 0 removed, 2 changed, 4 the same\n"), std::string::npos) << out;
}

}  // namespace
}  // namespace vol::edition

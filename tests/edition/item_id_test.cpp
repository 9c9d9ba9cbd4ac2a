// Stable ids: the derived ones are the UIDs cards have always had, one per
// item even where two items share name and location, and a given id is
// kept; what a source may write as an id.
#include "edition/item_id.h"

#include <gtest/gtest.h>

#include <set>

namespace vol::edition {
namespace {

Location Us(const char* st, const char* zip) {
  Location w;
  w.kind = Location::kUs;
  w.state = st;
  w.zip = zip;
  return w;
}

TEST(ItemId, DerivedIdsAreTheCardUidsOfOldAndTellTwinsApart) {
  const Location amherst = Us("MA", "01002"), elsewhere = Us("MA", "01003");
  Location none;
  const std::vector<IdKey> keys = {
      {"PIONEER VALLEY ADULT LEARNING CENTER", &amherst, ""},
      {"TWIN", &amherst, ""},
      {"TWIN", &amherst, ""},
      {"TWIN", &elsewhere, ""},
      {"TWIN", &none, ""},
  };
  const std::vector<std::string> ids = StableIds(keys);
  ASSERT_EQ(ids.size(), keys.size());
  // The sample's first card has had this UID since cards were first written.
  EXPECT_EQ(ids[0], "4fc3e150-4ea7-8baa-b8a1-8d11c52bd6f1");
  EXPECT_EQ(std::set<std::string>(ids.begin(), ids.end()).size(), ids.size());
  for (const auto& id : ids) {
    EXPECT_TRUE(IsUuid(id)) << id;
    EXPECT_EQ(id[14], '8') << id;                                          // version 8
    EXPECT_NE(std::string("89ab").find(id[19]), std::string::npos) << id;  // the variant
  }
  // The same items again give the same ids; an id given to one twin leaves
  // the other's as it was.
  EXPECT_EQ(StableIds(keys), ids);
  std::vector<IdKey> given = keys;
  given[1].given = "M-0001";
  const std::vector<std::string> again = StableIds(given);
  EXPECT_EQ(again[1], "M-0001");
  EXPECT_EQ(again[2], ids[2]);
  EXPECT_EQ(again[0], ids[0]);
}

TEST(ItemId, UidAndAnchor) {
  const Uid uuid = CardUid("4fc3e150-4ea7-8baa-b8a1-8d11c52bd6f1");
  EXPECT_TRUE(uuid.uri);
  EXPECT_EQ(uuid.value, "urn:uuid:4fc3e150-4ea7-8baa-b8a1-8d11c52bd6f1");
  const Uid text = CardUid("M-0042");
  EXPECT_FALSE(text.uri);
  EXPECT_EQ(text.value, "M-0042");
  // Upper-case hex is a written id, not a derived one.
  EXPECT_FALSE(IsUuid("4FC3E150-4EA7-8BAA-B8A1-8D11C52BD6F1"));
  EXPECT_EQ(AnchorOf("M-0042"), "item-M-0042");
}

TEST(ItemId, WhatASourceMayWriteAsAnId) {
  const std::pair<std::string, bool> cases[] = {
      {"17", true},
      {"M-0042", true},
      {"club_member.7", true},
      {std::string(kMaxIdLength, 'x'), true},
      {std::string(kMaxIdLength + 1, 'x'), false},
      {"", false},
      {"M 42", false},
      {"a#b", false},
      {"\xc3\xa9t\xc3\xa9", false},
      {"a\x1b[2J", false},
  };
  for (const auto& [id, ok] : cases) EXPECT_EQ(GivenIdFault(id).empty(), ok) << id;
  EXPECT_NE(GivenIdFault("a#b").find("\"#\""), std::string::npos) << GivenIdFault("a#b");
}

}  // namespace
}  // namespace vol::edition

// check derives the keyword, geography and name alphabet tables from the
// four files as build does, and compares them row by row: each kind of row
// removed, added, put out of order or altered is named, row and all.
#include <gtest/gtest.h>

#include <functional>

#include "support.h"

namespace vol::edition {
namespace {

using test::Sample;

// The first row of `rows` for which `pick` holds.
template <class Row>
size_t RowWhere(const std::vector<Row>& rows, std::function<bool(const Row&)> pick) {
  // A linear search that returns an index from 0, while the reports count rows from 1; callers add
  // 1 when they build the expected words.
  for (size_t i = 0; i < rows.size(); ++i) {
    if (pick(rows[i])) return i;
  }
  // ADD_FAILURE marks the test as failed but does not stop it. The 0 returned afterwards lets the
  // caller go on with an index that is valid in a table that is not empty.
  ADD_FAILURE() << "no such row";
  return 0;
}

// One damaged row can bring several faults, so it is enough that one of them contains the words;
// the order and number of the faults are not checked.
bool Holds(const CheckReport& r, const std::string& words) {
  for (const auto& f : r.faults) {
    if (f.find(words) != std::string::npos) return true;
  }
  return false;
}

// The rows the damages are made to, and their texts as the faults quote them.
struct Picked {
  size_t run;      // a keyword of three items or more (its run is in VDB.KP)
  size_t pair;     // a keyword of two
  size_t scf;      // an SCF row
  size_t country;  // a country row
  size_t letter;   // an alphabet row in the middle
  int n;           // the items
  std::string kw, kw2, next_kw, code, prefix, N1;
};

Picked PickRows(const Edition& ed) {
  Picked p;
  p.run = RowWhere<KeywordRow>(ed.keywords, [](auto& r) { return r.continuation > 0; });
  p.pair = RowWhere<KeywordRow>(ed.keywords, [](auto& r) { return r.continuation < 0; });
  p.scf = RowWhere<GeoRow>(ed.geo, [](auto& r) { return r.code.size() == 3; }) + 1;
  p.country = RowWhere<GeoRow>(ed.geo, [](auto& r) { return r.code.size() > 3; });
  p.letter = ed.alphabet.size() / 2;
  p.n = static_cast<int>(ed.items.size());
  p.kw = ed.keywords[p.run].keyword;
  p.kw2 = ed.keywords[p.pair].keyword;
  p.next_kw = ed.keywords[p.run + 1].keyword;
  p.code = ed.geo[p.scf].code;
  p.prefix = ed.alphabet[p.letter].prefix;
  p.N1 = std::to_string(p.run + 1);
  return p;
}

struct Damage {
  std::string what;
  std::function<void(Tables&)> damage;
  std::string words;  // part of one reported inconsistency
};

// A damage to each kind of row of `ed`'s tables, at the rows `p`.
std::vector<Damage> Damages(const Edition& ed, const Picked& p) {
  return {
      {"a keyword row removed",
       [p](Tables& t) { t.keywords.erase(t.keywords.begin() + static_cast<long>(p.run)); },
       "keyword table: row \"" + p.kw + "\" (first item " +
           std::to_string(ed.keywords[p.run].first_item) + ", continuation " +
           std::to_string(static_cast<int>(ed.keywords[p.run].continuation)) +
           ") is missing; build makes it as row " + p.N1},
      {"a keyword row added",
       [](Tables& t) {
         t.keywords.push_back({"ZYZZYVA", 3, 0});
       },
       "keyword table row " + std::to_string(ed.keywords.size() + 1) +
           " \"ZYZZYVA\" (first item 3, continuation 0): build makes no such row"},
      {"two keyword rows swapped",
       [p](Tables& t) { std::swap(t.keywords[p.run], t.keywords[p.run + 1]); },
       "keyword table row " + p.N1 + " \"" + p.next_kw +
           "\": out of order; build makes it as row " + std::to_string(p.run + 2)},
      {"a keyword's first item altered", [p](Tables& t) { t.keywords[p.pair].first_item += 1; },
       "keyword table row " + std::to_string(p.pair + 1) + " \"" + p.kw2 + "\": first item " +
           std::to_string(ed.keywords[p.pair].first_item + 1)},
      {"a keyword's continuation altered", [p](Tables& t) { t.keywords[p.run].continuation += 1; },
       ", and build makes first item " + std::to_string(ed.keywords[p.run].first_item) +
           ", continuation " + std::to_string(static_cast<int>(ed.keywords[p.run].continuation))},
      {"an empty keyword table", [](Tables& t) { t.keywords.clear(); },
       "keyword table: no rows, but VDB.KP holds"},
      {"a geography row removed",
       [p](Tables& t) { t.geo.erase(t.geo.begin() + static_cast<long>(p.scf)); },
       "geography table: row \"" + p.code + "\" (first item " +
           std::to_string(ed.geo[p.scf].first_item) + ") is missing; build makes it as row " +
           std::to_string(p.scf + 1)},
      {"a country row removed",
       [p](Tables& t) { t.geo.erase(t.geo.begin() + static_cast<long>(p.country)); },
       // The country's items fall to the row before it, where they are not.
       "item " + std::to_string(ed.geo[p.country].first_item) + " is not at that location"},
      {"a geography row added",
       [p](Tables& t) {
         t.geo.insert(t.geo.end() - 1, GeoRow{"ZANZIBAR", p.n});
       },
       "\"ZANZIBAR\" (first item " + std::to_string(p.n) + "): build makes no such row"},
      {"two geography rows swapped", [p](Tables& t) { std::swap(t.geo[p.scf], t.geo[p.scf + 1]); },
       "out of order; build makes it as row"},
      {"a geography row's first item altered", [p](Tables& t) { t.geo[p.scf].first_item += 1; },
       "geography table row " + std::to_string(p.scf + 1) + " \"" + p.code + "\": first item " +
           std::to_string(ed.geo[p.scf].first_item + 1) + ", and build makes first item " +
           std::to_string(ed.geo[p.scf].first_item)},
      {"only the sentinel row left", [](Tables& t) { t.geo.erase(t.geo.begin(), t.geo.end() - 1); },
       "geography table: row \"" + ed.geo[0].code + "\" (first item 1) is missing"},
      {"an alphabet row removed",
       [p](Tables& t) { t.alphabet.erase(t.alphabet.begin() + static_cast<long>(p.letter)); },
       "name alphabet table: row \"" + p.prefix + "\" (first name " +
           std::to_string(ed.alphabet[p.letter].first_name) +
           ") is missing; build makes it as row " + std::to_string(p.letter + 1)},
      {"an alphabet row added",
       [p](Tables& t) {
         t.alphabet.push_back({"~~", p.n});
       },
       "name alphabet table row " + std::to_string(ed.alphabet.size() + 1) +
           " \"~~\" (first name " + std::to_string(p.n) + "): build makes no such row"},
      {"two alphabet rows swapped",
       [p](Tables& t) { std::swap(t.alphabet[p.letter], t.alphabet[p.letter + 1]); },
       "name alphabet table row " + std::to_string(p.letter + 1) + " \"" +
           ed.alphabet[p.letter + 1].prefix + "\": out of order"},
      {"an alphabet row's first name altered",
       [p](Tables& t) { t.alphabet[p.letter].first_name -= 1; },
       "name alphabet table row " + std::to_string(p.letter + 1) + " \"" + p.prefix +
           "\": first name " + std::to_string(ed.alphabet[p.letter].first_name - 1) +
           ", and build makes first name " + std::to_string(ed.alphabet[p.letter].first_name)},
  };
}

TEST(DerivedTables, EachRowRemovedAddedReorderedOrAlteredIsNamed) {
  const Edition& ed = Sample::Get().ed;
  ASSERT_FALSE(ed.items.empty());
  const EditionFiles files = EncodeFiles(ed);
  // The intact tables: nothing.
  test::OwnedTables intact(ed);
  EXPECT_EQ(CheckEdition(files, intact.View()).faults, std::vector<std::string>{});
  for (const Damage& c : Damages(ed, PickRows(ed))) {
    SCOPED_TRACE(c.what);
    test::OwnedTables t(ed);
    c.damage(t);
    const CheckReport r = CheckEdition(files, t.View());
    EXPECT_TRUE(Holds(r, c.words)) << "expected: " << c.words << "\nreported:\n"
                                   << ::testing::PrintToString(r.faults);
  }
}

// The posting file is derived too: two entries of a run swapped.
TEST(DerivedTables, APostingFileChangedInPlaceIsNamed) {
  const Edition& ed = Sample::Get().ed;
  EditionFiles files = EncodeFiles(ed);
  // The swaps below touch bytes 0 to 3, so a shorter file would be indexed out of range.
  ASSERT_GE(files.kp.size(), 8u);
  // A record is two bytes, so the two swaps exchange records 1 and 2 whole: bytes a b c d become c
  // d a b. Swapping one pair alone would mix the halves of two numbers.
  std::swap(files.kp[0], files.kp[2]);
  std::swap(files.kp[1], files.kp[3]);
  // These tables are intact; the changed posting file is the one difference the check can find.
  test::OwnedTables t(ed);
  const CheckReport r = CheckEdition(files, t.View());
  // Record 1 now holds what was the second posting, so the report must name postings[1] as found
  // and postings[0] as what build makes.
  EXPECT_TRUE(Holds(r, "VDB.KP: record 1 holds " + std::to_string(ed.postings[1]) +
                           ", and build makes " + std::to_string(ed.postings[0])))
      << ::testing::PrintToString(r.faults);
}

}  // namespace
}  // namespace vol::edition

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

// The files stay intact and the tables are damaged, one way per case. CheckEdition derives the
// rows from the files, so its report can say both what the damaged table holds and what build
// makes.
TEST(DerivedTables, EachRowRemovedAddedReorderedOrAlteredIsNamed) {
  const Edition& ed = Sample::Get().ed;
  ASSERT_FALSE(ed.items.empty());
  // Encoded once and shared by all cases, since the damage functions touch just the tables.
  const EditionFiles files = EncodeFiles(ed);
  // Used as the first item or first name of the added geography and alphabet rows, so they point
  // at the last item and not past the end.
  const int n = static_cast<int>(ed.items.size());
  // A keyword of three items or more (its run is in VDB.KP), one of two, an
  // SCF row, a country row, an alphabet row in the middle.
  const size_t run = RowWhere<KeywordRow>(ed.keywords, [](auto& r) { return r.continuation > 0; });
  // The sign of the continuation tells the kinds apart: above 0 for the run picked before, below 0
  // for this pair.
  const size_t pair = RowWhere<KeywordRow>(ed.keywords, [](auto& r) { return r.continuation < 0; });
  // The + 1 steps to the row after the first one with a three-character code. The swap case also
  // uses the row after this one, so the sample needs both.
  const size_t scf = RowWhere<GeoRow>(ed.geo, [](auto& r) { return r.code.size() == 3; }) + 1;
  // Told from an SCF row by length alone: a code of more than three characters.
  const size_t country = RowWhere<GeoRow>(ed.geo, [](auto& r) { return r.code.size() > 3; });
  // With three rows or more, the middle row has a neighbour on both sides, which the swap with
  // letter + 1 needs. For 27 rows this is index 13, reported as row 14.
  const size_t letter = ed.alphabet.size() / 2;
  const std::string kw = ed.keywords[run].keyword, kw2 = ed.keywords[pair].keyword;
  // After the swap this keyword stands in the place of kw. With run = 4, row 5 shows next_kw and
  // the report must say that build makes it as row 6, which is run + 2.
  const std::string next_kw = ed.keywords[run + 1].keyword;
  const std::string code = ed.geo[scf].code;
  const std::string prefix = ed.alphabet[letter].prefix;
  // The row number as reports give it: index 4 is row 5.
  const std::string N1 = std::to_string(run + 1);
  struct Case {
    std::string what;
    // Gets the case's own copy of the tables. The functions capture the locals above by reference,
    // so the cases must not outlive this test body.
    std::function<void(Tables&)> damage;
    std::string words;  // part of one reported inconsistency
  } cases[] = {
      {"a keyword row removed",
       [&](Tables& t) { t.keywords.erase(t.keywords.begin() + static_cast<long>(run)); },
       "keyword table: row \"" + kw + "\" (first item " +
           std::to_string(ed.keywords[run].first_item) + ", continuation " +
           std::to_string(static_cast<int>(ed.keywords[run].continuation)) +
           ") is missing; build makes it as row " + N1},
      {"a keyword row added",
       [&](Tables& t) {
         // Appended at the end, so the report must give it the row number keywords.size() + 1.
         t.keywords.push_back({"ZYZZYVA", 3, 0});
       },
       "keyword table row " + std::to_string(ed.keywords.size() + 1) +
           " \"ZYZZYVA\" (first item 3, continuation 0): build makes no such row"},
      {"two keyword rows swapped",
       [&](Tables& t) { std::swap(t.keywords[run], t.keywords[run + 1]); },
       "keyword table row " + N1 + " \"" + next_kw + "\": out of order; build makes it as row " +
           std::to_string(run + 2)},
      {"a keyword's first item altered", [&](Tables& t) { t.keywords[pair].first_item += 1; },
       "keyword table row " + std::to_string(pair + 1) + " \"" + kw2 + "\": first item " +
           std::to_string(ed.keywords[pair].first_item + 1)},
      {"a keyword's continuation altered", [&](Tables& t) { t.keywords[run].continuation += 1; },
       ", and build makes first item " + std::to_string(ed.keywords[run].first_item) +
           ", continuation " + std::to_string(static_cast<int>(ed.keywords[run].continuation))},
      {"an empty keyword table", [&](Tables& t) { t.keywords.clear(); },
       "keyword table: no rows, but VDB.KP holds"},
      {"a geography row removed",
       [&](Tables& t) { t.geo.erase(t.geo.begin() + static_cast<long>(scf)); },
       "geography table: row \"" + code + "\" (first item " +
           std::to_string(ed.geo[scf].first_item) + ") is missing; build makes it as row " +
           std::to_string(scf + 1)},
      {"a country row removed",
       [&](Tables& t) { t.geo.erase(t.geo.begin() + static_cast<long>(country)); },
       // The country's items fall to the row before it, where they are not.
       "item " + std::to_string(ed.geo[country].first_item) + " is not at that location"},
      {"a geography row added",
       [&](Tables& t) {
         // Goes in before the last row, because that one is the sentinel and has to stay last; an
         // append would damage two things at once.
         t.geo.insert(t.geo.end() - 1, GeoRow{"ZANZIBAR", n});
       },
       "\"ZANZIBAR\" (first item " + std::to_string(n) + "): build makes no such row"},
      {"two geography rows swapped", [&](Tables& t) { std::swap(t.geo[scf], t.geo[scf + 1]); },
       "out of order; build makes it as row"},
      {"a geography row's first item altered", [&](Tables& t) { t.geo[scf].first_item += 1; },
       "geography table row " + std::to_string(scf + 1) + " \"" + code + "\": first item " +
           std::to_string(ed.geo[scf].first_item + 1) + ", and build makes first item " +
           std::to_string(ed.geo[scf].first_item)},
      {"only the sentinel row left",
       [&](Tables& t) { t.geo.erase(t.geo.begin(), t.geo.end() - 1); },
       "geography table: row \"" + ed.geo[0].code + "\" (first item 1) is missing"},
      {"an alphabet row removed",
       [&](Tables& t) { t.alphabet.erase(t.alphabet.begin() + static_cast<long>(letter)); },
       "name alphabet table: row \"" + prefix + "\" (first name " +
           std::to_string(ed.alphabet[letter].first_name) + ") is missing; build makes it as row " +
           std::to_string(letter + 1)},
      {"an alphabet row added",
       [&](Tables& t) {
         // In ASCII the tilde sorts after the letters and digits, so appending this row leaves the
         // rows before it in their places.
         t.alphabet.push_back({"~~", n});
       },
       "name alphabet table row " + std::to_string(ed.alphabet.size() + 1) +
           " \"~~\" (first name " + std::to_string(n) + "): build makes no such row"},
      {"two alphabet rows swapped",
       [&](Tables& t) { std::swap(t.alphabet[letter], t.alphabet[letter + 1]); },
       "name alphabet table row " + std::to_string(letter + 1) + " \"" +
           ed.alphabet[letter + 1].prefix + "\": out of order"},
      {"an alphabet row's first name altered",
       [&](Tables& t) { t.alphabet[letter].first_name -= 1; },
       "name alphabet table row " + std::to_string(letter + 1) + " \"" + prefix +
           "\": first name " + std::to_string(ed.alphabet[letter].first_name - 1) +
           ", and build makes first name " + std::to_string(ed.alphabet[letter].first_name)},
  };
  // The intact tables: nothing.
  test::OwnedTables intact(ed);
  // The baseline: if intact tables gave a fault, a case below could pass on words its own damage
  // did not cause.
  EXPECT_EQ(CheckEdition(files, intact.View()).faults, std::vector<std::string>{});
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // A fresh copy for each case, so that one case's damage does not carry over into the next.
    test::OwnedTables t(ed);
    c.damage(t);
    // The view is taken after the damage, since erasing or adding rows can move a vector's storage
    // or change its length.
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

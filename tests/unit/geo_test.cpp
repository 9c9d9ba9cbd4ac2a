// The geography table, the GEO box and GEO mode: on small tables written
// here, and on the sample edition.
#include <gtest/gtest.h>

#include <optional>

#include "db/items.h"
#include "modes/geo_mode.h"
#include "modes/reads.h"
#include "modes/show.h"
#include "screen/geobox.h"
#include "support/edition.h"
#include "support/headless.h"
#include "support/sample.h"
#include "support/screen.h"
#include "tables/compiled.h"
#include "tables/locations.h"
#include "tables/tables.h"

namespace vol {
namespace {

using test::Cells;
using test::Headless;
using test::Padded;

// Row 22's text width and the margin after it (columns 33 to 77).
std::string GeoLine(const Console& c) { return Cells(c, 22, 33, 77); }

// What the GEO box shows for a code and a count (none: no count).
std::string BoxLine(std::string_view code, std::optional<int> count) {
  std::string line = Padded(std::string(code.substr(0, 44)), 45);
  if (count) {
    const std::string n = " " + std::to_string(*count) + " ";
    line.replace(39, n.size(), n);
    line.resize(45, ' ');
  }
  return line;
}

bool RunGeoMode(Headless& h, const std::vector<std::string>& keys) {
  h.Keys(keys);
  try {
    GeoMode(h.s);
  } catch (const KeysExhausted&) {
    return true;
  }
  return false;
}

// A small edition of `items` items whose item n reads "ITEM n".
struct SmallGeo {
  test::TempDir dir;
  Headless h;

  SmallGeo(int items, const std::vector<GeoRow>& geo) {
    std::vector<std::string> texts;
    for (int n = 1; n <= items; ++n) texts.push_back("ITEM " + std::to_string(n));
    test::WriteEdition(dir.path(), test::MakeEdition(texts));
    h.OpenWith(dir.path(), {{"K", 1, 0}}, geo, {{"IT", 1}});
    h.con.SetColour(kNormalFg, 0);
    DrawScreen(h.s);
  }
  State& s() { return h.s; }
};

// ---------------------------------------------------------------------------
// The loader.

TEST(GeoTable, LoaderSetsCountFirstNonAddressItemAndTheRowAfter) {
  struct Case {
    std::string name;
    std::vector<GeoRow> rows;
    int count;
    int first_non_address;
    std::string after_code;  // row count + 1
    int after_first;
  };
  const Case cases[] = {
      {"sentinel", {{"MA", 1}, {"010", 1}, {"017", 3}, {".", 5}}, 3, 5, ".", 5},
      {"no sentinel", {{"MA", 1}, {"010", 1}, {"017", 3}}, 3, 0, "", 0},
      // Only the last row is tested, and only for exactly ".".
      {"dot inside", {{"MA", 1}, {".", 2}, {"010", 3}}, 3, 0, "", 0},
      {"two dots", {{"MA", 1}, {"..", 4}}, 2, 0, "", 0},
      {"sentinel only", {{".", 1}}, 0, 1, ".", 1},
      {"empty", {}, 0, 0, "", 0},
  };
  test::TempDir dir;
  test::WriteEdition(dir.path(), test::MakeEdition({"ITEM 1", "ITEM 2"}));
  Headless h;
  h.Open(dir.path());
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Load a longer table first: nothing of it may show through.
    LoadGeoTableFrom(
        h.s.db,
        std::vector<GeoRow>{{"MA", 1}, {"010", 1}, {"017", 2}, {"018", 2}, {"019", 2}, {".", 9}});
    LoadGeoTableFrom(h.s.db, c.rows);
    EXPECT_EQ(h.s.db.geo_row_count, c.count);
    EXPECT_EQ(h.s.db.first_non_address, c.first_non_address);
    EXPECT_EQ(h.s.db.geo[c.count + 1].code, c.after_code);
    EXPECT_EQ(h.s.db.geo[c.count + 1].first_item, c.after_first);
    for (int n = 1; n <= c.count; ++n) EXPECT_EQ(h.s.db.geo[n].code, c.rows[n - 1].code);
  }
}

// ---------------------------------------------------------------------------
// The location count and the GEO box on small tables.

TEST(GeoBox, LocationCountRules) {
  struct Case {
    std::string name;
    std::vector<GeoRow> rows;
    int items;
    std::vector<std::optional<int>> counts;  // rows 1 to the geo row count
  };
  const std::optional<int> none;
  const Case cases[] = {
      // A state counts to the next state or country row; an SCF or country
      // to the next row; the last location row to the last item.
      {"two states and a country",
       {{"MA", 1}, {"010", 1}, {"017", 3}, {"NH", 6}, {"030", 6}, {"THAILAND", 8}, {".", 10}},
       12,
       {5, 2, 3, 2, 2, 5}},
      // No sentinel row: the same rules; the last row still counts to the end.
      {"no sentinel",
       {{"MA", 1}, {"010", 1}, {"017", 3}, {"NH", 6}, {"030", 6}, {"THAILAND", 8}},
       12,
       {5, 2, 3, 2, 2, 5}},
      // A state with no later state or country row shows no count; the
      // sentinel row (code ".") is no state row.
      {"state without a later state row",
       {{"MA", 1}, {"010", 1}, {"017", 3}, {".", 7}},
       9,
       {none, 2, 7}},
      {"state without a later state row, no sentinel",
       {{"MA", 1}, {"010", 1}, {"017", 3}},
       9,
       {none, 2, 7}},
      // The next state row decides, whatever SCF rows lie between.
      {"state followed by a country",
       {{"AK", 2}, {"995", 2}, {"996", 4}, {"CANADA", 7}, {"THAILAND", 8}},
       8,
       {5, 2, 3, 1, 1}},
      // The last location row counts to the end even when it is a state.
      {"state last", {{"010", 1}, {"MA", 3}}, 4, {2, 2}},
      {"one row", {{"MA", 1}}, 3, {3}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SmallGeo fx(c.items, c.rows);
    State& s = fx.s();
    ASSERT_EQ(s.db.geo_row_count, static_cast<int>(c.counts.size()));
    for (int r = 1; r <= s.db.geo_row_count; ++r) {
      SCOPED_TRACE("row " + std::to_string(r));
      EXPECT_EQ(LocationCount(s.db, r), c.counts[r - 1]);
      s.current_geo = r;
      SelectGeoRow(s);
      ShowGeoBox(s.con, s.layout, s.shown_geo_code, CurrentLocationCount(s));
      EXPECT_EQ(GeoLine(fx.h.con), BoxLine(c.rows[r - 1].code, c.counts[r - 1]));
    }
  }
}

TEST(GeoBox, SelectForcesTheRowIntoRange) {
  SmallGeo fx(5, {{"MA", 1}, {"010", 1}, {"017", 3}, {".", 5}});
  State& s = fx.s();
  for (int r : {0, -1, 4, 1101}) {
    SCOPED_TRACE(r);
    s.current_geo = r;
    s.selected_first_item = 99;
    SelectGeoRow(s);
    EXPECT_EQ(s.current_geo, 1);
    EXPECT_EQ(s.shown_geo_code, "MA");
    EXPECT_EQ(s.selected_first_item, 1);
  }
  s.current_geo = 3;
  SelectGeoRow(s);
  EXPECT_EQ(s.shown_geo_code, "017");
  EXPECT_EQ(s.selected_first_item, 3);
}

TEST(GeoBox, LongCodesAndRepaints) {
  const std::string c45(45, 'C');
  const std::string c41 = "ABCDEFGHIJKLMNOPQRSTUVWXYZABCDEFGHIJKLMNO";
  SmallGeo fx(9, {{c45, 1}, {c41, 4}, {"X", 6}, {"MA", 7}});
  State& s = fx.s();
  struct Case {
    int row;
    std::string line;
  };
  const Case cases[] = {
      // Cut to 44; the count overwrites from column 72.
      {1, std::string(39, 'C') + " 3 " + "CC "},
      {2, c41.substr(0, 39) + " 2 " + "   "},
      // After the longer code nothing is left of it.
      {3, Padded("X", 39) + " 1    "},
      // The last location row: a state, with no state row after it.
      {4, Padded("MA", 39) + " 3    "},
      {1, std::string(39, 'C') + " 3 " + "CC "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.row);
    s.current_geo = c.row;
    SelectGeoRow(s);
    ShowGeoBox(s.con, s.layout, s.shown_geo_code, CurrentLocationCount(s));
    EXPECT_EQ(GeoLine(fx.h.con), c.line);
    EXPECT_EQ(fx.h.con.cell(22, 31).ch, 186);
    EXPECT_EQ(fx.h.con.cell(22, 78).ch, 186);
  }
  // A state row with no count after a row with one: the count goes.
  SmallGeo fx2(9, {{"010", 1}, {"MA", 2}, {"020", 2}, {".", 5}});
  State& s2 = fx2.s();
  s2.current_geo = 1;
  SelectGeoRow(s2);
  ShowGeoBox(s2.con, s2.layout, s2.shown_geo_code, CurrentLocationCount(s2));
  EXPECT_EQ(GeoLine(fx2.h.con), BoxLine("010", 1));
  s2.current_geo = 2;
  SelectGeoRow(s2);
  ShowGeoBox(s2.con, s2.layout, s2.shown_geo_code, CurrentLocationCount(s2));
  EXPECT_EQ(GeoLine(fx2.h.con), BoxLine("MA", std::nullopt));
}

TEST(GeoMode, NoSentinelRowF9ShowsItemOne) {
  SmallGeo fx(5, {{"MA", 1}, {"010", 1}, {"017", 3}});
  State& s = fx.s();
  ASSERT_EQ(s.db.first_non_address, 0);
  ASSERT_TRUE(RunGeoMode(fx.h, {"F5", "F9"}));
  EXPECT_EQ(s.current_geo, 3);
  EXPECT_EQ(s.current_item, 1);
  EXPECT_EQ(Cells(fx.h.con, 3, 33, 40), "ITEM 1  ");
  EXPECT_EQ(GeoLine(fx.h.con), BoxLine("017", 3));
}

TEST(GeoMode, StateWithoutALaterStateF7DoesNothing) {
  SmallGeo fx(9, {{"MA", 1}, {"010", 1}, {"017", 3}, {".", 7}});
  State& s = fx.s();
  ASSERT_TRUE(RunGeoMode(fx.h, {}));
  const std::string before = fx.h.con.Dump();
  ASSERT_TRUE(RunGeoMode(fx.h, {"F7"}));
  EXPECT_EQ(fx.h.con.Dump(), before);
  ASSERT_TRUE(RunGeoMode(fx.h, {"F8"}));
  EXPECT_EQ(fx.h.con.Dump(), before);
  EXPECT_EQ(s.current_geo, 1);
  EXPECT_EQ(GeoLine(fx.h.con), BoxLine("MA", std::nullopt));
}

// ---------------------------------------------------------------------------
// The sample edition with the compiled-in tables.

using SampleEdition = test::EditionAtMainScreen;

TEST(GeoSample, TheTableAsLoaded) {
  SKIP_UNLESS_SAMPLE_EDITION();
  SampleEdition fx;
  State& s = fx.s();
  EXPECT_EQ(s.db.geo_row_count, 106);
  EXPECT_EQ(s.db.first_non_address, 174);
  EXPECT_EQ(s.db.geo[107].code, ".");
  EXPECT_EQ(s.db.geo[107].first_item, 174);
  int states = 0, scfs = 0, countries = 0;
  for (int r = 1; r <= s.db.geo_row_count; ++r) {
    const size_t len = s.db.geo[r].code.size();
    (len == 2 ? states : len == 3 ? scfs : countries)++;
    if (r > 1) {
      EXPECT_LE(s.db.geo[r - 1].first_item, s.db.geo[r].first_item) << r;
    }
  }
  EXPECT_EQ(states, 27);
  EXPECT_EQ(scfs, 78);
  EXPECT_EQ(countries, 1);
  // Start-up: row 1, "MA" and 19.
  EXPECT_EQ(s.current_geo, 1);
  EXPECT_EQ(GeoLine(fx.h.con), BoxLine("MA", 19));
}

TEST(GeoSample, ValuesOfTheGeoBox) {
  SKIP_UNLESS_SAMPLE_EDITION();
  SampleEdition fx;
  State& s = fx.s();
  struct Case {
    int row;
    std::string code;
    int count;
  };
  const Case cases[] = {
      {1, "MA", 19},  {2, "010", 1},   {7, "027", 1},
      {22, "NY", 44}, {23, "100", 39}, {75, "CA", 29},
      {103, "AK", 8}, {105, "996", 2}, {106, "THAILAND", s.db.number_of_items - 172}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.code);
    s.current_geo = c.row;
    SelectGeoRow(s);
    ShowGeoBox(s.con, s.layout, s.shown_geo_code, CurrentLocationCount(s));
    EXPECT_EQ(s.shown_geo_code, c.code);
    EXPECT_EQ(GeoLine(fx.h.con), BoxLine(c.code, c.count));
  }
}

TEST(GeoSample, FindsAndMoves) {
  SKIP_UNLESS_SAMPLE_EDITION();
  struct Case {
    int from;  // the current geo row before the keys
    std::vector<std::string> keys;
    int row;   // the current geo row afterwards
    int item;  // the item shown
  };
  const Case cases[] = {
      {50, {"F6", "'ny'", "Enter"}, 22, 30},
      {50, {"F6", "' 100 '", "Enter"}, 23, 30},
      {50, {"F6", "'012'", "Enter"}, 2, 1},
      {50, {"F6", "'028'", "Enter"}, 7, 19},
      {50, {"F6", "'102'", "Enter"}, 7, 19},
      {50, {"F6", "'999'", "Enter"}, 7, 19},
      {50, {"F6", "'CAN'", "Enter"}, 7, 19},
      {50, {"F6", "'THAILAND'", "Enter"}, 106, 173},
      {50, {"F6", "'thailand'", "Enter"}, 106, 173},
      {50, {"F6", "'ma'", "Enter"}, 1, 1},
      {50, {"F6", "'010'", "Enter"}, 2, 1},
      // Finds that fail show the saved row (50, "AL", item 106) again.
      {50, {"F6", "'005'", "Enter"}, 50, 106},
      {50, {"F6", "'THAI'", "Enter"}, 50, 106},
      {50, {"F6", "'01'", "Enter"}, 50, 106},
      {50, {"F6", "'ZZZ'", "Enter"}, 50, 106},
      {50, {"F6", "'.'", "Enter"}, 50, 106},  // the sentinel row is not searched
      {50, {"F6", "'   '", "Enter"}, 50, 106},
      {50, {"F6", "Enter"}, 50, 106},
      // Moves.
      {1, {"F7"}, 8, 20},
      {103, {"F7"}, 103, 165},
      {104, {"F7"}, 104, 165},
      {106, {"F7"}, 106, 173},
      {1, {"F8"}, 106, 173},
      {105, {"F8"}, 106, 173},
      {106, {"F8"}, 106, 173},
      {1, {"F3"}, 2, 1},
      {2, {"F3"}, 3, 2},
      {106, {"F3"}, 106, 173},
      {106, {"F5"}, 106, 173},
      {1, {"F5"}, 106, 173},
      {1, {"F4"}, 1, 1},
      {22, {"F4"}, 21, 29},
      {22, {"F2"}, 1, 1},
  };
  for (const Case& c : cases) {
    std::string keys;
    for (const auto& k : c.keys) keys += k + " ";
    SCOPED_TRACE("from " + std::to_string(c.from) + ": " + keys);
    SampleEdition fx;
    State& s = fx.s();
    s.current_geo = c.from;
    DrawScreen(s);
    ASSERT_TRUE(RunGeoMode(fx.h, c.keys));
    EXPECT_EQ(s.current_geo, c.row);
    EXPECT_EQ(s.current_item, c.item);
    EXPECT_EQ(s.fetched.item, c.item);
    EXPECT_EQ(GeoLine(fx.h.con).substr(0, 39), Padded(s.db.geo[c.row].code, 39));
  }
}

TEST(GeoSample, F9ShowsTheFirstNonAddressItemAndKeepsTheBox) {
  SKIP_UNLESS_SAMPLE_EDITION();
  SampleEdition fx;
  State& s = fx.s();
  ASSERT_TRUE(RunGeoMode(fx.h, {"F6", "'ny'", "Enter"}));
  const std::string box = GeoLine(fx.h.con);
  ASSERT_TRUE(RunGeoMode(fx.h, {"F9"}));
  EXPECT_EQ(s.current_item, 174);
  EXPECT_EQ(s.current_geo, 22);
  EXPECT_EQ(GeoLine(fx.h.con), box);
  EXPECT_EQ(box, BoxLine("NY", 44));
  // Leaving and entering again shows the first item of the row left behind.
  ASSERT_FALSE(RunGeoMode(fx.h, {"F10"}));
  EXPECT_TRUE(s.key.empty());
  s.current_item = 3;
  ASSERT_TRUE(RunGeoMode(fx.h, {}));
  EXPECT_EQ(s.current_item, 30);
  EXPECT_EQ(GeoLine(fx.h.con), box);
}

// Every location row: shown with its code and count, and reached by a find
// of its code.
TEST(GeoSample, EveryRowShownAndFound) {
  SKIP_UNLESS_SAMPLE_EDITION();
  SampleEdition fx;
  State& s = fx.s();
  int total = 0;
  for (int r = 1; r <= s.db.geo_row_count; ++r) {
    const std::string code = s.db.geo[r].code;
    SCOPED_TRACE(std::to_string(r) + " " + code);
    if (r > 1) {
      ASSERT_TRUE(RunGeoMode(fx.h, {"F3"}));
    }
    ASSERT_EQ(s.current_geo, r);
    const std::optional<int> count = LocationCount(s.db, r);
    ASSERT_TRUE(count.has_value());
    EXPECT_EQ(GeoLine(fx.h.con), BoxLine(code, count));
    // A state row and its first SCF row begin at the same item.
    if (code.size() == 2) {
      EXPECT_EQ(s.db.geo[r].first_item, s.db.geo[r + 1].first_item);
    }
    if (code.size() != 2) total += *count;
    EXPECT_EQ(s.current_item, s.db.geo[r].first_item);
    s.current_geo = r == 1 ? 2 : 1;
    ASSERT_TRUE(RunGeoMode(fx.h, {"F6", "'" + code + "'", "Enter"}));
    EXPECT_EQ(s.current_geo, r);
  }
  // The SCF and country counts cover every item exactly once.
  EXPECT_EQ(total, s.db.number_of_items);
}

}  // namespace
}  // namespace vol

namespace vol {
namespace {

// The items of each row of a stored geography table, as the edition tool's
// export, check, site and query take them.
TEST(GeoRows, TheItemsOfEachRow) {
  const std::vector<GeoRow> rows = {{"MA", 1},  {"010", 1}, {"017", 3},      {"NY", 5},
                                    {"100", 5}, {"120", 7}, {"THAILAND", 8}, {".", 10}};
  struct Case {
    size_t row;
    bool with_scfs;
    RowItems items;
  } cases[] = {
      {0, false, {1, 1}},  // a state row holds none itself
      {0, true, {1, 5}},   // with its SCFs, up to the next state
      {1, false, {1, 3}}, {2, false, {3, 5}},  {3, true, {5, 8}},  // up to the country
      {5, false, {7, 8}}, {6, false, {8, 10}},                     // up to the sentinel's item
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(rows[c.row].code);
    const RowItems got = ItemsOfRow(rows, c.row, 12, c.with_scfs);
    EXPECT_EQ(got.first, c.items.first);
    EXPECT_EQ(got.end, c.items.end);
  }
  EXPECT_EQ(LocationRows(rows), 7u);
  EXPECT_EQ(FirstWithoutAddress(rows, 12), 10);
  // Without a sentinel the last row runs to the last item.
  const std::vector<GeoRow> no_sentinel(rows.begin(), rows.end() - 1);
  EXPECT_EQ(LocationRows(no_sentinel), 7u);
  EXPECT_EQ(FirstWithoutAddress(no_sentinel, 12), 13);
  EXPECT_EQ(ItemsOfRow(no_sentinel, 6, 12).end, 13);
  // First items beyond the edition hold nothing: no item past the last.
  const std::vector<GeoRow> beyond = {{"THAILAND", 20}, {".", 30}};
  const RowItems none = ItemsOfRow(beyond, 0, 12);
  EXPECT_EQ(none.first, none.end);
}

}  // namespace
}  // namespace vol

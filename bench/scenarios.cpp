/*
 * Builds key cycles from the tables of the edition that is open, and plays them into the mode
 * procedures through the program's key device. MakeScenarios needs a constructed Program, because
 * the table sizes and texts decide which scenarios exist and how long their cycles are. A scenario
 * then runs in a fixed order: its start function sets the position, the device receives the keys
 * from BatchKeys, and PlayBatch rewinds the device and calls the mode. CheckScenario follows the
 * same path with a single cycle and compares positions and console generations around it.
 */
#include "scenarios.h"

#include <algorithm>
#include <set>

#include "app/mainloop.h"
#include "base/key_codes.h"
#include "db/database.h"
#include "db/names.h"
#include "db/postings.h"
#include "modes/geo_mode.h"
#include "modes/item_mode.h"
#include "modes/keyword_mode.h"
#include "modes/name_mode.h"
#include "modes/reads.h"
#include "modes/show.h"

namespace vol::bench {

std::string FKey(int n) { return FunctionKeyCode(n); }
const std::string kEnterKey = "\r";

// The base name must be set before OpenDatabase runs, and the screen is drawn only once the tables
// are there.
Program::Program(const std::string& edition_dir) {
  s.db.base_name = edition_dir + "/VDB";
  OpenDatabase(s);
  DrawScreen(s);
}

namespace {

// How many find texts a find scenario types, spread evenly over its table.
constexpr int kFindTexts = 32;

std::vector<std::string> Repeat(const std::string& key, int n) {
  // A negative n is raised to 0 first; cast directly to size_t it would ask for an enormous
  // vector.
  return std::vector<std::string>(static_cast<size_t>(std::max(n, 0)), key);
}

void Append(std::vector<std::string>& to, const std::vector<std::string>& keys) {
  to.insert(to.end(), keys.begin(), keys.end());
}

// F6, the text typed character by character, Enter.
std::vector<std::string> FindKeys(const std::string& text) {
  // A text of four characters costs six keys but counts as one find, so units and keys differ in
  // the find scenarios.
  std::vector<std::string> k{FKey(6)};
  for (char c : text) k.emplace_back(1, c);
  k.push_back(kEnterKey);
  return k;
}

// From position 1: the skips of 100 and then of 10 that the mode allows
// (the sum must stay below the count), then F2 back to 1.
std::vector<std::string> SkipCycle(int count, int* units) {
  std::vector<std::string> k;
  // n follows the position the mode should reach. With count 345, three F8 lead to 301, four F7 to
  // 341, and F2 returns to 1: eight keys, eight units.
  int n = 1;
  while (n + 100 < count) {
    k.push_back(FKey(8));
    n += 100;
  }
  while (n + 10 < count) {
    k.push_back(FKey(7));
    n += 10;
  }
  // With a count of 11 or less no skip fits. The empty cycle makes Add drop the scenario, and
  // *units keeps the caller's 0.
  if (k.empty()) return k;
  k.push_back(FKey(2));
  *units = static_cast<int>(k.size());
  return k;
}

// The evenly spread positions 1..count used to pick find texts.
std::vector<int> Spread(int count) {
  std::vector<int> at;
  // For count 100 this gives 32 positions: 1, 4, 7 and so on up to 97. Up to 32 rows, each
  // position is taken once; for count 0 the loop is not entered, so nothing is divided by zero.
  // The product is formed in 64 bits so that it cannot overflow.
  int n = std::min(count, kFindTexts);
  for (int i = 0; i < n; ++i)
    at.push_back(1 + static_cast<int>(static_cast<int64_t>(i) * count / n));
  return at;
}

}  // namespace

namespace {

// The scenarios made so far; one without keys or units is left out.
class ScenarioList {
 public:
  void Add(std::string name, std::vector<std::string> cycle, int units,
           std::function<void(State&)> start, std::function<void(State&)> mode) {
    // Callers may pass empty cycles without checking, and CyclesFor depends on this test because
    // it divides by the cycle's length.
    if (cycle.empty() || units < 1) return;
    out_.push_back(
        Scenario{std::move(name), units, std::move(cycle), std::move(start), std::move(mode)});
  }
  std::vector<Scenario> Take() { return std::move(out_); }

 private:
  std::vector<Scenario> out_;
};

// ITEM mode.
void AddItemScenarios(const State& s, ScenarioList& list) {
  const int N = s.db.number_of_items;
  auto item_mode = [](State& st) { ItemMode(st); };
  if (N >= 2) {
    // Starting at N / 2 leaves room for F3 to go forward before F4 comes back; for N = 2 the start
    // is 1.
    list.Add(
        "item.next-prev", {FKey(3), FKey(4)}, 2,
        [N](State& st) { st.current_item = std::max(1, N / 2); }, item_mode);
    list.Add(
        "item.last-first", {FKey(5), FKey(2)}, 2, [](State& st) { st.current_item = 1; },
        item_mode);
  }
  int units = 0;
  auto item_skip = SkipCycle(N, &units);
  list.Add(
      "item.skip", item_skip, units, [](State& st) { st.current_item = 1; }, item_mode);
}

// NAME mode.
void AddNameScenarios(State& s, ScenarioList& list) {
  const int N = s.db.number_of_items;
  auto name_mode = [](State& st) { NameMode(st); };
  if (N >= 2) {
    list.Add(
        "name.next-prev", {FKey(3), FKey(4)}, 2,
        [N](State& st) { st.current_name = std::max(1, N / 2); }, name_mode);
    list.Add(
        "name.last-first", {FKey(5), FKey(2)}, 2, [](State& st) { st.current_name = 1; },
        name_mode);
  }
  int units = 0;
  auto name_skip = SkipCycle(N, &units);
  list.Add(
      "name.skip", name_skip, units, [](State& st) { st.current_name = 1; }, name_mode);
  {
    // F9 from name 1 visits the first name of each first character, then
    // wraps to name 1: one press per first character of the table.
    std::set<unsigned char> firsts;
    // The alphabet table is read from index 1. Several prefixes can share a first character, and
    // the set counts such a character once.
    for (int i = 1; i <= s.db.alphabet_count; ++i) {
      if (!s.db.alphabet[i].prefix.empty())
        firsts.insert(static_cast<unsigned char>(s.db.alphabet[i].prefix[0]));
    }
    int n = static_cast<int>(firsts.size());
    if (n >= 2) {
      list.Add(
          "name.letter", Repeat(FKey(9), n), n, [](State& st) { st.current_name = 1; }, name_mode);
    }
  }
  {
    std::vector<std::string> cycle;
    int finds = 0;
    // The loop moves current_name to read names through the state, so the position is put back
    // afterwards.
    const int saved = s.current_name;
    for (int k : Spread(N)) {
      s.current_name = k;
      ReadName(s);
      std::string text = s.current_name_text.substr(0, 4);
      while (!text.empty() && text.back() == ' ') text.pop_back();
      // Trailing blanks were cut above, so a name of blanks ends up empty here and is skipped, as
      // is one that begins with a blank.
      if (text.empty() || text.front() == ' ') continue;
      Append(cycle, FindKeys(text));
      ++finds;
    }
    s.current_name = saved;
    list.Add(
        "name.find", cycle, finds, [](State& st) { st.current_name = 1; }, name_mode);
  }
}

// KEYWORD mode.
void AddKeywordScenarios(State& s, ScenarioList& list) {
  const int K = s.db.number_of_keywords;
  auto keyword_mode = [](State& st) { KeywordMode(st); };
  if (K >= 2) {
    // K - 1 steps reach the last keyword and F2 returns to the first: for K = 5, four F3 and one
    // F2, five units.
    std::vector<std::string> cycle = Repeat(FKey(3), K - 1);
    cycle.push_back(FKey(2));
    list.Add(
        "keyword.walk", cycle, K,
        [](State& st) {
          st.current_keyword = 1;
          LoadKeywordItems(st);
        },
        keyword_mode);
  }
  {
    // F9 through the longest item list of the table, round to its first item.
    int best = 0, best_count = 0;
    const int saved = s.current_keyword;
    for (int k = 1; k <= K; ++k) {
      s.current_keyword = k;
      LoadKeywordItems(s);
      // The strict comparison keeps the first of several equally long lists.
      if (s.keyword_list.count > best_count) {
        best = k;
        best_count = s.keyword_list.count;
      }
    }
    s.current_keyword = saved;
    // The item list belongs to the current keyword, so it must be loaded again once the number is
    // restored.
    LoadKeywordItems(s);
    if (best_count >= 2) {
      list.Add(
          "keyword.items", Repeat(FKey(9), best_count), best_count,
          [best](State& st) {
            st.current_keyword = best;
            LoadKeywordItems(st);
          },
          keyword_mode);
    }
  }
  {
    std::vector<std::string> cycle;
    int finds = 0;
    for (int k : Spread(K)) {
      std::string text = s.db.keywords[k].keyword.substr(0, 4);
      if (text.empty()) continue;
      Append(cycle, FindKeys(text));
      ++finds;
    }
    list.Add(
        "keyword.find", cycle, finds,
        [](State& st) {
          st.current_keyword = 1;
          LoadKeywordItems(st);
        },
        keyword_mode);
  }
}

// GEO mode.
void AddGeoScenarios(const State& s, ScenarioList& list) {
  const int R = s.db.geo_row_count;
  auto geo_mode = [](State& st) { GeoMode(st); };
  if (R >= 2) {
    std::vector<std::string> cycle = Repeat(FKey(3), R - 1);
    cycle.push_back(FKey(2));
    list.Add(
        "geo.walk", cycle, R, [](State& st) { st.current_geo = 1; }, geo_mode);
  }
  {
    std::vector<std::string> cycle;
    int finds = 0;
    for (int r : Spread(R)) {
      const std::string& code = s.db.geo[r].code;
      // Codes shorter than two characters give no find, and longer ones are typed only up to 20
      // characters.
      if (code.size() < 2 || code == ".") continue;
      Append(cycle, FindKeys(code.substr(0, 20)));
      ++finds;
    }
    list.Add(
        "geo.find", cycle, finds, [](State& st) { st.current_geo = 1; }, geo_mode);
  }
}

}  // namespace

std::vector<Scenario> MakeScenarios(Program& p) {
  ScenarioList list;
  AddItemScenarios(p.s, list);
  AddNameScenarios(p.s, list);
  AddKeywordScenarios(p.s, list);
  AddGeoScenarios(p.s, list);
  return list.Take();
}

std::vector<std::string> BatchKeys(const Scenario& sc, int cycles) {
  std::vector<std::string> keys;
  keys.reserve(sc.cycle.size() * static_cast<size_t>(cycles) + 1);
  for (int i = 0; i < cycles; ++i) Append(keys, sc.cycle);
  keys.push_back(FKey(10));
  return keys;
}

int CyclesFor(const Scenario& sc, int min_keys) {
  int n = static_cast<int>(sc.cycle.size());
  // Rounds up to whole cycles: for 2000 keys and a cycle of 7, 286 cycles or 2002 keys, before the
  // closing F10.
  return std::max(1, (min_keys + n - 1) / n);
}

size_t PlayBatch(Program& p, const Scenario& sc) {
  p.device.Rewind();
  sc.mode(p.s);
  // The count includes F10. A mode that waits for more keys than the batch holds makes the device
  // throw KeysExhausted.
  return p.device.keys_played();
}

namespace {

struct Positions {
  // keyword_position is compared too, since keyword.items moves within one keyword's list while
  // the keyword stays the same.
  int item, name, keyword, keyword_position, geo;
  bool operator==(const Positions&) const = default;
};

Positions Take(const State& s) {
  return {s.current_item, s.current_name, s.current_keyword, s.keyword_list.position,
          s.current_geo};
}

}  // namespace

std::string CheckScenario(Program& p, const Scenario& sc) {
  sc.start(p.s);
  p.device.SetKeys(BatchKeys(sc, 1));
  PlayBatch(p, sc);  // the entry may move the other positions once
  // The reference is taken after a first play, not after start. A find cycle may therefore end on
  // its last match, provided the second play ends there as well.
  Positions before = Take(p.s);
  std::vector<uint64_t> generations;
  // The device calls this before it hands over a key, so entry i shows the console before key i +
  // 1 and the next entry shows it afterwards. A cycle of two keys plus F10 gives three entries and
  // two comparisons; F10 itself is not compared.
  p.device.on_wait = [&](const Console& con) { generations.push_back(con.generation()); };
  size_t played = PlayBatch(p, sc);
  // The callback refers to the local vector, so it must be removed before this function returns.
  p.device.on_wait = nullptr;
  // A smaller count means the mode returned before it had taken the whole cycle and F10.
  if (played != sc.cycle.size() + 1) return "the mode took " + std::to_string(played) + " keys";
  if (!(Take(p.s) == before)) return "one cycle does not return to its start position";
  for (size_t i = 0; i + 1 < generations.size(); ++i) {
    if (generations[i + 1] == generations[i]) {
      return "key " + std::to_string(i + 1) + " of the cycle changes nothing";
    }
  }
  return "";
}

}  // namespace vol::bench

/*
 * Answers questions about states and ZIP codes from one constant table of prefix ranges. A ZIP is
 * reduced to the number its first three digits make, which is then compared with the inclusive
 * ranges of the states. The table is not sorted by prefix and some prefixes belong to several
 * states, so lookups walk it row by row.
 */
#include "edition/states.h"

#include <array>

namespace vol::edition {
namespace {

// The defaults matter to the range tests: PrefixOf gives -1 for an unreadable ZIP, and though -1
// >= -1 holds, -1 <= -2 fails, so an unused range matches nothing.
struct Range {
  int from = -1, to = -2;  // three-digit prefixes, inclusive; unused: empty
};

struct StateRanges {
  std::string_view code;
  std::array<Range, 3> ranges;
};

// Three-digit ZIP prefixes by state, as the postal service assigns them.
constexpr StateRanges kStates[] = {
    {"PR", {{{6, 7}, {9, 9}}}},
    {"VI", {{{8, 8}}}},
    {"MA", {{{10, 27}, {55, 55}}}},
    {"RI", {{{28, 29}}}},
    {"NH", {{{30, 38}}}},
    {"ME", {{{39, 49}}}},
    {"VT", {{{50, 54}, {56, 59}}}},
    {"CT", {{{60, 69}}}},
    {"NJ", {{{70, 89}}}},
    {"AE", {{{90, 98}}}},
    {"NY", {{{5, 5}, {100, 149}}}},
    {"PA", {{{150, 196}}}},
    {"DE", {{{197, 199}}}},
    {"DC", {{{200, 200}, {202, 205}, {569, 569}}}},
    {"VA", {{{201, 201}, {220, 246}}}},
    {"MD", {{{206, 219}}}},
    {"WV", {{{247, 268}}}},
    {"NC", {{{270, 289}}}},
    {"SC", {{{290, 299}}}},
    {"GA", {{{300, 319}, {398, 399}}}},
    {"FL", {{{320, 339}, {341, 349}}}},
    {"AA", {{{340, 340}}}},
    {"AL", {{{350, 369}}}},
    {"TN", {{{370, 385}}}},
    {"MS", {{{386, 397}}}},
    {"KY", {{{400, 427}}}},
    {"OH", {{{430, 459}}}},
    {"IN", {{{460, 479}}}},
    {"MI", {{{480, 499}}}},
    {"IA", {{{500, 528}}}},
    {"WI", {{{530, 549}}}},
    {"MN", {{{550, 567}}}},
    {"SD", {{{570, 577}}}},
    {"ND", {{{580, 588}}}},
    {"MT", {{{590, 599}}}},
    {"IL", {{{600, 629}}}},
    {"MO", {{{630, 658}}}},
    {"KS", {{{660, 679}}}},
    {"NE", {{{680, 693}}}},
    {"LA", {{{700, 714}}}},
    {"AR", {{{716, 729}}}},
    {"OK", {{{730, 731}, {734, 749}}}},
    {"TX", {{{733, 733}, {750, 799}, {885, 885}}}},
    {"CO", {{{800, 816}}}},
    {"WY", {{{820, 831}}}},
    {"ID", {{{832, 838}}}},
    {"UT", {{{840, 847}}}},
    {"AZ", {{{850, 865}}}},
    {"NM", {{{870, 884}}}},
    {"NV", {{{889, 898}}}},
    {"CA", {{{900, 961}}}},
    {"AP", {{{962, 966}}}},
    {"HI", {{{967, 968}}}},
    {"AS", {{{967, 967}}}},
    {"GU", {{{969, 969}}}},
    {"MP", {{{969, 969}}}},
    {"FM", {{{969, 969}}}},
    {"MH", {{{969, 969}}}},
    {"PW", {{{969, 969}}}},
    {"OR", {{{970, 979}}}},
    {"WA", {{{980, 994}}}},
    {"AK", {{{995, 999}}}},
};

const auto& States() { return kStates; }

// "01002" gives 10, which lies in MA's range 10 to 27. Fewer than three characters, or a non-digit
// among the first three, give -1; what follows them is not looked at.
int PrefixOf(std::string_view zip) {
  if (zip.size() < 3) return -1;
  int v = 0;
  for (int i = 0; i < 3; ++i) {
    if (zip[i] < '0' || zip[i] > '9') return -1;
    v = v * 10 + (zip[i] - '0');
  }
  return v;
}

}  // namespace

bool KnownState(std::string_view code) {
  for (const auto& s : States()) {
    if (s.code == code) return true;
  }
  return false;
}

// An unknown state and an unreadable prefix both give false; KnownState tells the first case
// apart.
bool ZipFitsState(std::string_view state, std::string_view zip) {
  int p = PrefixOf(zip);
  for (const auto& s : States()) {
    if (s.code != state) continue;
    for (const auto& r : s.ranges) {
      if (p >= r.from && p <= r.to) return true;
    }
  }
  return false;
}

std::string StatesOfZip(std::string_view zip) {
  std::string out;
  int p = PrefixOf(zip);
  for (const auto& s : States()) {
    for (const auto& r : s.ranges) {
      if (p >= r.from && p <= r.to) {
        if (!out.empty()) out += ", ";
        out += s.code;
        // Leaves only the range loop, so a row adds its code at most once while later states are
        // still tried: prefix 969 gives "GU, MP, FM, MH, PW".
        break;
      }
    }
  }
  return out;
}

}  // namespace vol::edition

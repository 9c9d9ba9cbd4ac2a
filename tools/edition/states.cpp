/*
 * Answers questions about state codes and ZIP codes by scanning one constant table from top to
 * bottom. The ZIP questions first turn the leading three digits into a number, then test it
 * against inclusive ranges. A ZIP that cannot be read becomes -1, which no range holds, so it
 * needs no error path of its own. Ranges of different states may share a prefix, so one ZIP can
 * belong to several states.
 */
#include "edition/states.h"

#include <array>

namespace vol::edition {
namespace {

// With from -1 and to -2 no number passes both tests, not even the -1 that PrefixOf gives for an
// unreadable ZIP. A default of 0 to 0 would make prefix 000 fit every state with a spare slot.
struct Range {
  int from = -1, to = -2;  // three-digit prefixes, inclusive; unused: empty
};

// A state with fewer than three ranges leaves the rest at Range's empty default. DC and TX fill
// all three, so a fourth range would need a larger array.
struct StateRanges {
  std::string_view code;
  std::string_view name;  // in full, in capitals as editions write places
  std::array<Range, 3> ranges;
};

// Three-digit ZIP prefixes by state, as the postal service assigns them.
constexpr StateRanges kStates[] = {
    {"PR", "PUERTO RICO", {{{6, 7}, {9, 9}}}},
    {"VI", "VIRGIN ISLANDS", {{{8, 8}}}},
    {"MA", "MASSACHUSETTS", {{{10, 27}, {55, 55}}}},
    {"RI", "RHODE ISLAND", {{{28, 29}}}},
    {"NH", "NEW HAMPSHIRE", {{{30, 38}}}},
    {"ME", "MAINE", {{{39, 49}}}},
    {"VT", "VERMONT", {{{50, 54}, {56, 59}}}},
    {"CT", "CONNECTICUT", {{{60, 69}}}},
    {"NJ", "NEW JERSEY", {{{70, 89}}}},
    {"AE", "ARMED FORCES EUROPE", {{{90, 98}}}},
    {"NY", "NEW YORK", {{{5, 5}, {100, 149}}}},
    {"PA", "PENNSYLVANIA", {{{150, 196}}}},
    {"DE", "DELAWARE", {{{197, 199}}}},
    {"DC", "DISTRICT OF COLUMBIA", {{{200, 200}, {202, 205}, {569, 569}}}},
    {"VA", "VIRGINIA", {{{201, 201}, {220, 246}}}},
    {"MD", "MARYLAND", {{{206, 219}}}},
    {"WV", "WEST VIRGINIA", {{{247, 268}}}},
    {"NC", "NORTH CAROLINA", {{{270, 289}}}},
    {"SC", "SOUTH CAROLINA", {{{290, 299}}}},
    {"GA", "GEORGIA", {{{300, 319}, {398, 399}}}},
    {"FL", "FLORIDA", {{{320, 339}, {341, 349}}}},
    {"AA", "ARMED FORCES AMERICAS", {{{340, 340}}}},
    {"AL", "ALABAMA", {{{350, 369}}}},
    {"TN", "TENNESSEE", {{{370, 385}}}},
    {"MS", "MISSISSIPPI", {{{386, 397}}}},
    {"KY", "KENTUCKY", {{{400, 427}}}},
    {"OH", "OHIO", {{{430, 459}}}},
    {"IN", "INDIANA", {{{460, 479}}}},
    {"MI", "MICHIGAN", {{{480, 499}}}},
    {"IA", "IOWA", {{{500, 528}}}},
    {"WI", "WISCONSIN", {{{530, 549}}}},
    {"MN", "MINNESOTA", {{{550, 567}}}},
    {"SD", "SOUTH DAKOTA", {{{570, 577}}}},
    {"ND", "NORTH DAKOTA", {{{580, 588}}}},
    {"MT", "MONTANA", {{{590, 599}}}},
    {"IL", "ILLINOIS", {{{600, 629}}}},
    {"MO", "MISSOURI", {{{630, 658}}}},
    {"KS", "KANSAS", {{{660, 679}}}},
    {"NE", "NEBRASKA", {{{680, 693}}}},
    {"LA", "LOUISIANA", {{{700, 714}}}},
    {"AR", "ARKANSAS", {{{716, 729}}}},
    {"OK", "OKLAHOMA", {{{730, 731}, {734, 749}}}},
    {"TX", "TEXAS", {{{733, 733}, {750, 799}, {885, 885}}}},
    {"CO", "COLORADO", {{{800, 816}}}},
    {"WY", "WYOMING", {{{820, 831}}}},
    {"ID", "IDAHO", {{{832, 838}}}},
    {"UT", "UTAH", {{{840, 847}}}},
    {"AZ", "ARIZONA", {{{850, 865}}}},
    {"NM", "NEW MEXICO", {{{870, 884}}}},
    {"NV", "NEVADA", {{{889, 898}}}},
    {"CA", "CALIFORNIA", {{{900, 961}}}},
    {"AP", "ARMED FORCES PACIFIC", {{{962, 966}}}},
    {"HI", "HAWAII", {{{967, 968}}}},
    {"AS", "AMERICAN SAMOA", {{{967, 967}}}},
    {"GU", "GUAM", {{{969, 969}}}},
    {"MP", "NORTHERN MARIANA ISLANDS", {{{969, 969}}}},
    {"FM", "FEDERATED STATES OF MICRONESIA", {{{969, 969}}}},
    {"MH", "MARSHALL ISLANDS", {{{969, 969}}}},
    {"PW", "PALAU", {{{969, 969}}}},
    {"OR", "OREGON", {{{970, 979}}}},
    {"WA", "WASHINGTON", {{{980, 994}}}},
    {"AK", "ALASKA", {{{995, 999}}}},
};

const auto& States() { return kStates; }

// Looks at the first three characters only: "03055" gives 0, 3, then 30, and the rest goes
// unchecked. The table writes 30, not 030, because a leading zero would make the number octal.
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

// An unknown state gives false just as a misfit does; KnownState tells the two apart.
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

// The view points at a string literal in the table, so it stays valid for the whole run.
std::string_view StateName(std::string_view code) {
  for (const auto& s : States()) {
    if (s.code == code) return s.name;
  }
  return {};
}

// The order is that of the table: "96701" has prefix 967 and gives "HI, AS".
std::string StatesOfZip(std::string_view zip) {
  std::string out;
  int p = PrefixOf(zip);
  for (const auto& s : States()) {
    for (const auto& r : s.ranges) {
      if (p >= r.from && p <= r.to) {
        if (!out.empty()) out += ", ";
        out += s.code;
        // Leaves only the range loop, so a state is named once and the scan goes on to others
        // sharing the prefix.
        break;
      }
    }
  }
  return out;
}

}  // namespace vol::edition

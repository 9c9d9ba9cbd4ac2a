// The list walker of the four modes: where each move leads, at both ends
// of a list and at the bounds of the skips, under each mode's rules.
#include "modes/walk.h"

#include <gtest/gtest.h>

#include <climits>
#include <optional>
#include <vector>

#include "base/key_codes.h"
#include "support/edition.h"
#include "support/headless.h"

namespace vol {
namespace {

constexpr WalkRules kPlain{.skips = true, .last_shows_again = false};
constexpr WalkRules kNames{.skips = true, .last_shows_again = true};
constexpr WalkRules kGeo{.skips = false, .last_shows_again = false};

TEST(Walk, WhereEachMoveLeads) {
  constexpr std::nullopt_t kNone = std::nullopt;  // the move does nothing
  const struct {
    Move move;
    int at, length;
    WalkRules rules;
    std::optional<int> to;
  } cases[] = {
      {Move::kFirst, 1, 500, kPlain, kNone},
      {Move::kFirst, 2, 500, kPlain, 1},
      {Move::kNext, 499, 500, kPlain, 500},
      {Move::kNext, 500, 500, kPlain, kNone},  // no wrap-around
      {Move::kPrevious, 1, 500, kPlain, kNone},
      {Move::kPrevious, 500, 500, kPlain, 499},
      {Move::kLast, 7, 500, kPlain, 500},
      {Move::kLast, 500, 500, kPlain, kNone},
      {Move::kLast, 500, 500, kNames, 500},  // NAME mode shows the last name again
      // A skip moves only when its target lies strictly before the last entry.
      {Move::kSkip10, 489, 500, kPlain, 499},
      {Move::kSkip10, 490, 500, kPlain, kNone},
      {Move::kSkip100, 399, 500, kPlain, 499},
      {Move::kSkip100, 400, 500, kPlain, kNone},
      {Move::kSkip10, 602, 613, kNames, 612},
      {Move::kSkip10, 603, 613, kNames, kNone},
      // A list shorter than the skip, and the largest list: no overflow.
      {Move::kSkip100, 1, 50, kPlain, kNone},
      {Move::kSkip100, INT_MAX - 101, INT_MAX, kPlain, INT_MAX - 1},
      {Move::kSkip10, INT_MAX, INT_MAX, kPlain, kNone},
      {Move::kNext, INT_MAX, INT_MAX, kPlain, kNone},
      // An empty list: only NAME mode's last moves (to 0, which the name
      // reader takes as name 1).
      {Move::kNext, 1, 0, kPlain, kNone},
      {Move::kLast, 1, 0, kPlain, kNone},
      {Move::kLast, 1, 0, kNames, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message()
                 << "move " << static_cast<int>(c.move) << " at " << c.at << " of " << c.length);
    EXPECT_EQ(MoveTarget(c.move, c.at, c.length, c.rules), c.to);
  }
}

// Where the moves lead at the bounds of each mode's list as the modes'
// own tests have it (they show that the mode walks by these).
TEST(Walk, AtTheBoundsOfEachModesList) {
  constexpr std::nullopt_t kNone = std::nullopt;
  struct Bound {
    Move move;
    int at;
    std::optional<int> to;
  };
  const struct {
    const char* mode;
    int length;
    WalkRules rules;
    std::vector<Bound> bounds;
  } lists[] = {
      {"ITEM mode, 500 items",
       500,
       kPlain,
       {{Move::kFirst, 500, 1},
        {Move::kNext, 1, 2},
        {Move::kPrevious, 2, 1},
        {Move::kLast, 1, 500},
        {Move::kSkip10, 495, kNone},
        {Move::kSkip10, 1, 11},
        {Move::kSkip100, 450, kNone},
        {Move::kSkip100, 1, 101}}},
      {"NAME mode, 150 names",
       150,
       kNames,
       {{Move::kSkip100, 49, 149},
        {Move::kSkip100, 50, kNone},
        {Move::kSkip10, 139, 149},
        {Move::kSkip10, 140, kNone},
        {Move::kSkip100, 1, 101}}},
      {"KEYWORD mode, the sample's 613 keywords",
       613,
       kPlain,
       {{Move::kSkip10, 602, 612},
        {Move::kSkip10, 603, kNone},
        {Move::kSkip10, 612, kNone},
        {Move::kSkip100, 512, 612},
        {Move::kSkip100, 513, kNone},
        {Move::kSkip100, 1, 101},
        {Move::kLast, 612, 613},
        {Move::kLast, 613, kNone},
        {Move::kNext, 613, kNone}}},
  };
  for (const auto& l : lists) {
    for (const Bound& b : l.bounds) {
      SCOPED_TRACE(::testing::Message()
                   << l.mode << ": move " << static_cast<int>(b.move) << " at " << b.at);
      EXPECT_EQ(MoveTarget(b.move, b.at, l.length, l.rules), b.to);
    }
  }
}

TEST(Walk, KeysOfTheMoves) {
  test::Headless h;
  BuildKeyTable(h.s);
  const struct {
    FunctionKey key;
    std::optional<Move> move, geo_move;
  } cases[] = {
      {kF1, std::nullopt, std::nullopt},  {kF2, Move::kFirst, Move::kFirst},
      {kF3, Move::kNext, Move::kNext},    {kF4, Move::kPrevious, Move::kPrevious},
      {kF5, Move::kLast, Move::kLast},    {kF6, std::nullopt, std::nullopt},
      {kF7, Move::kSkip10, std::nullopt}, {kF8, Move::kSkip100, std::nullopt},
      {kF9, std::nullopt, std::nullopt},  {kF10, std::nullopt, std::nullopt},
  };
  for (const auto& c : cases) {
    h.s.key = h.s.fkey[c.key];
    EXPECT_EQ(KeyMove(h.s, kPlain), c.move) << "F" << c.key;
    EXPECT_EQ(KeyMove(h.s, kGeo), c.geo_move) << "F" << c.key;
  }
  // Two keys read together are no function key, and so no move.
  h.s.key = h.s.fkey[kF3] + h.s.fkey[kF3];
  EXPECT_EQ(KeyMove(h.s, kPlain), std::nullopt);
}

// The keys terminal users know, in every mode alike; the function keys,
// and any other key, are none of them.
TEST(Walk, TheUsualKeysOfTheMoves) {
  test::Headless h;
  BuildKeyTable(h.s);
  const struct {
    std::string key;
    std::optional<Move> move;
  } cases[] = {
      {CursorKeyCode(CursorKey::kUp), Move::kPrevious},
      {CursorKeyCode(CursorKey::kDown), Move::kNext},
      {CursorKeyCode(CursorKey::kHome), Move::kFirst},
      {CursorKeyCode(CursorKey::kEnd), Move::kLast},
      {CursorKeyCode(CursorKey::kPgDn), Move::kSkip10},
      {CursorKeyCode(CursorKey::kPgUp), Move::kBack10},
      {CursorKeyCode(CursorKey::kUp, KeyMod::kCtrl), std::nullopt},
      {CursorKeyCode(CursorKey::kLeft), std::nullopt},
      {h.s.fkey[kF3], std::nullopt},
      {"k", std::nullopt},
  };
  for (const auto& c : cases) {
    h.s.key = c.key;
    EXPECT_EQ(UsualMove(h.s), c.move) << int(static_cast<unsigned char>(c.key.back()));
  }
}

}  // namespace
}  // namespace vol

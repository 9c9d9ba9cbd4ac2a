/*
 * Runs the key loop that the modes share, driven by a ModeKeys table. Each key is first turned
 * into a Move, by function key and then by cursor key; MoveTarget decides where that leads, and
 * the mode's show function paints the new entry. Keys that are no move go on to the mode's own
 * keys, the word search and F10, in that order.
 */
#include "modes/walk.h"

#include "base/key_codes.h"
#include "modes/show.h"
#include "modes/status.h"
#include "modes/word_search.h"
#include "screen/menus.h"
#include "screen/status_line.h"

namespace vol {

std::optional<Move> KeyMove(const State& s, WalkRules rules) {
  if (IsKey(s, kFirst)) return Move::kFirst;
  if (IsKey(s, kNext)) return Move::kNext;
  if (IsKey(s, kPrevious)) return Move::kPrevious;
  if (IsKey(s, kLast)) return Move::kLast;
  if (rules.skips && IsKey(s, kSkip10)) return Move::kSkip10;
  if (rules.skips && IsKey(s, kSkip100)) return Move::kSkip100;
  return std::nullopt;
}

std::optional<Move> UsualMove(const State& s) {
  static constexpr struct {
    CursorKey key;
    Move move;
  } kUsual[] = {{CursorKey::kUp, Move::kPrevious}, {CursorKey::kDown, Move::kNext},
                {CursorKey::kHome, Move::kFirst},  {CursorKey::kEnd, Move::kLast},
                {CursorKey::kPgDn, Move::kSkip10}, {CursorKey::kPgUp, Move::kBack10}};
  for (const auto& u : kUsual)
    if (s.key == CursorKeyCode(u.key)) return u.move;
  return std::nullopt;
}

std::optional<int> MoveTarget(Move move, int at, int length, WalkRules rules) {
  switch (move) {
    case Move::kFirst:
      if (at != 1) return 1;
      break;
    case Move::kNext:
      if (at < length) return at + 1;
      break;
    case Move::kPrevious:
      if (at > 1) return at - 1;
      break;
    case Move::kLast:
      // With last_shows_again, F5 on entry 316 of 316 returns 316, so the caller shows it again;
      // without it the result is none.
      if (at < length || rules.last_shows_again) return length;
      break;
    case Move::kSkip10:
      // In a list of 25, entry 14 goes to 24, but entry 15 stays, because 25 is the last entry.
      if (at < length - 10) return at + 10;  // at + 10 < length, without overflow
      break;
    case Move::kSkip100:
      if (at < length - 100) return at + 100;
      break;
    case Move::kBack10:
      // Entry 12 goes to 2; entry 11 stays, because its target would be the first entry.
      if (at > 11) return at - 10;  // at - 10 > 1, the mirror of a skip
      break;
  }
  return std::nullopt;
}

namespace {

const OwnKey* FindOwnKey(const State& s, std::span<const OwnKey> keys) {
  for (const OwnKey& own : keys) {
    if (IsKey(s, own.key)) return &own;
  }
  return nullptr;
}

}  // namespace

void RunMode(State& s, const ModeKeys& mode, void (*first)(State&)) {
  mode.show_menu(s.con, s.layout);
  if (mode.enter) mode.enter(s);
  if (first) first(s);
  // A click on a menu line is its key; the wheel goes to the next and the
  // previous entry.
  KeyLines lines = MenuKeyLines(s.layout);
  lines.wheel_down = kNext;
  lines.wheel_up = kPrevious;
  for (;;) {
    ShowModeMarker(s.con, s.layout.*mode.marker_row, s.layout.MarkerColumn);
    // The reader looks at the item each key brings.
    s.con.SetFocus(s.layout.ItemTextRow, s.layout.TextColumn);
    ShowStatus(s.con, mode.status ? mode.status(s) : std::string(), s.note);
    ReadKey(s, &lines);
    // Cleared only after the key has come, so a note set by one action stays on the status line
    // for just one wait.
    s.note.clear();
    UsualFunctionKeys(s);
    if (IsKey(s, kHelp)) {
      mode.show_help(s);
      DrawScreen(s);
      // DrawScreen paints the main menu, so the mode's own menu has to be put back after it.
      mode.show_menu(s.con, s.layout);
      continue;
    }
    auto move = KeyMove(s, mode.walk);
    if (!move) move = UsualMove(s);
    if (move) {
      if (const auto to = MoveTarget(*move, s.*mode.position, s.db.*mode.length, mode.walk)) {
        s.*mode.position = *to;
        mode.show(s);
      }
      // A move key ends here even when it leads nowhere. GEO mode's F7 and F8 can reach its own
      // keys only because KeyMove ignores them when skips is false.
      continue;
    }
    if (const OwnKey* own = FindOwnKey(s, mode.own_keys)) {
      own->action(s);
      continue;
    }
    if (s.key == kWordSearchKey) {
      WordSearchByEntry(s);
      continue;
    }
    if (s.key == kNextHitKey) {
      NextWordHit(s);
      continue;
    }
    if (IsKey(s, kReturn)) {
      s.key.clear();
      return;
    }
  }
}

}  // namespace vol

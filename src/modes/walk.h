// The one key loop of the four modes and the ordered-list walker in it:
// first, next, previous, last, skip 10 and skip 100 work alike in every
// mode, and what differs between the modes is written in their WalkRules.
#pragma once
#include <optional>
#include <span>

#include "base/key_read.h"
#include "base/state.h"

namespace vol {

// The keys that move through a mode's list.
constexpr FunctionKey kFirst = kF2;
constexpr FunctionKey kNext = kF3;
constexpr FunctionKey kPrevious = kF4;
constexpr FunctionKey kLast = kF5;
constexpr FunctionKey kFind = kF6;
constexpr FunctionKey kSkip10 = kF7;
constexpr FunctionKey kSkip100 = kF8;

// kBack10: ten entries back (PgUp).
enum class Move { kFirst, kNext, kPrevious, kLast, kSkip10, kSkip100, kBack10 };

struct WalkRules {
  // F7 and F8 skip 10 and 100 entries; GEO mode gives the two keys meanings
  // of its own.
  bool skips = true;
  // F5 on the last entry shows it again (NAME mode); elsewhere it does
  // nothing there.
  bool last_shows_again = false;
};

// The move the key variable asks for: F2 first, F3 next, F4 previous, F5
// last and, with skips, F7 skip 10 and F8 skip 100.
std::optional<Move> KeyMove(const State& s, WalkRules rules);
// The move of a key terminal users know: Up previous, Down next, Home
// first, End last, PgDn ten forward and PgUp ten back (in every mode, GEO's
// too, whose F7 and F8 mean other things).
std::optional<Move> UsualMove(const State& s);
// The entry `move` leads to from entry `at` of a list of `length` entries
// (1..length), or none when it does nothing there: no wrap-around, no
// clamping, and a skip moves only when its target lies before the last
// entry (ten back, only when it lies after the first).
std::optional<int> MoveTarget(Move move, int at, int length, WalkRules rules);

// A key that one mode gives a meaning of its own, and what it does.
struct OwnKey {
  FunctionKey key;
  void (*action)(State&);
};

// What makes one mode's key loop.
struct ModeKeys {
  void (*show_menu)(Console&, const Layout&);
  void (*enter)(State&);      // what entering shows after the menu, or null
  int Layout::*marker_row;    // the row of the mode's box
  void (*show_help)(State&);  // the mode's help pages
  WalkRules walk;
  int State::*position;   // the mode's position in its list
  int Database::*length;  // the length of its list (a count of the edition)
  void (*show)(State&);   // shows the entry at the position
  std::span<const OwnKey> own_keys;
  // The words of the status line: where the reader is (modes/status.h).
  std::string (*status)(const State&) = nullptr;
};

// Runs a mode: its menu and what entering shows, then the key loop: the
// mode marker, one key, then one of: F1 the help pages, the whole screen
// and the mode's menu again; a move through the list, showing the entry it
// leads to; one of the mode's own keys; F10, which empties the key variable
// and returns. Any other key does nothing.
// `first`, when given, is done once before the first key (the main menu's
// "/" opens ITEM mode with its word search).
void RunMode(State& s, const ModeKeys& mode, void (*first)(State&) = nullptr);

}  // namespace vol

#include "modes/name_mode.h"

#include <algorithm>

#include "base/text_order.h"
#include "help/help.h"
#include "modes/show.h"
#include "modes/status.h"
#include "modes/walk.h"
#include "screen/boxes.h"
#include "screen/menus.h"

namespace vol {

void ShowCurrentName(State& s) {
  ReadName(s);
  ShowNameBox(s.con, s.layout, s.current_name_text);
  s.current_item = s.fetched.item;
  ShowItem(s);
}

void NarrowName(State& s, const std::string& text, int lower, int upper) {
  int L = lower, U = upper;
  while (U - L > 1) {
    const int M = L + (U - L) / 2;
    s.current_name = M;
    ReadNameToCompare(s);
    if (text == s.current_name_text) {
      ShowCurrentName(s);
      return;
    }
    if (SortsBefore(text, s.current_name_text)) {
      U = M;
    } else {
      L = M;
    }
  }
  for (int j : {U, L}) {
    s.current_name = j;
    ReadNameToCompare(s);
    const std::string& t = s.current_name_text;
    if (BeginsWith(t, text) || SortsBefore(t, text)) {
      ShowNameBox(s.con, s.layout, s.current_name_text);
      s.current_item = s.fetched.item;
      ShowItem(s);
      return;
    }
    if (U == L) break;
  }
  // Neither candidate qualifies: the lower bound's name sorts after the text
  // without beginning with it. Show the name just before the text's place,
  // so the screen never stays on the input bar and the prompt.
  s.current_name = std::max(L - 1, 1);
  ShowCurrentName(s);
}

void FindName(State& s, const std::string& text) {
  const int R = s.db.alphabet_count;
  if (R < 1) return;
  const auto& row = s.db.alphabet;
  if (SortsBefore(text, row[1].prefix)) {
    s.current_name = row[1].first_name;
    ShowCurrentName(s);
    return;
  }
  if (SortsBefore(row[R].prefix, text)) {
    s.current_name = row[R].first_name;
    ShowCurrentName(s);
    return;
  }
  if (s.db.alphabet_ascending) {
    // The first row not before the text, found by halving: it holds the
    // text, or the text lies between it and the row before (the rows
    // around the text that the scans below would find).
    const int lo = FirstRowWhere(1, R, [&](int r) { return !SortsBefore(row[r].prefix, text); });
    if (text == row[lo].prefix) {
      s.current_name = row[lo].first_name;
      ShowCurrentName(s);
      return;
    }
    if (lo >= 2 && SortsBefore(text, row[lo].prefix)) {
      NarrowName(s, text, row[lo - 1].first_name, row[lo].first_name);
      return;
    }
    // A row that sorts with the text without being it: the scans decide.
  }
  for (int i = 1; i <= R; ++i) {
    if (text == row[i].prefix) {
      s.current_name = row[i].first_name;
      ShowCurrentName(s);
      return;
    }
  }
  for (int i = 2; i <= R; ++i) {
    if (SortsBefore(row[i - 1].prefix, text) && SortsBefore(text, row[i].prefix)) {
      NarrowName(s, text, row[i - 1].first_name, row[i].first_name);
      return;
    }
  }
}

int NextLetterName(const State& s, std::string_view first) {
  const int R = s.db.alphabet_count;
  const auto& row = s.db.alphabet;
  // The first character as an unsigned byte; an empty name counts as 0.
  const auto c0 = static_cast<uint8_t>(first.empty() ? '\0' : first[0]);
  // The current letter's rows start at the first row that begins with the
  // name's first character (an empty name belongs to row 1's letter).
  int start = 0;
  if (s.db.alphabet_ascending) {
    // In text order the empty prefixes come first and the rest follow by
    // their first byte, so both rows the scans below look for can be found
    // by halving.
    const int i = FirstRowWhere(1, R + 1, [&](int r) {
      return !row[r].prefix.empty() && !SortsBefore(row[r].prefix, first);
    });
    if (i <= R && BeginsWith(row[i].prefix, first)) start = i;
  } else {
    for (int i = 1; i <= R; ++i) {
      if (!row[i].prefix.empty() && BeginsWith(row[i].prefix, first)) {
        start = i;
        break;
      }
    }
  }
  // The next letter is the first later row with another first character;
  // the end row carries the last name's first character and so belongs to
  // the last letter. From the last letter F9 goes back to name 1.
  if (s.db.alphabet_ascending) {
    // Every later row begins with the same byte or a greater one.
    const uint8_t c = start > 0 ? static_cast<uint8_t>(row[start].prefix[0]) : c0;
    const int i = FirstRowWhere(start + 1, R + 1, [&](int r) {
      return !row[r].prefix.empty() && static_cast<uint8_t>(row[r].prefix[0]) > c;
    });
    return i <= R ? row[i].first_name : 1;
  }
  for (int i = start + 1; i <= R; ++i) {
    const std::string& p = row[i].prefix;
    if (p.empty()) continue;
    const bool next = start > 0 ? p[0] != row[start].prefix[0] : static_cast<uint8_t>(p[0]) > c0;
    if (next) return row[i].first_name;
  }
  return 1;
}

void NextAlphabetLetter(State& s) {
  if (s.current_name < 1) s.current_name = 1;
  ReadName(s);
  const int from = s.current_name;
  s.current_name = NextLetterName(s, std::string_view(s.current_name_text).substr(0, 1));
  if (s.current_name < from) s.note = "Back to the first name";
  ShowCurrentName(s);
}

namespace {

constexpr FunctionKey kNextLetter = kF9;

// F6: the find entry in the NAME box; an empty entry shows the name of
// before the entry again.
void FindNameByEntry(State& s) {
  const int saved = s.current_name;
  s.con.SetStatus(kFindHint);
  std::string text = FindEntry(s.con, s.layout, s.layout.NameRow, kNamePrompt, true);
  if (!text.empty()) {
    FindName(s, text);
    // Where no name begins with the text the find shows a neighbour: say so.
    if (!BeginsWith(s.current_name_text, text))
      s.note = "No name begins with " + Quoted(text) + "; the nearest is shown";
  } else {
    s.current_name = saved;
    ShowCurrentName(s);
  }
}

constexpr OwnKey kNameOwnKeys[] = {{kFind, FindNameByEntry}, {kNextLetter, NextAlphabetLetter}};

constexpr ModeKeys kNameKeys{ShowNameMenu,
                             ShowCurrentName,
                             &Layout::NameRow,
                             ShowNameHelpPage,
                             {.skips = true, .last_shows_again = true},
                             &State::current_name,
                             &Database::number_of_names,
                             ShowCurrentName,
                             kNameOwnKeys,
                             NameStatus};

}  // namespace

void NameMode(State& s) { RunMode(s, kNameKeys); }

}  // namespace vol

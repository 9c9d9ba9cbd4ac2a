#include "modes/name_mode.h"

#include <algorithm>

#include "db/names.h"
#include "help/help.h"
#include "modes/show.h"
#include "screen/boxes.h"
#include "screen/menus.h"
#include "base/key_read.h"
#include "base/text_order.h"

namespace vol {

void ShowCurrentName(State& s) {
  ReadName(s);
  ShowNameBox(s, s.current_name_text);
  s.current_item = s.fetched_item;
  ShowItem(s);
}

void NarrowName(State& s, const std::string& text, int lower, int upper) {
  int L = lower, U = upper;
  while (U - L > 1) {
    const int M = L + (U - L) / 2;
    s.current_name = M;
    ReadName(s);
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
    ReadName(s);
    const std::string& t = s.current_name_text;
    if (BeginsWith(t, text) || SortsBefore(t, text)) {
      ShowNameBox(s, s.current_name_text);
      s.current_item = s.fetched_item;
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
  const int R = s.alphabet_count;
  if (R < 1) return;
  const auto& row = s.alphabet;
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

void NextAlphabetLetter(State& s) {
  if (s.current_name < 1) s.current_name = 1;
  ReadName(s);
  const std::string first = s.current_name_text.substr(0, 1);
  const int R = s.alphabet_count;
  const auto& row = s.alphabet;
  // The current letter's rows start at the first row that begins with the
  // name's first character (an empty name belongs to row 1's letter).
  int start = 0;
  for (int i = 1; i <= R; ++i) {
    if (!row[i].prefix.empty() && BeginsWith(row[i].prefix, first)) {
      start = i;
      break;
    }
  }
  // The next letter is the first later row with another first character;
  // the end row carries the last name's first character and so belongs to
  // the last letter. From the last letter F9 goes back to name 1.
  int target = 1;
  for (int i = start + 1; i <= R; ++i) {
    const std::string& p = row[i].prefix;
    if (p.empty()) continue;
    const bool next = start > 0 ? p[0] != row[start].prefix[0]
                                : static_cast<uint8_t>(p[0]) > static_cast<uint8_t>(first[0]);
    if (next) {
      target = row[i].first_name;
      break;
    }
  }
  s.current_name = target;
  ShowCurrentName(s);
}

void NameMode(State& s) {
  ShowNameMenu(s);
  ShowCurrentName(s);
  for (;;) {
    ShowModeMarker(s, s.layout.NameRow, s.layout.MarkerColumn);
    ReadKey(s);
    const int n = s.current_name;
    const int N = s.number_of_names;
    if (IsKey(s, 1)) {
      ShowNameHelpPage(s);
      DrawScreen(s);
      ShowNameMenu(s);
    } else if (IsKey(s, 2)) {
      if (n != 1) {
        s.current_name = 1;
        ShowCurrentName(s);
      }
    } else if (IsKey(s, 3)) {
      if (n < N) {
        s.current_name = n + 1;
        ShowCurrentName(s);
      }
    } else if (IsKey(s, 4)) {
      if (n > 1) {
        s.current_name = n - 1;
        ShowCurrentName(s);
      }
    } else if (IsKey(s, 5)) {
      s.current_name = N;
      ShowCurrentName(s);
    } else if (IsKey(s, 6)) {
      const int saved = s.current_name;
      std::string text = FindEntry(s, s.layout.NameRow, kNamePrompt, true);
      if (!text.empty()) {
        FindName(s, text);
      } else {
        s.current_name = saved;
        ShowCurrentName(s);
      }
    } else if (IsKey(s, 7)) {
      if (n < N - 10) {
        s.current_name = n + 10;
        ShowCurrentName(s);
      }
    } else if (IsKey(s, 8)) {
      if (n < N - 100) {
        s.current_name = n + 100;
        ShowCurrentName(s);
      }
    } else if (IsKey(s, 9)) {
      NextAlphabetLetter(s);
    } else if (IsKey(s, 10)) {
      s.key.clear();
      return;
    }
  }
}

}  // namespace vol

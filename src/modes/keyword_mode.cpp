#include "modes/keyword_mode.h"

#include "base/text_order.h"
#include "help/help.h"
#include "modes/show.h"
#include "modes/status.h"
#include "modes/walk.h"
#include "screen/boxes.h"
#include "screen/menus.h"
#include "tables/tables.h"

namespace vol {

void ShowCurrentKeyword(State& s) {
  LoadKeywordItems(s);
  ShowKeywordBoxOf(s);
  s.current_item = s.db.keywords[s.current_keyword].first_item;
  ShowItem(s);
}

void FindKeyword(State& s, const std::string& text) {
  int found = s.db.number_of_keywords;
  if (s.db.keywords_ascending) {
    // The rows before the first one that does not sort before the text
    // neither begin with it nor sort after it, so the scan below would pass
    // them all: find that row by halving and decide as the scan does there.
    const int lo = FirstKeywordNotBefore(s.db, text);
    if (lo <= s.db.number_of_keywords) {
      found = BeginsWith(s.db.keywords[lo].keyword, text) ? lo : (lo - 1 < 1 ? 1 : lo - 1);
    }
    s.current_keyword = found;
    LoadKeywordItems(s);
    ShowKeywordBoxOf(s);
    return;
  }
  for (int j = 1; j <= s.db.number_of_keywords; ++j) {
    const std::string& k = s.db.keywords[j].keyword;
    if (BeginsWith(k, text)) {
      found = j;
      break;
    }
    if (SortsBefore(text, k)) {
      found = j - 1 < 1 ? 1 : j - 1;
      break;
    }
  }
  s.current_keyword = found;
  LoadKeywordItems(s);
  ShowKeywordBoxOf(s);
}

void NextKeywordItem(State& s) {
  if (s.keyword_list.count < 1) return;  // no keyword, no list to walk
  if (s.keyword_list.count > s.keyword_list.position) {
    ++s.keyword_list.position;
  } else {
    s.keyword_list.position = 1;
    s.note = "Back to the first item of " + s.keyword_list.keyword;
  }
  s.current_item = s.keyword_list.items[s.keyword_list.position];
  ShowItem(s);
}

namespace {

constexpr FunctionKey kNextKeywordItem = kF9;

// F6: the find entry over the KEYWORD box; an empty entry shows the keyword
// of before the entry again. Either way the keyword's first item follows.
void FindKeywordByEntry(State& s) {
  const int saved = s.current_keyword;
  s.con.SetStatus(kFindHint);
  std::string text = FindEntry(s.con, s.layout, s.layout.KeywordRow, kKeywordPrompt, false);
  if (!text.empty()) {
    FindKeyword(s, text);
    // Which keywords the text matched: how many begin with it, or none (the
    // find then shows a neighbour).
    int begin = 0;
    for (int j = s.current_keyword;
         j <= s.db.number_of_keywords && BeginsWith(s.db.keywords[j].keyword, text); ++j)
      ++begin;
    if (begin == 0) {
      s.note = "No keyword begins with " + Quoted(text) + "; the nearest is shown";
    } else if (begin > 1) {
      s.note =
          std::to_string(begin) + " keywords begin with " + Quoted(text) + "; the first is shown";
    }
  } else {
    s.current_keyword = saved;
  }
  ShowCurrentKeyword(s);
}

// Entering: the KEYWORD box already shows the current keyword, so only its
// first item is shown; the list and its position stay as they are.
void ShowFirstItem(State& s) {
  s.current_item = s.db.keywords[s.current_keyword].first_item;
  ShowItem(s);
}

constexpr OwnKey kKeywordOwnKeys[] = {{kFind, FindKeywordByEntry},
                                      {kNextKeywordItem, NextKeywordItem}};

constexpr ModeKeys kKeywordKeys{ShowKeywordMenu,
                                ShowFirstItem,
                                &Layout::KeywordRow,
                                ShowKeywordHelpPage,
                                {.skips = true, .last_shows_again = false},
                                &State::current_keyword,
                                &Database::number_of_keywords,
                                ShowCurrentKeyword,
                                kKeywordOwnKeys,
                                KeywordStatus};

}  // namespace

void KeywordMode(State& s) { RunMode(s, kKeywordKeys); }

}  // namespace vol

#include "modes/keyword_mode.h"

#include "db/postings.h"
#include "help/help.h"
#include "modes/show.h"
#include "screen/boxes.h"
#include "screen/menus.h"
#include "base/key_read.h"
#include "base/text_order.h"

namespace vol {

void ShowCurrentKeyword(State& s) {
  LoadKeywordItems(s);
  ShowKeywordBox(s, s.current_keyword_text, s.keyword_count);
  s.current_item = s.keywords[s.current_keyword].first_item;
  ShowItem(s);
}

void FindKeyword(State& s, const std::string& text) {
  int found = s.number_of_keywords;
  if (s.keywords_ascending) {
    // The rows before the first one that does not sort before the text
    // neither begin with it nor sort after it, so the scan below would pass
    // them all: find that row by halving and decide as the scan does there.
    int lo = 1, hi = s.number_of_keywords + 1;
    while (lo < hi) {
      int mid = lo + (hi - lo) / 2;
      if (SortsBefore(s.keywords[mid].keyword, text)) {
        lo = mid + 1;
      } else {
        hi = mid;
      }
    }
    if (lo <= s.number_of_keywords) {
      found = BeginsWith(s.keywords[lo].keyword, text) ? lo : (lo - 1 < 1 ? 1 : lo - 1);
    }
    s.current_keyword = found;
    LoadKeywordItems(s);
    ShowKeywordBox(s, s.current_keyword_text, s.keyword_count);
    return;
  }
  for (int j = 1; j <= s.number_of_keywords; ++j) {
    const std::string& k = s.keywords[j].keyword;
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
  ShowKeywordBox(s, s.current_keyword_text, s.keyword_count);
}

void NextKeywordItem(State& s) {
  if (s.keyword_count > s.keyword_position) {
    ++s.keyword_position;
  } else {
    s.keyword_position = 1;
  }
  s.current_item = s.keyword_items[s.keyword_position];
  ShowItem(s);
}

void KeywordMode(State& s) {
  ShowKeywordMenu(s);
  s.current_item = s.keywords[s.current_keyword].first_item;
  ShowItem(s);
  for (;;) {
    ShowModeMarker(s, s.layout.KeywordRow, s.layout.MarkerColumn);
    ReadKey(s);
    const int k = s.current_keyword;
    const int K = s.number_of_keywords;
    auto go = [&](int target) {
      s.current_keyword = target;
      ShowCurrentKeyword(s);
    };
    if (IsKey(s, 1)) {
      ShowKeywordHelpPage(s);
      DrawScreen(s);
      ShowKeywordMenu(s);
    } else if (IsKey(s, 2)) {
      if (k != 1) go(1);
    } else if (IsKey(s, 3)) {
      if (k < K) go(k + 1);
    } else if (IsKey(s, 4)) {
      if (k > 1) go(k - 1);
    } else if (IsKey(s, 5)) {
      if (k < K) go(K);
    } else if (IsKey(s, 6)) {
      const int saved = s.current_keyword;
      std::string text = FindEntry(s, s.layout.KeywordRow, kKeywordPrompt, false);
      if (!text.empty()) {
        FindKeyword(s, text);
      } else {
        s.current_keyword = saved;
      }
      ShowCurrentKeyword(s);
    } else if (IsKey(s, 7)) {
      if (k + 10 < K) go(k + 10);
    } else if (IsKey(s, 8)) {
      if (k + 100 < K) go(k + 100);
    } else if (IsKey(s, 9)) {
      NextKeywordItem(s);
    } else if (IsKey(s, 10)) {
      s.key.clear();
      return;
    }
  }
}

}  // namespace vol

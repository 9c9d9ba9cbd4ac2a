#include "modes/word_search.h"

#include <algorithm>

#include "db/items.h"
#include "db/word_search.h"
#include "modes/show.h"
#include "modes/status.h"
#include "screen/menus.h"

namespace vol {
namespace {

// Every item that holds the words, in storage order: one reading of the
// items, kept for the "n" that follow.
std::vector<int> ItemsWithWords(State& s, const std::vector<std::string>& words) {
  std::vector<int> hits;
  ItemRead r;
  for (int m = 1; m <= s.db.number_of_items; ++m) {
    ReadItemNumber(s.db, m, r);
    if (ItemHoldsWords(r.text, words)) hits.push_back(m);
  }
  return hits;
}

// The words as the note quotes them: folded, blanks between.
std::string WordsQuoted(const std::vector<std::string>& words) {
  std::string out;
  for (const std::string& w : words) out += (out.empty() ? "" : " ") + w;
  return Quoted(out);
}

}  // namespace

void NextWordHit(State& s) {
  WordSearch& w = s.word_search;
  if (w.words.empty()) return;
  const std::string what = WordsQuoted(w.words);
  if (w.hits.empty()) {
    s.note = "No item holds " + what;
    ShowItem(s);  // the item of before the search, and its box again
    return;
  }
  // The first hit after the item shown; past the last, the first again.
  auto next = std::upper_bound(w.hits.begin(), w.hits.end(), s.current_item);
  const bool again = next == w.hits.end();
  if (again) next = w.hits.begin();
  s.current_item = *next;
  ShowItem(s);
  const int of = static_cast<int>(w.hits.size());
  s.note = OfText(static_cast<int>(next - w.hits.begin()) + 1, of) +
           (of == 1 ? " item with " : " items with ") + what +
           (again ? "; from the first again" : "");
}

void WordSearchByEntry(State& s) {
  s.con.SetStatus("Find words: Enter goes, Esc clears the line");
  const std::string typed = WordFindEntry(s.con, s.layout);
  std::vector<std::string> words = SearchWords(typed);
  // Enter alone goes on with the last search.
  if (!words.empty() && words != s.word_search.words) {
    s.word_search.words = std::move(words);
    s.word_search.hits = ItemsWithWords(s, s.word_search.words);
  }
  if (s.word_search.words.empty()) {
    ShowItem(s);  // nothing typed, and no search before: the item again
    return;
  }
  NextWordHit(s);
}

}  // namespace vol

#include "term/notice.h"

#include <algorithm>
#include <map>

namespace vol::term {
namespace {

std::vector<std::string> Words(const std::string& text) {
  std::vector<std::string> words;
  size_t i = 0;
  while (i < text.size()) {
    size_t j = text.find(' ', i);
    if (j == std::string::npos) j = text.size();
    if (j > i) words.push_back(text.substr(i, j - i));
    i = j + 1;
  }
  return words;
}

// Fills lines of at most width characters, word by word (every word fits).
std::vector<std::string> Fill(const std::vector<std::string>& words, size_t width) {
  std::vector<std::string> lines;
  for (const auto& w : words) {
    if (!lines.empty() && lines.back().size() + 1 + w.size() <= width)
      lines.back() += " " + w;
    else
      lines.push_back(w);
  }
  return lines;
}

bool EndsWithOneWord(const std::vector<std::string>& lines) {
  return lines.size() > 1 && lines.back().find(' ') == std::string::npos;
}

// The words in at most max_lines lines of at most width characters, as even
// as their number allows and with no word alone on the last line; empty
// when there is no such layout.
std::vector<std::string> Layout(const std::vector<std::string>& words, int max_lines, int width) {
  size_t longest = 0, total = 0;
  for (const auto& w : words) {
    longest = std::max(longest, w.size());
    total += w.size() + 1;
  }
  if (words.empty() || max_lines < 1 || longest > static_cast<size_t>(width)) return {};
  // Narrower lines are never fewer. For each number of lines, the narrowest
  // width that gives it evens them out; the fewest lines that end with more
  // than one word win.
  std::map<size_t, std::vector<std::string>> narrowest;
  for (size_t w = std::min(static_cast<size_t>(width), total); w >= longest && w > 0; --w) {
    std::vector<std::string> lines = Fill(words, w);
    if (lines.size() > static_cast<size_t>(max_lines)) break;
    narrowest[lines.size()] = std::move(lines);
  }
  for (auto& [count, lines] : narrowest)
    if (!EndsWithOneWord(lines)) return lines;
  return {};
}

}  // namespace

std::vector<std::string> NoticeTexts(int rows, int cols) {
  const std::string has = std::to_string(cols) + "x" + std::to_string(rows);
  return {
      "Volantis needs a terminal of at least 80 columns and 24 rows; this one has " +
          std::to_string(cols) + " columns and " + std::to_string(rows) +
          " rows. Make the window larger, or press F10 to leave.",
      "Volantis needs at least 80x24; this terminal is " + has +
          ". Make it larger, or press F10 to leave.",
      "Needs 80x24, has " + has + ". F10 leaves.",
      "80x24",
  };
}

std::vector<std::string> NoticeLines(int rows, int cols) {
  for (const auto& t : NoticeTexts(rows, cols)) {
    std::vector<std::string> lines = Layout(Words(t), rows, cols);
    if (!lines.empty()) return lines;
  }
  return {};
}

}  // namespace vol::term

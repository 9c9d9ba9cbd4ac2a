// The search for words in an item's display lines, as the browser's word
// search (/) and `volantis-edition query --text` both make it: the same
// folding, the same words, the same test, so that both find the same items.
#pragma once
#include <string>
#include <string_view>
#include <vector>

namespace vol {

// A code page 437 byte as the search compares it: letters in capitals, an
// accented letter as its plain capital where the code page has one
// ("\x82" é as "E", "\xa4" ñ as "N"), byte 0 (drawn as a blank) as a blank;
// every other byte as it is.
unsigned char FoldForText(unsigned char b);
// The bytes of a text, each folded.
std::string FoldedText(std::string_view bytes);
// True for the bytes a word is made of, after folding: the letters (with
// those of the code page that have no plain capital, Æ and ß) and digits.
bool TextWordByte(unsigned char b);
// The words of a search as typed: folded, split at blanks.
std::vector<std::string> SearchWords(std::string_view typed);
// True when some display line holds `word` (folded) at the start of one of
// its words: at the start of the line or after a byte that is no letter or
// digit.
bool LinesHoldWord(const std::vector<std::string>& folded_lines, std::string_view word);
// True when the display lines of an item's expanded text hold every word.
bool ItemHoldsWords(std::string_view text, const std::vector<std::string>& words);

}  // namespace vol

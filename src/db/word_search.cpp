#include "db/word_search.h"

#include <array>
#include <cstdint>
#include <utility>

#include "db/item_text.h"

namespace vol {
namespace {

// Code page 437 letters with accents, and the plain capital each stands for.
constexpr std::array<std::pair<uint8_t, char>, 30> kAccented = {{
    {0x80, 'C'}, {0x81, 'U'}, {0x82, 'E'}, {0x83, 'A'}, {0x84, 'A'}, {0x85, 'A'},
    {0x86, 'A'}, {0x87, 'C'}, {0x88, 'E'}, {0x89, 'E'}, {0x8A, 'E'}, {0x8B, 'I'},
    {0x8C, 'I'}, {0x8D, 'I'}, {0x8E, 'A'}, {0x8F, 'A'}, {0x90, 'E'}, {0x93, 'O'},
    {0x94, 'O'}, {0x95, 'O'}, {0x96, 'U'}, {0x97, 'U'}, {0x98, 'Y'}, {0x99, 'O'},
    {0x9A, 'U'}, {0xA0, 'A'}, {0xA1, 'I'}, {0xA2, 'O'}, {0xA3, 'U'}, {0xA4, 'N'},
}};

constexpr std::array<unsigned char, 256> kFold = [] {
  std::array<unsigned char, 256> f{};
  for (int b = 0; b < 256; ++b) f[b] = static_cast<unsigned char>(b);
  for (int b = 'a'; b <= 'z'; ++b) f[b] = static_cast<unsigned char>(b - 'a' + 'A');
  for (auto [accented, plain] : kAccented) f[accented] = static_cast<unsigned char>(plain);
  f[0xA5] = 'N';   // Ñ
  f[0x91] = 0x92;  // æ has no plain letter: its capital Æ
  f[0] = ' ';      // drawn as a blank
  return f;
}();

// Letters and digits after folding: what a word is made of. The letters of
// the code page without a plain capital (Æ, ß) count as letters.
constexpr std::array<bool, 256> kWordByte = [] {
  std::array<bool, 256> w{};
  for (int b = '0'; b <= '9'; ++b) w[b] = true;
  for (int b = 'A'; b <= 'Z'; ++b) w[b] = true;
  w[0x92] = w[0xE1] = true;
  return w;
}();

}  // namespace

unsigned char FoldForText(unsigned char b) { return kFold[b]; }
bool TextWordByte(unsigned char b) { return kWordByte[b]; }

std::string FoldedText(std::string_view bytes) {
  std::string out(bytes);
  for (char& c : out) c = static_cast<char>(kFold[static_cast<unsigned char>(c)]);
  return out;
}

std::vector<std::string> SearchWords(std::string_view typed) {
  const std::string folded = FoldedText(typed);
  std::vector<std::string> words;
  for (size_t at = 0; at < folded.size();) {
    const size_t blank = folded.find(' ', at);
    const size_t end = blank == std::string::npos ? folded.size() : blank;
    if (end > at) words.push_back(folded.substr(at, end - at));
    at = end + 1;
  }
  return words;
}

bool LinesHoldWord(const std::vector<std::string>& folded_lines, std::string_view word) {
  if (word.empty()) return true;
  for (const std::string& line : folded_lines) {
    for (size_t p = line.find(word); p != std::string::npos; p = line.find(word, p + 1)) {
      if (p == 0 || !kWordByte[static_cast<unsigned char>(line[p - 1])]) return true;
    }
  }
  return false;
}

bool ItemHoldsWords(std::string_view text, const std::vector<std::string>& words) {
  std::vector<std::string> folded;
  for (const std::string& line : ItemLines(text)) folded.push_back(FoldedText(line));
  for (const std::string& w : words)
    if (!LinesHoldWord(folded, w)) return false;
  return true;
}

}  // namespace vol

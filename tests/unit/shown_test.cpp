// Bytes from outside as messages show them: in a UTF-8 locale a printable
// character as itself, everything that could act on a terminal or reorder
// the line as \xNN; outside UTF-8 every byte beyond ASCII as \xNN.
#include "base/shown.h"

#include <gtest/gtest.h>

#include <clocale>
#include <string>

namespace vol {
namespace {

// Sets LC_CTYPE for the scope of a test.
struct CharacterLocale {
  std::string was;
  explicit CharacterLocale(const char* name) : was(std::setlocale(LC_CTYPE, nullptr)) {
    ok = std::setlocale(LC_CTYPE, name) != nullptr;
  }
  ~CharacterLocale() { std::setlocale(LC_CTYPE, was.c_str()); }
  bool ok = false;
};

struct Case {
  const char* what;
  std::string in, shown;
};

TEST(EscapeBytes, InAUtf8LocalePrintableCharactersStay) {
  CharacterLocale utf8("C.UTF-8");
  ASSERT_TRUE(utf8.ok);
  const Case cases[] = {
      {"ASCII", "abc 1~", "abc 1~"},
      {"euro", "\xE2\x82\xAC", "\xE2\x82\xAC"},
      {"e acute and a box line", "\xC3\xA9\xE2\x95\x90", "\xC3\xA9\xE2\x95\x90"},
      {"CJK and an emoji", "\xE4\xB8\xAD\xF0\x9F\x98\x80", "\xE4\xB8\xAD\xF0\x9F\x98\x80"},
      {"C0 controls", std::string("\x1B[2J\x07\x00\n", 7), "\\x1B[2J\\x07\\x00\\x0A"},
      {"DEL", "\x7F", "\\x7F"},
      {"C1 CSI", "\xC2\x9B", "\\xC2\\x9B"},
      {"C1 NEL", "\xC2\x85x", "\\xC2\\x85x"},
      {"right-to-left override",
       "a\xE2\x80\xAE"
       "b",
       "a\\xE2\\x80\\xAEb"},
      {"left-to-right embedding", "\xE2\x80\xAA", "\\xE2\\x80\\xAA"},
      {"first strong isolate", "\xE2\x81\xA8", "\\xE2\\x81\\xA8"},
      {"right-to-left mark", "\xE2\x80\x8F", "\\xE2\\x80\\x8F"},
      {"Arabic letter mark", "\xD8\x9C", "\\xD8\\x9C"},
      {"cut character",
       "\xE2\x82"
       "x",
       "\\xE2\\x82x"},
      {"cut at the end", "\xE2\x82", "\\xE2\\x82"},
      {"stray continuation", "\x80\xBF", "\\x80\\xBF"},
      {"overlong slash", "\xC0\xAF", "\\xC0\\xAF"},
      {"overlong three bytes", "\xE0\x80\xAF", "\\xE0\\x80\\xAF"},
      {"surrogate", "\xED\xA0\x80", "\\xED\\xA0\\x80"},
      {"past U+10FFFF", "\xF4\x90\x80\x80", "\\xF4\\x90\\x80\\x80"},
      {"Latin-1 byte", "caf\xE9", "caf\\xE9"},
  };
  for (const Case& c : cases) EXPECT_EQ(EscapeBytes(c.in), c.shown) << c.what;
}

TEST(EscapeBytes, OutsideUtf8EveryByteBeyondAsciiIsEscaped) {
  CharacterLocale plain("C");
  ASSERT_TRUE(plain.ok);
  EXPECT_EQ(EscapeBytes("\xE2\x82\xAC"
                        "a\x1B"),
            "\\xE2\\x82\\xACa\\x1B");
  EXPECT_EQ(EscapeBytes("\xC3\xA9"), "\\xC3\\xA9");
}

}  // namespace
}  // namespace vol

// The one UTF-8 decoder: each kind of byte run it meets, as a table.
#include "base/utf8.h"

#include <gtest/gtest.h>

#include <string>

namespace vol {
namespace {

// Checks decoding, stepping and encoding of UTF-8 against one another. A table feeds DecodeUtf8
// one byte run per row and compares status, code point and length; a row that is no character
// expects code point 0. The second test walks one mixed string with NextUtf8, whose position
// carries over from call to call, so its steps depend on their order. The last encodes with
// AppendUtf8 and decodes the result.
TEST(Utf8, DecodesEachFormAndNamesEachFault) {
  struct Case {
    const char* what;
    // A string made from a plain literal ends at its first zero byte, so the NUL row builds its
    // one byte by count.
    std::string bytes;
    Utf8Char::Status status;
    char32_t cp;
    // The bytes taken, not the size of the input: C3 A9 followed by x is three bytes and expects
    // 2.
    size_t length;
  };
  const Case cases[] = {
      {"ASCII", "A", Utf8Char::kChar, 'A', 1},
      {"NUL", std::string(1, '\0'), Utf8Char::kChar, 0, 1},
      {"two bytes, the least", "\xc2\x80", Utf8Char::kChar, 0x80, 2},
      {"two bytes, e acute", "\xc3\xa9x", Utf8Char::kChar, 0xE9, 2},
      {"three bytes, the least", "\xe0\xa0\x80", Utf8Char::kChar, 0x800, 3},
      {"three bytes, euro", "\xe2\x82\xac", Utf8Char::kChar, 0x20AC, 3},
      {"four bytes, the least", "\xf0\x90\x80\x80", Utf8Char::kChar, 0x10000, 4},
      {"four bytes, the last code point", "\xf4\x8f\xbf\xbf", Utf8Char::kChar, 0x10FFFF, 4},
      {"overlong S in two bytes", "\xc1\x93", Utf8Char::kOverlong, 0, 2},
      {"overlong NUL in two bytes", "\xc0\x80", Utf8Char::kOverlong, 0, 2},
      {"overlong slash in three bytes", "\xe0\x80\xaf", Utf8Char::kOverlong, 0, 3},
      {"overlong in four bytes", "\xf0\x8f\xbf\xbf", Utf8Char::kOverlong, 0, 4},
      {"first surrogate", "\xed\xa0\x80", Utf8Char::kSurrogate, 0, 3},
      {"last surrogate", "\xed\xbf\xbf", Utf8Char::kSurrogate, 0, 3},
      {"just past U+10FFFF", "\xf4\x90\x80\x80", Utf8Char::kTooLarge, 0, 4},
      {"F5 lead", "\xf5\x80\x80\x80", Utf8Char::kTooLarge, 0, 4},
      {"a stray continuation byte", "\x80", Utf8Char::kBroken, 0, 1},
      {"F8 begins nothing", "\xf8\x88\x80\x80\x80", Utf8Char::kBroken, 0, 1},
      {"FF begins nothing", "\xff", Utf8Char::kBroken, 0, 1},
      // The byte that breaks a character may begin the next one: not taken.
      {"a missing continuation byte",
       "\xe2\x82"
       "A",
       Utf8Char::kBroken, 0, 2},
      {"a lead after a lead", "\xc3\xc3\xa9", Utf8Char::kBroken, 0, 1},
      {"cut short after one byte", "\xe2", Utf8Char::kShort, 0, 1},
      {"cut short after three bytes", "\xf0\x9f\x98", Utf8Char::kShort, 0, 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const Utf8Char got = DecodeUtf8(c.bytes);
    EXPECT_EQ(got.status, c.status) << Utf8Fault(got.status);
    EXPECT_EQ(got.cp, c.cp);
    EXPECT_EQ(got.length, c.length);
  }
}

// NextUtf8 moves past a character, or past one byte of what is none.
TEST(Utf8, NextMovesPastACharacterOrOneByte) {
  // By offset: a at 0, C3 A9 at 1, the overlong C1 93 at 3, z at 5; six bytes in all.
  const std::string s = "a\xc3\xa9\xc1\x93z";
  size_t pos = 0;
  char32_t cp = 0;
  EXPECT_TRUE(NextUtf8(s, pos, cp));
  EXPECT_EQ(cp, U'a');
  EXPECT_TRUE(NextUtf8(s, pos, cp));
  EXPECT_EQ(cp, 0xE9u);
  EXPECT_EQ(pos, 3u);
  // DecodeUtf8 gives an overlong pair length 2, yet NextUtf8 goes on by one byte only, from 3 to
  // 4, so 93 fails on its own next.
  EXPECT_FALSE(NextUtf8(s, pos, cp));
  EXPECT_EQ(pos, 4u);
  EXPECT_FALSE(NextUtf8(s, pos, cp));  // the 0x93 alone
  EXPECT_TRUE(NextUtf8(s, pos, cp));
  EXPECT_EQ(cp, U'z');
  EXPECT_EQ(pos, s.size());
}

// Every code point written by AppendUtf8 reads back as itself.
TEST(Utf8, AppendReadsBack) {
  // The values stand on both sides of each change of length (7F and 80, 7FF and 800, FFFF and
  // 10000) and of the surrogate gap, D7FF and E000.
  for (char32_t cp : {U'\0', U'A', char32_t{0x7F}, char32_t{0x80}, char32_t{0x7FF}, char32_t{0x800},
                      char32_t{0xD7FF}, char32_t{0xE000}, char32_t{0xFFFF}, char32_t{0x10000},
                      char32_t{0x10FFFF}}) {
    std::string s;
    AppendUtf8(s, cp);
    const Utf8Char c = DecodeUtf8(s);
    EXPECT_EQ(c.status, Utf8Char::kChar) << static_cast<unsigned>(cp);
    EXPECT_EQ(c.cp, cp);
    // Equal lengths show that the one character is all that was appended.
    EXPECT_EQ(c.length, s.size());
  }
}

}  // namespace
}  // namespace vol

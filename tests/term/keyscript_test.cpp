// The key notation of --print-screen.
#include "base/keyscript.h"

#include <gtest/gtest.h>

#include "base/console.h"
#include "base/device.h"
#include "base/key_codes.h"

namespace vol {
namespace {

std::string F(int n, KeyMod mod = KeyMod::kNone) { return FunctionKeyCode(n, mod); }
std::string Cur(CursorKey k, KeyMod mod = KeyMod::kNone) { return CursorKeyCode(k, mod); }

std::vector<KeyArrival> Parse(std::string_view s) {
  std::vector<KeyArrival> a;
  std::string err;
  EXPECT_TRUE(ParseKeyScript(s, &a, &err)) << s << ": " << err;
  return a;
}

std::string Error(std::string_view s) {
  std::vector<KeyArrival> a;
  std::string err;
  EXPECT_FALSE(ParseKeyScript(s, &a, &err)) << s;
  return err;
}

TEST(KeyScript, NamesAndText) {
  EXPECT_EQ(Parse("F1 F10 Enter Esc Bksp"),
            (std::vector<KeyArrival>{{F(1)}, {F(10)}, {"\r"}, {"\x1b"}, {"\b"}}));
  EXPECT_EQ(Parse("Left Right Up Down Home End PgUp PgDn Ins Del"),
            (std::vector<KeyArrival>{{Cur(CursorKey::kLeft)},
                                     {Cur(CursorKey::kRight)},
                                     {Cur(CursorKey::kUp)},
                                     {Cur(CursorKey::kDown)},
                                     {Cur(CursorKey::kHome)},
                                     {Cur(CursorKey::kEnd)},
                                     {Cur(CursorKey::kPgUp)},
                                     {Cur(CursorKey::kPgDn)},
                                     {Cur(CursorKey::kIns)},
                                     {Cur(CursorKey::kDel)}}));
  EXPECT_EQ(Parse("f2 ENTER s-F1 C-F10 A-F3 F11 F12"),
            (std::vector<KeyArrival>{{F(2)},
                                     {"\r"},
                                     {F(1, KeyMod::kShift)},
                                     {F(10, KeyMod::kCtrl)},
                                     {F(3, KeyMod::kAlt)},
                                     {F(11)},
                                     {F(12)}}));
  // Text: one arrival per character, code page 437 bytes; both quotes.
  EXPECT_EQ(Parse("'ab c' \"d'\""),
            (std::vector<KeyArrival>{{"a"}, {"b"}, {" "}, {"c"}, {"d"}, {"'"}}));
  EXPECT_EQ(Parse("'é£'"), (std::vector<KeyArrival>{{"\x82"}, {"\x9c"}}));
  EXPECT_TRUE(Parse("  \t ").empty());
  EXPECT_TRUE(Parse("''").empty());
}

TEST(KeyScript, PlusJoinsOneArrival) {
  EXPECT_EQ(Parse("F2+F3 F10"), (std::vector<KeyArrival>{{F(2), F(3)}, {F(10)}}));
  EXPECT_EQ(Parse("'ab'+Enter"), (std::vector<KeyArrival>{{"a", "b", "\r"}}));
}

TEST(KeyScript, ErrorsNameTheFault) {
  EXPECT_NE(Error("F1 F13").find("'F13'"), std::string::npos);
  EXPECT_NE(Error("F0").find("'F0'"), std::string::npos);
  EXPECT_NE(Error("F01").find("unknown"), std::string::npos);
  EXPECT_NE(Error("Enterr").find("'Enterr'"), std::string::npos);
  EXPECT_NE(Error("'abc").find("not closed"), std::string::npos);
  EXPECT_NE(Error("F1+").find("'+'"), std::string::npos);
  EXPECT_NE(Error("F1+ F2").find("'+'"), std::string::npos);
  EXPECT_NE(Error("'a'b").find("missing"), std::string::npos);
  EXPECT_NE(Error("'\xe2\x82\xac'").find("no key"), std::string::npos);  // euro sign
  EXPECT_NE(Error("'\xc3'").find("UTF-8"), std::string::npos);
}

TEST(KeyScript, QueuedArrivalsPlayInOrder) {
  ScriptDevice dev;
  std::vector<KeyArrival> a;
  std::string err;
  ASSERT_TRUE(ParseKeyScript("F2+F3 'x'", &a, &err));
  QueueKeys(dev, a);
  Console con(&dev);
  con.WaitForKey();
  EXPECT_EQ(con.TakeKey(), F(2));
  EXPECT_EQ(con.TakeKey(), F(3));
  EXPECT_EQ(con.TakeKey(), "");
  con.WaitForKey();
  EXPECT_EQ(con.TakeKey(), "x");
  EXPECT_THROW(con.WaitForKey(), KeysExhausted);
}

}  // namespace
}  // namespace vol

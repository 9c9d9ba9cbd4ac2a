// ITEM mode in a real terminal: F2, then F3 through every item of the
// sample edition; each screen must be the one the program's console holds
// after the same keys.
#include <gtest/gtest.h>

#include <string>

#include "harness.h"

namespace {

using e2e::ScreenAfter;

TEST(ItemWalk, F3WalksEveryItemAndStopsAtTheLast) {
  const std::string rp = e2e::ReadFile(e2e::EditionDir() + "/VDB.RP");
  const int items = static_cast<int>(rp.size() / 4);
  ASSERT_GE(items, 2);
  e2e::Options o;
  o.dir = e2e::EditionDir();
  e2e::Session s(o);
  std::string keys = "F2";
  ASSERT_TRUE(s.WaitForText("F1  Help"));
  s.SendFKey(2);
  for (int n = 1; n <= items; ++n) {
    const std::string expected = ScreenAfter(keys);
    ASSERT_TRUE(s.WaitFor([&](const e2e::Session& t) { return t.DumpText() == expected; }))
        << "item " << n << ":\n"
        << s.Text() << "\nexpected:\n"
        << expected;
    keys += " F3";
    s.SendFKey(3);
  }
  // F3 at the last item changes nothing. F10 back to the main menu, then
  // F10 again.
  ASSERT_TRUE(s.WaitQuiet(0.3));
  EXPECT_EQ(s.DumpText(), ScreenAfter(keys));
  s.SendFKey(10);
  ASSERT_TRUE(s.WaitForText("F10 Exit from this"));
  s.SendFKey(10);
  EXPECT_TRUE(s.WaitExit().Exited(0));
}

}  // namespace

// NAME mode in a real terminal on the sample edition: the keys, F9 through
// the letters, and the find of every name and of every group's prefix.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "harness.h"

namespace {

// The leading parts of the sample edition's name alphabet table, in order.
const char* const kPrefixes[] = {
    "24", "26", "44", "AE", "AG", "AI", "AL", "AM", "AN", "AR", "AS", "AT", "AU", "AV", "B",  "BA",
    "BE", "BI", "BL", "BR", "BU", "CA", "CE", "CI", "CL", "CO", "CR", "CY", "DE", "DI", "DO", "EC",
    "ED", "EH", "EL", "EN", "ES", "ET", "EU", "EX", "FA", "FE", "FL", "FO", "FR", "GA", "GE", "GL",
    "GO", "GR", "HA", "HE", "HI", "HO", "HY", "I",  "I'", "IL", "IN", "IO", "J",  "JA", "JB", "JO",
    "K-", "KE", "KO", "KT", "L",  "LA", "LE", "LO", "LU", "MA", "MI", "MO", "MT", "MU", "NA", "NE",
    "NI", "NO", "OC", "OP", "OU", "OX", "PA", "PE", "PI", "PL", "PO", "PR", "QU", "RA", "RE", "RO",
    "RU", "SA", "SE", "SH", "SK", "SM", "SN", "SO", "SP", "ST", "SU", "TA", "TE", "TH", "TI", "TO",
    "TU", "TW", "UN", "UR", "US", "VA", "VE", "VO", "WA", "WE", "WH", "WI", "WO", "WR", "YO", "ZA"};

// Columns from..to of one row as UTF-8, without trailing blanks.
std::string Span(const e2e::Session& s, int row, int from, int to) { return s.Span(row, from, to); }

std::string NameBox(const e2e::Session& s) { return Span(s, 16, 33, 76); }
bool PromptShown(const e2e::Session& s) {
  return Span(s, 7, 35, 76) == "Enter the NAME (or the first";
}

// NAME mode waiting for a key: its menu, the marker, no find prompt, and the
// ITEM box showing the current name's item (whose first line is the name).
bool Settled(const e2e::Session& s) {
  return Span(s, 19, 3, 29) == "F9  Next Alphabet Letter" && s.Cell(16, 29).ch == U'►' &&
         !PromptShown(s) && Span(s, 3, 33, 76) == NameBox(s);
}

// The ITEM box and the NAME box together: what one move changes.
std::string Shown(const e2e::Session& s) {
  std::string out;
  for (int r = 3; r <= 13; ++r) out += Span(s, r, 33, 76) + "\n";
  return out + NameBox(s);
}

class NameModeE2e : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = e2e::EditionDir();
    std::error_code ec;
    const auto rp = std::filesystem::file_size(dir_ + "/VDB.RP", ec);
    if (ec || rp < 313 * 4) GTEST_SKIP() << "the sample edition is not built yet";
    number_of_names_ = static_cast<int>(rp / 4);
    e2e::Options o;
    o.dir = dir_;
    session_ = std::make_unique<e2e::Session>(o);
    ASSERT_TRUE(session_->WaitForText("F5  Geo (State/SCF/Country)")) << session_->Text();
    session_->SendFKey(3);
    ASSERT_TRUE(session_->WaitFor(Settled)) << session_->Text();
  }

  void TearDown() override {
    if (!session_ || !session_->Running()) return;
    session_->SendFKey(10);
    EXPECT_TRUE(session_->WaitFor(MainMenu)) << session_->Text();
    session_->SendFKey(10);
    EXPECT_TRUE(session_->WaitExit().Exited(0));
  }

  static bool MainMenu(const e2e::Session& t) {
    return Span(t, 19, 3, 29) == "F9  Database profile";
  }

  // A key whose effect may not show waits for the program to have gone
  // quiet before the next key is sent, so that each key's screen is read.
  void Settle() { session_->WaitQuiet(0.1); }

  // Sends F-key n and waits until the NAME box shows `expected`.
  ::testing::AssertionResult Key(int n, const std::string& expected) {
    session_->SendFKey(n);
    auto r = Shows(expected);
    Settle();
    return r;
  }

  ::testing::AssertionResult Shows(const std::string& expected) {
    auto& s = *session_;
    if (s.WaitFor([&](const e2e::Session& t) { return Settled(t) && NameBox(t) == expected; }, 5))
      return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "expected '" << expected << "', screen:\n" << s.Text();
  }

  // Sends F-key n and returns the NAME box once the screen has changed; a
  // move between two names with identical items changes nothing visible,
  // so after a short wait the unchanged screen is taken.
  std::string Step(int n) {
    auto& s = *session_;
    const std::string before = Shown(s);
    s.SendFKey(n);
    s.WaitFor([&](const e2e::Session& t) { return Settled(t) && Shown(t) != before; }, 1.5);
    // The rest of the frame, should it come in more than one piece.
    s.WaitQuiet(0.02);
    EXPECT_TRUE(s.WaitFor(Settled)) << s.Text();
    return NameBox(s);
  }

  // F6, the typed text, Enter; waits for the prompt to come and go.
  ::testing::AssertionResult Find(const std::string& typed, const std::string& expected) {
    auto& s = *session_;
    s.SendFKey(6);
    if (!s.WaitFor(PromptShown, 5))
      return ::testing::AssertionFailure() << "no find prompt after F6:\n" << s.Text();
    s.SendText(typed);
    s.SendKey(VTERM_KEY_ENTER);
    auto r = Shows(expected);
    if (!r) r << "\n(after typing '" << typed << "')";
    return r;
  }

  std::string dir_;
  int number_of_names_ = 0;
  std::unique_ptr<e2e::Session> session_;
};

TEST_F(NameModeE2e, KeysMoveThroughTheNames) {
  auto& s = *session_;
  const std::string first = NameBox(s);
  EXPECT_EQ(first.substr(0, 2), "24");
  const std::string second = Step(3);
  EXPECT_TRUE(Key(2, first));
  EXPECT_TRUE(Key(3, second));
  EXPECT_TRUE(Key(4, first));
  const std::string last = Step(5);
  EXPECT_TRUE(Key(5, last));
  // F3 on the last name changes nothing; F4 then F3 come back to it.
  s.SendFKey(3);
  Settle();
  const std::string before_last = Step(4);
  EXPECT_NE(before_last, last);
  EXPECT_TRUE(Key(3, last));
  // F7 and F8 from the first name land on names 11 and 111, as F3 does.
  EXPECT_TRUE(Key(2, first));
  const std::string eleventh = Step(7);
  const std::string hundred_eleventh = Step(8);
  EXPECT_TRUE(Key(2, first));
  std::string shown;
  for (int k = 2; k <= 11; ++k) shown = Step(3);
  EXPECT_EQ(shown, eleventh);
  for (int k = 12; k <= 111; ++k) shown = Step(3);
  EXPECT_EQ(shown, hundred_eleventh);
  // F10 leaves the mode: the main menu comes back, the marker goes, the
  // NAME box keeps its name, and F3 comes back to it.
  s.SendFKey(10);
  ASSERT_TRUE(s.WaitFor(MainMenu));
  EXPECT_NE(s.Cell(16, 29).ch, U'►');
  EXPECT_EQ(NameBox(s), hundred_eleventh);
  s.SendFKey(3);
  EXPECT_TRUE(Shows(hundred_eleventh));
}

TEST_F(NameModeE2e, EveryNameByF3AndF4AndByAFindOfItsText) {
  const int N = number_of_names_;
  std::vector<std::string> names{NameBox(*session_)};
  for (int k = 2; k <= N; ++k) names.push_back(Step(3));
  EXPECT_TRUE(Key(5, names.back())) << "F3 walked to the last name";
  // F4 walks back through the same names.
  for (int k = N - 1; k >= 1; --k) ASSERT_EQ(Step(4), names[k - 1]) << "name " << k;
  // F9 goes through the first names of the letters and back to name 1.
  std::vector<std::string> letters;
  for (int k = 1; k < N; ++k)
    if (names[k][0] != names[k - 1][0]) letters.push_back(names[k]);
  letters.push_back(names[0]);
  EXPECT_EQ(letters.size(), 27u);
  for (const auto& expected : letters) EXPECT_TRUE(Key(9, expected));
  // A find of each name's text (as the box shows it) shows that name; it is
  // typed in small letters with blanks around it.
  for (int k = 0; k < N; ++k) {
    std::string typed = names[k];
    for (char& c : typed)
      if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    ASSERT_TRUE(Find("  " + typed + " ", names[k])) << "name " << k + 1;
  }
  // A find of each group's prefix shows the first name that begins with it.
  std::string current;
  for (const char* prefix : kPrefixes) {
    const std::string p = prefix;
    int k = 0;
    while (k < N && names[k].compare(0, p.size(), p) != 0) ++k;
    ASSERT_LT(k, N) << "no name begins with " << p;
    ASSERT_TRUE(Find(p, names[k])) << p;
    current = names[k];
  }
  // An empty or blank entry shows the name shown before F6 again; a text
  // before every name shows name 1, one after every name the last.
  EXPECT_TRUE(Find("", current));
  EXPECT_TRUE(Find("   ", current));
  EXPECT_TRUE(Find("!", names[0]));
  EXPECT_TRUE(Find("ZZZZ", names.back()));
}

}  // namespace

// The edition's own words: their section of the tables file, the checks
// that keep every text where it is shown, and the start screen and pages
// that show them in place of the stock texts.
#include "tables/words.h"

#include <gtest/gtest.h>

#include "app/startup.h"
#include "support/headless.h"
#include "support/screen.h"

namespace vol {
namespace {

using test::Cells;

// Encodes an edition's words into section bytes, decodes them again, and checks what is refused
// and what reaches the screen. The words built here serve both the round trip and the start screen
// test, whose expected cells repeat these texts, so a change here must be made there too.
EditionWords Own() {
  EditionWords w;
  // The third line is split after its escape because a hex escape takes every hex digit that
  // follows: the d of "dition" would become part of it.
  w.title = std::array<std::string, kTitleLines>{"  The Zither", "MAKERS' GUIDE",
                                                 "\x90"
                                                 "dition"};
  w.credit = "Zither Guild, 2025";
  w.pages[kOrderingPage] =
      std::vector<std::string>{"", "", "  Order from the Guild.", "", std::string(79, 'x')};
  w.entries = std::array<std::string, 2>{"club member", "club members"};
  return w;
}

TEST(Words, RoundTripThroughTheirSection) {
  // Both ends are tried: words with nothing set, which must encode to no bytes at all and still
  // decode, and words with title, credit, a page and entries set.
  for (const EditionWords& w : {EditionWords{}, Own()}) {
    const std::string bytes = EncodeWords(w);
    EXPECT_EQ(bytes.empty(), w.empty());
    EditionWords back;
    std::string error;
    ASSERT_TRUE(DecodeWords(bytes, back, error)) << error;
    EXPECT_EQ(back, w);
  }
  // Only what the edition gives is its own; the rest is the stock text.
  EditionWords w;
  w.credit = "MINE";
  EXPECT_EQ(TitleOf(w), StockTitle());
  EXPECT_EQ(CreditOf(w), "MINE");
  // Row 2 is the third row; the stock page has the name and date passed in filled into its text.
  EXPECT_EQ(PageOf(w, kOrderingPage, "VDB", "May 1, 2025")[2],
            "  This database, VDB, was created May 1, 2025.");
}

TEST(Words, ASectionThatDoesNotFitIsRefused) {
  // Builds one section by hand: a kind byte, the text's length in two bytes, low byte first, then
  // the text. Kind 2 with "ABC" is 02 03 00 41 42 43; cut to four bytes it promises three
  // characters and holds one.
  auto section = [](uint8_t kind, const std::string& text) {
    std::string s(1, static_cast<char>(kind));
    s.push_back(static_cast<char>(text.size() & 0xff));
    s.push_back(static_cast<char>(text.size() >> 8));
    return s + text;
  };
  // Each row pairs the bytes with a fragment the error must contain, not the whole message. Line
  // feeds separate lines, so 22 of them make 23 lines, and one at the end makes an empty last
  // line.
  const std::pair<std::string, std::string> cases[] = {
      {section(9, "X"), "unknown kind 9"},
      {section(2, "A") + section(2, "B"), "kind 2 twice"},
      {section(2, "ABC").substr(0, 4), "ends inside a text"},
      {std::string(1, '\x02'), "ends inside a text"},
      {section(1, "A\nB"), "title has 2 lines, not 3"},
      {section(1, "A\n" + std::string(46, 'T') + "\nC"),
       "title, line 2: 46 characters where 45 fit"},
      {section(2, std::string(77, 'c')), "credit line, line 1: 77 characters where 76 fit"},
      {section(2, "A\nB"), "credit line has 2 lines where 1 fit"},
      {section(3, "A\x1b[2J"), "line 1: character 2 is a control character"},
      {section(5, std::string(22, '\n')), "has 23 lines where 22 fit"},
      {section(6, "member"), "word for the entries has 1 lines, not 2"},
      {section(6, "member\nmembers\nmore"), "word for the entries has 3 lines, not 2"},
      {section(6, "mem-ber\nmembers"), "entries, line 1: character 4 is not a letter"},
      {section(6, "member\n"), "entries, line 2: it is empty"},
      {section(6, "member\nclub  members"), "line 2: a blank stands only between two words"},
      {section(6, "member\n" + std::string(25, 'm')), "25 characters where at most 24 fit"},
      {section(6, "a\nb") + section(6, "a\nb"), "kind 6 twice"},
      {section(7, "a\nb"), "unknown kind 7"},
  };
  for (const auto& [bytes, why] : cases) {
    EditionWords w;
    std::string error;
    EXPECT_FALSE(DecodeWords(bytes, w, error)) << why;
    EXPECT_NE(error.find(why), std::string::npos) << error;
    // WordsOf reports no error: refused bytes give empty words, even where an earlier section was
    // good, as with the credit line given twice.
    EXPECT_TRUE(WordsOf(bytes).empty());
  }
}

TEST(Words, TheStartScreenShowsTheOwnTitleAndCreditWhereTheStockOnesStand) {
  ScriptDevice device;
  Console con(&device);
  const std::string words = EncodeWords(Own());
  TablesView tables;
  tables.words = words;
  State s(con, tables);
  ShowStartScreen(s);
  // Both column bounds count: 35 to 46 is 12 cells, the length of this line with its two leading
  // blanks, which must be kept.
  EXPECT_EQ(Cells(con, 5, 35, 46), "  The Zither");
  EXPECT_EQ(Cells(con, 7, 35, 47), "MAKERS' GUIDE");
  EXPECT_EQ(Cells(con, 9, 35, 41),
            "\x90"
            "dition");
  EXPECT_EQ(Cells(con, 22, 4, 21), "Zither Guild, 2025");
  // The credit ends in column 21; the 58 cells after it must be blank, so that nothing of a longer
  // text shows behind it.
  EXPECT_EQ(Cells(con, 22, 22, 79), std::string(58, ' '));
  // The rest of the start screen is the stock one.
  EXPECT_EQ(Cells(con, 14, 25, 44), "Press  F1  for help.");
}

}  // namespace
}  // namespace vol

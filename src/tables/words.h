// The edition's own words: the three title lines and the credit line of
// the start screen, and the three publisher pages of the help menu ("Your
// database", "Ordering this database", "Other databases"). An edition that
// gives none of a text shows the stock one.
#pragma once
#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vol {

// Where the texts stand. The title lines at rows 5, 7 and 9 from column
// 35, inside the start screen's frame; the credit line at row 22 from
// column 4; a page's lines at rows 1 to kPageRows from column 1, a line's
// leading blanks setting the column of its text.
inline constexpr int kTitleLines = 3;
inline constexpr int kTitleRow[kTitleLines] = {5, 7, 9};
inline constexpr int kTitleColumn = 35;
inline constexpr int kTitleWidth = 79 - kTitleColumn + 1;  // up to the frame
inline constexpr int kCreditRow = 22;
inline constexpr int kCreditColumn = 4;
inline constexpr int kCreditWidth = 79 - kCreditColumn + 1;
inline constexpr int kPublisherPages = 3;
inline constexpr int kPageRows = 22;  // the help pages' rows; the rest stays free
inline constexpr int kPageWidth = 79;

// The publisher pages, in the order of the help menu (F6, F7, F8).
enum PublisherPage { kYourDatabasePage = 0, kOrderingPage = 1, kOtherDatabasesPage = 2 };
// Their names as the help menu gives them.
inline constexpr std::string_view kPageTitles[kPublisherPages] = {
    "Your database", "Ordering this database", "Other databases"};
// Their names in an edition source and in the spreadsheet's columns.
inline constexpr std::string_view kPageKeys[kPublisherPages] = {"your-database", "ordering",
                                                                "other-databases"};

struct EditionWords {
  std::optional<std::array<std::string, kTitleLines>> title;
  std::optional<std::string> credit;
  // Row r of a page is lines[r - 1]; rows after the last are empty.
  std::array<std::optional<std::vector<std::string>>, kPublisherPages> pages;
  // What the edition calls its entries, one and many ("member",
  // "members"); the web edition says it where it would say "entry" and
  // "entries". The browser shows neither.
  std::optional<std::array<std::string, 2>> entries;

  bool empty() const {
    return !title && !credit && !pages[0] && !pages[1] && !pages[2] && !entries;
  }
  bool operator==(const EditionWords&) const = default;
};

// The stock texts. The publisher's postal address is made up, as are the
// publisher, its town and the program's author.
inline constexpr std::string_view kStockPublisher = "Lantern Hill Data Press";
inline constexpr std::string_view kStockBox = "Post Office Box 417";
inline constexpr std::string_view kStockTown = "Quillmere Hollow";
inline constexpr std::string_view kStockCountry = "United States of America";
const std::array<std::string, kTitleLines>& StockTitle();
std::string StockCredit();
// A stock page; the ordering page names the database and its date.
std::vector<std::string> StockPage(PublisherPage page, std::string_view base_name,
                                   std::string_view creation_date);

// What the edition shows: its own text where it gives one, else the stock.
std::array<std::string, kTitleLines> TitleOf(const EditionWords& w);
std::string CreditOf(const EditionWords& w);
// The lines of the ordering page that every edition shows, its own words
// or not: at row 3 (column 3) "This database, VDB, was created DATE.", at
// row 5 "You can order the latest version from:". Own words fill the rest
// of the page.
inline constexpr size_t kOrderingLineRow = 3;
inline constexpr size_t kOrderFromRow = 5;
inline constexpr const char* kOrderFrom = "You can order the latest version from:";
std::string OrderingLine(std::string_view base_name, std::string_view creation_date);

std::vector<std::string> PageOf(const EditionWords& w, PublisherPage page,
                                std::string_view base_name, std::string_view creation_date);

// The longest word for the entries, in either form.
inline constexpr int kEntryWordWidth = 24;
// Why `word` cannot name the entries, or empty when it can: 1 to
// kEntryWordWidth letters (a to z, A to Z) and blanks, a letter first and
// last, no two blanks together.
std::string CheckEntryWord(std::string_view word);

// The words of a words section that has been checked (DecodeWords); none
// of a section that would not decode.
EditionWords WordsOf(std::string_view bytes);

// The bytes of the tables file's words section, and back. DecodeWords
// refuses (false, with the reason in `error`) a section that is damaged or
// holds a text that does not fit where it is shown (CheckWordsText).
std::string EncodeWords(const EditionWords& w);
bool DecodeWords(std::string_view bytes, EditionWords& w, std::string& error);

// Why `text` cannot stand at its place, `width` columns wide, or empty when
// it can: every byte a printable code page 437 character (no control byte),
// no more than `width` of them.
std::string CheckWordsLine(std::string_view text, int width);

}  // namespace vol

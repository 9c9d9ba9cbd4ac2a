/*
 * Supplies the texts an edition shows: its title, credit line and publisher pages, and the word
 * for its entries. Each part in EditionWords is optional, and TitleOf, CreditOf and PageOf put the
 * stock text in place of one that is not set. EncodeWords and DecodeWords carry the parts that are
 * set to and from the words section of the tables file. DecodeWords checks each text against the
 * room it has, so it is the gate for words that come from a file.
 */
#include "tables/words.h"

#include "base/format.h"

namespace vol {
namespace {

constexpr std::string_view kPublisher = kStockPublisher;
constexpr std::string_view kBox = kStockBox;
constexpr std::string_view kTown = kStockTown;
constexpr std::string_view kCountry = kStockCountry;

// Row and column count from 1.
struct Placed {
  int row;
  int col;
  std::string_view text;
};

// Rows that no line names stay empty strings, and the result ends with the highest row used. A
// first line of {3, 1, ...} gives two empty rows and then the text; column 29 puts 28 blanks
// before it. A second line for the same row would replace the first.
std::vector<std::string> Lay(std::initializer_list<Placed> lines) {
  std::vector<std::string> rows;
  for (const Placed& p : lines) {
    if (rows.size() < static_cast<size_t>(p.row)) rows.resize(static_cast<size_t>(p.row));
    rows[static_cast<size_t>(p.row - 1)] = std::string(static_cast<size_t>(p.col - 1), ' ');
    rows[static_cast<size_t>(p.row - 1)] += p.text;
  }
  return rows;
}

// Sections of the tables file's words: a one-byte kind, a two-byte length
// and the text, its lines separated by line feeds (which no text holds).
// Kind 6 is the word for the entries: its two lines the one and the many.
enum Kind : uint8_t { kTitleKind = 1, kCreditKind = 2, kFirstPageKind = 3, kEntriesKind = 6 };

// The low byte of the length comes first, as ReadU16 expects: 300 is written as 2C 01. Two bytes
// hold at most 65535, so the text must not be longer.
void Put(std::string& out, uint8_t kind, const std::string& text) {
  out.push_back(static_cast<char>(kind));
  out.push_back(static_cast<char>(text.size() & 0xff));
  out.push_back(static_cast<char>(text.size() >> 8));
  out += text;
}

// Split undoes this as long as no line holds a line feed. One case does not come back: no lines at
// all and a single empty line both give an empty text, which Split reads as one empty line.
std::string Joined(const std::vector<std::string>& lines) {
  std::string out;
  for (size_t i = 0; i < lines.size(); ++i) {
    if (i) out += '\n';
    out += lines[i];
  }
  return out;
}

// Gives at least one line, even for an empty text, and a trailing line feed adds an empty last
// line. DecodeWords relies on this when it takes lines[0].
std::vector<std::string> Split(std::string_view text) {
  std::vector<std::string> lines;
  size_t start = 0;
  for (;;) {
    const size_t nl = text.find('\n', start);
    lines.emplace_back(text.substr(start, nl == std::string_view::npos ? nl : nl - start));
    if (nl == std::string_view::npos) break;
    start = nl + 1;
  }
  return lines;
}

}  // namespace

const std::array<std::string, kTitleLines>& StockTitle() {
  static const std::array<std::string, kTitleLines> title = {"    The", "VOLANTIS!", " Database"};
  return title;
}

std::string StockCredit() {
  // The literals are joined at compile time, so VOLANTIS_VERSION must itself be a string literal.
  return "Volantis " VOLANTIS_VERSION ".  No F-keys?  Esc, then 1 ... 9 or 0, gives F1 ... F10.";
}

std::vector<std::string> StockPage(PublisherPage page, std::string_view base_name,
                                   std::string_view creation_date) {
  switch (page) {
    case kYourDatabasePage:
      return Lay({
          {3, 1, "Do you keep names, addresses, telephone numbers or other facts of your"},
          {4, 1, "own?  A club roster, a list of suppliers, a collection of recipes?  We"},
          {5, 1, "can turn it into a database that works just like this one."},
          {7, 1, "Send us a sample of your data in any readable form (paper, disk or"},
          {8, 1, "tape), together with a handling fee of 5 credits."},
          {10, 1, "We will return a demonstration disk built from your sample, so you can"},
          {11, 1, "see your own information at work before you decide anything."},
          {13, 29, kPublisher},
          {14, 29, "Custom Database Service"},
          {15, 29, kBox},
          {16, 29, kTown},
      });
    case kOrderingPage: {
      // OrderingLine returns a temporary string that Placed merely views. It lives until the end
      // of this return statement, and Lay has copied the text into its rows by then.
      return Lay({
          {3, 3, OrderingLine(base_name, creation_date)},
          {5, 3, kOrderFrom},
          {7, 20, kPublisher},
          {8, 20, kBox},
          {9, 20, kTown},
          {11, 3, "The current edition costs 24 credits, postage included."},
          {13, 3, "We accept cheques and money orders; please do not send cash."},
          {15, 3, "Registered users receive each new edition at half price, and a"},
          {16, 3, "notice by post whenever a new edition is ready."},
      });
    }
    case kOtherDatabasesPage:
      return Lay({
          {3, 3, "Lantern Hill Data Press also publishes these databases:"},
          {5, 15, "Booklets for the Asking"},
          {6, 15, "Help Lines Near and Far"},
          {7, 15, "Clubs, Circles and Societies"},
          {8, 15, "Little Presses and Their Lists"},
          {9, 15, "Hostels, Camps and Quiet Lodgings"},
          {10, 15, "Facts and Figures by Post"},
          {15, 3, "A demonstration disk of any one of them costs 3 credits; all six on"},
          {16, 3, "one disk cost 12 credits."},
          {18, 20, kPublisher},
          {19, 20, kBox},
          {20, 20, kTown},
          {21, 20, kCountry},
      });
  }
  // Reached only with a page value that no case above handles.
  return {};
}

std::array<std::string, kTitleLines> TitleOf(const EditionWords& w) {
  return w.title ? *w.title : StockTitle();
}

std::string CreditOf(const EditionWords& w) { return w.credit ? *w.credit : StockCredit(); }

std::string OrderingLine(std::string_view base_name, std::string_view creation_date) {
  return "This database, " + std::string(base_name) + ", was created " +
         std::string(creation_date) + ".";
}

// A page of the edition's own replaces the stock page as a whole, except that the ordering page
// keeps its two fixed lines. They overwrite whatever the edition put in those rows, and a page of
// one line grows to five rows to hold them. The work is done on a copy, so w is unchanged.
std::vector<std::string> PageOf(const EditionWords& w, PublisherPage page,
                                std::string_view base_name, std::string_view creation_date) {
  if (!w.pages[page]) return StockPage(page, base_name, creation_date);
  std::vector<std::string> rows = *w.pages[page];
  if (page == kOrderingPage) {
    // The page's own two lines stand at rows 3 and 5 whatever else it says.
    if (rows.size() < kOrderFromRow) rows.resize(kOrderFromRow);
    // The two blanks start the text in column 3, where the stock page has it.
    rows[kOrderingLineRow - 1] = "  " + OrderingLine(base_name, creation_date);
    rows[kOrderFromRow - 1] = std::string("  ") + kOrderFrom;
  }
  return rows;
}

// Returns an empty string when the line fits. A control character is reported ahead of a line that
// is too long.
std::string CheckWordsLine(std::string_view text, int width) {
  for (size_t i = 0; i < text.size(); ++i) {
    // Where char is signed, a byte from 0x80 up would be negative and be taken for a control
    // character; as an unsigned value it passes, so letters of the edition's code page are
    // accepted.
    const auto b = static_cast<unsigned char>(text[i]);
    if (b < 0x20 || b == 0x7f) {
      return "character " + std::to_string(i + 1) + " is a control character";
    }
  }
  if (text.size() > static_cast<size_t>(width)) {
    return std::to_string(text.size()) + " characters where " + std::to_string(width) + " fit";
  }
  return {};
}

// Accepts ASCII letters in words parted by single blanks, and returns an empty string when the
// word is good. "help lines" passes; with two blanks it is refused at the first of them, because
// another blank follows.
std::string CheckEntryWord(std::string_view word) {
  if (word.empty()) return "it is empty";
  if (word.size() > static_cast<size_t>(kEntryWordWidth)) {
    return std::to_string(word.size()) + " characters where at most " +
           std::to_string(kEntryWordWidth) + " fit";
  }
  auto letter = [](char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); };
  for (size_t i = 0; i < word.size(); ++i) {
    if (word[i] == ' ') {
      // The test for the last position must stand before word[i + 1], which would otherwise look
      // past the end.
      if (i == 0 || i + 1 == word.size() || word[i + 1] == ' ') {
        return "a blank stands only between two words, one at a time";
      }
    } else if (!letter(word[i])) {
      return "character " + std::to_string(i + 1) + " is not a letter (a to z, A to Z) or a blank";
    }
  }
  return {};
}

// All or nothing: DecodeWords fills w as it goes, so after a fault the parts already read are
// thrown away and the stock texts serve throughout. The reason is dropped here; DecodeSections is
// where it gets reported.
EditionWords WordsOf(std::string_view bytes) {
  EditionWords w;
  std::string error;
  if (!DecodeWords(bytes, w, error)) w = EditionWords{};
  return w;
}

// Parts that are not set are not written, so an edition without words gives an empty string, and
// EncodeTablesFile then leaves out the section. Limits are not checked here.
std::string EncodeWords(const EditionWords& w) {
  std::string out;
  if (w.title) Put(out, kTitleKind, Joined({w.title->begin(), w.title->end()}));
  if (w.credit) Put(out, kCreditKind, *w.credit);
  for (int p = 0; p < kPublisherPages; ++p) {
    // Pages 0, 1 and 2 take the kinds 3, 4 and 5. Since 6 is the entries' kind, a fourth page
    // would collide with it.
    if (w.pages[p]) Put(out, static_cast<uint8_t>(kFirstPageKind + p), Joined(*w.pages[p]));
  }
  if (w.entries) Put(out, kEntriesKind, Joined({w.entries->begin(), w.entries->end()}));
  return out;
}

// Texts may come in any order, but each kind at most once. No bytes at all are valid and leave
// each part unset. On a fault w may be partly filled, so the caller must not use it.
bool DecodeWords(std::string_view bytes, EditionWords& w, std::string& error) {
  w = EditionWords{};
  bool seen[kEntriesKind + 1] = {};
  for (size_t at = 0; at < bytes.size();) {
    const auto kind = static_cast<uint8_t>(bytes[at]);
    const auto length = ReadU16(bytes, at + 1);
    // A length that could be read means the three header bytes are there, so the subtraction
    // cannot wrap around.
    if (!length || bytes.size() - at - 3 < *length) {
      error = "the words section ends inside a text";
      return false;
    }
    // Must precede the use of seen, which has no element beyond kEntriesKind.
    if (kind < kTitleKind || kind > kEntriesKind) {
      error = "the words section holds a text of unknown kind " + std::to_string(kind);
      return false;
    }
    if (seen[kind]) {
      error = "the words section holds a text of kind " + std::to_string(kind) + " twice";
      return false;
    }
    seen[kind] = true;
    const std::vector<std::string> lines = Split(bytes.substr(at + 3, *length));
    at += 3 + *length;
    // Shared by the title, the credit line and the pages, which differ in their limits; the
    // entries' word follows stricter rules and goes through CheckEntryWord instead.
    auto check = [&](const std::string& what, size_t limit, int width) {
      if (lines.size() > limit) {
        error = "the words section's " + what + " has " + std::to_string(lines.size()) +
                " lines where " + std::to_string(limit) + " fit";
        return false;
      }
      for (size_t i = 0; i < lines.size(); ++i) {
        if (std::string why = CheckWordsLine(lines[i], width); !why.empty()) {
          error = "the words section's " + what + ", line " + std::to_string(i + 1) + ": " + why;
          return false;
        }
      }
      return true;
    };
    if (kind == kTitleKind) {
      // The title needs its exact number of lines, whereas check() only sets an upper limit.
      if (lines.size() != kTitleLines) {
        error = "the words section's title has " + std::to_string(lines.size()) + " lines, not " +
                std::to_string(kTitleLines);
        return false;
      }
      if (!check("title", kTitleLines, kTitleWidth)) return false;
      w.title.emplace();
      for (int i = 0; i < kTitleLines; ++i) (*w.title)[i] = lines[i];
    } else if (kind == kEntriesKind) {
      if (lines.size() != 2) {
        error = "the words section's word for the entries has " + std::to_string(lines.size()) +
                " lines, not 2 (the one and the many)";
        return false;
      }
      for (size_t i = 0; i < 2; ++i) {
        if (std::string why = CheckEntryWord(lines[i]); !why.empty()) {
          error = "the words section's word for the entries, line " + std::to_string(i + 1) + ": " +
                  why;
          return false;
        }
      }
      w.entries = std::array<std::string, 2>{lines[0], lines[1]};
    } else if (kind == kCreditKind) {
      if (!check("credit line", 1, kCreditWidth)) return false;
      // A text of length 0 sets an empty credit line, which is not the same as leaving it out:
      // CreditOf then returns the empty line and not the stock one.
      w.credit = lines[0];
    } else {
      // The other kinds are handled above, so this is 3, 4 or 5 and p is 0, 1 or 2.
      const int p = kind - kFirstPageKind;
      if (!check(std::string("page \"") + std::string(kPageTitles[p]) + "\"", kPageRows,
                 kPageWidth)) {
        return false;
      }
      w.pages[p] = lines;
    }
  }
  return true;
}

}  // namespace vol

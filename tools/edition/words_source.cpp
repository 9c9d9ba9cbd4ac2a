/*
 * Reads an edition's title, credit, entry words and help pages from head lines and the "> " lines
 * under them, and writes them back in the same form. ParseWords splits a text into lines and feeds
 * them to a WordsReader, whose Take opens a block at a head, checks and stores its text, and
 * returns false for a line that is neither. The reader carries the open block, its line count and
 * the words so far. Finish must come last, since it closes and checks the final block. Faults go
 * to diag and reading goes on.
 */
#include "edition/words_source.h"

#include "edition/chars.h"
#include "edition/text.h"

namespace vol::edition {
namespace {

constexpr std::string_view kHeads[] = {"title", "credit", "entries"};

std::string N(long n) { return std::to_string(n); }

std::string_view Trim(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r'))
    s.remove_suffix(1);
  return s;
}

// What a block is called in messages.
std::string BlockName(int block) {
  if (block == 0) return "the title";
  if (block == 1) return "the credit line";
  // The 2 is WordsReader::kFirstPage, which is private to the class. This test must stay ahead of
  // the last return: for the entries, block - 2 is kPublisherPages, one past the last page's
  // index.
  if (block == 2 + kPublisherPages) return "the word for the entries";
  return "the page \"" + std::string(kPageTitles[block - 2]) + "\"";
}

// Where each kind of block is shown: how many lines and how wide.
struct Room {
  int lines;
  int width;
  const char* where;
};
Room RoomOf(int block) {
  if (block == 0)
    return {kTitleLines, kTitleWidth, "a title line has (columns 35 to 79 of the start screen)"};
  if (block == 1) return {1, kCreditWidth, "the credit line has (columns 4 to 79 of row 22)"};
  return {kPageRows, kPageWidth, "a page's line has (columns 1 to 79)"};
}

}  // namespace

bool WordsReader::Take(std::string_view raw, std::string_view line, int lineno, bool in_item,
                       Diagnostics& diag) {
  if (TakeHead(line, lineno, in_item, diag)) return true;
  if (line.empty() || line.front() != '>') {
    End(diag);
    return false;
  }
  // Also reached after a head that was refused. The result is still true, because the line has
  // been reported here and ParseWords would add "not understood" on false.
  if (block_ == kNone) {
    diag.Add(lineno,
             "a \">\" line belongs to the edition's own words: after \"title\", "
             "\"credit\", \"entries\" or \"page NAME\"");
    return true;
  }
  TakeLine(raw, lineno, diag);
  return true;
}

bool WordsReader::TakeHead(std::string_view line, int lineno, bool in_item, Diagnostics& diag) {
  Block head = kNone;
  if (line == kHeads[0]) head = kTitle;
  if (line == kHeads[1]) head = kCredit;
  if (line == kHeads[2]) head = kEntries;
  if (line == "page" || line.starts_with("page ")) {
    const std::string_view name = Trim(line.substr(4));
    for (int p = 0; p < kPublisherPages; ++p) {
      if (name == kPageKeys[p]) head = static_cast<Block>(kFirstPage + p);
    }
    if (head == kNone) {
      diag.Add(lineno,
               "\"page\" names one of the help menu's publisher pages: \"page "
               "your-database\", \"page ordering\" or \"page other-databases\", not " +
                   std::string("\"") + EscapeUtf8(line) + "\"");
      End(diag);
      return true;
    }
  }
  if (head == kNone) return false;
  // The old block is closed first, since End checks it by lines_in_block_ and head_line_, which
  // Begin overwrites. If Begin then refuses the head, block_ stays kNone, so the text that follows
  // cannot land in the former block.
  End(diag);
  Begin(head, lineno, in_item, diag);
  return true;
}

void WordsReader::Begin(Block head, int lineno, bool in_item, Diagnostics& diag) {
  if (in_item) {
    diag.Add(lineno, "the edition's own words belong before the first item");
    return;
  }
  // Zero means not seen yet, so line numbers must start at 1, as they do in ParseWords. A second
  // "title" leaves the text of the first as it was.
  if (seen_line_[head] != 0) {
    diag.Add(lineno,
             BlockName(head) + " is given twice (first on line " + N(seen_line_[head]) + ")");
    return;
  }
  seen_line_[head] = lineno;
  block_ = head;
  head_line_ = lineno;
  lines_in_block_ = 0;
  // Creating the value here marks the words as given before any text is read; TakeLine and
  // TakeEntryWord dereference it without a check.
  if (head == kTitle) {
    words_.title.emplace();
  } else if (head == kCredit) {
    words_.credit.emplace();
  } else if (head == kEntries) {
    words_.entries.emplace();
  } else {
    words_.pages[head - kFirstPage].emplace();
  }
}

void WordsReader::TakeLine(std::string_view raw, int lineno, Diagnostics& diag) {
  // Take has seen that the line starts with ">" after any blanks, so find succeeds. With three
  // blanks, ">   Tell" loses one and keeps two, which puts the "T" in column 3.
  std::string_view body = raw.substr(raw.find('>') + 1);
  if (body.starts_with(' ')) body.remove_prefix(1);
  while (!body.empty() && (body.back() == ' ' || body.back() == '\r')) body.remove_suffix(1);
  if (block_ == kEntries) {
    TakeEntryWord(body, lineno, diag);
    return;
  }
  std::string bytes, error;
  ++lines_in_block_;
  const Room room = RoomOf(block_);
  if (lines_in_block_ > room.lines) {
    diag.Add(lineno, BlockName(block_) + " has room for " + N(room.lines) +
                         (room.lines == 1 ? " line" : " lines") +
                         (block_ >= kFirstPage ? " (rows 1 to 22)" : "") + "; this is line " +
                         N(lines_in_block_));
    return;
  }
  // Declared outside the if because body becomes a view of it and is read again by FromGlyphs.
  std::string spelled;
  if (ascii_) {
    // What is none of the code page's characters, as its nearest ASCII.
    for (size_t pos = 0; pos < body.size();) {
      const size_t start = pos;
      char32_t cp = 0;
      const bool ok = NextUtf8(body, pos, cp);
      // Malformed bytes, and characters for which AsciiFor gives nothing, are copied unchanged and
      // left for FromGlyphs to judge.
      const std::string to = ok && ByteOfGlyph(cp) < 0 ? AsciiFor(cp) : "";
      if (to.empty()) {
        spelled.append(body.substr(start, pos - start));
        continue;
      }
      spelled += to;
      if (spelled_.insert(cp).second) {
        diag.Note(
            diag.Format(lineno, 0, Part::kLine, CharWords(cp) + " written as \"" + to + "\""));
      }
    }
    body = spelled;
  }
  if (!FromGlyphs(body, bytes, error)) {
    diag.Add(lineno, BlockName(block_) + ": " + error +
                         "; the browser shows only the 256 characters of its code page");
    return;
  }
  for (size_t i = 0; i < bytes.size(); ++i) {
    // Where char is signed, bytes from 0x80 up would be negative without the cast and count as
    // below 0x20.
    const auto b = static_cast<unsigned char>(bytes[i]);
    if (b < 0x20 || b == 0x7f) {
      diag.Add(lineno, BlockName(block_) + ": character " + N(static_cast<long>(i) + 1) +
                           " is the glyph of a control character, which the screen would not "
                           "show as it");
      return;
    }
  }
  // Measured in code page bytes, one to a character, and after the ASCII spelling, which can make
  // a line longer.
  if (static_cast<int>(bytes.size()) > room.width) {
    diag.Add(lineno, BlockName(block_) + ": " + N(static_cast<long>(bytes.size())) +
                         " characters, and " + room.where + " room for " + N(room.width));
    return;
  }
  // lines_in_block_ is the row on the page, counted from 1. An empty row passes and is stored, so
  // the rows below it keep their place.
  if (block_ == kFirstPage + static_cast<int>(kOrderingPage) &&
      (lines_in_block_ == static_cast<int>(kOrderingLineRow) ||
       lines_in_block_ == static_cast<int>(kOrderFromRow)) &&
      bytes.find_first_not_of(' ') != std::string::npos) {
    diag.Add(lineno, BlockName(block_) + ": row " + N(lines_in_block_) +
                         " is the browser's own (\"" +
                         (lines_in_block_ == static_cast<int>(kOrderingLineRow)
                              ? std::string("This database, VDB, was created ...")
                              : std::string(kOrderFrom)) +
                         "\", rows 3 and 5 of every edition's page); leave it empty (\">\" "
                         "alone) and put your words on the other rows");
    return;
  }
  if (block_ == kTitle) {
    (*words_.title)[lines_in_block_ - 1] = bytes;
  } else if (block_ == kCredit) {
    *words_.credit = bytes;
  } else {
    words_.pages[block_ - kFirstPage]->push_back(bytes);
  }
}

void WordsReader::TakeEntryWord(std::string_view body, int lineno, Diagnostics& diag) {
  // A refused first word still counts, so the next line is taken as the many.
  ++lines_in_block_;
  if (lines_in_block_ > 2) {
    diag.Add(lineno,
             "the word for the entries takes two \"> \" lines, the one and the many (\"> "
             "member\", \"> members\"); this is line " +
                 N(lines_in_block_));
    return;
  }
  const char* form = lines_in_block_ == 1 ? "the one (\"member\")" : "the many (\"members\")";
  if (std::string why = CheckEntryWord(body); !why.empty()) {
    diag.Add(lineno, "the word for the entries, " + std::string(form) + ": \"" +
                         EscapeUtf8(body.substr(0, 40)) + "\": " + why + "; it is 1 to " +
                         N(kEntryWordWidth) +
                         " letters (a to z, A to Z) and single blanks between words");
    return;
  }
  (*words_.entries)[lines_in_block_ - 1] = std::string(body);
}

void WordsReader::End(Diagnostics& diag) {
  // With no block open none of these tests holds, so a repeated End changes nothing. Faults are
  // placed at the head, since the count concerns the block as a whole.
  if (block_ == kEntries && lines_in_block_ < 2) {
    diag.Add(head_line_,
             "the word for the entries takes two \"> \" lines after \"entries\": the one, then "
             "the many (\"> member\", \"> members\")");
  }
  if (block_ == kTitle && lines_in_block_ != kTitleLines) {
    diag.Add(head_line_, "the title has " + N(lines_in_block_) +
                             " lines; it takes exactly 3 (\"> \" lines), rows 5, 7 and 9 of the "
                             "start screen");
  }
  if (block_ == kCredit && lines_in_block_ != 1) {
    diag.Add(head_line_, "the credit line takes one \"> \" line after \"credit\"");
  }
  // Rows "", "  Tell", "", "" become two: the empty one above the text stays, because it sets the
  // row.
  if (block_ >= kFirstPage && block_ < kEntries) {
    // Empty rows at its end are no part of a page.
    auto& rows = *words_.pages[block_ - kFirstPage];
    while (!rows.empty() && rows.back().empty()) rows.pop_back();
  }
  block_ = kNone;
}

EditionWords WordsReader::Finish(Diagnostics& diag) {
  End(diag);
  return words_;
}

EditionWords ParseWords(std::string_view text, const std::string& path, Diagnostics& diag,
                        bool ascii) {
  diag.path = path;
  // Left in place, a byte order mark would stick to the first line and hide a head such as
  // "title".
  if (text.starts_with("\xEF\xBB\xBF")) text.remove_prefix(3);
  WordsReader reader;
  reader.SpellAscii(ascii);
  int lineno = 0;
  for (size_t pos = 0; pos < text.size();) {
    size_t end = text.find('\n', pos);
    if (end == std::string_view::npos) end = text.size();
    std::string_view raw = text.substr(pos, end - pos);
    // On a last line without "\n", end is text.size(), so pos passes it and the loop stops; a
    // final "\n" adds no empty line.
    pos = end + 1;
    ++lineno;
    if (raw.ends_with('\r')) raw.remove_suffix(1);
    const std::string_view line = Trim(raw);
    // Skipped before Take, which would close the block, so a comment may stand between two title
    // lines.
    if (line.empty() || line.front() == '#') continue;
    if (!reader.Take(raw, line, lineno, false, diag)) {
      diag.Add(lineno,
               "not understood: \"" + EscapeUtf8(line.substr(0, 40)) +
                   "\"; a words file holds \"title\", \"credit\", \"entries\" and "
                   "\"page NAME\" blocks of \"> \" lines, and comments starting with \"#\"");
    }
  }
  return reader.Finish(diag);
}

std::string WordsText(const EditionWords& w) {
  std::string out;
  auto lines = [&](const std::string& head, const auto& texts) {
    out += head + "\n";
    // The blank after ">" is the one TakeLine drops, so leading blanks survive being read back.
    for (const auto& t : texts) out += t.empty() ? ">\n" : "> " + Glyphs(t) + "\n";
  };
  if (w.title) lines("title", *w.title);
  if (w.credit) lines("credit", std::vector<std::string>{*w.credit});
  if (w.entries) lines("entries", *w.entries);
  for (int p = 0; p < kPublisherPages; ++p) {
    if (w.pages[p]) lines("page " + std::string(kPageKeys[p]), *w.pages[p]);
  }
  return out;
}

std::string WordsFileFor(const std::string& csv_path) {
  const size_t slash = csv_path.find_last_of('/');
  const size_t dot = csv_path.find_last_of('.');
  // A dot counts only after the last slash: "lists.v2/members" gives "lists.v2/members.words", not
  // "lists.words".
  const std::string stem = dot != std::string::npos && (slash == std::string::npos || dot > slash)
                               ? csv_path.substr(0, dot)
                               : csv_path;
  return stem + ".words";
}

}  // namespace vol::edition

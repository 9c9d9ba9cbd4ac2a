// From a spreadsheet to an edition: the CSV reader, import's messages by
// row and column, the options that fold and transliterate, and the round
// trip export -> import -> build that gives the very same files.
#include "edition/import.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include "db/items.h"
#include "edition/chars.h"
#include "edition/cli.h"
#include "edition/csv.h"
#include "edition/export.h"
#include "edition/formats.h"
#include "edition/text.h"
#include "modes/reads.h"
#include "support.h"

namespace vol::edition {
namespace {

namespace fs = std::filesystem;

// The expected row numbers count records, not physical lines. The last case spans five lines with
// its quoted breaks, yet its two records are rows 1 and 2. The cases also fix that CRLF, LF and a
// lone CR each end a row, that a last row without a line end still counts, that a leading byte
// order mark is dropped, and that a trailing comma gives an empty last cell.
TEST(Csv, ReadsRfc4180) {
  struct Case {
    std::string text;
    std::vector<std::vector<std::string>> cells;
    // Runs in parallel with `cells`: `rows[i]` is the 1-based row number the reader must give to
    // the record `cells[i]`.
    std::vector<int> rows;
  };
  const Case cases[] = {
      {"a,b\r\nc,d\r\n", {{"a", "b"}, {"c", "d"}}, {1, 2}},
      {"a,b\nc,d", {{"a", "b"}, {"c", "d"}}, {1, 2}},
      {"a\rb\r", {{"a"}, {"b"}}, {1, 2}},
      {"\xEF\xBB\xBF"
       "a,\n",
       {{"a", ""}},
       {1}},
      {"\"x,y\",\"he said \"\"hi\"\"\"\n", {{"x,y", "he said \"hi\""}}, {1}},
      // A line break inside quotes belongs to the cell; the row is one row.
      {"\"two\nlines\",z\r\n\"l1\r\nl2\",\"\"\n", {{"two\nlines", "z"}, {"l1\r\nl2", ""}}, {1, 2}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    std::vector<CsvFault> faults;
    auto rows = ReadCsv(c.text, faults);
    EXPECT_TRUE(faults.empty());
    // Has to be an ASSERT: the loop below indexes the case's `cells` and `rows` by the reader's
    // row count, so a mismatch must stop the test before it reads past their ends.
    ASSERT_EQ(rows.size(), c.cells.size());
    for (size_t i = 0; i < rows.size(); ++i) {
      EXPECT_EQ(rows[i].cells, c.cells[i]);
      EXPECT_EQ(rows[i].row, c.rows[i]);
    }
  }
}

TEST(Csv, FaultsNameRowAndColumn) {
  struct Case {
    std::string text;
    int row, column;
    std::string words;
  };
  const Case cases[] = {
      {"a,\"open\nmore\n", 1, 2, "never closed"},
      {"\"x\"y,z\n", 1, 1, "text after the closing quote"},
      {"ab\"c,d\n", 1, 1, "inside a cell that does not begin with one"},
      {"\"a\nb\",c\nd,\"e\"f\n", 2, 2, "text after the closing quote"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    std::vector<CsvFault> faults;
    ReadCsv(c.text, faults);
    ASSERT_EQ(faults.size(), 1u);
    EXPECT_EQ(faults[0].row, c.row);
    EXPECT_EQ(faults[0].column, c.column);
    EXPECT_NE(faults[0].words.find(c.words), std::string::npos) << faults[0].words;
  }
}

TEST(Chars, GlyphsGoBackToTheirBytes) {
  for (int b = 0; b < 256; ++b) {
    // The count-and-character constructor keeps byte 0 as a string of length one; building from a
    // C string would give an empty one.
    const std::string glyph = Glyphs(std::string(1, static_cast<char>(b)));
    size_t pos = 0;
    char32_t cp = 0;
    ASSERT_TRUE(NextUtf8(glyph, pos, cp));
    // The whole glyph must be consumed by one decode, so a byte may not map to a sequence of code
    // points. With the check below, this makes the mapping reversible for each of the 256 values.
    EXPECT_EQ(pos, glyph.size());
    EXPECT_EQ(ByteOfGlyph(cp), b) << glyph;
  }
  // Two fixed points of code page 437: byte 0x01 is the smiling face and 0x82 is the small e with
  // acute. The loop above would also accept a wrong table that is merely consistent in both
  // directions.
  EXPECT_EQ(Glyphs("\x01\x82"), "\u263A\u00E9");
  // Not UTF-8: a lone continuation byte, an overlong form, a surrogate, a cut end.
  for (std::string bad : {"\x80", "\xC0\xAF", "\xED\xA0\x80", "\xE2\x82"}) {
    size_t pos = 0;
    char32_t cp = 0;
    EXPECT_FALSE(NextUtf8(bad, pos, cp)) << EscapeUtf8(bad);
    // A failed decode still moves `pos` on by exactly one byte, even where the bad sequence is
    // three bytes long. A caller that loops over damaged text therefore makes progress and can
    // pick up again at the next byte.
    EXPECT_EQ(pos, 1u);
  }
  // Printable text such as the accented e passes through. The escape character, the right-to-left
  // override U+202E and the invalid byte 0xFF come out as one \xHH per byte, so U+202E becomes
  // three escapes. Raw, the first could start a terminal sequence and the second reorder the
  // message on screen.
  EXPECT_EQ(EscapeUtf8("caf\u00E9\x1b[2J\u202E\xff"), "caf\u00E9\\x1B[2J\\xE2\\x80\\xAE\\xFF");
}

// The check is on the result and not on the way there: the lines that WrittenLines returns need
// not equal the case's `written`, but adding the keyword lines to them again must give the same
// shown lines. That matters where a written last line is itself empty or looks like a keyword
// line.
TEST(WrittenLines, TakeOffTheKeywordLinesBuildAdds) {
  struct Case {
    std::vector<std::string> written, keywords;
  };
  const Case cases[] = {
      {{"NAME", "ADDR"}, {"B", "A"}},
      {{"NAME", "", "A"}, {"A"}},  // a last line that is a keyword
      {{"NAME", ""}, {"A"}},       // an empty last line
      {{"NAME", "", ""}, {"A", "B"}},
      {{"NAME", "A B"}, {}},
      {{"NAME"}, {"K1234567890123456789012", "K2234567890123456789012", "K3"}},  // wrapped
  };
  for (const auto& c : cases) {
    SourceItem item;
    item.lines = c.written;
    item.keywords = c.keywords;
    std::vector<std::string> shown = c.written;
    for (auto& l : ShownLines(item)) shown.push_back(l);
    std::vector<std::string> keywords = c.keywords;
    std::sort(keywords.begin(), keywords.end());  // as export lists them
    // `keywords` is changed by this call as well as read. In the first case it goes in sorted as
    // A, B and must come out as B, A, the order in which the shown lines have them; the last check
    // of the loop depends on it.
    const auto written = WrittenLines(shown, keywords);
    SourceItem again;
    again.lines = written;
    again.keywords = keywords;
    std::vector<std::string> rebuilt = written;
    for (auto& l : ShownLines(again)) rebuilt.push_back(l);
    EXPECT_EQ(rebuilt, shown) << c.written[0] << " " << c.written.size();
    EXPECT_EQ(keywords, c.keywords);
  }
  // Lines that are not the keyword lines stay.
  std::vector<std::string> kw = {"A"};
  EXPECT_EQ(WrittenLines({"NAME", "", "A B"}, kw), (std::vector<std::string>{"NAME", "", "A B"}));
}

// The files of an edition directory whose names begin with "VDB.".
std::map<std::string, std::string> EditionFileSet(const std::string& dir) {
  // Keyed by name, so that two sets compare equal whatever order the directory iterator yields,
  // which the standard leaves unspecified.
  std::map<std::string, std::string> m;
  for (const auto& e : fs::directory_iterator(dir)) {
    const std::string name = e.path().filename().string();
    if (name.starts_with("VDB.")) m[name] = test::ReadFile(e.path().string());
  }
  return m;
}

// The round trip on an edition built from `source` into `dir`: its CSV
// export imported and built, its source export built, and the CSV built
// directly, each give the same files.
void RoundTrip(const std::string& source, const std::string& dir) {
  // The source is parsed here only to get the tables; the items are read from the built files in
  // `dir`. The two must belong together, so `dir` has to have been built from `source` before this
  // runs.
  Diagnostics d;
  Source src = ParseSource(test::ReadFile(source), source, d);
  Edition ed = DeriveEdition(src, d);
  // The message is streamed only when the assertion fails, and then there is at least one, so
  // reading `messages[0]` is within bounds.
  ASSERT_TRUE(d.empty()) << d.messages[0];
  test::OwnedTables tables(ed);
  EditionFiles files;
  std::string error;
  ASSERT_TRUE(LoadEditionFiles(dir, files, error)) << error;
  std::vector<ExportedItem> items;
  ASSERT_TRUE(ExportItems(files, tables.View(), items, error)) << error;
  const std::string tmp = test::ScratchDir("roundtrip");
  std::ostringstream csv, ved;
  FormatNamed("csv").write({items, tables.View()}, csv);
  FormatNamed("ved").write({items, tables.View()}, ved);
  test::WriteFile(tmp + "/e.csv", csv.str());
  test::WriteFile(tmp + "/e.ved", ved.str());
  std::ostringstream out, err;
  ASSERT_EQ(ImportCommand(tmp + "/e.csv", tmp + "/i.ved", out, err), 0) << err.str();
  // Import must write the same bytes as the direct source export, so the text of both writers has
  // to be kept in step: a change of layout in one alone fails here.
  EXPECT_EQ(test::ReadFile(tmp + "/i.ved"), ved.str());
  const auto want = EditionFileSet(dir);
  ASSERT_TRUE(want.contains("VDB.CDB") && want.contains("VDB.TBL")) << dir;
  for (std::string from : {"i.ved", "e.ved", "e.csv"}) {
    SCOPED_TRACE(from);
    // This `out` is the output directory and hides the stream of the same name, while `err` is
    // still the stream from above the loop and gathers the messages of all three builds.
    const std::string out = tmp + "/" + from + ".out";
    ASSERT_EQ(BuildCommand(tmp + "/" + from, out, err, {}, {out + "/" + kTableFileName}), 0)
        << err.str();
    const auto got = EditionFileSet(tmp + "/" + from + ".out");
    // The size check rules out extra files; the loop below only proves that each wanted file is
    // there with the same bytes.
    EXPECT_EQ(got.size(), want.size());
    for (const auto& [name, bytes] : want) {
      EXPECT_TRUE(got.contains(name) && got.at(name) == bytes) << name << " differs";
    }
    // The tables: the same but for the generated file's first comment line.
    auto tail = [](const std::string& s) { return s.substr(s.find('\n')); };
    // `tail` keeps the text from the first newline on. A table file with no newline at all would
    // make `substr` throw std::out_of_range instead of comparing as equal.
    EXPECT_EQ(tail(test::ReadFile(tmp + "/" + from + ".out/" + kTableFileName)),
              tail(test::ReadFile(dir + "/" + kTableFileName)));
  }
  // A failed ASSERT returns from the function earlier and skips this removal, so the exports and
  // builds of a failing round trip are not deleted here.
  fs::remove_all(tmp);
}

TEST(RoundTrip, SampleEdition) { RoundTrip(test::SamplePath(), test::EditionDir()); }

TEST(RoundTrip, ScaleEdition) {
  // The one directory holds both the source and the edition built from it, so that edition must
  // exist before the test runs.
  RoundTrip(std::string(VOLANTIS_SCALE_DIR) + "/scale.ved", VOLANTIS_SCALE_DIR);
}

// The three commands of a publisher, with the installed tool.
TEST(RoundTrip, ThroughTheCommandLine) {
  const std::string dir = test::ScratchDir("cli");
  const std::string t = test::Tool();
  std::string err;
  // The five commands are joined with &&, so the first failure stops the chain and gives the
  // status checked here. The two exports also cover both spellings of the option, `--format csv`
  // and `--format=ved`.
  ASSERT_EQ(test::Run(t + " export --format csv " + test::EditionDir() + " >" + dir + "/s.csv && " +
                          t + " import " + dir + "/s.csv -o " + dir + "/s.ved && " + t + " build " +
                          dir + "/s.ved " + dir + "/out && " + t + " export --format=ved " +
                          test::EditionDir() + " >" + dir + "/e.ved && " + t + " build " + dir +
                          "/e.ved " + dir + "/out2",
                      nullptr, &err),
            0)
      << err;
  EXPECT_EQ(test::LessNoWordsNote(err), "");
  EXPECT_EQ(EditionFileSet(dir + "/out"), EditionFileSet(test::EditionDir()));
  EXPECT_EQ(EditionFileSet(dir + "/out2"), EditionFileSet(test::EditionDir()));
  fs::remove_all(dir);
}

// The order of the columns fixes the places that the tests below expect: location is column 1 or
// A, state B, zip C, country D, keywords E, lines F, name G and date 8 or H. Hence "imp.csv:2:6:
// cell F2" is the lines cell of the first data row. Moving a column here changes those
// expectations.
const std::string kHeader = "location,state,zip,country,keywords,lines,name,date\r\n";
// A row that imports without fault. The lines cell is quoted for its line break and the date for
// its comma; the empty name is accepted, the first display line being the name.
const std::string kRow = "us,MA,01002,,BOOKS,\"ACME\nAMHERST MA 01002\",,\"June 1, 1993\"\r\n";

// Imports `csv`; returns the messages.
std::string ImportFails(const std::string& csv, const SourceOptions& options = {}) {
  const std::string dir = test::ScratchDir("imp");
  test::WriteFile(dir + "/imp.csv", csv);
  // The output exists beforehand with known contents, so that a refused import which truncated or
  // partly wrote it would show up below.
  test::WriteFile(dir + "/was.ved", "earlier");
  std::ostringstream out, err;
  // EXPECT and not ASSERT, because gtest's fatal assertions return without a value and so do not
  // compile in a function that returns a string.
  EXPECT_EQ(ImportCommand(dir + "/imp.csv", dir + "/was.ved", out, err, options), 1);
  EXPECT_EQ(test::ReadFile(dir + "/was.ved"), "earlier");
  EXPECT_EQ(out.str(), "");
  return err.str();
}

TEST(Import, FaultsNameTheCell) {
  struct Case {
    std::string csv, place, words;
  };
  // Faults of the header are placed in row 1. A column without a name is tolerated while its cells
  // are empty: in the second case row 2 passes and the "x" in row 3 is reported at 3:2. A fault of
  // the whole sheet, such as a missing date, names the file with no row.
  const Case cases[] = {
      {"lines,lines\r\n", "imp.csv:1:2:", "named twice"},
      {"lines,,date\r\nACME,,D\r\nB,x,\r\n", "imp.csv:3:2:", "a column without a name"},
      {"state,zip\r\n", "imp.csv:1:1:", "no column \"lines\""},
      {"\"location;state;lines\"\r\n", "imp.csv:1:1:", "separated by \";\" inside quotes"},
      {kHeader + "us,MA,01002\r\n", "imp.csv:2:3:", "the row has 3 cells, the header 8"},
      {kHeader + "usa,MA,01002,,,\"ACME\nAMHERST MA 01002\",,D\r\n",
       "imp.csv:2:1:", "location \"usa\": write us, country or none"},
      {kHeader + "us,MA,,,,\"ACME\nAMHERST MA 01002\",,D\r\n", "imp.csv:2:3:", "needs a ZIP code"},
      {kHeader + "us,ma,01002,,,\"ACME\nAMHERST ma 01002\",,D\r\n",
       "imp.csv:2:2:", "unknown state \"ma\"; write it in capitals, \"MA\""},
      {kHeader + "us,MA,90210,,,\"ACME\nAMHERST MA 90210\",,D\r\n",
       "imp.csv:2:3:", "does not fit the state \"MA\"; it belongs to CA"},
      {kHeader + ",,,Thailand,,\"ACME\nBANGKOK Thailand\",,D\r\n",
       "imp.csv:2:4:", "write the country's name in capitals, here \"THAILAND\""},
      {kHeader + "us,MA,01002,THAILAND,,\"ACME\nAMHERST MA 01002\",,D\r\n", "imp.csv:2:4:",
       "the country \"THAILAND\" is not the US (US, USA, United States ...); a row "
       "whose country is another is a location in that country"},
      {kHeader + "none,,,,books,ACME,,D\r\n",
       "imp.csv:2:5:", "keyword \"books\": \"b\" is not a keyword character"},
      {kHeader + "none,,,,,\"ACME\nCAF\u00C9\",,D\r\n", "imp.csv:2:6: cell F2, line 2:",
       "\"\u00C9\" (U+00C9) cannot be stored in an item text; an item text holds blanks, letters"},
      {kHeader + "none,,,,,\"Acme\nX\",,D\r\n",
       "imp.csv:2:6: cell F2, line 1:", "the name \"Acme\" has lower-case letters, but the find"},
      {kHeader + "none,,,,,\"ACME\nX\",ACME INC,D\r\n",
       "imp.csv:2:7:", "the name \"ACME INC\" is not the first line \"ACME\""},
      {kHeader + "us,MA,01002,,,\"ACME\nAMHERST 01002\",,D\r\n",
       "imp.csv:2:1:", "no display line shows the address \"MA 01002\""},
      {kHeader + "us,\"M\nA\",01002,,,ACME,,D\r\n",
       "imp.csv:2:2:", "a line break in the state cell"},
      // A state cell cannot make the location a country.
      {kHeader + "us,country,PERU,,,\"ACME\nLIMA PERU\",,D\r\n",
       "imp.csv:2:2:", "the state \"country\" is one word of two letters"},
      {kHeader + "none,,,,,ACME,,\r\n", "imp.csv:", "no row gives the edition's creation date"},
      {kHeader + kRow + "none,,,,,ACME,,\"June 2, 1993\"\r\n",
       "imp.csv:3:8:", "the date \"June 2, 1993\" differs from \"June 1, 1993\" in row 2"},
      {kHeader + "none,,,,,\"ACME\n" + std::string(45, 'X') + "\",,D\r\n",
       "imp.csv:2:6: cell F2, line 2:", "display line of 45 characters"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.csv);
    const std::string err = ImportFails(c.csv);
    // The slash ties the place to the start of the file name, as the message gives the
    // spreadsheet's full path.
    EXPECT_NE(err.find("/" + c.place), std::string::npos) << err;
    EXPECT_NE(err.find(c.words), std::string::npos) << err;
    EXPECT_NE(err.find("was.ved is unchanged"), std::string::npos) << err;
  }
}

TEST(Import, EveryFaultAtOnceAndTheRestCounted) {
  std::string csv = kHeader;
  for (int i = 0; i < 250; ++i) {
    // Item i stands in row i + 2, below the header, and its second line has 45 or 46 characters in
    // turn. Item 0 is thus row 2 with 45, and item 199 is row 201 with 46.
    csv +=
        "none,,,,,\"ACME " + std::to_string(i) + "\n" + std::string(45 + i % 2, 'X') + "\",,D\r\n";
  }
  const std::string err = ImportFails(csv);
  EXPECT_NE(err.find("imp.csv:2:6: cell F2, line 2: display line of 45 characters"),
            std::string::npos)
      << err;
  EXPECT_NE(err.find("imp.csv:201:6: cell F201, line 2: display line of 46 characters"),
            std::string::npos);
  // Row 201 holds the 200th fault and is the last to be written out. Row 202 and those after it
  // are only counted: 250 - 200 gives the 50 of the closing line, while the total stays 250.
  EXPECT_EQ(err.find("imp.csv:202:"), std::string::npos);
  EXPECT_NE(err.find("... and 50 more\n"), std::string::npos);
  EXPECT_NE(err.find("250 errors in"), std::string::npos);
}

size_t Count(const std::string& s, const std::string& part) {
  size_t n = 0;
  // The search resumes one character after the last hit, so overlapping matches count: "aa" occurs
  // twice in "aaa".
  for (size_t at = s.find(part); at != std::string::npos; at = s.find(part, at + 1)) ++n;
  return n;
}

TEST(Import, AFaultOnManyRowsIsOneMessage) {
  std::string csv = kHeader;
  // These forty names fill rows 2 to 41. The good name after them takes row 42 and "Late" row 43,
  // which gives 41 rows in the ranges "2-41, 43".
  for (int i = 0; i < 40; ++i) csv += "none,,,,,\"Acme " + std::to_string(i) + "\",,D\r\n";
  csv += "none,,,,,ACME,,D\r\n";
  csv += "none,,,,,Late,,D\r\n";
  const std::string err = ImportFails(csv);
  EXPECT_NE(err.find("imp.csv:2: names in lower case on 41 rows (2-41, 43): the find turns what "
                     "is typed into capitals and could never reach them; write them in capitals, "
                     "or --upper folds them\n"),
            std::string::npos)
      << err;
  EXPECT_EQ(Count(err, "lower case"), 1u) << err;
  // The total counts messages and not rows, so 41 faulty rows make one error.
  EXPECT_NE(err.find("1 error in"), std::string::npos) << err;
  // A fault on one row alone is its own message, with its cell.
  EXPECT_NE(ImportFails(kHeader + "none,,,,,Acme,,D\r\n")
                .find("imp.csv:2:6: cell F2, line 1: the name \"Acme\" has lower-case letters"),
            std::string::npos);
}

TEST(Import, GuardedCellsAndNewRowsReadBack) {
  // A cell export guarded against being taken for a formula, a new row with
  // no numbers and no location, columns in another order, an empty column
  // without a name and an empty row.
  const std::string csv =
      "lines,keywords,date,\r\n"
      "\"'-TEN PERCENT CLUB\nHELP\",'-FREE,D 1,\r\n"
      ",,,\r\n"
      "\"'=EQUALS\",,,\r\n";
  const std::string dir = test::ScratchDir("guard");
  test::WriteFile(dir + "/g.csv", csv);
  std::ostringstream out, err;
  // An empty output path sends the source to the `out` stream; "-" does the same in the next test.
  ASSERT_EQ(ImportCommand(dir + "/g.csv", "", out, err), 0) << err.str();
  // The apostrophe before "-" and "=" is gone from lines and keywords alike, and the empty row
  // leaves no item. An empty location with no country becomes "none", and an item without keywords
  // gets no keywords line. The date is kept as typed, since "D 1" passes.
  EXPECT_EQ(out.str(),
            "# An edition source of volantis-edition; its format is in volantis-edition(1).\n"
            "date: D 1\n\nitem\nwhere: none\nkeywords: -FREE\n| -TEN PERCENT CLUB\n| HELP\n"
            "\nitem\nwhere: none\n| =EQUALS\n");
}

TEST(Import, UpperFoldsNamesOrEveryLine) {
  const std::string csv = kHeader + "none,,,,,\"Acme Books\nBy Mail\",,D\r\n";
  const std::string dir = test::ScratchDir("upper");
  test::WriteFile(dir + "/u.csv", csv);
  for (auto [upper, lines] : {std::pair{SourceOptions::Upper::kNames, "| ACME BOOKS\n| By Mail\n"},
                              std::pair{SourceOptions::Upper::kAll, "| ACME BOOKS\n| BY MAIL\n"}}) {
    // New streams for each pass, so that the ending checked below belongs to this setting alone.
    std::ostringstream out, err;
    SourceOptions o;
    o.upper = upper;
    ASSERT_EQ(ImportCommand(dir + "/u.csv", "-", out, err, o), 0) << err.str();
    EXPECT_TRUE(out.str().ends_with(lines)) << out.str();
  }
  std::string out, err;
  ASSERT_EQ(
      test::Run(test::Tool() + " build --upper=all " + dir + "/u.csv " + dir + "/out", &out, &err),
      0)
      << err;
  // Build takes the spreadsheet directly and applies the same folding. The stored text is searched
  // after ExpandText, where "*" stands between the two display lines.
  EXPECT_NE(ExpandText(test::ReadFile(dir + "/out/VDB.CDB")).find("ACME BOOKS*BY MAIL"),
            std::string::npos);
}

TEST(Import, AsciiSpellsWhatCannotBeStoredAndSaysSo) {
  const std::string csv =
      kHeader +
      ",,,C\u00D4TE D'IVOIRE,CAF\u00C9,\"CAF\u00C9 \u00C9CLAIR\nABIDJAN C\u00D4TE D'IVOIRE\n"
      "\u201CBEST\u201D \u00E9\u00E9 \u00BD\",,D\r\n";
  const std::string dir = test::ScratchDir("ascii");
  test::WriteFile(dir + "/a.csv", csv);
  std::ostringstream out, err;
  SourceOptions o;
  o.ascii = true;
  ASSERT_EQ(ImportCommand(dir + "/a.csv", "", out, err, o), 0) << err.str();
  // The location cell is empty and the filled country cell makes it a country. The small letters
  // stay small because `ascii` does not fold case. The two blanks before 1/2 are the one typed and
  // one that the spelling of the fraction brings with it.
  EXPECT_NE(out.str().find("where: country COTE D'IVOIRE\nkeywords: CAFE\n| CAFE ECLAIR\n"
                           "| ABIDJAN COTE D'IVOIRE\n| \"BEST\" ee  1/2\n"),  // no trailing blank
            std::string::npos)
      << out.str();
  const std::string e = err.str();
  // One message per character for the whole sheet, placed at its first cell: the capital E with
  // acute is once in the keywords and twice in the first display line, which makes three. The
  // small letter is a character of its own and is counted apart.
  EXPECT_NE(e.find("a.csv:2:5: cell E2: \"\u00C9\" (U+00C9) written as \"E\" (3 times)"),
            std::string::npos)
      << e;
  EXPECT_NE(e.find("a.csv:2:6: cell F2, line 3: \"\u00E9\" (U+00E9) written as \"e\" (2 times)"),
            std::string::npos)
      << e;
  EXPECT_NE(e.find("a.csv:2:4: cell D2: \"\u00D4\" (U+00D4) written as \"O\""), std::string::npos)
      << e;
  // Without --ascii the same spreadsheet is refused, with the way out named.
  const std::string refused = ImportFails(csv);
  EXPECT_NE(refused.find("(--ascii writes it as \"E\")"), std::string::npos) << refused;
  // What no spelling can store stays a fault: "~" is a pair code.
  o.ascii = true;
  // The option only replaces characters that have a spelling; the others are still refused, so
  // turning it on does not make every text acceptable.
  EXPECT_NE(ImportFails(kHeader + "none,,,,,\"ACME\n~\",,D\r\n", o).find("\"~\" cannot be stored"),
            std::string::npos);
}

TEST(Import, OutputIsWholeOrUntouched) {
  const std::string dir = test::ScratchDir("out");
  test::WriteFile(dir + "/s.csv", kHeader + kRow);
  // Both streams are shared by the three imports, so `err` grows from call to call and the checks
  // search it instead of comparing it whole.
  std::ostringstream out, err;
  // The spreadsheet itself is never the output.
  EXPECT_EQ(ImportCommand(dir + "/s.csv", dir + "/s.csv", out, err), 1);
  EXPECT_NE(err.str().find("is the spreadsheet being read"), std::string::npos);
  EXPECT_EQ(test::ReadFile(dir + "/s.csv"), kHeader + kRow);
  // A directory cannot be replaced; the directory stays as it was.
  fs::create_directories(dir + "/d");
  EXPECT_EQ(ImportCommand(dir + "/s.csv", dir + "/d", out, err), 1);
  EXPECT_NE(err.str().find("/d is a directory, not a regular file; nothing was written to it\n"),
            std::string::npos)
      << err.str();
  EXPECT_TRUE(fs::is_empty(dir + "/d"));
  ASSERT_EQ(ImportCommand(dir + "/s.csv", dir + "/new.ved", out, err), 0) << err.str();
  EXPECT_NE(test::ReadFile(dir + "/new.ved").find("| AMHERST MA 01002\n"), std::string::npos);
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(dir)) names.push_back(e.path().filename().string());
  // Directory order is unspecified, so the names are sorted before the comparison with the full
  // list.
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"d", "new.ved", "s.csv"}));  // no temporary left
}

// Runs killed while writing leave at most one temporary file, complete and
// named for the tool; the next import to the same output clears it, and
// nothing else beside it, however like a temporary it is named.
TEST(Import, ClearsTheTemporariesOfKilledRuns) {
  const std::string dir = test::ScratchDir("killed");
  test::WriteFile(dir + "/s.csv", kHeader + kRow);
  const std::vector<std::string> others = {
      ".out.ved.keep", ".out.ved.ABCDEFG", ".out.vedXABCDEF", ".out.ved.ABCDEF",
      ".other.ved.ABCDEF", "out.ved.ABCDEF",
      // The tool's own pattern, with a checksum that is not of its contents.
      ".out.ved.volantis-edition-00000000-ABCDEF", ".out.ved.volantis-edition-3610a686-abc123"};
  for (const auto& n : others) test::WriteFile(dir + "/" + n, "mine");
  fs::create_directories(dir + "/.out.ved.DIR123");
  const std::string cmd = test::Tool() + " import " + dir + "/s.csv -o " + dir + "/out.ved";
  auto temporaries = [&] {
    int n = 0;
    for (const auto& e : fs::directory_iterator(dir)) {
      const std::string name = e.path().filename().string();
      // Two of the decoys carry the same prefix as the tool's temporaries, so they are taken out
      // by name; otherwise the count would never fall below two.
      n += name.starts_with(".out.ved.volantis-edition-") &&
           std::find(others.begin(), others.end(), name) == others.end();
    }
    return n;
  };
  int killed = 0;
  // Each pass kills the tool one file-changing call later than the last. Once `at` is greater than
  // the number of such calls in a run, nothing is killed, the import returns 0 and the loop ends;
  // the limit of 50 only bounds it. Nothing is cleaned between passes, so each run must clear what
  // the one before it left.
  for (int at = 1; at < 50; ++at) {
    // The variables stand before the command and apply to that one process, which also starts the
    // shim's count again from zero.
    const std::string faulty = "LD_PRELOAD=" + std::string(VOLANTIS_FAULT_SHIM) +
                               " FAULT_HOW=kill FAULT_AT=" + std::to_string(at) + " ";
    if (test::Run(faulty + cmd) == 0) break;
    killed += temporaries() > 0;
    EXPECT_LE(temporaries(), 1) << "killed at call " << at;
  }
  // Without this the test could pass for nothing, for instance if the shim were not loaded and the
  // first run simply succeeded.
  ASSERT_GT(killed, 0) << "no kill left a temporary file";
  ASSERT_EQ(test::Run(cmd), 0);
  EXPECT_EQ(temporaries(), 0);
  EXPECT_NE(test::ReadFile(dir + "/out.ved").find("| AMHERST MA 01002\n"), std::string::npos);
  for (const auto& n : others) EXPECT_EQ(test::ReadFile(dir + "/" + n), "mine") << n;
  EXPECT_TRUE(fs::is_directory(dir + "/.out.ved.DIR123"));
}

}  // namespace
}  // namespace vol::edition

namespace vol::edition {
namespace {

// A source that cannot be read is refused with the system's reason, for
// build and import alike, and nothing is written.
TEST(Import, UnreadableSourcesGiveTheSystemsReason) {
  const std::string dir = test::ScratchDir("unreadable");
  fs::create_directories(dir + "/folder.csv");
  test::WriteFile(dir + "/locked.csv", kHeader + kRow);
  ::chmod((dir + "/locked.csv").c_str(), 0);
  struct Case {
    std::string path, reason;
  };
  std::vector<Case> cases = {{dir + "/folder.csv", "Is a directory"},
                             {dir + "/missing.csv", "No such file or directory"}};
  // Root reads files whatever their mode bits say, so the locked file would import without fault
  // there and the case is left out.
  if (::geteuid() != 0) cases.push_back({dir + "/locked.csv", "Permission denied"});
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    // Build gets a stream of its own; in a shared one the message from import would satisfy the
    // check on build.
    std::ostringstream out, err, err2;
    EXPECT_EQ(ImportCommand(c.path, dir + "/s.ved", out, err), 1);
    EXPECT_NE(err.str().find(c.path + ": " + c.reason), std::string::npos) << err.str();
    EXPECT_EQ(BuildCommand(c.path, dir + "/out", err2), 1);
    EXPECT_NE(err2.str().find(c.path + ": " + c.reason), std::string::npos) << err2.str();
    EXPECT_FALSE(fs::exists(dir + "/s.ved"));
    EXPECT_FALSE(fs::exists(dir + "/out"));
  }
}

}  // namespace
}  // namespace vol::edition

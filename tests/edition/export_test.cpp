// volantis-edition export: the sample edition written as JSON, CSV and
// text and read back; the command line's usage and exit statuses.
#include "edition/export.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <nlohmann/json.hpp>

#include "edition/formats.h"
#include "edition/text.h"
#include "support.h"
#include "support/csv.h"

namespace vol::edition {
namespace {

using test::Sample;

// The CSV read back (support/csv.h); each break of its rules fails the test.
std::vector<std::vector<std::string>> ParseCsv(const std::string& s) {
  // A vector is returned, so the fatal ASSERT macros cannot be used here. Faults are added as
  // failures and the rows read so far still go back, so callers assert the number of rows before
  // they index them.
  const ::vol::test::CsvRead csv = ::vol::test::ReadCsv(s);
  for (const auto& f : csv.faults) ADD_FAILURE() << f;
  return csv.rows;
}

// The reader that the export tests lean on is itself held to both its rows and its count of
// faults. In the third case the quote after "ab" is one fault but still opens a quoted stretch, so
// the CRLF becomes part of the cell; the input then ends with that stretch open, the second fault.
TEST(CsvReader, ReadsRecordsAndNamesEveryBreakOfTheRules) {
  const struct {
    const char* text;
    std::vector<std::vector<std::string>> rows;
    size_t faults;
  } cases[] = {
      {"a,b\r\nc,d\r\n", {{"a", "b"}, {"c", "d"}}, 0},
      {"\"x,\"\"y\"\"\"\r\n", {{"x,\"y\""}}, 0},
      {"ab\"c\r\n", {{"abc\r\n"}}, 2},  // a quote after "ab", then no end to it
      {"\"a\nb\",\r\n", {{"a\nb", ""}}, 0},
      {"a,b", {{"a", "b"}}, 0},  // the last record without its CRLF
      {"a\nb\r\n", {{"a\nb"}}, 1},
      {"a\rb\r\n", {{"a"}, {""}}, 1},  // the byte after the CR is taken with it
      {"\"open", {{"open"}}, 1},
      {"", {}, 0},
  };
  for (const auto& c : cases) {
    const auto csv = ::vol::test::ReadCsv(c.text);
    EXPECT_EQ(csv.rows, c.rows) << c.text;
    EXPECT_EQ(csv.faults.size(), c.faults) << c.text;
  }
}

// Works on a copy, so the edition's own keyword list keeps its order. Only the expected side is
// sorted in the tests below, which holds the export itself to writing keywords in byte order.
std::vector<std::string> Sorted(std::vector<std::string> v) {
  std::sort(v.begin(), v.end());
  return v;
}

// Empty pieces are kept, and an empty string gives one empty piece rather than none. An item
// without keywords would therefore not compare equal in the CSV test, which relies on each sample
// item having at least one.
std::vector<std::string> SplitOn(const std::string& s, char sep) {
  std::vector<std::string> out;
  size_t start = 0;
  // The search sits in the condition, so p is set before each pass. What follows the last
  // separator is left for the push after the loop.
  for (size_t p; (p = s.find(sep, start)) != std::string::npos; start = p + 1) {
    out.push_back(s.substr(start, p - start));
  }
  out.push_back(s.substr(start));
  return out;
}

// Name number of each item (1-based, at [item - 1]).
std::vector<int> NameNumbers(const Edition& ed) {
  // Turns name_order inside out: it lists item numbers by name, and the result lists name numbers
  // by item. An order of 3, 1, 2 gives 2, 3, 1. Entries must lie between 1 and the number of
  // items, since each is used as an index less one.
  std::vector<int> nn(ed.items.size());
  for (size_t k = 0; k < ed.name_order.size(); ++k)
    nn[ed.name_order[k] - 1] = static_cast<int>(k + 1);
  return nn;
}

// The same three words serve as the JSON location's kind and as the CSV location column.
const char* Kind(Location::Kind k) {
  return k == Location::kUs ? "us" : k == Location::kCountry ? "country" : "none";
}

// Runs the tool as a user would and holds its output to the sample edition in memory. The option
// follows the directory here and stands before it, joined by an equals sign, in the CSV test, so
// both spellings and both orders are covered.
TEST(Export, JsonOfTheSampleReadsBack) {
  std::string out, err;
  ASSERT_EQ(
      test::Run(test::Tool() + " export " + test::EditionDir() + " --format json", &out, &err), 0)
      << err;
  const auto j = nlohmann::json::parse(out);
  const Edition& ed = Sample::Get().ed;
  const auto nn = NameNumbers(ed);
  EXPECT_EQ(j["creation_date"], "September 18, 1992");
  // Fatal, because the loop indexes the parsed array by the edition's item count.
  ASSERT_EQ(j["items"].size(), ed.items.size());
  for (size_t i = 0; i < ed.items.size(); ++i) {
    const auto& e = j["items"][i];
    const auto& it = ed.items[i];
    SCOPED_TRACE(it.name);
    EXPECT_EQ(e["item"], i + 1);
    EXPECT_EQ(e["name_number"], nn[i]);
    EXPECT_EQ(e["name"], it.name);
    EXPECT_EQ(e["lines"].get<std::vector<std::string>>(), ItemLines(it.text));
    EXPECT_EQ(e["keywords"].get<std::vector<std::string>>(), Sorted(it.keywords));
    EXPECT_EQ(e["location"]["kind"], Kind(it.where.kind));
    // Only the fields that belong to the item's kind of location are looked at. The SCF is the ZIP
    // code's first three digits: 87327 gives 873.
    if (it.where.kind == Location::kUs) {
      EXPECT_EQ(e["location"]["state"], it.where.state);
      EXPECT_EQ(e["location"]["zip"], it.where.zip);
      EXPECT_EQ(e["location"]["scf"], it.where.zip.substr(0, 3));
    } else if (it.where.kind == Location::kCountry) {
      EXPECT_EQ(e["location"]["country"], it.where.country);
    }
  }
}

TEST(Export, CsvOfTheSampleReadsBack) {
  std::string out, err;
  ASSERT_EQ(test::Run(test::Tool() + " export --format=csv " + test::EditionDir(), &out, &err), 0)
      << err;
  const auto rows = ParseCsv(out);
  const Edition& ed = Sample::Get().ed;
  const auto nn = NameNumbers(ed);
  // One row more than the items, for the header; item i is therefore at row i + 1.
  ASSERT_EQ(rows.size(), ed.items.size() + 1);
  // The numeric column indexes used in these tests rest on this order. The outer parentheses keep
  // the macro from splitting the braced list at its commas.
  EXPECT_EQ(rows[0],
            (std::vector<std::string>{"item", "name_number", "name", "location", "state", "scf",
                                      "zip", "country", "keywords", "lines", "date"}));
  bool comma = false;
  for (size_t i = 0; i < ed.items.size(); ++i) {
    const auto& r = rows[i + 1];
    const auto& it = ed.items[i];
    SCOPED_TRACE(it.name);
    ASSERT_EQ(r.size(), 11u);
    EXPECT_EQ(r[0], std::to_string(i + 1));
    EXPECT_EQ(r[1], std::to_string(nn[i]));
    EXPECT_EQ(r[2], it.name);
    // Cells holding the separator are what put the quoting to work, so the test insists that the
    // sample has such a name.
    comma = comma || it.name.find(',') != std::string::npos;
    EXPECT_EQ(r[3], Kind(it.where.kind));
    // Compared whatever the kind of location, unlike in the JSON test: a CSV row has every column,
    // so a field the item leaves empty must be an empty cell.
    EXPECT_EQ(r[4], it.where.state);
    EXPECT_EQ(r[6], it.where.zip);
    EXPECT_EQ(r[7], it.where.country);
    // Keywords share one cell, parted by spaces, and the lines share another, parted by line
    // feeds; that second cell can be read back only if it is quoted.
    EXPECT_EQ(SplitOn(r[8], ' '), Sorted(it.keywords));
    EXPECT_EQ(SplitOn(r[9], '\n'), ItemLines(it.text));
    EXPECT_EQ(r[10], i == 0 ? ed.date : "");  // the edition's date, once
  }
  EXPECT_TRUE(comma);  // the sample has a name with a comma in it
}

// The edition a small source derives, which must hold no fault.
Edition Derived(const std::string& source) {
  // Parsing and deriving report into the same diagnostics, so a fault from either step fails the
  // test. The streamed message is evaluated only on failure, when there is a first message to
  // index.
  Diagnostics d;
  Edition ed = DeriveEdition(ParseSource(source, "test.ved", d), d);
  EXPECT_TRUE(d.empty()) << d.messages[0];
  return ed;
}

TEST(Export, CsvQuotesQuotes) {
  auto ed = Derived("date: X\nitem\nwhere: none\nkeywords: BOOK\n| THE \"BEST\" BOOK, VOL 2\n");
  test::OwnedTables t(ed);
  std::vector<ExportedItem> items;
  std::string error;
  ASSERT_TRUE(ExportItems(EncodeFiles(ed), t.View(), items, error)) << error;
  std::ostringstream out;
  FormatNamed("csv").write({items, t.View()}, out);
  // The raw bytes are checked before the reader is used, so a mistake shared by writer and reader
  // cannot hide: the cell stands in quotes and each inner quote is doubled.
  EXPECT_NE(out.str().find("\"THE \"\"BEST\"\" BOOK, VOL 2\""), std::string::npos) << out.str();
  const auto rows = ParseCsv(out.str());
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(rows[1][2], "THE \"BEST\" BOOK, VOL 2");
  std::ostringstream json;
  FormatNamed("json").write({items, t.View()}, json);
  EXPECT_EQ(nlohmann::json::parse(json.str())["items"][0]["name"], "THE \"BEST\" BOOK, VOL 2");
}

// An edited item text may hold control bytes; every format shows them as
// the browser draws them.
TEST(Export, ControlBytesInAnEditedTextNeverReachTheTerminal) {
  auto ed = Derived("date: X\nitem\nwhere: none\nkeywords: BOOK\n| BOOK CLUB\n| SECOND\n");
  // The control bytes are put in after deriving, so the source parser never meets them. The
  // compressed form must then be made again, or it would still hold the old text.
  auto& it = ed.items[0];
  it.text.replace(it.text.find("SECOND"), 6, "SE\x1b]0;X\aC");
  it.stored = Compress(it.text);
  test::OwnedTables t(ed);
  std::vector<ExportedItem> items;
  std::string error;
  ASSERT_TRUE(ExportItems(EncodeFiles(ed), t.View(), items, error)) << error;
  for (const char* f : {"text", "json", "csv"}) {
    std::ostringstream out;
    FormatNamed(f).write({items, t.View()}, out);
    EXPECT_EQ(out.str().find('\x1b'), std::string::npos) << out.str();
    EXPECT_EQ(out.str().find('\a'), std::string::npos) << out.str();
  }
  std::ostringstream text;
  FormatNamed("text").write({items, t.View()}, text);
  EXPECT_NE(text.str().find("  | SE\u2190]0;X\u2022C\n"), std::string::npos) << text.str();
}

// Every byte has an export character of its own: the browser's glyph, never
// a control, and FromGlyphs gives the bytes back.
TEST(ExportCharacters, EveryByteIsItsGlyphAndReadsBack) {
  // Built byte by byte because it starts with byte 0, which would end a string literal.
  std::string all;
  for (int b = 0; b < 256; ++b) all.push_back(static_cast<char>(b));
  const std::string g = Glyphs(all);
  std::string back, error;
  // Getting all 256 bytes back also proves that no two bytes share a glyph.
  ASSERT_TRUE(FromGlyphs(g, back, error)) << error;
  EXPECT_EQ(back, all);
  for (unsigned char c : g) EXPECT_FALSE(c < 0x20 || c == 0x7F) << int(c);
  EXPECT_EQ(Glyphs("\x01\x1b\x07"), "\u263A\u2190\u2022");
  // Given a length, since a bare literal would convert to an empty string.
  EXPECT_EQ(Glyphs(std::string(1, '\0')), "\u2400");
  EXPECT_EQ(Glyphs("A \\'"), "A \\'");
  EXPECT_EQ(Glyphs("\x7f\x82\xff"), "\u2302\u00E9\u00A0");
  // The length of 7 carries the text past its byte 0. TextGlyphs doubles a backslash that is in
  // the text, so the escape it writes for byte 0 cannot be confused with a backslash and a zero
  // typed there.
  EXPECT_EQ(TextGlyphs(std::string("a\\x1B\0\x1b", 7)), "a\\\\x1B\\0\u2190");
  // What is no export character is refused, with its place.
  const std::pair<std::string, std::string> bad[] = {
      {"AB\u20AC", "character 3 (U+20AC)"}, {"\u00E9\u20AC", "character 2 (U+20AC)"},
      {"A\x1b", "character 2 (U+001B)"},    {"A\xc3", "byte 2 is not UTF-8"},
      {"\xc0\x81", "byte 1 is not UTF-8"},  {"\xed\xa0\x80", "byte 1 is not UTF-8"}};
  // Places count characters, not bytes: the accented letter before the second euro sign takes two
  // bytes, yet the sign is character 2. A raw ESC is valid UTF-8 but is refused, as only its glyph
  // stands for it. The last three are a sequence cut short, an overlong form and a surrogate.
  for (const auto& [in, words] : bad) {
    SCOPED_TRACE(in);
    EXPECT_FALSE(FromGlyphs(in, back, error));
    EXPECT_NE(error.find(words), std::string::npos) << error;
  }
}

// Only the first character decides, so A=B stays as it is. A value that already starts with an
// apostrophe gets one more; otherwise reading it back would strip its own. Two apostrophes become
// three, and taking one off restores two.
TEST(ExportCharacters, CsvCellsThatLookLikeFormulasAreMarkedAsText) {
  const std::pair<std::string, std::string> cases[] = {
      {"=HYPERLINK(1)", "'=HYPERLINK(1)"},
      {"+1 CLUB", "'+1 CLUB"},
      {"-5", "'-5"},
      {"@SUM(A1)", "'@SUM(A1)"},
      {"\tX", "'\tX"},
      {"\rX", "'\rX"},
      {"'QUOTED", "''QUOTED"},
      {"''", "'''"},
      {"A=B", "A=B"},
      {"", ""},
      {"ACME", "ACME"},
  };
  for (const auto& [value, cell] : cases) {
    SCOPED_TRACE(value);
    EXPECT_EQ(CsvCell(value), cell);
    EXPECT_EQ(CsvCellValue(CsvCell(value)), value);
  }
}

// An edited item holding every control byte and a terminal title command,
// and names that a spreadsheet would run: every format shows the glyphs,
// CSV marks the formulas, and the cells read back to the item's bytes.
TEST(Export, HostileItemTextsGoOutAsTheBrowserDrawsThem) {
  // Each of the four names starts with a character that calls for the mark, which is why every row
  // below can be required to begin with an apostrophe.
  auto ed = Derived(
      "date: X\n"
      "item\nwhere: none\n| =HYPERLINK(\"HTTP\\\\X\")\n| LINE\n"
      "item\nwhere: none\n| @SUM(1)\n"
      "item\nwhere: none\n| 'QUOTED\n"
      "item\nwhere: none\n| -1 CLUB\n");
  std::string hostile = "SE\x1b]0;PWN\a";
  // All the bytes from 0 to 31 follow the title command, line feed and carriage return among them.
  for (int b = 0; b < 32; ++b) hostile.push_back(static_cast<char>(b));
  auto& it = ed.items[0];
  it.text.replace(it.text.find("LINE"), 4, hostile);
  it.stored = Compress(it.text);
  test::OwnedTables t(ed);
  std::vector<ExportedItem> items;
  std::string error;
  ASSERT_TRUE(ExportItems(EncodeFiles(ed), t.View(), items, error)) << error;
  auto lines_of = [&](size_t i) { return ItemLines(ed.items[i].text); };
  // Line feeds are let through in every format. A carriage return passes only in CSV, and only
  // directly before a line feed, so a stray one from the item text is still caught.
  auto no_controls = [](const std::string& out, bool crlf) {
    for (size_t i = 0; i < out.size(); ++i) {
      auto c = static_cast<unsigned char>(out[i]);
      bool line_end = c == '\n' || (crlf && c == '\r' && i + 1 < out.size() && out[i + 1] == '\n');
      EXPECT_TRUE(line_end || (c >= 0x20 && c != 0x7F)) << "byte " << int(c) << " at " << i;
    }
  };
  std::ostringstream csv, json, text;
  FormatNamed("csv").write({items, t.View()}, csv);
  FormatNamed("json").write({items, t.View()}, json);
  FormatNamed("text").write({items, t.View()}, text);
  no_controls(csv.str(), true);
  no_controls(json.str(), false);
  no_controls(text.str(), false);
  // CSV: the names marked as text; every cell reads back to the bytes.
  const auto rows = ParseCsv(csv.str());
  ASSERT_EQ(rows.size(), items.size() + 1);
  for (size_t i = 0; i < ed.items.size(); ++i) {
    SCOPED_TRACE(ed.items[i].name);
    const auto& r = rows[i + 1];
    EXPECT_EQ(r[2].substr(0, 1), "'");
    std::string name, lines;
    ASSERT_TRUE(FromGlyphs(CsvCellValue(r[2]), name, error)) << error;
    EXPECT_EQ(name, ed.items[i].name);
    std::vector<std::string> back;
    // The order matters: the mark comes off the whole cell first, then the cell is split, and only
    // then are the glyphs turned into bytes. Splitting last would also cut at a line feed byte
    // that came from the item's text.
    for (const auto& l : SplitOn(CsvCellValue(r[9]), '\n')) {
      ASSERT_TRUE(FromGlyphs(l, lines, error)) << error;
      back.push_back(lines);
    }
    EXPECT_EQ(back, lines_of(i));
  }
  const std::string drawn = "SE\u2190]0;PWN\u2022";
  // Bytes 0, 1 and 2 follow the title command, each as its own glyph.
  EXPECT_NE(rows[1][9].find(drawn + "\u2400\u263A\u263B"), std::string::npos) << rows[1][9];
  // JSON: the same characters.
  const auto j = nlohmann::json::parse(json.str());
  EXPECT_EQ(j["items"][0]["lines"][1].get<std::string>(), Glyphs(lines_of(0)[1]));
  // No apostrophe here: the mark belongs to CSV alone. The literal's four backslashes are the two
  // in the name, the parser having undone JSON's own escaping.
  EXPECT_EQ(j["items"][0]["name"].get<std::string>(), "=HYPERLINK(\"HTTP\\\\X\")");
  // Text: the glyphs, with the backslash and byte 0 escaped.
  EXPECT_NE(text.str().find("): =HYPERLINK(\"HTTP\\\\\\\\X\")\n"), std::string::npos) << text.str();
  // The text format writes byte 0 as a backslash and a zero, where CSV shows its glyph.
  EXPECT_NE(text.str().find("  | " + drawn + "\\0\u263A\u263B"), std::string::npos) << text.str();
}

TEST(Export, TextListsEveryItem) {
  std::string out, err;
  ASSERT_EQ(test::Run(test::Tool() + " export " + test::EditionDir(), &out, &err), 0) << err;
  const Edition& ed = Sample::Get().ed;
  const auto nn = NameNumbers(ed);
  size_t at = 0;
  for (size_t i = 0; i < ed.items.size(); ++i) {
    std::string head = "item " + std::to_string(i + 1) + " (name " + std::to_string(nn[i]) +
                       "): " + ed.items[i].name + "\n";
    // Each search starts where the last heading was found, so the items must come in order. The
    // item number differs in every heading, so the same place cannot match twice.
    at = out.find(head, at);
    ASSERT_NE(at, std::string::npos) << head;
  }
  EXPECT_NE(out.find("  location: NM 87327 (SCF 873)"), std::string::npos);
  EXPECT_NE(out.find("  location: THAILAND"), std::string::npos);
}

TEST(Export, RefusesAnEditionThatDisagreesWithTheTables) {
  const test::TempDir tmp;
  const std::string dir = tmp.path();
  EditionFiles f = EncodeFiles(Sample::Get().ed);
  // Two bytes are cut from the end of one file while the others stay whole, so the files no longer
  // belong together.
  f.np.resize(f.np.size() - 2);
  test::WriteEdition(dir, {f.cdb, f.rp, f.kp, f.np});
  std::string out, err;
  EXPECT_EQ(test::Run(test::Tool() + " export " + dir + " --format json", &out, &err), 1);
  // The refusal must come before anything is written, so that a script never receives part of an
  // export.
  EXPECT_EQ(out, "");
  EXPECT_NE(err.find("does not agree"), std::string::npos) << err;
}

// Output that cannot be written (a full disk here) is a failure with words,
// never a silent success: a script must not take a lost export for one.
TEST(CommandLine, OutputThatCannotBeWrittenFails) {
  const std::string ed = test::EditionDir();
  for (const std::string& args :
       std::vector<std::string>{"--help", "--version", "check " + ed, "export " + ed,
                                "export " + ed + " --format csv", "info " + ed}) {
    SCOPED_TRACE(args);
    std::string out, err;
    // /dev/full is a Linux device that fails every write for want of space. The parentheses tie
    // the redirection to the tool, while its error text can still be captured. Short output such
    // as the version may sit in a buffer until it is flushed, so a failure at that last step has
    // to be noticed too.
    EXPECT_EQ(test::Run("(" + test::Tool() + " " + args + " >/dev/full)", &out, &err), 1);
    EXPECT_EQ(err, "volantis-edition: cannot write the standard output: No space left on device\n");
  }
}

TEST(CommandLine, HelpVersionAndBadCommandLines) {
  std::string out, err;
  for (const char* help : {"--help", "-h"}) {
    SCOPED_TRACE(help);
    EXPECT_EQ(test::Run(test::Tool() + " " + help, &out, &err), 0);
    EXPECT_NE(out.find("Usage: volantis-edition build SOURCE OUTDIR"), std::string::npos);
    EXPECT_NE(out.find("--format"), std::string::npos);
    EXPECT_EQ(err, "");
  }
  for (const char* version : {"--version", "-V"}) {
    SCOPED_TRACE(version);
    EXPECT_EQ(test::Run(test::Tool() + " " + version, &out, &err), 0);
    // Searching backwards from position 0 can match only at the start, so this tests a prefix.
    EXPECT_EQ(out.rfind("volantis-edition ", 0), 0u) << out;
    EXPECT_EQ(err, "");
  }
  // Covers no command, an unknown one, too few and too many operands, an unknown format, a format
  // left out, an option given to a command that does not take it, and an unknown option.
  const char* bad[] = {"",
                       "frobnicate",
                       "build only-one",
                       "build a b c",
                       "check",
                       "check a b",
                       "export d --format xml",
                       "export d --format",
                       "--format json check d",
                       "--bogus"};
  for (const char* args : bad) {
    SCOPED_TRACE(args);
    // Status 2 sets a wrong command line apart from the 1 that a refused edition or a failed write
    // gives. The usage goes to the error stream, so standard output stays empty.
    EXPECT_EQ(test::Run(test::Tool() + " " + args, &out, &err), 2);
    EXPECT_EQ(out, "");
    EXPECT_NE(err.find("Usage: volantis-edition"), std::string::npos) << err;
  }
}

}  // namespace
}  // namespace vol::edition

// Member lists as people keep them: separate columns composed into display
// lines, locations read from the lines, ZIP codes a spreadsheet turned into
// numbers, other separators, private columns, and every fault of a row or
// a line in one run. The spreadsheets are in tests/fixtures/members/.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>

#include <filesystem>
#include <fstream>

#include "db/items.h"
#include "edition/cli.h"
#include "edition/csv.h"
#include "edition/export.h"
#include "edition/import.h"
#include "edition/text.h"
#include "modes/reads.h"
#include "support.h"
#include "tables/tables_file.h"

namespace vol::edition {
namespace {

namespace fs = std::filesystem;

// Fixture messages print only the file's own name, as in "member-list.csv:1:12", though the path
// handed over here is a full one, so the expected texts hold wherever the source tree lies.
std::string Fixture(const std::string& name) {
  return test::SourceDir() + "/tests/fixtures/members/" + name;
}

// What one import gave. A refused spreadsheet shows as status 1, and notes that refuse nothing
// land in err too, so a test for a silent import has to check err as well as status.
struct Imported {
  int status = 0;
  std::string source, err;
};

// Imports the spreadsheet at `path` to the standard output.
Imported Import(const std::string& path, const SourceOptions& options = {}) {
  // The import runs inside the test process on string streams, so its source text and its messages
  // can be compared apart from each other.
  std::ostringstream out, err;
  Imported r;
  r.status = ImportCommand(path, "-", out, err, options);
  r.source = out.str();
  r.err = err.str();
  return r;
}

// Imports the spreadsheet text `csv`, written to a file of its own.
Imported ImportText(const std::string& csv, const SourceOptions& options = {}) {
  // The file is m.csv for every text, which is why the expected messages begin with "m.csv:" and
  // then give row and column.
  const std::string dir = test::ScratchDir("members");
  test::WriteFile(dir + "/m.csv", csv);
  return Import(dir + "/m.csv", options);
}

// The source text less its first comment line.
std::string Body(const std::string& source) { return source.substr(source.find('\n') + 1); }

// A source without its "record:" lines.
std::string WithoutRecordLines(const std::string& source) {
  std::string out;
  for (size_t at = 0; at < source.size();) {
    size_t end = source.find('\n', at);
    end = end == std::string::npos ? source.size() : end + 1;
    if (source.compare(at, 8, "record: ") != 0) out += source.substr(at, end - at);
    at = end;
  }
  return out;
}

// The search moves on by one byte after a match, so overlapping matches count: "AA" is found twice
// in "AAA". The texts the tests count cannot overlap themselves.
size_t Count(const std::string& s, const std::string& part) {
  size_t n = 0;
  for (size_t at = s.find(part); at != std::string::npos; at = s.find(part, at + 1)) ++n;
  return n;
}

TEST(MemberList, SeparateColumnsMakeTheDisplayLines) {
  SourceOptions upper;
  upper.upper = SourceOptions::Upper::kAll;
  const Imported r = Import(Fixture("member-list.csv"), upper);
  ASSERT_EQ(r.status, 0) << r.err;
  // Each item keeps its record, the cells as written, in lines of its own.
  EXPECT_NE(r.source.find("keywords: QUILTS CRAFTS\nrecord: kind organisation\n"
                          "record: name Amherst Quilters Guild\nrecord: street 12 Pleasant St\n"
                          "record: city Amherst\nrecord: region MA\nrecord: postcode 01002\n"
                          "record: phone 413-555-0143\nrecord: note Monthly meetings\n"
                          "record: note Beginners welcome\n| AMHERST QUILTERS GUILD\n"),
            std::string::npos)
      << r.source;
  EXPECT_EQ(WithoutRecordLines(Body(r.source)),
            "date: December 20, 2026\n\n"
            "item\nwhere: MA 01002\nkeywords: QUILTS CRAFTS\n| AMHERST QUILTERS GUILD\n"
            "| 12 PLEASANT ST\n| AMHERST MA 01002\n| 413-555-0143\n|\n| MONTHLY MEETINGS\n"
            "| BEGINNERS WELCOME\n\n"
            "item\nwhere: MA 01040\nkeywords: BOOKS\n| HOLYOKE BOOK CLUB\n| 200 HIGH ST\n"
            "| SUITE 4\n| HOLYOKE MA 01040\n| 413-555-0150\n| 413-555-0151 (FAX)\n\n"
            "item\nwhere: VT 05602\nkeywords: BOOKS VERMONT\n| MONTPELIER READERS\n"
            "| 5 STATE ST\n| MONTPELIER VT 05602\n| 802-555-0102\n|\n| READING ALOUD\n\n"
            "item\nwhere: country THAILAND\nkeywords: CRAFTS WEAVING\n| BANGKOK WEAVERS\n"
            "| 88 SILOM RD\n| BANGKOK\n| THAILAND\n| +66 2 555 0100\n\n"
            "item\nwhere: none\nkeywords: QUILTS\n| MAIL ORDER QUILTS\n| 800-555-0199\n|\n"
            "| BY MAIL ONLY\n");
  // The private column is left out, once, by name and letter.
  EXPECT_EQ(Count(r.err, "\"Member since\""), 1u) << r.err;
  EXPECT_NE(r.err.find("member-list.csv:1:12: cell L1: the column \"Member since\" is not one "
                       "the tool knows and is left out"),
            std::string::npos)
      << r.err;
  EXPECT_NE(r.err.find("3 cells of the ZIP and SCF columns had lost their leading zeros"),
            std::string::npos)
      << r.err;
  // --strict refuses the column it does not know.
  SourceOptions strict = upper;
  strict.strict = true;
  const Imported s = Import(Fixture("member-list.csv"), strict);
  EXPECT_EQ(s.status, 1);
  EXPECT_NE(s.err.find("member-list.csv:1:12: cell L1: the column \"Member since\" is not one "
                       "the tool knows; the columns are"),
            std::string::npos)
      << s.err;
}

// A member list built into a directory, then a source without records
// built over it: the earlier records go with the old files, and say so;
// the user's own file stays, and so does a link the user put under the
// records' name (its target untouched).
TEST(MemberList, ARebuildWithoutRecordsTakesTheEarlierRecordsAway) {
  const test::TempDir tmp;
  const std::string dir = tmp.path();
  SourceOptions upper;
  upper.upper = SourceOptions::Upper::kAll;
  std::string plain, err;
  ASSERT_EQ(test::Run(test::Tool() + " export --format ved " + test::EditionDir(), &plain, &err), 0)
      << err;
  test::WriteFile(dir + "/plain.ved", plain);
  for (const bool linked : {false, true}) {
    SCOPED_TRACE(linked ? "VDB.REC a link" : "VDB.REC a file");
    const std::string out = dir + (linked ? "/linked" : "/out");
    std::ostringstream first;
    ASSERT_EQ(BuildCommand(Fixture("member-list.csv"), out, first, upper), 0) << first.str();
    ASSERT_TRUE(fs::is_regular_file(out + "/VDB.REC"));
    test::WriteFile(out + "/notes.txt", "mine\n");
    if (linked) {
      fs::rename(out + "/VDB.REC", dir + "/records.bak");
      fs::create_symlink(dir + "/records.bak", out + "/VDB.REC");
    }
    const std::string kept = test::ReadFile(linked ? dir + "/records.bak" : out + "/VDB.REC");
    std::ostringstream second;
    ASSERT_EQ(BuildCommand(dir + "/plain.ved", out, second), 0) << second.str();
    const std::string said = out + "/VDB.REC, the records of the earlier build, is removed";
    EXPECT_EQ(second.str().find(said) != std::string::npos, !linked) << second.str();
    EXPECT_EQ(test::ReadFile(out + "/notes.txt"), "mine\n");
    if (linked) {
      EXPECT_TRUE(fs::is_symlink(out + "/VDB.REC"));
      EXPECT_EQ(test::ReadFile(dir + "/records.bak"), kept);
    } else {
      EXPECT_FALSE(fs::exists(fs::symlink_status(out + "/VDB.REC")));
    }
    for (const auto& e : fs::directory_iterator(dir)) {
      EXPECT_FALSE(e.path().filename().string().starts_with(".")) << e.path() << " left behind";
    }
    std::string info;
    ASSERT_EQ(test::Run(test::Tool() + " check " + out, &info, &err), 0) << err;
  }
}

TEST(MemberList, ColumnNamesInAnyCaseAndNumbered) {
  const Imported r = ImportText(
      "NAME,address_1,Address 3,ADDRESS2,city,state,zip,phone,phone,date\r\n"
      "ACME,A ST,C FLOOR,B WING,AMHERST,MA,01002,1,2,D\r\n");
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.source.find("| ACME\n| A ST\n| B WING\n| C FLOOR\n| AMHERST MA 01002\n| 1\n| 2\n"),
            std::string::npos)
      << r.source;
  struct Case {
    std::string csv, words;
  };
  const Case cases[] = {
      {"name,street,address 1,date\r\n",
       "cell C1: the column \"address 1\" is address line 1 as "
       "column B is"},
      {"name,city,City,date\r\n",
       "cell C1: the column \"city\" is named twice (first in column B)"},
      {"city,state,date\r\n", "no column \"lines\", \"name\", \"first name\" or \"last name\""},
      {"lines,name,street,date\r\n\"ACME\nX\",,A ST,D\r\n",
       "m.csv:2:3: cell C2: the row gives its display lines in the lines cell and also in street"},
      {"name,city,state,zip,date\r\n,AMHERST,MA,01002,D\r\n",
       "m.csv:2:1: cell A2: the row has no name"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.csv);
    const Imported f = ImportText(c.csv);
    EXPECT_EQ(f.status, 1);
    EXPECT_NE(f.err.find(c.words), std::string::npos) << f.err;
  }
}

// The fixture is read twice: as it is, where one bad ZIP code refuses the whole import, and with
// that code mended in memory, where every location comes out.
TEST(MemberList, LocationsFoundInTheLines) {
  const Imported r = Import(Fixture("lines-only.csv"));
  EXPECT_EQ(r.status, 1);
  // A line that ends in a state and a ZIP code gives the location; so does
  // one that ends with a country; one that ends in a ZIP code of another
  // state is refused for it, not taken for no location.
  EXPECT_NE(r.err.find("lines-only.csv:5:1: cell A5: ZIP code \"90210\" does not fit the state "
                       "\"MA\"; it belongs to CA"),
            std::string::npos)
      << r.err;
  // The note on locations comes even though the run fails, so a fault in one item does not keep
  // the others from being read.
  EXPECT_NE(r.err.find("3 items take their location from a display line"), std::string::npos)
      << r.err;
  const std::string fixed = test::ReadFile(Fixture("lines-only.csv"));
  std::string good = fixed;
  // "MA 90210" is 8 characters, and so is what replaces it. If the fixture lost that text, find
  // would give npos and replace would throw std::out_of_range, so fixture and test have to change
  // together.
  good.replace(good.find("MA 90210"), 8, "MA 01103");
  const Imported g = ImportText(good);
  ASSERT_EQ(g.status, 0) << g.err;
  // The first display line has to follow the "where" line directly, so these checks also show that
  // an item without keywords gets no "keywords" line.
  EXPECT_NE(g.source.find("where: VT 05602\n| MONTPELIER READERS\n"), std::string::npos);
  EXPECT_NE(g.source.find("where: country THAILAND\n| BANGKOK WEAVERS\n"), std::string::npos);
  EXPECT_NE(g.source.find("where: none\n| MAIL ORDER QUILTS\n"), std::string::npos);
  EXPECT_NE(g.source.find("where: MA 01103\n| SPRINGFIELD CLUB\n"), std::string::npos);
}

TEST(MemberList, ZipCodesThatLostTheirZeros) {
  const std::string header = "name,lines,state,zip,scf,date\r\n";
  // The ZIP code in the display line (shown) is apart from the one in the zip cell, so the line
  // can carry the full code while the cell is short. row("MA", "1002", "10", "01002") gives the
  // line TOWN MA 01002 beside the cells MA, 1002 and 10. The name cell may be filled together with
  // the lines cell.
  auto row = [](const std::string& state, const std::string& zip, const std::string& scf,
                const std::string& shown) {
    return "ACME,\"ACME\nTOWN " + state + " " + shown + "\"," + state + "," + zip + "," + scf +
           ",D\r\n";
  };
  struct Case {
    std::string csv, words;  // words empty: it builds
  };
  // A short code is padded on the left and then checked against its neighbours. 1002 becomes 01002
  // and SCF 10 becomes 010, its first three digits, so that row builds; SCF 12 becomes 012 and
  // does not fit. 011 already has three digits, so its message has no word of lost zeros. A ZIP
  // code of three digits, 102, is refused, not padded to five. Column D is zip and E is scf, hence
  // the cells D2 and E2.
  const Case cases[] = {
      {row("MA", "1002", "10", "01002"), ""},
      {row("VT", "5602", "", "05602"), ""},
      {row("NJ", "7001", "70", "07001"), ""},
      {row("MA", "01002", "", "01002"), ""},
      // Padded, the code does not fit the state: the hint says why it is short.
      {row("CA", "1002", "", "01002"),
       "m.csv:2:4: cell D2: ZIP code \"1002\" is not 5 digits: the spreadsheet treated the column "
       "as numbers and dropped the leading zeros, and \"01002\" does not fit the state \"CA\" "
       "either"},
      {row("MA", "1002", "12", "01002"),
       "m.csv:2:5: cell E2: SCF \"12\" is not 3 digits: the spreadsheet treated the column as "
       "numbers and dropped the leading zeros, and \"012\" does not fit the ZIP code \"01002\""},
      {row("MA", "01002", "011", "01002"),
       "m.csv:2:5: cell E2: the SCF \"011\" is not the first three digits of the ZIP code"},
      {row("MA", "102", "", "01002"), "ZIP code \"102\" is not 5 digits: the spreadsheet"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.csv);
    const Imported r = ImportText(header + c.csv);
    if (c.words.empty()) {
      EXPECT_EQ(r.status, 0) << r.err;
      // A case that builds has no message to look for, and the checks below expect a refusal.
      continue;
    }
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find(c.words), std::string::npos) << r.err;
  }
  // One note for every cell restored.
  const Imported r = ImportText(header + row("MA", "1002", "10", "01002") +
                                row("NJ", "7001", "", "07001") + row("VT", "5602", "56", "05602"));
  // The five cells are 1002 and 10, then 7001 with no SCF, then 5602 and 56. The note counts cells
  // and not rows, and names the file without a row since it speaks for all of them.
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(Count(r.err, "leading zeros"), 1u) << r.err;
  EXPECT_NE(r.err.find("m.csv: 5 cells of the ZIP and SCF columns had lost their leading zeros"),
            std::string::npos)
      << r.err;
  EXPECT_NE(r.source.find("where: NJ 07001\n"), std::string::npos) << r.source;
}

TEST(MemberList, SemicolonsAndTabsBetweenTheCells) {
  const Imported commas = Import(Fixture("commas.csv"));
  ASSERT_EQ(commas.status, 0) << commas.err;
  EXPECT_EQ(test::LessNoWordsNote(commas.err), "");
  for (const auto& [file, words] : {std::pair{"semicolons.csv", "separated by semicolons"},
                                    {"tabs.csv", "separated by tabs"}}) {
    SCOPED_TRACE(file);
    const Imported r = Import(Fixture(file));
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.source, commas.source);
    EXPECT_NE(r.err.find(std::string(file) + ":1: the cells are " + words), std::string::npos)
        << r.err;
  }
  // A semicolon inside a quoted cell of a comma file stays in the cell.
  EXPECT_NE(commas.source.find("| X; Y\n"), std::string::npos) << commas.source;
}

TEST(MemberList, BlanksBeforeANameAreDroppedWithANote) {
  // Two of the three names begin with blanks, "  ACME" and " B", and C does not, hence "(2
  // names)". The place given is that of the first, cell A2.
  const Imported csv = ImportText("lines,date\r\n\"  ACME\nX\",D\r\n\" B\nX\",\r\n\"C\nX\",\r\n");
  ASSERT_EQ(csv.status, 0) << csv.err;
  EXPECT_NE(csv.source.find("| ACME\n| X\n"), std::string::npos) << csv.source;
  EXPECT_NE(csv.source.find("| B\n| X\n"), std::string::npos) << csv.source;
  EXPECT_NE(csv.err.find("m.csv:2:1: cell A2, line 1: the blanks before the name were dropped"),
            std::string::npos)
      << csv.err;
  EXPECT_NE(csv.err.find("(2 names)"), std::string::npos) << csv.err;
  // A source alike.
  const std::string dir = test::ScratchDir("blanks");
  test::WriteFile(dir + "/b.ved", "date: D\nitem\nwhere: none\n|    ACME\n| X\n");
  std::ostringstream err;
  ASSERT_EQ(BuildCommand(dir + "/b.ved", dir + "/out", err), 0) << err.str();
  EXPECT_NE(err.str().find("b.ved:4:3: the blanks before the name were dropped"), std::string::npos)
      << err.str();
  // The star is where one display line ends and the next begins in the expanded text, so this
  // shows that the name is stored without its blanks.
  EXPECT_EQ(ExpandText(test::ReadFile(dir + "/out/VDB.CDB")), "ACME*X");
}

// Every fault of a line, of an item and of a row comes in the same run.
TEST(MemberList, EveryFaultOfALineOrARowAtOnce) {
  // A member list's parts are kept as written in the records: what the
  // item text cannot hold is written as its nearest letters, with a note.
  const Imported r = ImportText(
      "name,city,state,zip,keywords,notes,date\r\n"
      "Caf\u00E9 Bleu,AMHERST,MA,01002,,,D\r\n"
      "ACME,AMHERST,MA,01002,BOOKS BOOKS,\u201CBEST\u201D \u201CCHEAP\u201D,\r\n");
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find("m.csv:2:1: cell A2: \"\u00E9\" (U+00E9) written as \"e\""),
            std::string::npos)
      << r.err;
  EXPECT_NE(r.err.find("m.csv:2:1: cell A2: the name \"Cafe Bleu\" has lower-case letters"),
            std::string::npos)
      << r.err;
  EXPECT_NE(r.err.find("keyword \"BOOKS\" is given twice"), std::string::npos) << r.err;
  EXPECT_NE(r.err.find("\"\u201C\" (U+201C) written as \"\"\" (2 times)"), std::string::npos)
      << r.err;
  EXPECT_NE(r.err.find("\"\u201D\" (U+201D) written as \"\"\" (2 times)"), std::string::npos)
      << r.err;
  EXPECT_EQ(Count(r.err, "U+201C"), 1u) << r.err;  // each character once
  // In a source, where nothing keeps the name as written, a name with a
  // character the item text cannot hold is shown whole in the message.
  {
    const std::string dir = test::ScratchDir("faults");
    test::WriteFile(dir + "/c.ved", "date: D\nitem\nwhere: none\n| Caf\u00E9 \x1b[2J\n");
    std::ostringstream err;
    EXPECT_EQ(BuildCommand(dir + "/c.ved", dir + "/out", err), 1);
    EXPECT_NE(err.str().find("the name \"Caf\u00E9 \\x1B[2J\" has lower-case"), std::string::npos)
        << err.str();
  }
  // A duplicate keyword does not hide a missing address line.
  const std::string dir = test::ScratchDir("faults");
  test::WriteFile(dir + "/f.ved",
                  "date: D\nitem\nwhere: MA 01002\nkeywords: BOOKS BOOKS\n| ACME\n| AMHERST\n");
  std::ostringstream err;
  EXPECT_EQ(BuildCommand(dir + "/f.ved", dir + "/out", err), 1);
  EXPECT_NE(err.str().find("f.ved:4:17: keyword \"BOOKS\" is given twice"), std::string::npos)
      << err.str();
  EXPECT_NE(err.str().find("f.ved:3: no display line shows the address \"MA 01002\""),
            std::string::npos)
      << err.str();
  // A location cell at fault does not hide the faults of the lines.
  const Imported loc = ImportText("name,state,zip,date\r\nAcme,MA,9999,D\r\n");
  EXPECT_NE(loc.err.find("cell C2: ZIP code \"9999\" is not 5 digits"), std::string::npos)
      << loc.err;
  EXPECT_NE(loc.err.find("cell A2: the name \"Acme\" has lower-case"), std::string::npos)
      << loc.err;
}

// The two equal rows have another between them, so the comparison reaches further back than the
// row before. Their date cells differ, D in row 2 and empty in row 4, and they still count as the
// same item: lines, keywords and location decide.
TEST(MemberList, IdenticalRowsAreReported) {
  const std::string csv =
      "name,city,state,zip,date\r\nACME,AMHERST,MA,01002,D\r\n"
      "B,AMHERST,MA,01002,\r\nACME,AMHERST,MA,01002,\r\n";
  const Imported r = ImportText(csv);
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.err.find("m.csv:4:1: cell A4: the same item as the one at row 2"), std::string::npos)
      << r.err;
  // By default a repeated row is only a note and the import succeeds; strict makes the same
  // finding a refusal.
  SourceOptions strict;
  strict.strict = true;
  const Imported s = ImportText(csv, strict);
  EXPECT_EQ(s.status, 1);
  EXPECT_NE(s.err.find("the same item as the one at row 2 (the same lines, keywords and "
                       "location); delete one of them"),
            std::string::npos)
      << s.err;
}

TEST(MemberList, UpperFoldsKeywordStateAndCountryCells) {
  const std::string csv =
      "lines,keywords,state,zip,country,date\r\n"
      "\"ACME\nAMHERST MA 01002\",books,ma,01002,,D\r\n"
      "\"B\nBANGKOK THAILAND\",,,,Thailand,\r\n";
  // Without folding the lower-case keyword is a fault, which shows that the success below comes
  // from the option.
  EXPECT_NE(ImportText(csv).err.find("keyword \"books\""), std::string::npos);
  SourceOptions upper;
  // kNames is enough here because the display lines are in upper case already. The folded cells
  // then fit them: "ma" with 01002 matches AMHERST MA 01002, and "Thailand" matches BANGKOK
  // THAILAND.
  upper.upper = SourceOptions::Upper::kNames;
  const Imported r = ImportText(csv, upper);
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.source.find("where: MA 01002\nkeywords: BOOKS\n"), std::string::npos) << r.source;
  EXPECT_NE(r.source.find("where: country THAILAND\n"), std::string::npos) << r.source;
  // And in a source.
  const std::string dir = test::ScratchDir("upper");
  test::WriteFile(dir + "/u.ved",
                  "date: D\nitem\nwhere: ma 01002\nkeywords: books\n| ACME\n| AMHERST MA 01002\n");
  std::ostringstream err;
  EXPECT_EQ(BuildCommand(dir + "/u.ved", dir + "/out", err, upper), 0) << err.str();
}

// A message quotes the first 60 bytes of a long text and gives its full length, so input of any
// size cannot flood the output. The bound of 2000 bytes covers all messages of the run together.
TEST(MemberList, LongTextsInMessagesAreCut) {
  const std::string name(100000, 'Q');
  const Imported r = ImportText("lines," + name + ",date\r\n");
  EXPECT_NE(r.err.find("\"" + std::string(60, 'Q') + "...\" (100000 bytes)"), std::string::npos)
      << r.err.substr(0, 300);
  EXPECT_LT(r.err.size(), 2000u);
}

// Columns count from 1, and the letters have no zero digit, so 26 is Z and 27 is AA. In the same
// way 52 is 26 + 26, AZ; 702 is 26 * 26 + 26, ZZ, the last name of two letters; and 703 is AAA.
TEST(Csv, ColumnLettersAsSpreadsheetsShowThem) {
  const std::pair<int, const char*> cases[] = {{1, "A"},   {12, "L"},  {26, "Z"},   {27, "AA"},
                                               {52, "AZ"}, {53, "BA"}, {702, "ZZ"}, {703, "AAA"}};
  for (const auto& [column, letters] : cases) EXPECT_EQ(ColumnLetters(column), letters) << column;
}

// Reading stops where the format's limits are passed, whatever follows.
TEST(Csv, ReadingStopsAtARowLongerThanAnyItem) {
  const std::string csv =
      "lines,date\r\n\"" + std::string(kMaxCsvRowBytes + 10, 'X') + "\",D\r\n\"NEVER\",read\r\n";
  std::vector<CsvFault> faults;
  const auto rows = ReadCsv(csv, faults);
  // Only the header is kept: the overlong row is not returned, and the row after it is never
  // reached.
  EXPECT_EQ(rows.size(), 1u);
  ASSERT_EQ(faults.size(), 1u);
  EXPECT_EQ(faults[0].row, 2);
  EXPECT_NE(faults[0].words.find("reading stops here"), std::string::npos);
  Diagnostics diag;
  ParseSource("date: D\nitem\n| " + std::string(kMaxSourceLineBytes + 1, 'X') + "\n| NEVER\n",
              "long.ved", diag);
  ASSERT_FALSE(diag.messages.empty());
  EXPECT_NE(diag.messages[0].find("long.ved:3: the line is longer than"), std::string::npos)
      << diag.messages[0];
  std::string lines = "date: D\nitem\nwhere: none\n";
  for (int i = 0; i < 200; ++i) lines += "| L\n";
  Diagnostics many;
  ParseSource(lines, "many.ved", many);
  // The message has to be the last one, so of the 200 lines those past the limit add no messages
  // of their own.
  EXPECT_NE(many.messages.back().find("more than 99 display lines"), std::string::npos);
}

// A byte that an edition holds and the browser draws as a glyph (a
// control byte, byte 0) exports as that glyph and builds back to itself.
TEST(MemberList, ControlBytesBuildBackToThemselves) {
  // The way there and back: glyphs in a source are built to bytes, exported as glyphs in a
  // spreadsheet, and built again. The left arrow stands for byte 0x1B, yet that byte written
  // straight into a source is refused, as the end of the test checks.
  const std::string dir = test::ScratchDir("control");
  test::WriteFile(dir + "/c.ved",
                  "date: D\nitem\nwhere: none\n| ACME \u2190 \u263A\n| \u2400\u2022\u00A7\n");
  std::ostringstream err;
  ASSERT_EQ(BuildCommand(dir + "/c.ved", dir + "/one", err), 0) << err.str();
  EXPECT_EQ(ExpandText(test::ReadFile(dir + "/one/VDB.CDB")),
            std::string("ACME \x1B \x01*\0\x07\x15", 12));
  std::string csv;
  ASSERT_EQ(test::Run(test::Tool() + " export --format csv " + dir + "/one", &csv), 0);
  test::WriteFile(dir + "/c.csv", csv);
  ASSERT_EQ(BuildCommand(dir + "/c.csv", dir + "/two", err), 0) << err.str();
  for (const char* f : {"VDB.CDB", "VDB.RP", "VDB.KP", "VDB.NP", "VDB.TBL"}) {
    EXPECT_EQ(test::ReadFile(dir + "/two/" + f), test::ReadFile(dir + "/one/" + f)) << f;
  }
  // A control character itself is still refused.
  test::WriteFile(dir + "/raw.ved", "date: D\nitem\nwhere: none\n| ACME \x1B\n");
  EXPECT_EQ(BuildCommand(dir + "/raw.ved", dir + "/three", err), 1);
  EXPECT_NE(err.str().find("control character U+001B"), std::string::npos) << err.str();
}

// The exit status and the peak resident memory (KiB) of the tool run with
// `args`, its output thrown away.
std::pair<int, long> StatusAndPeak(const std::vector<std::string>& args) {
  // The pointers go into tool and args without a copy, so both have to live until the spawn is
  // done, and argv has to end with a null pointer.
  std::vector<char*> argv;
  const std::string tool = test::Tool();
  argv.push_back(const_cast<char*>(tool.c_str()));
  for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // Descriptors 1 and 2 are redirected in the child alone; the test's own output stays where it
  // was.
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  pid_t pid = 0;
  EXPECT_EQ(posix_spawn(&pid, tool.c_str(), &actions, nullptr, argv.data(), environ), 0);
  posix_spawn_file_actions_destroy(&actions);
  int status = 0;
  rusage usage{};
  // wait4 gives the usage of this one child, so the peak of an earlier run cannot show in a later
  // one. A child ended by a signal gives status -1, which no expected status matches.
  EXPECT_EQ(::wait4(pid, &status, 0, &usage), pid);
  return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, usage.ru_maxrss};
}

// Spreadsheets of 250 MB: a million rows, of which reading takes the first
// 32768 items and stops; and 30100 rows of 8 kB each in a private column,
// which are read to the end. Neither needs more than a few dozen MB.
TEST(Bounds, PeakMemoryOnA250MBSpreadsheet) {
  const std::string dir = test::ScratchDir("peak");
  constexpr size_t kTarget = 250'000'000;
  {
    // The streams live in a block of their own: leaving it closes them and writes out their
    // buffers, so the sizes checked and the files the tool reads are complete.
    std::ofstream rows(dir + "/rows.csv", std::ios::binary);
    rows << "name,street,city,state,zip,phone,keywords,date\r\n";
    size_t size = 0;
    for (int i = 0; size < kTarget; ++i) {
      const std::string n = std::to_string(i);
      // The phone's last part runs from 1000 to 9999 and so keeps four digits, and the keywords
      // repeat after K1499. The date stands in the first row only, the others leave the cell
      // empty.
      const std::string line = "MEMBER " + n + "," + n + " MAIN ST,AMHERST,MA,01002,413-555-" +
                               std::to_string(1000 + i % 9000) + ",K" + std::to_string(i % 1500) +
                               (i == 0 ? ",D" : ",") + "\r\n";
      rows << line;
      size += line.size();
    }
    std::ofstream wide(dir + "/wide.csv", std::ios::binary);
    wide << "name,city,state,zip,private,date\r\n";
    // 30100 times 8300 bytes is 249,830,000, just short of the target; the rest of each row, at
    // least 29 bytes, brings the file over it. Fewer rows or a shorter pad would fail the size
    // check below.
    const std::string pad(8300, 'X');
    for (int i = 0; i < 30100; ++i) {
      wide << "MEMBER " << i << ",AMHERST,MA,01002," << pad << (i == 0 ? ",D" : ",") << "\r\n";
    }
  }
  ASSERT_GE(fs::file_size(dir + "/rows.csv"), kTarget);
  ASSERT_GE(fs::file_size(dir + "/wide.csv"), kTarget);
  const auto [rows_status, rows_peak] = StatusAndPeak({"build", dir + "/rows.csv", dir + "/r"});
  EXPECT_EQ(rows_status, 1);  // more than 32767 items
  const auto [wide_status, wide_peak] = StatusAndPeak({"build", dir + "/wide.csv", dir + "/w"});
  // 30100 items are within the limit of 32767, so this file is read to its end and builds, with
  // the private column left out.
  EXPECT_EQ(wide_status, 0);
  // Measured: 26 and 28 MB. The largest edition's files alone are about 30 MB.
  EXPECT_LT(rows_peak, 100'000) << "KiB";
  EXPECT_LT(wide_peak, 100'000) << "KiB";
  // The measured peaks go into the test report, so growth can be seen well before the bound is
  // reached.
  RecordProperty("rows_peak_kib", std::to_string(rows_peak));
  RecordProperty("wide_peak_kib", std::to_string(wide_peak));
  fs::remove_all(dir);
}

// Full item boxes: every item of the largest edition with its 11 lines of
// 44 characters, as an edition source and as a 250 MB spreadsheet whose
// rows past the 32767th are refused. A build holds the source once while
// its items are made, and then the items beside their files: its peak is
// about twice the four files plus what reading the source needs.
TEST(Bounds, PeakMemoryOfABuildOfFullItemBoxes) {
  const std::string dir = test::ScratchDir("full-peak");
  const char* words[] = {"ALPHA", "BRAVO", "CHARLIE", "DELTA", "ECHO", "FOXTROT", "GOLF",
                         "HOTEL", "INDIA", "JULIET",  "KILO",  "LIMA", "MIKE",    "OSCAR"};
  uint32_t seed = 7;
  auto line = [&](std::string l) {
    while (l.size() < 44) {
      seed = seed * 1103515245u + 12345u;
      l += std::string(l.empty() ? "" : " ") + words[(seed >> 16) % 14];
    }
    return l.substr(0, 44);
  };
  auto lines_of = [&](int i) {
    std::vector<std::string> ls = {line("M" + std::to_string(i)),
                                   line("AMHERST MA 01" + std::to_string(100 + i % 900))};
    while (ls.size() < 11) ls.push_back(line(""));
    return ls;
  };
  {
    std::ofstream ved(dir + "/full.ved", std::ios::binary);
    ved << "date: JANUARY 1, 2027\n";
    for (int i = 0; i < kMaxItems; ++i) {
      ved << "item\nwhere: MA 01" << 100 + i % 900 << "\n";
      for (const auto& l : lines_of(i)) ved << "| " << l << "\n";
    }
    std::ofstream csv(dir + "/full.csv", std::ios::binary);
    csv << "state,zip,lines,date\r\n";
    size_t size = 0;
    for (int i = 0; size < 250'000'000; ++i) {
      std::string row = "MA,01" + std::to_string(100 + i % 900) + ",\"";
      for (const auto& l : lines_of(i)) row += l + "\n";
      row.pop_back();
      row += i == 0 ? "\",D\r\n" : "\",\r\n";
      csv << row;
      size += row.size();
    }
  }
  const auto [ved_status, ved_peak] = StatusAndPeak({"build", dir + "/full.ved", dir + "/v"});
  ASSERT_EQ(ved_status, 0);
  long files_kib = 0;
  for (const char* f : {"VDB.CDB", "VDB.RP", "VDB.KP", "VDB.NP"}) {
    files_kib += static_cast<long>(fs::file_size(dir + "/v/" + f) / 1024);
  }
  const auto [csv_status, csv_peak] = StatusAndPeak({"build", dir + "/full.csv", dir + "/c"});
  EXPECT_EQ(csv_status, 1);  // more than 32767 items
  // Measured: 67 MB for 11 MB of files (104 MB of heap before the source's
  // lines were let go as the items were made).
  EXPECT_LT(ved_peak, 2 * files_kib + 56'000) << "KiB; the four files: " << files_kib << " KiB";
  EXPECT_LT(csv_peak, 2 * files_kib + 56'000) << "KiB; the four files: " << files_kib << " KiB";
  RecordProperty("full_ved_peak_kib", std::to_string(ved_peak));
  RecordProperty("full_csv_peak_kib", std::to_string(csv_peak));
  RecordProperty("full_files_kib", std::to_string(files_kib));
  fs::remove_all(dir);
}

}  // namespace
}  // namespace vol::edition

namespace vol::edition {
namespace {

// The command line: one summary line on the standard output, the tables'
// C++ source only where --tables-cpp puts it, --strict refusing.
TEST(BuildLine, SummaryTablesSourceAndStrict) {
  const std::string dir = test::ScratchDir("line");
  const std::string t = test::Tool() + " build --upper=all " + test::SourceDir() +
                        "/tests/fixtures/members/member-list.csv ";
  std::string out, err;
  ASSERT_EQ(test::Run(t + dir + "/club --tables-cpp " + dir + "/gen/tables.cpp", &out, &err), 1);
  EXPECT_NE(err.find("gen/tables.cpp: No such file or directory"), std::string::npos) << err;
  fs::create_directories(dir + "/gen");
  ASSERT_EQ(test::Run(t + dir + "/club --tables-cpp " + dir + "/gen/tables.cpp", &out, &err), 0)
      << err;
  EXPECT_EQ(out, dir +
                     "/club: 5 items, 5 keywords, 5 locations (2 states, 2 SCFs, 1 country); "
                     "tables in " +
                     dir + "/club/VDB.TBL and, as C++, in " + dir + "/gen/tables.cpp\n");
  EXPECT_NE(test::ReadFile(dir + "/gen/tables.cpp").find("CompiledTables()"), std::string::npos);
  EXPECT_FALSE(fs::exists(dir + "/club/builtin_tables.cpp"));
  ASSERT_EQ(test::Run(t + dir + "/plain", &out, &err), 0) << err;
  EXPECT_EQ(out, dir +
                     "/plain: 5 items, 5 keywords, 5 locations (2 states, 2 SCFs, 1 country); "
                     "tables in " +
                     dir + "/plain/VDB.TBL\n");
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(dir + "/plain")) {
    names.push_back(e.path().filename().string());
  }
  std::sort(names.begin(), names.end());
  // A member list's edition keeps its records beside the five files.
  EXPECT_EQ(names, (std::vector<std::string>{"VDB.CDB", "VDB.KP", "VDB.NP", "VDB.REC", "VDB.RP",
                                             "VDB.TBL"}));
  EXPECT_EQ(test::Run(t + dir + "/strict --strict", &out, &err), 1);
  EXPECT_NE(err.find("cell L1: the column \"Member since\" is not one the tool knows;"),
            std::string::npos)
      << err;
  EXPECT_FALSE(fs::exists(dir + "/strict"));
}

}  // namespace
}  // namespace vol::edition

namespace vol::edition {
namespace {

// A write past the file-size limit is a fault with its reason; nothing of
// the build is left, and the output directory is not made.
TEST(BuildLine, TheFileSizeLimitIsAFaultAndLeavesNothing) {
  const std::string dir = test::ScratchDir("xfsz");
  std::string out, err;
  // The limit is set in the shell that starts the tool, so it does not bind the test itself. A
  // write past it raises SIGXFSZ, which by default ends a process; status 1 with the system's
  // words for the error shows that the tool lived on to report it.
  EXPECT_EQ(test::Run("ulimit -f 16; " + test::Tool() + " build " + test::SamplePath() + " " + dir +
                          "/out",
                      &out, &err),
            1);
  EXPECT_NE(err.find("File too large"), std::string::npos) << err;
  EXPECT_FALSE(fs::exists(dir + "/out"));
  // The parent directory is searched as well, so that a partial build left beside the output under
  // a name with ".out." in it fails the test.
  for (const auto& e : fs::directory_iterator(dir)) {
    EXPECT_EQ(e.path().filename().string().find(".out."), std::string::npos) << e.path();
  }
}

// Recorded sizes are unsigned 64-bit numbers and print as such.
TEST(BuildLine, RecordedSizesPrintUnsigned) {
  TablesFile file;
  // 2 to the 63rd is the smallest value that a signed 64-bit number cannot hold; printed as signed
  // it would come out negative. The shift needs the 64-bit type, as an int is too narrow for it.
  file.sizes[0] = uint64_t{1} << 63;
  std::array<int64_t, kDescribedFiles> actual{10, -1, -1, -1};
  std::string what;
  EXPECT_EQ(CompareSizes(file, actual, &what), TablesFault::kSizes);
  EXPECT_NE(what.find("of 9223372036854775808 bytes"), std::string::npos) << what;
}

}  // namespace
}  // namespace vol::edition

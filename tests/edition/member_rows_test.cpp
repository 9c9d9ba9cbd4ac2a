// A member list as a club keeps one, row by row: addresses abroad as their
// countries write them, the US however it is spelled, first and last
// names, accents, e-mail and web addresses, keywords with commas, long
// notes; each row's display lines, location, record and messages stated.
// Then the whole list: no date column, no words file, forty names in lower
// case, built, exported, imported and built again byte for byte.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <map>

#include "edition/cli.h"
#include "edition/import.h"
#include "support.h"

namespace vol::edition {
namespace {

namespace fs = std::filesystem;

constexpr const char* kHeader =
    "id,kind,first name,last name,name,street,city,state,zip,country,phone,email,web,keywords,"
    "notes\r\n";

struct Read {
  Source src;
  std::string messages;  // notes and faults, a line each
  size_t faults = 0;
};

Read ImportRow(const std::string& row, SourceOptions::Upper upper) {
  // Builds are dated by SOURCE_DATE_EPOCH where it is set: 2026-01-01.
  ::setenv("SOURCE_DATE_EPOCH", "1767225600", 1);
  SourceOptions o;
  o.upper = upper;
  Read r;
  Diagnostics diag;
  CellMap cells;
  r.src = ImportCsv(std::string(kHeader) + row + "\r\n", "m.csv", o, diag, cells);
  for (const auto& n : diag.notes) r.messages += n + "\n";
  for (const auto& m : diag.messages) r.messages += m + "\n";
  r.faults = diag.count;
  return r;
}

Record Person(std::string id, std::string given, std::string family) {
  Record r;
  r.id = std::move(id);
  r.person = true;
  r.name = given + " " + family;
  r.given = std::move(given);
  r.family = std::move(family);
  return r;
}

Record Organisation(std::string name) {
  Record r;
  r.organisation = true;
  r.name = std::move(name);
  return r;
}

using U = SourceOptions::Upper;

// A member list row, and what it makes.
struct RowCase {
  const char* what;
  std::string row;
  U upper;
  std::vector<std::string> lines;  // empty: the row does not build
  std::string where;               // "MA 01002", "country CANADA", "none"
  std::vector<std::string> keywords;
  Record record;
  std::vector<std::string> messages;  // each among the messages
};

// A member in Canada, her name accented.
Record CanadaMember() {
  Record r = Person("M-01", "Ren\u00e9e", "C\u00f4t\u00e9");
  r.street = {"12 rue Saint-Denis"};
  r.city = "Montr\u00e9al";
  r.region = "QC";
  r.postcode = "H2J 2L3";
  r.country = "CANADA";
  r.phones = {"+1 514-555-0104"};
  r.emails = {"renee.cote@example.org"};
  r.webs = {"https://renee.example.org/"};
  return r;
}

// A member in the UK.
Record UkMember() {
  Record r = Person("M-02", "Alan", "Smith");
  r.street = {"10 Downing St"};
  r.city = "London";
  r.postcode = "SW1A 2AA";
  r.country = "UK";
  r.phones = {"+44 20 7946 0105"};
  return r;
}

// A club in Germany, its name with an eszett.
Record GermanClub() {
  Record r = Organisation("Wanderfreunde Gro\u00df");
  r.street = {"Unter den Linden 1"};
  r.city = "Berlin";
  r.postcode = "10117";
  r.country = "Germany";
  r.phones = {"+49 30 1234567"};
  r.webs = {"www.wanderfreunde.example.de"};
  return r;
}

// A member in the US, written USA.
Record UsMember() {
  Record r = Person("", "Mary", "Jones");
  r.street = {"5 Main St"};
  r.city = "Amherst";
  r.region = "MA";
  r.postcode = "01002";  // its zeros back, as the location has it
  r.country = "USA";
  r.phones = {"(413) 555-0101"};
  return r;
}

// A member in the US, written United States.
Record UnitedStatesMember() {
  Record r = Person("", "Bob", "Brown");
  r.city = "Springfield";
  r.region = "MA";
  r.postcode = "01103";
  r.country = "United States";
  r.phones = {"413.555.0137"};
  return r;
}

// A club with no address.
Record Club() { return Organisation("LANTERN CLUB"); }

// The club with a long note.
Record NotedClub() {
  Record r = Club();
  r.notes = {"Meets on the first Monday of each month in the church hall"};
  return r;
}

// A club in a country the tool does not know.
Record UnknownCountryClub() {
  Record r = Organisation("X CLUB");
  r.city = "Town";
  r.country = "XY";
  return r;
}

// Each kind of row: the row, and its lines, location, record and messages.
std::vector<RowCase> RowCases() {
  return {
      {"Canada: the province and postcode on the city's line",
       "M-01,,Ren\u00e9e,C\u00f4t\u00e9,,12 rue Saint-Denis,Montr\u00e9al,QC,H2J 2L3,CANADA,"
       "+1 514-555-0104,renee.cote@example.org,https://renee.example.org/,HIKING,",
       U::kNames,
       {"COTE/RENEE", "12 rue Saint-Denis", "Montreal QC H2J 2L3", "CANADA", "+1 514-555-0104",
        "renee.cote@example.org", "renee.example.org"},
       "country CANADA",
       {"HIKING"},
       CanadaMember(),
       {"m.csv:2:7: cell G2: \"\u00e9\" (U+00E9) written as \"e\"",
        "1 person's name made of the first and last name cells in the edition's form, "
        "SURNAME/GIVEN"}},
      {"the UK: the postcode on a line of its own, UK as the country row UNITED KINGDOM",
       "M-02,,Alan,Smith,,10 Downing St,London,,SW1A 2AA,UK,+44 20 7946 0105,,,HIKING,",
       U::kNames,
       {"SMITH/ALAN", "10 Downing St", "London", "SW1A 2AA", "UNITED KINGDOM", "+44 20 7946 0105"},
       "country UNITED KINGDOM",
       {"HIKING"},
       UkMember(),
       {}},
      {"Germany: the postcode before the city; an organisation by its kind",
       ",organisation,,,Wanderfreunde Gro\u00df,Unter den Linden 1,Berlin,,10117,Germany,"
       "+49 30 1234567,,www.wanderfreunde.example.de,HIKING,",
       U::kNames,
       {"WANDERFREUNDE GROSS", "Unter den Linden 1", "10117 Berlin", "GERMANY", "+49 30 1234567",
        "www.wanderfreunde.example.de"},
       "country GERMANY",
       {"HIKING"},
       GermanClub(),
       {"\"\u00df\" (U+00DF) written as \"ss\""}},
      {"USA is the US; a ZIP code that lost its zeros gets them back",
       ",,Mary,Jones,,5 Main St,Amherst,MA,1002,USA,(413) 555-0101,,,HIKING,",
       U::kNames,
       {"JONES/MARY", "5 Main St", "Amherst MA 01002", "(413) 555-0101"},
       "MA 01002",
       {"HIKING"},
       UsMember(),
       {"had lost their leading zeros"}},
      {"United States is the US",
       ",,Bob,Brown,,,Springfield,MA,01103,United States,413.555.0137,,,HIKING,",
       U::kNames,
       {"BROWN/BOB", "Springfield MA 01103", "413.555.0137"},
       "MA 01103",
       {"HIKING"},
       UnitedStatesMember(),
       {}},
      {"commas between keywords, a keyword of two words between them",
       ",,,,LANTERN CLUB,,,,,,,,,\"Hiking, Snow shoes\",",
       U::kNames,
       {"LANTERN CLUB"},
       "none",
       {"HIKING", "SNOW-SHOES"},
       Club(),
       {"1 keyword cell has commas, read as separators between keywords (the first in cell N2)",
        "1 keyword of several words between commas joined by \"-\" into one (the first in cell "
        "N2: \"SNOW-SHOES\")"}},
      {"a keyword cell of two words says it made two keywords",
       ",,,,LANTERN CLUB,,,,,,,,,TRAIL WORK,",
       U::kNames,
       {"LANTERN CLUB"},
       "none",
       {"TRAIL", "WORK"},
       Club(),
       {"1 keyword cell of two words, each read as two keywords (the first in cell N2: \"TRAIL "
        "WORK\" as TRAIL and WORK)"}},
      {"a long note wrapped at a blank",
       ",,,,LANTERN CLUB,,,,,,,,,,Meets on the first Monday of each month in the church hall",
       U::kNames,
       {"LANTERN CLUB", "", "Meets on the first Monday of each month in", "the church hall"},
       "none",
       {},
       NotedClub(),
       {"1 line of the notes was longer than the 44 characters of a display line and wrapped at "
        "blanks into several (the first in cell O2)"}},
      {"a country the tool does not know, too short for a country row",
       ",,,,X CLUB,,Town,,,XY,,,,,",
       U::kNames,
       {},
       "",
       {},
       UnknownCountryClub(),
       {"m.csv:2:10: cell J2: the country \"XY\" is not one the tool knows, and a country row "
        "needs a name of more than 3 characters"}},
      {"an id that is no id",
       "M 1,,,,X CLUB,,,,,,,,,,",
       U::kNames,
       {},
       "",
       {},
       {},
       {"m.csv:2:1: cell A2: id \"M 1\": an id is made of ASCII letters, digits and - _ ."}},
      {"a kind that is none",
       ",robot,,,X CLUB,,,,,,,,,,",
       U::kNames,
       {},
       "",
       {},
       {},
       {"m.csv:2:2: cell B2: kind \"robot\": write person or organisation"}},
      {"a name in lower case without --upper",
       ",,,,Lantern club,,,,,,,,,,",
       U::kNone,
       {},
       "",
       {},
       {},
       {"m.csv:2:5: cell E2: the name \"Lantern club\" has lower-case letters"}},
  };
}

// The row imported alone: its messages, and either its faults or the
// item it builds.
void CheckRow(const RowCase& c) {
  const Read r = ImportRow(c.row, c.upper);
  for (const auto& m : c.messages) EXPECT_NE(r.messages.find(m), std::string::npos) << m;
  // No date column: today's date, in the edition's form, with a note.
  EXPECT_NE(r.messages.find("m.csv: no column \"date\": the edition's creation date is today's, "
                            "\"January 1, 2026\""),
            std::string::npos)
      << r.messages;
  if (c.lines.empty()) {
    EXPECT_GT(r.faults, 0u) << r.messages;
    return;
  }
  ASSERT_EQ(r.faults, 0u) << r.messages;
  ASSERT_EQ(r.src.items.size(), 1u);
  const SourceItem& it = r.src.items[0];
  EXPECT_EQ(it.lines, c.lines);
  const Location& w = it.where;
  EXPECT_EQ(w.kind == Location::kUs        ? w.state + " " + w.zip
            : w.kind == Location::kCountry ? "country " + w.country
                                           : std::string("none"),
            c.where);
  EXPECT_EQ(it.keywords, c.keywords);
  ASSERT_TRUE(it.record != nullptr);
  EXPECT_TRUE(*it.record == c.record) << it.record->name << " / " << c.record.name;
}

TEST(MemberRows, EachRowKindBuildsWithItsLinesLocationRecordAndMessages) {
  for (const RowCase& c : RowCases()) {
    SCOPED_TRACE(c.what);
    ASSERT_NO_FATAL_FAILURE(CheckRow(c));
  }
}

TEST(MemberRows, EveryFaultOfTheListInOneRunTwinsAndIdsIncluded) {
  const Read r = ImportRow(
      "M-1,,,,X CLUB,,,,,,,,,,\r\nM-1,,,,Y CLUB,,,,,,,,,,\r\n,,,,Z club,,,,,,,,,,\r\n"
      ",,,,Z club,,,,,,,,,,",
      SourceOptions::Upper::kNone);
  EXPECT_NE(r.messages.find("m.csv:3:1: cell A3: the id \"M-1\" is row 2's too"), std::string::npos)
      << r.messages;
  // Two rows alike are said in the run that finds their other faults.
  EXPECT_NE(r.messages.find("m.csv:5:5: cell E5: the same item as the one at row 4"),
            std::string::npos)
      << r.messages;
  EXPECT_NE(r.messages.find("names in lower case on 2 rows (4-5)"), std::string::npos)
      << r.messages;
}

std::map<std::string, std::string> Files(const std::string& dir) {
  std::map<std::string, std::string> files;
  for (const auto& e : fs::directory_iterator(dir)) {
    files[e.path().filename().string()] = test::ReadFile(e.path().string());
  }
  return files;
}

TEST(MemberRows, TheWholeListBuildsAndComesBackByteForByte) {
  ::setenv("SOURCE_DATE_EPOCH", "1767225600", 1);
  const std::string dir = test::ScratchDir("list");
  // The fixture's rows, and forty more in lower case.
  std::string csv = test::ReadFile(test::SourceDir() + "/tests/fixtures/members/abroad.csv");
  for (int i = 0; i < 40; ++i) csv += ",,,,Friend " + std::to_string(i) + ",,,,,,,,,,,\n";
  test::WriteFile(dir + "/list.csv", csv);
  std::ostringstream err;
  ASSERT_EQ(BuildCommand(dir + "/list.csv", dir + "/ed", err), 1);
  // One message for the forty rows, and what --upper does about them.
  EXPECT_NE(err.str().find("list.csv:4: names in lower case on 42 rows (4, 7-47): the find turns "
                           "what is typed into capitals and could never reach them; write them "
                           "in capitals, or --upper folds them\n"),
            std::string::npos)
      << err.str();
  EXPECT_NE(err.str().find("no words file " + dir + "/list.words, so the edition shows the stock"),
            std::string::npos)
      << err.str();
  EXPECT_NE(err.str().find("2 errors in"), std::string::npos) << err.str();
  EXPECT_FALSE(fs::exists(dir + "/ed"));
  SourceOptions upper;
  upper.upper = SourceOptions::Upper::kNames;
  std::ostringstream built;
  ASSERT_EQ(BuildCommand(dir + "/list.csv", dir + "/ed", built, upper), 0) << built.str();
  const auto first = Files(dir + "/ed");
  ASSERT_TRUE(first.contains("VDB.REC"));
  // Export, import and build again: the very same files, records and ids.
  std::string exported, why;
  ASSERT_EQ(test::Run(test::Tool() + " export --format csv " + dir + "/ed >" + dir + "/back.csv",
                      nullptr, &why),
            0)
      << why;
  std::ostringstream out, messages;
  ASSERT_EQ(ImportCommand(dir + "/back.csv", dir + "/back.ved", out, messages, {}), 0)
      << messages.str();
  std::ostringstream again;
  ASSERT_EQ(BuildCommand(dir + "/back.csv", dir + "/again", again), 0) << again.str();
  EXPECT_EQ(Files(dir + "/again"), first);
  // The same through a source file: its "id:" and "record:" lines.
  ASSERT_EQ(test::Run(test::Tool() + " export --format ved " + dir + "/ed >" + dir + "/back.ved",
                      nullptr, &why),
            0)
      << why;
  EXPECT_NE(test::ReadFile(dir + "/back.ved")
                .find("id: M-01\nrecord: kind person\nrecord: name "
                      "Ren\u00e9e C\u00f4t\u00e9\n"),
            std::string::npos);
  std::ostringstream from_source;
  ASSERT_EQ(BuildCommand(dir + "/back.ved", dir + "/again.ved", from_source), 0)
      << from_source.str();
  EXPECT_EQ(Files(dir + "/again.ved"), first);
  // A query reads the records too: every item is the export, and one
  // chosen by name is carded from its record.
  for (const char* format : {"json", "csv", "vcard", "vcard3"}) {
    std::string exported_items, queried;
    ASSERT_EQ(test::Run(test::Tool() + " export --format " + format + " " + dir + "/again",
                        &exported_items),
              0);
    ASSERT_EQ(
        test::Run(test::Tool() + " query --format " + format + " " + dir + "/again", &queried), 0);
    EXPECT_TRUE(exported_items == queried) << format;
  }
  std::string card;
  ASSERT_EQ(test::Run(test::Tool() + " query --name COTE --format vcard " + dir + "/again", &card),
            0);
  EXPECT_NE(card.find("FN:Ren\u00e9e C\u00f4t\u00e9\r\n"), std::string::npos) << card;
  EXPECT_NE(card.find("UID;VALUE=text:M-01\r\n"), std::string::npos) << card;
  // The ids the cards and the web edition use are the record's.
  std::string json;
  ASSERT_EQ(test::Run(test::Tool() + " export --format json " + dir + "/again", &json), 0);
  for (const char* id :
       {"\"id\": \"M-01\"", "\"id\": \"M-05\"", "\"name\": \"Ren\u00e9e C\u00f4t\u00e9\""}) {
    EXPECT_NE(json.find(id), std::string::npos) << id;
  }
  fs::remove_all(dir);
}

// VDB.REC belongs to its edition by the size and CRC-32 VDB.TBL records:
// one changed byte or a missing file is said by check and stops export;
// the browser, which never reads it, starts all the same.
// A source's record lines: each fault at its line.
TEST(MemberRows, RecordLinesOfASource) {
  struct Case {
    std::string lines, words;
  };
  const Case cases[] = {
      {"id: M 1\n", "src.ved:4: id \"M 1\": an id is made of ASCII letters"},
      {"id: A\nid: B\n", "src.ved:5: the item's id is given twice"},
      {"record: colour red\n", "src.ved:4: record: \"colour\" is no field of a record"},
      {"record: kind robot\n", "src.ved:4: record: kind \"robot\": person or organisation"},
      {"record: city\n", "src.ved:4: record: \"city\" without a value"},
      {"record: city A\nrecord: city B\n", "src.ved:5: record: city is given twice"},
  };
  const std::string dir = test::ScratchDir("recsrc");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.lines);
    test::WriteFile(dir + "/src.ved", "date: D\nitem\nwhere: none\n" + c.lines + "| ACME\n");
    std::ostringstream err;
    EXPECT_EQ(BuildCommand(dir + "/src.ved", dir + "/out", err), 1);
    EXPECT_NE(err.str().find(c.words), std::string::npos) << err.str();
  }
  // Two items alike but for their ids are two items; the same id twice is a fault.
  test::WriteFile(dir + "/two.ved",
                  "date: D\nitem\nwhere: none\nid: A\n| ACME\nitem\nwhere: none\nid: B\n| ACME\n"
                  "item\nwhere: none\nid: A\n| ACME INC\n");
  std::ostringstream err;
  EXPECT_EQ(BuildCommand(dir + "/two.ved", dir + "/out", err), 1);
  EXPECT_EQ(err.str().find("the same item"), std::string::npos) << err.str();
  EXPECT_NE(err.str().find("two.ved:12: the id \"A\" is the item's at line 4 too"),
            std::string::npos)
      << err.str();
}

TEST(MemberRows, ARecordFileThatIsNotTheEditionsIsRefused) {
  const std::string dir = test::ScratchDir("rec");
  SourceOptions upper;
  upper.upper = SourceOptions::Upper::kNames;
  std::ostringstream err;
  ASSERT_EQ(BuildCommand(test::SourceDir() + "/tests/fixtures/members/abroad.csv", dir + "/ed", err,
                         upper),
            0)
      << err.str();
  std::string rec = test::ReadFile(dir + "/ed/VDB.REC");
  rec[rec.size() / 2] ^= 1;
  const std::string t = test::Tool();
  std::string out, why;
  for (const bool missing : {false, true}) {
    SCOPED_TRACE(missing ? "missing" : "one byte changed");
    if (missing) {
      fs::remove(dir + "/ed/VDB.REC");
    } else {
      test::WriteFile(dir + "/ed/VDB.REC", rec);
    }
    EXPECT_EQ(test::Run(t + " check " + dir + "/ed", &out, &why), 1);
    EXPECT_NE(out.find("VDB.REC"), std::string::npos) << out;
    EXPECT_EQ(test::Run(t + " export --format json " + dir + "/ed", &out, &why), 1);
    EXPECT_NE(why.find("VDB.REC"), std::string::npos) << why;
    EXPECT_EQ(
        test::Run("cd " + dir + "/ed && " + std::string(VOLANTIS_BROWSER) + " --print-screen F3",
                  &out, &why),
        0)
        << why;
    EXPECT_NE(out.find("BROWN/BOB"), std::string::npos) << out;
  }
}

}  // namespace
}  // namespace vol::edition

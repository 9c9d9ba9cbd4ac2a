// volantis-edition build: a good source gives the four files and the table
// source; every fault of a bad source is named with its file and line, and
// the output directory is left exactly as it was.
#include <gtest/gtest.h>

#include <map>

#include "edition/cli.h"
#include "edition/text.h"
#include "support.h"

namespace vol::edition {
namespace {

namespace fs = std::filesystem;

// Most tests here write a source text to disk, run BuildCommand on it, and judge the build by its
// status, its messages and the bytes in the output directory. The source below is the shared valid
// one; bad sources go through BuildFails, which takes a Snapshot of an output directory before and
// after the build and hands the messages back for the caller to search. The build is mostly called
// in process with string streams, and once as the separate tool to see its real exit status. One
// test skips the build and gives TableSource an Edition filled by hand.
const char* kGood =
    "# two items\n"
    "date: June 1, 1993\n"
    "\n"
    "item\n"
    "where: NM 87327\n"
    "keywords: ZUNI-PUEBLO CRAFTS\n"
    "| ZUNI SILVER GUILD\n"
    "| ZUNI NM 87327\n"
    "\n"
    "item\n"
    "where: none\n"
    "keywords: CRAFTS BOOK\n"
    "| BEADWORK FOR BEGINNERS\n"
    "|\n"
    "| A BOOK\n";

// Everything in a directory: names with their bytes and modification times.
std::map<std::string, std::pair<std::string, fs::file_time_type>> Snapshot(const std::string& dir) {
  // A map orders the entries by file name, so two snapshots compare equal whatever order the
  // directory is read in.
  std::map<std::string, std::pair<std::string, fs::file_time_type>> m;
  for (const auto& e : fs::directory_iterator(dir)) {
    // With the time beside the bytes, a file rewritten with identical content can still show up as
    // a change. Each entry is read as a file, so the directory must hold no subdirectories.
    m[e.path().filename().string()] = {test::ReadFile(e.path()), e.last_write_time()};
  }
  return m;
}

// Builds `source` into a directory holding an earlier edition; returns the
// messages and checks that nothing in the directory changed.
std::string BuildFails(const std::string& source) {
  const test::TempDir tmp;
  const std::string dir = tmp.path();
  // The source lies beside the output directory, not in it, so the snapshots cover nothing but the
  // build's output.
  const std::string src = dir + "/bad.ved";
  test::WriteFile(src, source);
  const std::string out = dir + "/out";
  fs::create_directories(out);
  // The four edition files and the two table files each get text that names them, so an
  // overwritten, removed or exchanged file makes the snapshots differ.
  for (const char* f : {"VDB.CDB", "VDB.RP", "VDB.KP", "VDB.NP", "VDB.TBL", "builtin_tables.cpp"}) {
    test::WriteFile(out + "/" + f, std::string("earlier ") + f);
  }
  const auto before = Snapshot(out);
  std::ostringstream err;
  // EXPECT rather than ASSERT: a gtest ASSERT returns without a value, which does not compile in a
  // function that returns a string. The caller thus gets the messages even if the status is wrong.
  EXPECT_EQ(BuildCommand(src, out, err), 1);
  EXPECT_EQ(Snapshot(out), before) << "the output directory changed";
  return err.str();
}

TEST(Build, GoodSourceWritesTheSixFiles) {
  const std::string dir = test::ScratchDir("good");
  test::WriteFile(dir + "/good.ved", kGood);
  std::ostringstream err;
  std::ostringstream summary;
  // The last argument names the file for the C++ tables and the stream for the summary. Errors go
  // to a stream of their own, so a successful build can be required to leave that one empty.
  ASSERT_EQ(BuildCommand(dir + "/good.ved", dir + "/out", err, {},
                         {dir + "/out/builtin_tables.cpp", &summary}),
            0)
      << err.str();
  EXPECT_EQ(err.str(), "");
  // NM 87327 counts as two locations, the state NM and the SCF 873, while "where: none" adds
  // nothing. CRAFTS stands in both items but is one keyword, which gives three with ZUNI-PUEBLO
  // and BOOK.
  EXPECT_EQ(summary.str(), dir +
                               "/out: 2 items, 3 keywords, 2 locations (1 state, 1 SCF, 0 "
                               "countries); tables in " +
                               dir + "/out/VDB.TBL and, as C++, in " + dir +
                               "/out/builtin_tables.cpp\n");
  const auto first = Snapshot(dir + "/out");
  ASSERT_EQ(first.size(), 6u);  // no temporary file is left
  // Two items take 4 bytes each in VDB.RP for their offsets and 2 bytes each in VDB.NP for their
  // numbers.
  EXPECT_EQ(first.at("VDB.RP").first.size(), 8u);
  EXPECT_EQ(first.at("VDB.NP").first.size(), 4u);
  EXPECT_EQ(first.at("VDB.KP").first.size(), 0u);  // no keyword with three items
  const std::string tables = first.at("builtin_tables.cpp").first;
  // CRAFTS is in items 1 and 2. The row holds item 1 as its first item and the second one as the
  // negative continuation -2, so no list in VDB.KP is needed.
  EXPECT_NE(tables.find("{\"CRAFTS\"sv, 1, -2.0f}"), std::string::npos) << tables;
  EXPECT_NE(tables.find("{\"NM\"sv, 1}"), std::string::npos);
  // The "." row closes the geography table with the number after the last item that has an
  // address: item 1 has one, so it holds 2.
  EXPECT_NE(tables.find("{\".\"sv, 2}"), std::string::npos);
  EXPECT_NE(tables.find("\"June 1, 1993\"sv"), std::string::npos);
  // The item shows its keywords; its empty line became ":".
  const std::string cdb = ExpandText(first.at("VDB.CDB").first);
  EXPECT_NE(cdb.find("BEADWORK FOR BEGINNERS:A BOOK:CRAFTS BOOK"), std::string::npos) << cdb;
  // Building again gives the same bytes.
  ASSERT_EQ(BuildCommand(dir + "/good.ved", dir + "/out", err), 0);
  // Times are left out because rewritten files may carry new ones. The lookup with at() throws for
  // a name the first build did not produce, so an extra file fails the test too.
  for (const auto& [name, v] : Snapshot(dir + "/out")) EXPECT_EQ(v.first, first.at(name).first);
  // The edition passes the check against its own tables.
  Diagnostics d;
  // The tables are derived again in memory from the same source, because CheckEdition needs a
  // table view beside the loaded files.
  auto src = ParseSource(kGood, "good.ved", d);
  auto ed = DeriveEdition(src, d);
  test::OwnedTables t(ed);
  EditionFiles files;
  std::string error;
  ASSERT_TRUE(LoadEditionFiles(dir + "/out", files, error)) << error;
  EXPECT_EQ(CheckEdition(files, t.View()).faults, std::vector<std::string>{});
}

TEST(Build, TableLiteralsHoldAnyByte) {
  Edition e;
  e.date = "D";
  // Four bytes: a quote, a backslash, a question mark and the byte 1. They must come out as the
  // octal escapes 042, 134, 077 and 001.
  e.alphabet.push_back({std::string("\"\\?\x01", 4), 1});
  // The literal is split because a hex escape takes in every hex digit that follows: "\xff7" would
  // be one escape, not the byte 0xFF and a "7".
  e.alphabet.push_back({std::string("\xff"
                                    "7",
                                    2),
                        2});
  e.geo.push_back({".", 1});
  const std::string src = TableSource(e, "x");
  EXPECT_NE(src.find("{\"\\042\\134\\077\\001\"sv, 1}"), std::string::npos) << src;
  EXPECT_NE(src.find("{\"\\3777\"sv, 2}"), std::string::npos) << src;  // 3 octal digits, then "7"
}

// A source path is outside input: it reaches the generated table source
// only as a literal and the terminal only with its control bytes escaped.
TEST(Build, AHostileSourcePathReachesNeitherTheGeneratedCodeNorTheTerminal) {
  const std::string dir = test::ScratchDir("hostile") + "/we*/ird\\\"\x1b[2J";
  fs::create_directories(dir);
  // After a raw line break the rest of this name would be valid C++: a variable whose initializer
  // prints a line before main starts. The name has no slash, since it must be a single path
  // component.
  const std::string name =
      "x\"\\y\nstatic int pwn = __builtin_puts(\"INJECTED CODE RAN\");\n#pragma pwn";
  const std::string src = dir + "/" + name;
  test::WriteFile(src, kGood);
  std::ostringstream err;
  ASSERT_EQ(BuildCommand(src, dir + "/out", err, {}, {dir + "/out/builtin_tables.cpp"}), 0)
      << err.str();
  // Compiled and run, the tables are the edition's and nothing else runs.
  const std::string main_cpp = dir + "/main.cpp";
  test::WriteFile(
      main_cpp,
      "#include <cstdio>\n#include \"tables/compiled.h\"\n"
      "int main() { std::printf(\"%zu keywords\\n\", vol::CompiledTables().keywords.size()); }\n");
  std::string out, cerr;
  // The single quotes keep the shell from acting on the quote, backslash and star in the paths,
  // which works because the paths built here contain no single quote. With && a failed compilation
  // also gives a non-zero status, and its messages are shown.
  ASSERT_EQ(test::Run(std::string(VOLANTIS_CXX) + " -std=c++20 -I'" + test::SourceDir() +
                          "/src' -o '" + dir + "/tables' '" + main_cpp + "' '" + dir +
                          "/out/builtin_tables.cpp' && '" + dir + "/tables'",
                      &out, &cerr),
            0)
      << cerr;
  // The comparison is exact, so a line printed by anything besides main makes it fail.
  EXPECT_EQ(out, "3 keywords\n");
  const std::string tables = test::ReadFile(dir + "/out/builtin_tables.cpp");
  // The heading names the file without its directory. Its quote, backslash and line break appear
  // as octal 042, 134 and 012, so the heading stays on one line.
  EXPECT_EQ(tables.rfind("// Generated by volantis-edition from \"x\\042\\134y\\012static", 0), 0u)
      << tables.substr(0, 200);
  // Messages that name the path show its control bytes as \xNN.
  test::WriteFile(src, "date: X\n");
  // A source with a date but no items is refused, which makes the build print a message with the
  // path in it.
  std::ostringstream bad;
  EXPECT_EQ(BuildCommand(src, dir + "/out", bad), 1);
  // Quote and backslash are printable and stay as they are; the escape byte becomes \x1B and the
  // line break \x0A.
  EXPECT_NE(bad.str().find("ird\\\"\\x1B[2J/x\"\\y\\x0Astatic"), std::string::npos) << bad.str();
  for (char c : bad.str()) {
    // Where char is signed, bytes from 0x80 up are negative; the cast gives them their value from
    // 128 to 255, so the range test and the printed number are right.
    auto b = static_cast<unsigned char>(c);
    EXPECT_TRUE(c == '\n' || (b >= 32 && b < 127)) << "byte " << int(b) << " in: " << bad.str();
  }
}

TEST(Build, BadSourcesAreNamedByFileAndLine) {
  const std::string head =
      "date: September 18, 1992\nitem\nwhere: MA 01002\n| ACME\n| AMHERST MA 01002\n";
  struct Case {
    std::string source;
    std::string line;   // "bad.ved:N:" expected in the message
    std::string words;  // a part of the message
  };
  // A second number in the expected position is a column counted from 1: in "| A {BRACE}" the
  // brace is character 5. For a bad keyword it is the keyword's start, 11 after "keywords: ". The
  // display line cases add up to 12 with the two lines in head: 2 + 10 written, or 2 + 8 written
  // and 2 for the keywords.
  const Case cases[] = {
      {head + "| CAF\xc3\xa9\n",
       "bad.ved:6:6:", "\"\u00e9\" (U+00E9) cannot be stored in an item text"},
      {head + "| A {BRACE}\n", "bad.ved:6:5:", "\"{\" cannot be stored"},
      {head + "| CAF\xc3\n", "bad.ved:6:6:", "byte \\xC3 is not part of a UTF-8 character"},
      {"date: X\nitem\nwhere: none\n| Acme\n",
       "bad.ved:4:4:", "the name \"Acme\" has lower-case letters, but the find"},
      {"date: X\nitem\nwhere: country Thailand\n| A\n| Thailand\n",
       "bad.ved:3:", "write the country's name in capitals, here \"THAILAND\""},
      {head + "| " + std::string(45, 'X') + "\n", "bad.ved:6:", "display line of 45 characters"},
      {head + "| 9-5*SAT\n", "bad.ved:6:", "marks a line end"},
      {head + "| HOURS: 9-5\n", "bad.ved:6:", "marks a line end"},
      {head + "| A\tB\n", "bad.ved:6:", "control character"},
      {head + "| 3\n| 4\n| 5\n| 6\n| 7\n| 8\n| 9\n| 10\n| 11\n| 12\n",
       "bad.ved:2:", "12 display lines"},
      {head + "| 3\n| 4\n| 5\n| 6\n| 7\n| 8\n| 9\n| 10\nkeywords: BOOKS\n",
       "bad.ved:2:", "12 display lines (10 written, 2 for its keywords)"},
      {head + "keywords: BOOK_CLUB\n",
       "bad.ved:6:11:", "keyword \"BOOK_CLUB\": \"_\" is not a keyword"},
      {head + "keywords: books\n", "bad.ved:6:", "not a keyword character"},
      {head + "keywords: " + std::string(28, 'K') + "\n", "bad.ved:6:", "has 28 characters"},
      {head + "keywords: BOOKS FREE\nkeywords: BOOKS\n", "bad.ved:7:", "\"BOOKS\" is given twice"},
      {"date: X\nitem\nwhere: XX 01002\n| A\n| A XX 01002\n", "bad.ved:3:", "unknown state \"XX\""},
      {"date: X\nitem\nwhere: MA 90210\n| A\n| A MA 90210\n",
       "bad.ved:3:", "ZIP code \"90210\" does not fit the state \"MA\"; it belongs to CA"},
      {"date: X\nitem\nwhere: MA 0100\n| A\n", "bad.ved:3:", "is not 5 digits"},
      {"date: X\nitem\nwhere: MA 01002\n| A\n| AMHERST 01002\n",
       "bad.ved:3:", "no display line shows the address \"MA 01002\""},
      {"date: X\nitem\nwhere: country PERU\n| A\n| LIMA\n",
       "bad.ved:3:", "no display line ends with the country \"PERU\""},
      {"date: X\nitem\nwhere: country UK\n| A\n| UK\n", "bad.ved:3:", "more than 3 characters"},
      {"date: X\nitem\nwhere: MA 01002\n|\n| AMHERST MA 01002\n", "bad.ved:4:", "may not be empty"},
      {"date: X\nitem\n| A\n", "bad.ved:2:", "no \"where:\" line"},
      {"date: X\nitem\nwhere: none\nwhere: none\n| A\n", "bad.ved:4:", "given twice"},
      {"date: X\nitem\nwhere: none\nfoo: bar\n| A\n", "bad.ved:4:", "not understood"},
      {"| A\n", "bad.ved:1:", "outside an item"},
      {"item\nwhere: none\n| A\n", "bad.ved:", "no \"date:\" line"},
      {"date: X\n", "bad.ved:", "the edition has no items"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.source);
    const std::string err = BuildFails(c.source);
    EXPECT_NE(err.find(c.line), std::string::npos) << err;
    EXPECT_NE(err.find(c.words), std::string::npos) << err;
    // This wording belongs to an output directory that existed before the build; for a new one the
    // message says that nothing was created.
    EXPECT_NE(err.find("is unchanged"), std::string::npos) << err;
  }
}

// A message quotes the faulty text of the source; a control byte in it would
// act on the terminal the message is read on, so it is shown as \xNN.
TEST(Build, MessagesQuoteControlBytesAsEscapes) {
  const std::string head = "date: X\nitem\n";
  // The bytes are an escape sequence that sets a window title and the single-byte form of a
  // control sequence. The literal is split after \x9b because the "2" would otherwise be read as
  // part of the hex escape.
  const std::string hostile =
      "\x1b]0;T\x07\x9b"
      "2J";
  // Each source puts the bytes in another place that a message may quote: a keyword, a country, a
  // state, a ZIP code, the rest of an address, a line's key and a whole line.
  const std::string sources[] = {
      head + "where: none\nkeywords: AB" + hostile + "\n| A\n",
      head + "where: country AB" + hostile + "\n| A\n",
      head + "where: M" + hostile + " 01002\n| A\n",
      head + "where: MA 0" + hostile + "\n| A\n",
      head + "where: MA\x1b 01002 X\n| A\n",
      head + "where: none\nX" + hostile + ": Y\n| A\n",
      head + "where: none\n" + hostile + "\n| A\n",
  };
  for (const auto& src : sources) {
    SCOPED_TRACE(src);
    const std::string err = BuildFails(src);
    EXPECT_NE(err.find("\\x1B"), std::string::npos) << err;
    for (char c : err) {
      auto b = static_cast<unsigned char>(c);
      // The line break passes because it ends messages. The byte 0x9B lies above 126, so it fails
      // here if printed raw, even where the escape byte beside it was handled.
      EXPECT_TRUE(c == '\n' || (b >= 32 && b < 127)) << "byte " << int(b) << " in: " << err;
    }
  }
}

// Editions beyond what the browser's tables or its 16-bit numbers hold.
TEST(Build, EditionsBeyondTheCapacitiesAreRefused) {
  // The body is called with the item's index and returns the lines after "item", so each case can
  // make its items alike or all different.
  auto items = [](int count, auto body) {
    std::string s = "date: X\n";
    for (int i = 0; i < count; ++i) s += "item\n" + body(i);
    return s;
  };
  auto letters = [](int i, int n) {  // i written in n capital letters
    // The digits are filled from the right in base 26: 28 in three letters gives C, then B, then
    // A, so "ABC". Three letters give 17576 different words, well above the counts used below.
    std::string w(n, 'A');
    for (int k = n - 1; k >= 0; --k, i /= 26) w[k] = static_cast<char>('A' + i % 26);
    return w;
  };
  struct Case {
    std::string name, source, words;
  };
  // The counts lie just past a limit where one is named: 32768 items against 32767, and 1700
  // different keywords against 1699 rows. For geography, 1100 different countries and the closing
  // row make 1101.
  const Case cases[] = {
      {"items", items(32768, [](int) { return std::string("where: none\n| A\n"); }),
       "more than 32767 items"},
      {"keywords",
       items(1700, [&](int i) { return "where: none\nkeywords: K" + letters(i, 3) + "\n| A\n"; }),
       "1700 keyword table rows; the browser has room for 1699"},
      {"list", items(4251, [](int) { return std::string("where: none\nkeywords: ALL\n| A\n"); }),
       "keyword \"ALL\" has 4251 items"},
      {"geo",
       items(1100,
             [&](int i) {
               // The country is repeated as the last display line, since an item that does not
               // show its country is refused for that reason instead.
               return "where: country LAND " + letters(i, 3) + "\n| A\n| LAND " + letters(i, 3) +
                      "\n";
             }),
       "1101 geography table rows"},
      {"alphabet",
       items(2150,
             [](int i) {
               // Names in capitals (the find reaches no other): 62 second characters.
               const std::string first = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ";
               // With the 26 signs added this has 62 characters; "*" and ":" are left out because
               // they mark line ends. Index 2149 gives 2149 / 62 = 34, inside the 36 of first, so
               // all 2150 two-character names differ.
               const std::string second = first + "!\"#$%&'()+,-./;<=>?@[\\]^_`";
               std::string name = {first[i / 62], second[i % 62]};
               return "where: none\n| " + name + "\n";
             }),
       "name alphabet rows"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string err = BuildFails(c.source);
    // The messages are cut to 400 characters in the failure output, as sources of this size could
    // produce very long ones.
    EXPECT_NE(err.find(c.words), std::string::npos) << err.substr(0, 400);
  }
}

TEST(Build, UnreadableSourceOrUnusableOutput) {
  const test::TempDir tmp;
  const std::string dir = tmp.path();
  std::ostringstream err;
  EXPECT_EQ(BuildCommand(dir + "/missing.ved", dir + "/out", err), 1);
  EXPECT_NE(err.str().find("cannot open"), std::string::npos);
  EXPECT_FALSE(fs::exists(dir + "/out"));
  test::WriteFile(dir + "/good.ved", kGood);
  test::WriteFile(dir + "/file", "a file, not a directory");
  // A new stream, so that the message of the first failure cannot satisfy the search below.
  std::ostringstream err2;
  EXPECT_EQ(BuildCommand(dir + "/good.ved", dir + "/file", err2), 1);
  EXPECT_NE(err2.str().find("not a directory"), std::string::npos) << err2.str();
  // The file that stood in the directory's place must keep its content.
  EXPECT_EQ(test::ReadFile(dir + "/file"), "a file, not a directory");
}

// A build that fails into an OUTDIR that did not exist says that nothing was
// made, whether the source or the writing fails.
TEST(Build, AFailedBuildIntoANewDirectoryCreatesNothing) {
  const test::TempDir tmp;
  const std::string dir = tmp.path();
  test::WriteFile(dir + "/good.ved", kGood);
  test::WriteFile(dir + "/bad.ved", "date: X\n");
  // The first pair fails on its source. The second has a good source, but the parent "none" does
  // not exist, and the build must fail there rather than create it.
  for (const std::string& c : {"/bad.ved " + dir + "/new", "/good.ved " + dir + "/none/new"}) {
    std::string err;
    EXPECT_EQ(test::Run(test::Tool() + " build " + dir + c, nullptr, &err), 1) << c;
    EXPECT_NE(err.find("; nothing was created\n"), std::string::npos) << err;
    // "unchanged" would be misleading here, because there was no earlier directory to keep.
    EXPECT_EQ(err.find("unchanged"), std::string::npos) << err;
  }
  EXPECT_FALSE(fs::exists(dir + "/new"));
  EXPECT_FALSE(fs::exists(dir + "/none"));
}

}  // namespace
}  // namespace vol::edition

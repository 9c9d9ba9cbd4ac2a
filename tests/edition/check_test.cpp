// volantis-edition check: the sample edition passes; each damaged copy (one
// damage each, to a file or to a table) is named.
#include <gtest/gtest.h>

#include <functional>

#include "edition/text.h"
#include "support.h"
#include "tables/compiled.h"

namespace vol::edition {
namespace {

using test::Sample;

// Replaces `from` by `to` in item n's text and encodes the files again.
EditionFiles WithText(int n, const std::string& from, const std::string& to) {
  // Works on a copy, so the shared sample stays as it was for the other cases.
  Edition e = Sample::Get().ed;
  auto& it = e.items[n - 1];
  auto p = it.text.find(from);
  EXPECT_NE(p, std::string::npos) << from;
  // Only the first occurrence changes. Where the text is absent, the expectation above fails and
  // the files come back undamaged.
  if (p != std::string::npos) it.text.replace(p, from.size(), to);
  // The stored form has to follow the text. The indexes are left as derived from the old text, and
  // the keyword and location cases rely on that mismatch: item 126 no longer holds ZUNI-PUEBLO,
  // yet a posting still names it.
  it.stored = Compress(it.text);
  return EncodeFiles(e);
}

TEST(Check, TheBuiltSampleEditionIsConsistent) {
  EditionFiles files;
  std::string error;
  ASSERT_TRUE(LoadEditionFiles(test::EditionDir(), files, error)) << error;
  EXPECT_EQ(CheckEdition(files, CompiledTables()).faults, std::vector<std::string>{});
  std::string out;
  EXPECT_EQ(test::Run(test::Tool() + " check " + test::EditionDir(), &out), 0) << out;
  EXPECT_NE(out.find("consistent"), std::string::npos);
}

// One case: `damage` changes fresh files or tables in place, and `what` labels the case when it
// fails.
struct Damage {
  std::string what;
  std::function<void(EditionFiles&, test::OwnedTables&)> damage;
  std::string words;  // part of one reported problem
};

// A damage to the sample's files or tables, of `n` items, for each check
// that names it.
std::vector<Damage> Damages(int n) {
  // The SetInt helpers count entries from 1, so entry 5 of VDB.RP is item 5, while the table
  // vectors count from 0, so alphabet[15] is reported as row 16. Items, rows and names given in
  // the expected words (item 126, row 613, name 46) are facts of the sample edition; a change to
  // the sample can mean changing them here.
  return {
      {"offset 0", [](EditionFiles& f, auto&) { test::SetInt32At(f.rp, 5, 0); },
       "VDB.RP: item 5 has offset 0, below 1"},
      {"falling offset",
       [](EditionFiles& f, auto&) { test::SetInt32At(f.rp, 10, test::Int32At(f.rp, 9) - 1); },
       "the offset of item 10"},
      {"item past the end",
       [](EditionFiles& f, auto&) {
         // Four bytes an entry, so the size over 4 is the number of the last item; its offset is
         // set 5 beyond the length of VDB.CDB.
         test::SetInt32At(f.rp, static_cast<int>(f.rp.size() / 4),
                          static_cast<int32_t>(f.cdb.size()) + 5);
       },
       "past the end of VDB.CDB"},
      {"first item not at 1", [](EditionFiles& f, auto&) { test::SetInt32At(f.rp, 1, 2); },
       "item 1 starts at position 2, not 1"},
      {"odd offset file", [](EditionFiles& f, auto&) { f.rp += '\1'; }, "not a multiple of 4"},
      {"no items", [](EditionFiles& f, auto&) { f.rp.clear(); },
       "VDB.RP: the edition has no items"},
      {"name twice",
       [](EditionFiles& f, auto&) { test::SetInt16At(f.np, 2, test::Int16At(f.np, 1)); },
       "not a permutation"},
      {"names out of order",
       [](EditionFiles& f, auto&) {
         // Both are read before either is written. An exchange leaves each item named once, so the
         // list is still a permutation and only its order is wrong.
         int a = test::Int16At(f.np, 100), b = test::Int16At(f.np, 200);
         test::SetInt16At(f.np, 100, b);
         test::SetInt16At(f.np, 200, a);
       },
       "not in text order"},
      {"name entry 0", [](EditionFiles& f, auto&) { test::SetInt16At(f.np, 3, 0); },
       "VDB.NP: name 3 is item 0"},
      {"short name file", [](EditionFiles& f, auto&) { f.np.resize(f.np.size() - 2); },
       "names for " + std::to_string(n) + " items"},
      {"run without its end",
       [](EditionFiles& f, auto&) {
         // Two bytes an entry. A run of postings ends with a negated item number; turning the
         // file's last entry positive leaves the last run open.
         int last = static_cast<int>(f.kp.size() / 2);
         test::SetInt16At(f.kp, last, -test::Int16At(f.kp, last));
       },
       "without its negative end"},
      {"posting of an item without the keyword",
       [](EditionFiles& f, auto&) { test::SetInt16At(f.kp, 1, 1); },  // item 1 has no 800 number
       "row 2 \"800#\": item 1 does not carry the keyword"},
      {"posting 0", [](EditionFiles& f, auto&) { test::SetInt16At(f.kp, 1, 0); },
       "holds 0, which is no item"},
      {"keyword gone from a text",
       [](EditionFiles& f, auto&) { f = WithText(126, "ZUNI-PUEBLO", "ZUNI-PUEBLA"); },
       "row 613 \"ZUNI-PUEBLO\": item 126 does not carry the keyword"},
      {"ZIP of another SCF",
       [](EditionFiles& f, auto&) { f = WithText(2, "MA 01701", "MA 02701"); },
       "geography row 3 \"017\": item 2 is not at that location"},
      {"address in another state",
       [](EditionFiles& f, auto&) { f = WithText(20, "NH 03060", "VT 03060"); },
       "geography row 8 \"NH\": item 20 is not at that location"},
      {"country not shown", [](EditionFiles& f, auto&) { f = WithText(173, "*THAILAND", "*"); },
       "\"THAILAND\": item 173 is not at that location"},
      {"text of 101 lines",
       [n](EditionFiles& f, auto&) { f = WithText(n, "9", "9" + std::string(100, '*')); },
       "lines; the browser stops at more than 99"},
      {"alphabet row one name late",
       [](auto&, test::OwnedTables& t) { t.alphabet[15].first_name += 1; },
       "row 16 \"BA\": points at name 46, but name 45"},
      {"alphabet row missing",
       [](auto&, test::OwnedTables& t) { t.alphabet.erase(t.alphabet.begin() + 44); },
       "but no row has that prefix"},
      {"alphabet rows swapped",
       [](auto&, test::OwnedTables& t) { std::swap(t.alphabet[5], t.alphabet[6]); },
       "the prefixes are not in ascending text order"},
      {"alphabet row past the names",
       [n](auto&, test::OwnedTables& t) {
         t.alphabet.back().first_name = static_cast<int16_t>(n + 1);
       },
       "is not a name"},
      {"keywords swapped",
       [](auto&, test::OwnedTables& t) { std::swap(t.keywords[20], t.keywords[21]); },
       "not in ascending text order"},
      {"continuation not whole",
       [](auto&, test::OwnedTables& t) { t.keywords[1].continuation = 1.5f; },
       "is not a whole number"},
      {"first item past the end",
       [n](auto&, test::OwnedTables& t) { t.keywords[0].first_item = static_cast<int16_t>(n + 1); },
       "is not an item"},
      {"second item below the first",
       [](auto&, test::OwnedTables& t) { t.keywords[13].continuation = 1.0f - 1.0f - 50.0f; },
       "not in ascending order"},
      {"geo first item falls", [](auto&, test::OwnedTables& t) { t.geo[49].first_item = 1; },
       "falls below the row before"},
      {"geo without sentinel", [](auto&, test::OwnedTables& t) { t.geo.pop_back(); },
       "is not the sentinel row"},
      {"state row without its SCF",
       [](auto&, test::OwnedTables& t) { t.geo.erase(t.geo.begin() + 1); },
       "followed at once by its first SCF row"},
      {"geo row one item early", [](auto&, test::OwnedTables& t) { t.geo[105].first_item = 172; },
       "\"THAILAND\": item 172 is not at that location"},
  };
}

// Each case is tried on its own: undamaged files and tables are made anew for it, so damages don't
// add up, and it passes if some reported fault holds the expected words.
TEST(Check, EachDamageIsNamed) {
  const Edition& ed = Sample::Get().ed;
  const int n = static_cast<int>(ed.items.size());
  for (const Damage& c : Damages(n)) {
    SCOPED_TRACE(c.what);
    EditionFiles files = EncodeFiles(ed);
    test::OwnedTables tables(ed);
    c.damage(files, tables);
    // One damage can raise many faults, and the expected one needn't come first, so the limit on
    // the faults kept is raised to SIZE_MAX.
    auto problems = CheckEdition(files, tables.View(), SIZE_MAX).faults;
    // An assertion, since problems[0] is read below; it also ends the test, leaving the later
    // cases untried.
    ASSERT_FALSE(problems.empty());
    bool named = false;
    for (const auto& p : problems) named = named || p.find(c.words) != std::string::npos;
    EXPECT_TRUE(named) << "first problem: " << problems[0];
  }
}

// Table texts come from outside too (an edition's own tables): a fault that
// quotes one shows its control bytes as \xNN.
TEST(Check, FaultsQuoteHostileTableTextsAsEscapes) {
  const Edition& ed = Sample::Get().ed;
  test::OwnedTables t(ed);
  // A terminal would take this as a command to set its window title: ESC ] 0 ; text BEL.
  const std::string hostile = "\x1b]0;X\a";
  t.keywords[0].keyword = hostile;
  // geo[0] is a state row and geo[1] its first SCF row, so the replacements keep the lengths of
  // such codes, two characters and three.
  t.geo[1].code = "\x1b[2";
  t.geo[0].code = "\x1b[";
  t.alphabet[0].prefix = "\x1b";
  t.geo[105].code = "THAI" + hostile;
  const CheckReport r = CheckEdition(EncodeFiles(ed), t.View(), SIZE_MAX);
  // Guards the loop below, which would find nothing to object to in an empty list.
  ASSERT_GT(r.count, 4u);
  bool zip = false;
  for (const auto& f : r.faults) {
    // The escape as it is printed: a backslash, x and two capital hex digits, so the byte 0x1B
    // reads \x1B and the rest of the code stays plain.
    zip = zip || f.find("no ZIP code beginning \"\\x1B[2\"") != std::string::npos;
    for (char c : f) {
      // Plain char may be signed, which would make bytes from 0x80 up negative; as unsigned, 32 to
      // 126 is printable ASCII.
      auto b = static_cast<unsigned char>(c);
      EXPECT_TRUE(b >= 32 && b < 127) << "byte " << int(b) << " in: " << f;
    }
  }
  EXPECT_TRUE(zip);
}

// Status 1 stands for both outcomes here; what differs is the stream. Faults found in the files
// are listed on standard output, a file that can't be opened is reported on standard error.
TEST(Check, CommandLineOnADamagedCopy) {
  const test::TempDir tmp;
  const std::string dir = tmp.path();
  EditionFiles f = EncodeFiles(Sample::Get().ed);
  test::SetInt32At(f.rp, 7, 0);
  test::WriteEdition(dir, {f.cdb, f.rp, f.kp, f.np});
  vol::test::SealWithEditionTables(dir);
  std::string out, err;
  EXPECT_EQ(test::Run(test::Tool() + " check " + dir, &out, &err), 1);
  EXPECT_NE(out.find("VDB.RP: item 7 has offset 0, below 1"), std::string::npos) << out;
  EXPECT_NE(out.find("inconsistenc"), std::string::npos) << out;
  std::filesystem::remove(dir + "/VDB.KP");
  EXPECT_EQ(test::Run(test::Tool() + " check " + dir, &out, &err), 1);
  EXPECT_NE(err.find("cannot open " + dir + "/VDB.KP"), std::string::npos) << err;
}

// The summary of a clean check counts in the singular where there is one.
TEST(Check, SummaryOfOneItem) {
  const test::TempDir tmp;
  const std::string dir = tmp.path();
  test::WriteFile(dir + "/one.ved", "date: X\nitem\nwhere: country THAILAND\n| A\n| THAILAND\n");
  ASSERT_EQ(test::Run(test::Tool() + " build " + dir + "/one.ved " + dir + "/ed"), 0);
  std::string out;
  EXPECT_EQ(test::Run(test::Tool() + " check " + dir + "/ed", &out), 0) << out;
  // The two geography rows are THAILAND and the sentinel that closes the table, so this count
  // stays plural with one item.
  EXPECT_NE(out.find(": 1 item, 0 keywords, 2 geography rows, 1 name alphabet row\n"),
            std::string::npos)
      << out;
}

// A large item text file is checked in a bounded amount of memory: one item
// far past the browser's length, and the file's bytes as the only large
// thing held.
TEST(Check, LargeItemTextFileFitsInLittleMemory) {
  const test::TempDir tmp;
  const std::string dir = tmp.path();
  EditionFiles f = EncodeFiles(Sample::Get().ed);
  std::string rp(4, '\0');
  // The only entry: one item, starting at position 1 and running to the end of VDB.CDB.
  test::SetInt32At(rp, 1, 1);
  test::WriteEdition(dir, {f.cdb, rp, f.kp, f.np});
  const int64_t size = int64_t{100} << 20;
  // Extended without writing the bytes; 100 MiB is 104,857,600, the length the fault must name.
  std::filesystem::resize_file(dir + "/VDB.CDB", static_cast<uintmax_t>(size));
  vol::test::SealWithEditionTables(dir);
  std::string out, err;
  // The file is 102,400 KiB, so 300,000 KiB of address space could not hold three copies of it.
  EXPECT_EQ(test::Run("ulimit -v 300000; " + test::Tool() + " check " + dir, &out, &err), 1) << err;
  // Running out of memory ends in status 1 too, so the message is what tells the two apart.
  EXPECT_EQ(err.find("memory"), std::string::npos) << err;
  EXPECT_NE(out.find("VDB.CDB: item 1 is " + std::to_string(size) + " bytes long; at most 32767"),
            std::string::npos)
      << out;
}

// Many items at the full length, each one long name: the names are not
// all held at once.
TEST(Check, ManyFullLengthItemsFitInLittleMemory) {
  const test::TempDir tmp;
  const std::string dir = tmp.path();
  EditionFiles f = EncodeFiles(Sample::Get().ed);
  const int n = 2000;
  std::string rp(4 * n, '\0'), np(2 * n, '\0');
  for (int m = 1; m <= n; ++m) {
    // Each item is 32767 bytes long, the most allowed: item 1 starts at 1, item 2 at 32768, item
    // 2000 at 65,501,234.
    test::SetInt32At(rp, m, 1 + (m - 1) * 32767);
    test::SetInt16At(np, m, static_cast<int16_t>(m));
  }
  test::WriteEdition(dir, {f.cdb, rp, f.kp, np});
  // The end of the file closes the last item, so exactly n times 32767 bytes, 65,534,000, give it
  // the full length too.
  std::filesystem::resize_file(dir + "/VDB.CDB", uintmax_t{32767} * n);
  vol::test::SealWithEditionTables(dir);
  std::string out, err;
  // The file takes about 64,000 KiB of the 150,000; a second copy, as all the names at once would
  // be, would leave some 22,000 for everything else.
  EXPECT_EQ(test::Run("ulimit -v 150000; " + test::Tool() + " check " + dir, &out, &err), 1) << err;
  EXPECT_EQ(err.find("memory"), std::string::npos) << err;
  EXPECT_NE(out.find("inconsistencies"), std::string::npos) << out;
}

}  // namespace
}  // namespace vol::edition

namespace vol::edition {
namespace {

// 32767 items that all have an address leave no 16-bit number for the
// sentinel row: the table ends with its last location row, and the edition
// still checks clean.
TEST(Check, LargestEditionWithEveryItemAtAnAddressHasNoSentinel) {
  std::string text = "date: X\n";
  // 32767 is the largest signed 16-bit number; the sentinel's first item would be one more, 32768.
  for (int i = 0; i < 32767; ++i) text += "item\nwhere: country THAILAND\n| A\n| THAILAND\n";
  Diagnostics diag;
  Source src = ParseSource(text, "all.ved", diag);
  ASSERT_TRUE(diag.empty());
  Edition ed = DeriveEdition(src, diag);
  ASSERT_TRUE(diag.empty());
  // All items share one location, hence one row, where the edition of a single item above has two.
  ASSERT_EQ(ed.geo.size(), 1u);
  EXPECT_EQ(ed.geo[0].code, "THAILAND");
  EXPECT_EQ(TableSource(ed, "all.ved").find("32768"), std::string::npos);
  EditionFiles files = EncodeFiles(ed);
  test::OwnedTables tables(ed);
  EXPECT_EQ(CheckEdition(files, tables.View()).faults, std::vector<std::string>{});
}

}  // namespace
}  // namespace vol::edition

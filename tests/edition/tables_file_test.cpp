// The edition tool on any edition: build writes VDB.TBL, and check, export
// and info read an edition against its own VDB.TBL (or, without one, the
// compiled-in tables, saying so); check verifies the recorded sizes and
// content hashes.
#include "tables/tables_file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <string>

#include "base/format.h"
#include "support.h"

namespace vol::edition {
namespace {

namespace fs = std::filesystem;

const std::string kTwenty = test::SourceDir() + "/tests/fixtures/twenty.ved";

// A new build of the twenty-item edition (or of another source) in a fresh
// directory.
std::string BuildTwenty(const std::string& name, const std::string& source = kTwenty) {
  const std::string dir = test::ScratchDir(name) + "/ed";
  std::string out, err;
  EXPECT_EQ(test::Run(test::Tool() + " build " + source + " " + dir, &out, &err), 0) << err;
  return dir;
}

TEST(EditionTables, EveryEditionTheToolBuildsChecksClean) {
  struct Case {
    std::string dir, summary;
  } cases[] = {
      {BuildTwenty("clean"), "20 items, 5 keywords, 12 geography rows, 1 name alphabet row"},
      {BuildTwenty("clean-csv", test::SourceDir() + "/tests/fixtures/twenty.csv"), "20 items"},
      {test::EditionDir(), "316 items, 613 keywords"},
      // A directory written with its slash: the tables file one slash in.
      {test::EditionDir() + "/", "316 items, 613 keywords"},
      {VOLANTIS_SCALE_DIR, "32767 items"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.dir);
    std::string out, err;
    EXPECT_EQ(test::Run(test::Tool() + " check " + c.dir, &out, &err), 0) << out << err;
    const std::string tbl = c.dir.back() == '/' ? c.dir + "VDB.TBL" : c.dir + "/VDB.TBL";
    EXPECT_EQ(out.rfind(c.dir + ": consistent with " + tbl + ": " + c.summary, 0), 0u) << out;
    EXPECT_EQ(out.find("//"), std::string::npos) << out;
  }
  // The builder without compiled-in tables reads an edition by its VDB.TBL.
  std::string out, err;
  EXPECT_EQ(test::Run(std::string(VOLANTIS_BOOTSTRAP_TOOL) + " check " + cases[0].dir, &out, &err),
            0)
      << out << err;
}

TEST(EditionTables, ExportReadsTheEditionsOwnTables) {
  const std::string dir = BuildTwenty("export");
  std::string out, err;
  ASSERT_EQ(test::Run(test::Tool() + " export " + dir + " --format json", &out, &err), 0) << err;
  EXPECT_NE(out.find("\"creation_date\": \"March 3, 2025\""), std::string::npos)
      << out.substr(0, 300);
  EXPECT_NE(out.find("ZITHER-MAKERS"), std::string::npos);
  EXPECT_NE(out.find("CANADA"), std::string::npos);
}

TEST(EditionTables, WithoutATablesFileTheCompiledInTablesAreUsedAndNamed) {
  const std::string dir = test::ScratchDir("bare");
  for (const char* f : {"VDB.CDB", "VDB.RP", "VDB.KP", "VDB.NP"}) {
    fs::copy_file(test::EditionDir() + "/" + f, dir + "/" + f);
  }
  std::string out, err;
  EXPECT_EQ(test::Run(test::Tool() + " check " + dir, &out, &err), 0) << out << err;
  EXPECT_NE(out.find("consistent with the tables compiled into this program (" + dir +
                     " has no VDB.TBL)"),
            std::string::npos)
      << out;
  // A twenty-item edition without its VDB.TBL is not the compiled-in
  // edition: check says so in one line, against which tables, and lists
  // nothing read against tables that are not its own; export refuses.
  const std::string twenty = BuildTwenty("bare-twenty");
  fs::remove(twenty + "/VDB.TBL");
  EXPECT_EQ(test::Run(test::Tool() + " check " + twenty, &out, &err), 1);
  EXPECT_EQ(out, twenty +
                     ": it has no VDB.TBL, and its files are not those of the edition compiled "
                     "into this program (VDB.CDB has 976 bytes, and that edition's " +
                     std::to_string(fs::file_size(test::EditionDir() + "/VDB.CDB")) +
                     "); restore its VDB.TBL, or build it from its source with "
                     "'volantis-edition build SOURCE DIR'\n" +
                     twenty + ": 1 inconsistency with the tables compiled into this program (" +
                     twenty + " has no VDB.TBL)\n");
  EXPECT_EQ(test::Run(test::Tool() + " export " + twenty, &out, &err), 1);
  EXPECT_EQ(out, "");
  EXPECT_NE(err.find("its files are not those of the edition compiled into this program"),
            std::string::npos)
      << err;
  EXPECT_EQ(test::Run(std::string(VOLANTIS_BOOTSTRAP_TOOL) + " check " + twenty, &out, &err), 1);
  EXPECT_NE(err.find("has no VDB.TBL, and this program has no tables compiled in"),
            std::string::npos)
      << err;
}

// Each way the four files can stop agreeing with their VDB.TBL, and a
// VDB.TBL that cannot be used: check names it, export refuses.
TEST(EditionTables, FilesThatNoLongerAgreeAreNamed) {
  struct Case {
    const char* change;
    const char* file;
    std::function<void(std::string&)> apply;
    const char* check_words;  // in check's output, or its error when it cannot check
    bool unusable;            // VDB.TBL itself cannot be used
    int info_status;          // info compares the sizes and the checksums
  } cases[] = {
      {"a byte of an item changed, the size kept", "VDB.CDB",
       [](std::string& b) { b[10] = b[10] == 'A' ? 'B' : 'A'; },
       "VDB.TBL: the contents of VDB.CDB are not those it was written for", false, 1},
      {"an item offset added", "VDB.RP", [](std::string& b) { b += b.substr(b.size() - 4); },
       "VDB.TBL: it was written for a VDB.RP of 80 bytes, and VDB.RP has 84", false, 1},
      {"two names swapped", "VDB.NP", [](std::string& b) { std::swap(b[0], b[2]); },
       "VDB.TBL: the contents of VDB.NP are not those it was written for", false, 1},
      {"VDB.TBL cut short", "VDB.TBL", [](std::string& b) { b.resize(b.size() - 1); },
       "VDB.TBL: damaged: it is", true, 1},
      {"VDB.TBL of a later version", "VDB.TBL", [](std::string& b) { b[8] = 9; },
       "VDB.TBL: format version 9, and this program reads versions 1 to 2", true, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.change);
    const std::string dir = BuildTwenty("agree");
    std::string bytes = test::ReadFile(dir + "/" + c.file);
    c.apply(bytes);
    test::WriteFile(dir + "/" + c.file, bytes);
    std::string out, err;
    EXPECT_EQ(test::Run(test::Tool() + " check " + dir, &out, &err), 1);
    const std::string& said = c.unusable ? err : out;
    EXPECT_NE(said.find(dir + "/" + c.check_words), std::string::npos) << out << err;
    EXPECT_EQ(test::Run(test::Tool() + " export " + dir, &out, &err), 1);
    EXPECT_EQ(out, "");
    EXPECT_NE(err.find(dir + "/VDB.TBL"), std::string::npos) << err;
    EXPECT_EQ(test::Run(test::Tool() + " info " + dir, &out, &err), c.info_status) << out << err;
  }
}

TEST(EditionTables, InfoTellsWhatTheEditionIs) {
  const std::string dir = BuildTwenty("info");
  std::string out, err;
  ASSERT_EQ(test::Run(test::Tool() + " info " + dir, &out, &err), 0) << err;
  EXPECT_EQ(out, "edition:          " + dir +
                     "\n"
                     "created:          March 3, 2025\n"
                     "items:            20\n"
                     "keywords:         5\n"
                     "geography rows:   12 (the sentinel row included)\n"
                     "alphabet rows:    1 (without the end row)\n"
                     "tables from:      " +
                     dir +
                     "/VDB.TBL (format version 2)\n"
                     "file contents:    agree with VDB.TBL (sizes and CRC-32s of the four "
                     "files, and of each block of 4096 bytes)\n");
  // A byte changed at the same size: named, with its block.
  const std::string cdb = test::ReadFile(dir + "/VDB.CDB");
  std::string changed = cdb;
  changed[cdb.size() - 1] ^= 1;
  test::WriteFile(dir + "/VDB.CDB", changed);
  EXPECT_EQ(test::Run(test::Tool() + " info " + dir, &out, &err), 1);
  EXPECT_NE(out.find("file contents:    differ\ndiffers:          " + dir +
                     "/VDB.TBL: the contents of VDB.CDB are not those it was written for"),
            std::string::npos)
      << out;
  EXPECT_NE(out.find("bytes 0 to " + std::to_string(cdb.size() - 1) + " differ (counted from 0)"),
            std::string::npos)
      << out;
  test::WriteFile(dir + "/VDB.CDB", cdb);
  // Sizes that differ are named.
  test::WriteFile(dir + "/VDB.KP", "xx");
  EXPECT_EQ(test::Run(test::Tool() + " info " + dir, &out, &err), 1);
  EXPECT_NE(out.find("differs:          " + dir +
                     "/VDB.TBL: it was written for a VDB.KP of 70 bytes, and VDB.KP has 2"),
            std::string::npos)
      << out;
  // Without VDB.TBL: not the compiled-in edition's files, said as the
  // browser says it.
  fs::remove(dir + "/VDB.TBL");
  EXPECT_EQ(test::Run(test::Tool() + " info " + dir, &out, &err), 1);
  EXPECT_EQ(out, "");
  EXPECT_EQ(err.rfind("volantis-edition: " + dir +
                          ": it has no VDB.TBL, and its files are not those of the edition "
                          "compiled into this program (",
                      0),
            0u)
      << err;
  // The sample's four files without their VDB.TBL: the compiled-in edition.
  const std::string bare = test::ScratchDir("bare-info");
  for (const char* f : {"VDB.CDB", "VDB.RP", "VDB.KP", "VDB.NP"}) {
    fs::copy_file(test::EditionDir() + "/" + f, bare + "/" + f);
  }
  EXPECT_EQ(test::Run(test::Tool() + " info " + bare, &out, &err), 0) << err;
  EXPECT_NE(out.find("tables from:      compiled into this program (" + bare + " has no VDB.TBL)"),
            std::string::npos)
      << out;
  EXPECT_NE(out.find("file contents:    agree with the compiled-in edition"), std::string::npos)
      << out;
  // A directory without an edition: said in words.
  const std::string empty = test::ScratchDir("no-edition");
  EXPECT_EQ(test::Run(test::Tool() + " info " + empty, &out, &err), 1);
  EXPECT_EQ(out, "");
  EXPECT_NE(err.find(empty + ": no edition there"), std::string::npos) << err;
}

}  // namespace
}  // namespace vol::edition

namespace vol::edition {
namespace {

// A tables file whose checksum of one block is wrong while the whole
// file's checksum is right (and its own made to fit): the browser stops at
// that block, so check and info name it too.
TEST(EditionTables, ABlockChecksumThatDisagreesIsNamedAsTheBrowserStopsAtIt) {
  const std::string dir = BuildTwenty("block-sum");
  const std::string rp = test::ReadFile(dir + "/VDB.RP");
  std::string tbl = test::ReadFile(dir + "/VDB.TBL");
  // VDB.RP is one block: its block checksum is the last copy of its CRC-32
  // (the first is the whole file's, among the sizes).
  std::string sum;
  AppendU32(sum, ContentHash(rp));
  const size_t at = tbl.rfind(sum);
  ASSERT_GT(at, tbl.find(sum));
  tbl[at] ^= 1;
  std::string seal;
  AppendU32(seal, ContentHash(std::string_view(tbl).substr(20)));
  tbl.replace(16, 4, seal);
  test::WriteFile(dir + "/VDB.TBL", tbl);
  const std::string last = std::to_string(rp.size() - 1);
  std::string out, err;
  EXPECT_EQ(test::Run(test::Tool() + " check " + dir, &out, &err), 1) << out << err;
  EXPECT_NE(out.find(dir + "/VDB.TBL: the contents of VDB.RP are those it was written for"),
            std::string::npos)
      << out;
  EXPECT_NE(out.find(": bytes 0 to " + last + " differ (counted from 0)\n"), std::string::npos)
      << out;
  EXPECT_EQ(out.find("consistent"), std::string::npos) << out;
  EXPECT_EQ(test::Run(test::Tool() + " info " + dir, &out, &err), 1) << out << err;
  EXPECT_NE(out.find("file contents:    differ\n"), std::string::npos) << out;
  EXPECT_NE(out.find("bytes 0 to " + last + " differ"), std::string::npos) << out;
  // The browser's words for the same block.
  EXPECT_EQ(
      test::Run(std::string(VOLANTIS_BROWSER) + " -C " + dir + " --print-screen F10", &out, &err),
      1);
  EXPECT_NE((out + err).find("VDB.RP is damaged: its bytes 0 to " + last), std::string::npos)
      << out << err;
}

// A VDB.TBL that is there but out of reach (a link to nothing, a file this
// user may not read) is not an edition without one, and needs no new build:
// the browser, query, info and check say so alike.
TEST(EditionTables, ATablesFileOutOfReachIsSaidToBeSo) {
  const bool root = ::geteuid() == 0;
  for (const bool unreadable : {false, true}) {
    SCOPED_TRACE(unreadable ? "a file this user may not read" : "a link to nothing");
    if (unreadable && !root) continue;  // needs another user to be refused
    test::TempDir parent;
    ASSERT_EQ(::chmod(parent.path().c_str(), 0755), 0);
    const std::string dir = parent.path() + "/ed";
    std::string out, err;
    ASSERT_EQ(test::Run(test::Tool() + " build " + kTwenty + " " + dir), 0);
    if (unreadable) {
      ASSERT_EQ(::chmod((dir + "/VDB.TBL").c_str(), 0600), 0);
    } else {
      fs::remove(dir + "/VDB.TBL");
      fs::create_symlink("../gone/VDB.TBL", dir + "/VDB.TBL");
    }
    const std::string as = unreadable ? "setpriv --reuid=65534 --regid=65534 --clear-groups " : "";
    const std::string why = unreadable ? "Permission denied" : "it is a symbolic link to nothing";
    const struct {
      std::string command;
      int status;
    } runs[] = {
        {std::string(VOLANTIS_BROWSER) + " -C " + dir + " --print-screen F10", 1},
        {test::Tool() + " query " + dir + " --format count", 2},
        {test::Tool() + " info " + dir, 1},
        {test::Tool() + " check " + dir, 1},
        {test::Tool() + " export " + dir, 1},
    };
    for (const auto& r : runs) {
      SCOPED_TRACE(r.command);
      EXPECT_EQ(test::Run(as + r.command, &out, &err), r.status) << out << err;
      EXPECT_NE(err.find("VDB.TBL: cannot "), std::string::npos) << err;
      EXPECT_NE(err.find(why), std::string::npos) << err;
      EXPECT_NE(err.find("make it a file this user can read (or put the edition's own VDB.TBL in "
                         "its place), then try again\n"),
                std::string::npos)
          << err;
      EXPECT_EQ(err.find("build the edition again"), std::string::npos) << err;
    }
  }
}

// A tables file of format version 1 (no block checksums), as an older tool
// wrote it: still read, each file checked whole as it is opened; query,
// info and check say to build again for checks block by block, and a
// change at the same size is found by the whole checksum.
TEST(EditionTables, AnOldTablesFileIsReadAndToldToBeBuiltAgain) {
  const std::string dir = BuildTwenty("old-version");
  TablesFile f;
  std::string what;
  ASSERT_EQ(DecodeTablesFile(test::ReadFile(dir + "/VDB.TBL"), &f, &what), TablesFault::kNone)
      << what;
  std::string v1 = EncodeTablesFile(
      f.tables.View(), {test::ReadFile(dir + "/VDB.CDB"), test::ReadFile(dir + "/VDB.RP"),
                        test::ReadFile(dir + "/VDB.KP"), test::ReadFile(dir + "/VDB.NP")});
  size_t blocks = 0;
  for (const auto& b : f.blocks) blocks += b.size();
  v1.resize(v1.size() - (2 + 6 + 4 + 4 * blocks));
  v1[8] = 1;
  std::string n;
  AppendU32(n, static_cast<uint32_t>(v1.size()));
  v1.replace(12, 4, n);
  n.clear();
  AppendU32(n, ContentHash(std::string_view(v1).substr(20)));
  v1.replace(16, 4, n);
  test::WriteFile(dir + "/VDB.TBL", v1);
  std::string out, err;
  const std::string said = "volantis-edition: " + dir +
                           "/VDB.TBL is of format version 1, which records no block checksums: "
                           "the four files are checked whole when they are opened, not block by "
                           "block as they are read; build the edition again with "
                           "'volantis-edition build SOURCE DIR'";
  EXPECT_EQ(test::Run(test::Tool() + " query " + dir + " --format count", &out, &err), 0) << err;
  EXPECT_EQ(out, "20\n");
  EXPECT_EQ(err.rfind(said, 0), 0u) << err;
  EXPECT_EQ(test::Run(test::Tool() + " info " + dir, &out, &err), 0) << out << err;
  EXPECT_EQ(err.rfind(said, 0), 0u) << err;
  EXPECT_NE(out.find("(format version 1)"), std::string::npos) << out;
  EXPECT_NE(out.find("format version 1 records no block checksums: build the edition again"),
            std::string::npos)
      << out;
  EXPECT_EQ(test::Run(test::Tool() + " check " + dir, &out, &err), 0) << out << err;
  EXPECT_NE(out.find(dir + ": its VDB.TBL is of format version 1, which records no block "
                           "checksums: build the edition again"),
            std::string::npos)
      << out;
  // A byte changed at the same size: the whole checksum names the file,
  // and the browser and query stop on it as they open it.
  std::string cdb = test::ReadFile(dir + "/VDB.CDB");
  cdb[3] ^= 1;
  test::WriteFile(dir + "/VDB.CDB", cdb);
  EXPECT_EQ(test::Run(test::Tool() + " info " + dir, &out, &err), 1);
  EXPECT_NE(out.find("the contents of VDB.CDB are not those it was written for"), std::string::npos)
      << out;
  const std::string stop =
      "VDB.CDB is damaged: its contents are not those its tables were made for (its VDB.TBL, of "
      "format version 1, records no block checksums, so the file is checked whole)";
  EXPECT_EQ(test::Run(test::Tool() + " query " + dir + " --format count", &out, &err), 2);
  EXPECT_EQ(out, "");
  EXPECT_NE(err.find(stop), std::string::npos) << err;
  EXPECT_EQ(
      test::Run(std::string(VOLANTIS_BROWSER) + " -C " + dir + " --print-screen F10", &out, &err),
      1);
  EXPECT_NE(err.find(stop), std::string::npos) << err;
}

}  // namespace
}  // namespace vol::edition

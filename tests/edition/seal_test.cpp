// seal: a tables file written for the four files of a directory as they
// are, with the tables of another; the one way the scripts get a VDB.TBL
// for files they changed on purpose.
#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "edition/cli.h"
#include "support.h"
#include "tables/compiled.h"
#include "tables/tables_file.h"

namespace vol::edition {
namespace {

using test::ReadFile;
using test::TempDir;
using test::WriteFile;

// Runs the seal command inside the test process and checks the VDB.TBL it leaves in a scratch
// directory. Each test fills temporary directories from the sample edition, so the sample itself
// is only read. Seal hands back the exit status and error text; success is then judged by raw
// bytes or by fields read through Decoded, refusal by status 1, the message and what the directory
// holds afterwards.
struct Ran {
  int status;
  std::string err;
};

// The argv pointers borrow from the strings in args, so args must be complete before the loop and
// stay unchanged until RunTool returns. Anything printed to standard output fails the calling
// test.
Ran Seal(std::vector<std::string> args) {
  args.insert(args.begin(), {"volantis-edition", "seal"});
  std::vector<const char*> argv;
  for (const auto& a : args) argv.push_back(a.c_str());
  const TablesView tables = CompiledTables();
  std::ostringstream out, err;
  const int status = RunTool(static_cast<int>(argv.size()), argv.data(), &tables, out, err);
  EXPECT_EQ(out.str(), "");
  return {status, err.str()};
}

const char* const kFour[] = {"VDB.CDB", "VDB.RP", "VDB.KP", "VDB.NP"};

// A copy of the sample's four files, without its VDB.TBL.
void CopyFour(const TempDir& dir) {
  for (const char* f : kFour) WriteFile(dir.File(f), ReadFile(test::EditionDir() + "/" + f));
}

// A gtest ASSERT needs a function returning void, so a decoding fault is recorded with EXPECT and
// the caller still gets t.
TablesFile Decoded(const std::string& path) {
  TablesFile t;
  std::string what;
  EXPECT_EQ(DecodeTablesFile(ReadFile(path), &t, &what), TablesFault::kNone) << what;
  return t;
}

TEST(Seal, TheEditionsOwnFilesGiveItsOwnTablesFileByteForByte) {
  TempDir dir;
  CopyFour(dir);
  const std::string tbl = test::EditionDir() + "/VDB.TBL";
  ASSERT_EQ(Seal({tbl, dir.path()}).status, 0);
  EXPECT_EQ(ReadFile(dir.File("VDB.TBL")), ReadFile(tbl));
}

TEST(Seal, ChangedFilesAreDescribedAsTheyAreWithTheSameTables) {
  TempDir dir;
  CopyFour(dir);
  std::string cdb = ReadFile(dir.File("VDB.CDB"));
  // Flipping one bit changes the content but not the length; the four bytes appended next change
  // the size too. The sample's VDB.CDB must be longer than 5000 bytes.
  cdb[5000] ^= 1;
  cdb += "MORE";
  WriteFile(dir.File("VDB.CDB"), cdb);
  const std::string tbl = test::EditionDir() + "/VDB.TBL";
  ASSERT_EQ(Seal({tbl, dir.path()}).status, 0);
  const TablesFile own = Decoded(tbl), sealed = Decoded(dir.File("VDB.TBL"));
  EXPECT_EQ(sealed.sizes[0], cdb.size());
  EXPECT_EQ(sealed.hashes[0], ContentHash(cdb));
  EXPECT_EQ(sealed.blocks[0], BlockSums(cdb));
  EXPECT_EQ(sealed.sizes[1], own.sizes[1]);
  EXPECT_EQ(sealed.tables.keywords.size(), own.tables.keywords.size());
  EXPECT_EQ(sealed.tables.creation_date, own.tables.creation_date);
  EXPECT_EQ(sealed.words, own.words);

  // --no-blocks: format version 1, the sizes and whole checksums alone.
  TempDir v1;
  CopyFour(v1);
  ASSERT_EQ(Seal({"--no-blocks", tbl, v1.path()}).status, 0);
  const TablesFile old = Decoded(v1.File("VDB.TBL"));
  EXPECT_EQ(old.version, kOldestTablesFormatVersion);
  EXPECT_EQ(old.block_size, 0u);
  // v1 holds unaltered copies, so its whole-file checksums must equal the edition's own.
  EXPECT_EQ(old.hashes, own.hashes);
  EXPECT_EQ(old.tables.geo.size(), own.tables.geo.size());
}

TEST(Seal, RefusesWhatItCannotUseAndReplacesNothing) {
  TempDir dir;
  CopyFour(dir);
  WriteFile(dir.File("VDB.TBL"), "mine");
  const std::string tbl = test::EditionDir() + "/VDB.TBL";
  Ran r = Seal({tbl, dir.path()});
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find("has a VDB.TBL already"), std::string::npos) << r.err;
  EXPECT_EQ(ReadFile(dir.File("VDB.TBL")), "mine");

  TempDir other;
  CopyFour(other);
  // This directory has all four files and no VDB.TBL, so only the first argument can cause the
  // refusal.
  r = Seal({dir.File("VDB.CDB"), other.path()});  // no tables file
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find("seal takes the VDB.TBL of an edition"), std::string::npos) << r.err;
  EXPECT_FALSE(std::filesystem::exists(other.File("VDB.TBL")));

  TempDir three;
  for (const char* f : {"VDB.CDB", "VDB.RP", "VDB.KP"})
    WriteFile(three.File(f), ReadFile(test::EditionDir() + "/" + f));
  r = Seal({tbl, three.path()});
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find("VDB.NP"), std::string::npos) << r.err;
  EXPECT_FALSE(std::filesystem::exists(three.File("VDB.TBL")));
}

}  // namespace
}  // namespace vol::edition

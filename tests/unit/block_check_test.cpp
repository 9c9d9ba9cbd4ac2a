// Every block of a database file is checked against its recorded checksum
// the first time a read takes a byte of it: once per block, before the
// bytes are handed out, without changing the records read; a block that
// does not match ends the program with words naming the file and bytes.
#include <gtest/gtest.h>

#include "base/error.h"
#include "base/files.h"
#include "support/files.h"
#include "tables/tables_file.h"

namespace vol {
namespace {

// Four files: VDB.CDB and VDB.KP of three blocks and a bit, VDB.RP and
// VDB.NP of less than one; the sums made of `sealed`, the files written
// from `written`.
struct Files {
  std::array<std::string, 4> sealed;
  std::array<std::vector<uint32_t>, 4> blocks;
  FileSums sums;
  test::TempDir dir;

  Files() {
    for (int i = 0; i < 4; ++i) {
      const size_t n = i % 2 == 0 ? 3 * kBlockBytes + 10 : 40;
      for (size_t k = 0; k < n; ++k) sealed[i] += static_cast<char>('A' + (k * 7 + i) % 26);
    }
    sums.known = true;
    sums.block_size = kBlockBytes;
    for (int i = 0; i < 4; ++i) {
      blocks[i] = BlockSums(sealed[i]);
      sums.sizes[i] = sealed[i].size();
      sums.hashes[i] = ContentHash(sealed[i]);
      sums.blocks[i] = blocks[i];
    }
    Write(sealed);
  }
  void Write(const std::array<std::string, 4>& files) {
    for (int i = 0; i < 4; ++i)
      test::WriteFile(dir.File(std::string("VDB") + kExtensions[i + 1]), files[i]);
  }
  void Open(DatabaseFiles& f, const FileSums& s) {
    f.ExpectBlocks(s);
    for (int id = kTextFile; id <= kNameFile; ++id)
      f.Open(static_cast<FileId>(id), dir.File("VDB"));
  }
};

TEST(BlockCheck, EachBlockIsCheckedOnceAndTheRecordsReadStayAsTheyWere) {
  Files fx;
  DatabaseFiles checked, plain;
  fx.Open(checked, fx.sums);
  fx.Open(plain, FileSums{});
  // Records of the posting file in blocks 0, 0, 2, 0, 3; a text across the
  // boundary of blocks 1 and 2; a run window over block 1.
  for (DatabaseFiles* f : {&checked, &plain}) {
    const int64_t b = kBlockBytes;
    for (int64_t r : {int64_t{1}, int64_t{100}, b + 5, int64_t{7}, 3 * b / 2 + 2}) {
      f->ReadRecord(kPostingFile, r, 2);
    }
    EXPECT_EQ(f->ReadText(2 * kBlockBytes - 1, 4), fx.sealed[0].substr(2 * kBlockBytes - 2, 4));
    int32_t out[3];
    f->ReadRecords(kNameFile, 1, 4, 3, out);
  }
  for (int id = kTextFile; id <= kNameFile; ++id) {
    const FileId fid = static_cast<FileId>(id);
    EXPECT_EQ(checked.reads(fid), plain.reads(fid)) << kExtensions[id];
    EXPECT_EQ(checked.fetches(fid), plain.fetches(fid)) << kExtensions[id];
    EXPECT_EQ(plain.blocks_checked(fid), 0u);
  }
  EXPECT_EQ(checked.blocks_checked(kPostingFile), 3u) << "blocks 0, 2 and 3";
  EXPECT_EQ(checked.blocks_checked(kTextFile), 2u) << "blocks 1 and 2";
  EXPECT_EQ(checked.blocks_checked(kNameFile), 1u);
  EXPECT_EQ(checked.blocks_checked(kOffsetFile), 0u);
  // Read again: nothing more is checked.
  checked.ResetCounters();
  checked.ReadRecord(kPostingFile, 100, 2);
  checked.ReadText(2 * kBlockBytes, 2);
  EXPECT_EQ(checked.blocks_checked(kPostingFile) + checked.blocks_checked(kTextFile), 0u);
  // Records past the end read as zero and check nothing.
  EXPECT_EQ(checked.ReadRecord(kOffsetFile, 1000, 4), 0);
  EXPECT_EQ(checked.blocks_checked(kOffsetFile), 0u);
}

TEST(BlockCheck, AChangedByteEndsTheReadOfItsBlockWithTheFileAndTheBytes) {
  struct Case {
    FileId file;
    int64_t byte;  // changed, from 0
    const char* range;
  } cases[] = {
      {kTextFile, 0, "bytes 0 to 4095"},
      {kTextFile, kBlockBytes + 2000, "bytes 4096 to 8191"},
      {kTextFile, 3 * kBlockBytes + 9, "bytes 12288 to 12297"},
      {kOffsetFile, 39, "bytes 0 to 39"},
      {kPostingFile, 2 * kBlockBytes, "bytes 8192 to 12287"},
      {kNameFile, 20, "bytes 0 to 39"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(kExtensions[c.file]) + " byte " + std::to_string(c.byte));
    Files fx;
    std::array<std::string, 4> damaged = fx.sealed;
    damaged[c.file - 1][c.byte] ^= 0x01;
    fx.Write(damaged);
    DatabaseFiles f;
    fx.Open(f, fx.sums);
    // The blocks before it read as they are.
    const int64_t block_start = c.byte / kBlockBytes * kBlockBytes;
    if (block_start > 0) EXPECT_NO_THROW(f.ReadText(1, 1));
    try {
      if (c.file == kTextFile) {
        f.ReadText(c.byte + 1, 1);
      } else {
        f.ReadRecord(c.file, c.byte / 2 + 1, 2);
      }
      ADD_FAILURE() << "the damaged block was read";
    } catch (const FatalError& e) {
      EXPECT_EQ(e.code, kErrDamaged);
      EXPECT_EQ(e.location, c.file);
      const std::string name = std::string("VDB") + kExtensions[c.file];
      EXPECT_EQ(e.words.rfind(fx.dir.File(name) + " is damaged: its " + c.range + " ", 0), 0u)
          << e.words;
      EXPECT_NE(e.words.find("volantis-edition build"), std::string::npos) << e.words;
    }
  }
}

TEST(BlockCheck, AFileOfAnotherSizeIsRefusedWhenOpened) {
  Files fx;
  std::array<std::string, 4> grown = fx.sealed;
  grown[1] += "xxxx";
  fx.Write(grown);
  DatabaseFiles f;
  f.ExpectBlocks(fx.sums);
  f.Open(kTextFile, fx.dir.File("VDB"));
  try {
    f.Open(kOffsetFile, fx.dir.File("VDB"));
    ADD_FAILURE() << "opened";
  } catch (const FatalError& e) {
    EXPECT_EQ(e.code, kErrDamaged);
    EXPECT_EQ(e.location, kOffsetFile);
    EXPECT_NE(e.words.find("VDB.RP has 44 bytes, and its tables were made for 40"),
              std::string::npos)
        << e.words;
  }
}

TEST(BlockCheck, SumsWithoutBlocksCheckOnlyTheSizes) {
  // A tables file of format version 1: sizes and whole checksums, no blocks.
  Files fx;
  std::array<std::string, 4> changed = fx.sealed;
  changed[0][5] ^= 1;
  fx.Write(changed);
  FileSums old = fx.sums;
  old.block_size = 0;
  old.blocks = {};
  DatabaseFiles f;
  fx.Open(f, old);
  EXPECT_EQ(f.ReadText(6, 1), changed[0].substr(5, 1));
  EXPECT_EQ(f.blocks_checked(kTextFile), 0u);
}

}  // namespace
}  // namespace vol

// Every block of a database file is checked against its recorded checksum
// the first time a read takes a byte of it: once per block, before the
// bytes are handed out, without changing the records read; a block that
// does not match ends the program with words naming the file and bytes.
#include <gtest/gtest.h>

#include <cstdio>

#include "base/database.h"
#include "base/error.h"
#include "base/files.h"
#include "db/database.h"
#include "db/items.h"
#include "db/names.h"
#include "support/edition.h"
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
    if (block_start > 0) {
      EXPECT_NO_THROW(f.ReadText(1, 1));
    }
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

TEST(BlockCheck, SumsWithoutBlocksCheckEachFileWholeWhenItIsOpened) {
  // A tables file of format version 1: sizes and whole checksums, no
  // blocks. Each file is read whole once, when it is opened.
  Files fx;
  FileSums old = fx.sums;
  old.block_size = 0;
  old.blocks = {};
  {
    DatabaseFiles f;
    fx.Open(f, old);
    for (int id = kTextFile; id <= kNameFile; ++id) {
      EXPECT_EQ(f.blocks_checked(static_cast<FileId>(id)), 1u) << id;
    }
    EXPECT_EQ(f.ReadText(6, 1), fx.sealed[0].substr(5, 1));
    EXPECT_EQ(f.blocks_checked(kTextFile), 1u);
  }
  // A byte changed in each file at its start, middle and end: the file is
  // refused when it is opened, before anything of it is read.
  for (int i = 0; i < 4; ++i) {
    for (const size_t at : {size_t{0}, fx.sealed[i].size() / 2, fx.sealed[i].size() - 1}) {
      SCOPED_TRACE(std::to_string(i) + " at " + std::to_string(at));
      std::array<std::string, 4> changed = fx.sealed;
      changed[i][at] ^= 1;
      fx.Write(changed);
      DatabaseFiles f;
      f.ExpectBlocks(old);
      const FileId id = static_cast<FileId>(i + 1);
      try {
        f.Open(id, fx.dir.File("VDB"));
        ADD_FAILURE() << "opened";
      } catch (const FatalError& e) {
        EXPECT_EQ(e.code, kErrDamaged);
        EXPECT_EQ(e.location, id);
        EXPECT_NE(e.words.find(std::string("VDB") + kExtensions[id] +
                               " is damaged: its contents are not those its tables were made "
                               "for (its VDB.TBL, of format version 1, records no block "
                               "checksums, so the file is checked whole)"),
                  std::string::npos)
            << e.words;
      }
    }
  }
}

// Editions whose files end exactly on a block boundary: every item and
// name reads, the last ones too, and each block is checked once. A read
// that ends on the last byte of a block takes no byte of the next one, and
// past the end of a file there is no block to check.
TEST(BlockCheck, FilesOfWholeBlocksReadToTheirLastByte) {
  struct Case {
    const char* what;
    int items;
    int64_t rp_blocks;   // VDB.RP holds 4 bytes an item
    int64_t cdb_blocks;  // VDB.CDB 8 an item, VDB.NP 2
  } cases[] = {
      {"1,024 items: VDB.RP exactly one block", 1024, 1, 2},
      {"2,048 items: VDB.RP exactly two blocks", 2048, 2, 4},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<std::string> texts;
    for (int m = 1; m <= c.items; ++m) {
      char text[16];
      std::snprintf(text, sizeof text, "N%04d*AB", (c.items + 1 - m) % 10000);  // names reversed
      texts.push_back(text);
    }
    const test::EditionFiles ed = test::MakeEdition(texts, {-1});
    ASSERT_EQ(static_cast<int64_t>(ed.rp.size()), c.rp_blocks * kBlockBytes);
    ASSERT_EQ(static_cast<int64_t>(ed.cdb.size()), c.cdb_blocks * kBlockBytes);
    test::TempDir dir;
    test::WriteEdition(dir.path(), ed);
    const std::array<std::string, 4> files = {ed.cdb, ed.rp, ed.kp, ed.np};
    std::array<std::vector<uint32_t>, 4> blocks;
    TablesView tables;
    tables.files.known = true;
    tables.files.block_size = kBlockBytes;
    for (int i = 0; i < 4; ++i) {
      blocks[i] = BlockSums(files[i]);
      tables.files.sizes[i] = files[i].size();
      tables.files.hashes[i] = ContentHash(files[i]);
      tables.files.blocks[i] = blocks[i];
    }
    Database db(tables);
    db.base_name = dir.File("VDB");
    try {
      OpenDatabase(db);  // reads the last name, for the alphabet's end row
      ASSERT_EQ(db.number_of_items, c.items);
      ItemRead read;
      for (int m = 1; m <= c.items; ++m) ReadItemNumber(db, m, read);
      EXPECT_EQ(read.text, texts.back());
      std::string name;
      for (int k = c.items; k >= 1; --k) ReadName(db, k, read, name);
      EXPECT_EQ(name, "N0001");
    } catch (const FatalError& e) {
      ADD_FAILURE() << e.words;
    }
    EXPECT_EQ(db.files.blocks_checked(kOffsetFile), static_cast<uint64_t>(c.rp_blocks));
    EXPECT_EQ(db.files.blocks_checked(kTextFile), static_cast<uint64_t>(c.cdb_blocks));
    EXPECT_EQ(db.files.blocks_checked(kNameFile), 1u);
  }
}

}  // namespace
}  // namespace vol

// VDB.TBL: the sample's tables file holds exactly the compiled-in tables
// and describes the sample's four files; each damage to it is refused with
// its own words, and never read as tables.
#include "tables/tables_file.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "base/files.h"
#include "base/format.h"
#include "sample.h"
#include "support/edition.h"
#include "support/sample.h"
#include "tables/compiled.h"

namespace vol {
namespace {

std::string SampleTablesFile() { return test::ReadFile(test::EditionDir() + "/VDB.TBL"); }

// The checksum made right again after a damage inside what it covers, so
// that the check behind it is the one that speaks.
void Reseal(std::string& b) {
  // The sum covers byte 20 to the end, so this comes after the last change there; the version,
  // reserved field and length lie before it. A file under 20 bytes would make substr throw.
  std::string sum;
  AppendU32(sum, ContentHash(std::string_view(b).substr(20)));
  b.replace(16, 4, sum);
}
// Writes the present size into bytes 12 to 15, which a damage that adds or drops bytes needs to
// get past the length check. The field lies before byte 20, so Reseal may come before or after.
void SetLength(std::string& b) {
  std::string n;
  AppendU32(n, static_cast<uint32_t>(b.size()));
  b.replace(12, 4, n);
}

// Holds the decoded sample against the compiled-in tables row by row, and against the four files
// as read from disk. The row counts are ASSERTed because the loops index both sides by the
// compiled-in count.
TEST(TablesFile, TheSampleHoldsTheCompiledInTablesAndDescribesItsFiles) {
  TablesFile f;
  std::string what;
  ASSERT_EQ(DecodeTablesFile(SampleTablesFile(), &f, &what), TablesFault::kNone) << what;
  const TablesView c = CompiledTables();
  EXPECT_EQ(f.tables.creation_date, c.creation_date);
  ASSERT_EQ(f.tables.keywords.size(), c.keywords.size());
  for (size_t i = 0; i < c.keywords.size(); ++i) {
    EXPECT_EQ(f.tables.keywords[i].keyword, c.keywords[i].keyword) << i;
    EXPECT_EQ(f.tables.keywords[i].first_item, c.keywords[i].first_item) << i;
    EXPECT_EQ(f.tables.keywords[i].continuation, c.keywords[i].continuation) << i;
  }
  ASSERT_EQ(f.tables.geo.size(), c.geo.size());
  for (size_t i = 0; i < c.geo.size(); ++i) {
    EXPECT_EQ(f.tables.geo[i].code, c.geo[i].code) << i;
    EXPECT_EQ(f.tables.geo[i].first_item, c.geo[i].first_item) << i;
  }
  ASSERT_EQ(f.tables.alphabet.size(), c.alphabet.size());
  for (size_t i = 0; i < c.alphabet.size(); ++i) {
    EXPECT_EQ(f.tables.alphabet[i].prefix, c.alphabet[i].prefix) << i;
    EXPECT_EQ(f.tables.alphabet[i].first_name, c.alphabet[i].first_name) << i;
  }
  const test::EditionFiles files = test::ReadSampleEdition();
  const std::string* contents[] = {&files.cdb, &files.rp, &files.kp, &files.np};
  for (int i = 0; i < kDescribedFiles; ++i) {
    // kExtensions holds the described files one place later than sizes and hashes do, hence i + 1.
    EXPECT_EQ(f.sizes[i], contents[i]->size()) << kExtensions[i + 1];
    EXPECT_EQ(f.hashes[i], ContentHash(*contents[i])) << kExtensions[i + 1];
  }
  // And reading it from the directory compares the sizes, all equal.
  TablesFault fault;
  ASSERT_TRUE(ReadTablesFile(test::EditionDir() + "/VDB", &f, &fault, &what));
  EXPECT_EQ(fault, TablesFault::kNone) << what;
}

TEST(TablesFile, EveryFieldSurvivesEncoding) {
  Tables t;
  // 70000 does not fit 16 bits, so a continuation stored that narrowly would come back changed.
  t.keywords = {
      {"A", 1, 0}, {std::string(kLineWidth, 'K'), 32767, -32767}, {"\xff\x01", -5, 70000}};
  t.geo = {{"MA", 1}, {".", 3}};
  t.alphabet = {{"A", 1}, {"B ", 2}};
  t.creation_date = "June 1, 1993";
  // kp is empty, which gives size 0, the hash of no bytes and an empty list of block checksums
  // below.
  const std::string cdb = "text", rp(8, '\1'), kp, np = "ab";
  TablesFile f;
  std::string what;
  ASSERT_EQ(DecodeTablesFile(EncodeTablesFile(t.View(), {cdb, rp, kp, np}), &f, &what),
            TablesFault::kNone)
      << what;
  EXPECT_EQ(f.tables.creation_date, t.creation_date);
  ASSERT_EQ(f.tables.keywords.size(), 3u);
  EXPECT_EQ(f.tables.keywords[1].keyword, t.keywords[1].keyword);
  EXPECT_EQ(f.tables.keywords[1].first_item, 32767);
  EXPECT_EQ(f.tables.keywords[1].continuation, -32767.0f);
  EXPECT_EQ(f.tables.keywords[2].keyword, "\xff\x01");
  EXPECT_EQ(f.tables.keywords[2].first_item, -5);
  EXPECT_EQ(f.tables.keywords[2].continuation, 70000.0f);
  ASSERT_EQ(f.tables.geo.size(), 2u);
  EXPECT_EQ(f.tables.geo[1].code, ".");
  EXPECT_EQ(f.tables.geo[1].first_item, 3);
  ASSERT_EQ(f.tables.alphabet.size(), 2u);
  EXPECT_EQ(f.tables.alphabet[1].prefix, "B ");
  EXPECT_EQ((std::array<uint64_t, 4>{4, 8, 0, 2}), f.sizes);
  EXPECT_EQ(f.hashes[0], ContentHash("text"));
  EXPECT_EQ(f.hashes[2], ContentHash(""));
  EXPECT_EQ(f.version, 2);
  EXPECT_EQ(f.block_size, kBlockBytes);
  // A file shorter than one block still has one checksum, taken over the 4 bytes it has without
  // padding, so here it equals the hash of the whole file.
  EXPECT_EQ(f.blocks[0], std::vector<uint32_t>{ContentHash("text")});
  EXPECT_TRUE(f.blocks[2].empty());
  EXPECT_TRUE(f.words.empty());
}

TEST(TablesFile, BlocksWordsAndTheOldVersion) {
  Tables t;
  t.keywords = {{"A", 1, 0}};
  t.geo = {{".", 1}};
  t.creation_date = "June 1, 1993";
  // A text file of two blocks and one byte, its blocks' checksums in order.
  std::string cdb(2 * kBlockBytes + 1, 'x');
  // This is the first byte of the second block; it makes the two full blocks differ, so checksums
  // in the wrong order are noticed.
  cdb[kBlockBytes] = 'y';
  // The explicit 23 is needed because of the zero byte inside: 3 bytes in front, then 20 (0x14),
  // the 19 characters of the text and the closing 0xFF.
  const std::string rp(4, '\1'), kp, np(2, '\1'),
      words("\x02\x14\0the edition's words\xff", 23);  // a credit line
  const std::string bytes = EncodeTablesFile(t.View(), {cdb, rp, kp, np}, words);
  TablesFile f;
  std::string what;
  ASSERT_EQ(DecodeTablesFile(bytes, &f, &what), TablesFault::kNone) << what;
  EXPECT_EQ(f.words, words);
  // Words that would not fit where they are shown make the file unusable.
  TablesFile bad;
  // 0x60 is 96, the number of characters that follow, so the entry agrees with itself and only its
  // width is wrong.
  const std::string long_credit = "\x02\x60" + std::string(1, '\0') + std::string(96, 'c');
  EXPECT_EQ(
      DecodeTablesFile(EncodeTablesFile(t.View(), {cdb, rp, kp, np}, long_credit), &bad, &what),
      TablesFault::kDamaged);
  EXPECT_NE(what.find("credit line, line 1: 96 characters where 76 fit"), std::string::npos)
      << what;
  ASSERT_EQ(f.blocks[0].size(), 3u);
  EXPECT_EQ(f.blocks[0][0], ContentHash(std::string(kBlockBytes, 'x')));
  EXPECT_EQ(f.blocks[0][1], ContentHash("y" + std::string(kBlockBytes - 1, 'x')));
  EXPECT_EQ(f.blocks[0][2], ContentHash("x"));
  EXPECT_EQ(f.blocks[1], std::vector<uint32_t>{ContentHash(rp)});
  // The view hands the sums on.
  const TablesView v = f.View();
  EXPECT_TRUE(v.files.known);
  EXPECT_EQ(v.files.block_size, kBlockBytes);
  EXPECT_EQ(v.files.blocks[0].size(), 3u);
  EXPECT_EQ(v.files.sizes[0], cdb.size());
  // Without words there is no words section, and it encodes as before.
  EXPECT_LT(EncodeTablesFile(t.View(), {cdb, rp, kp, np}).size(), bytes.size());

  // Version 1: the same without the sections; read, with no block checksums.
  std::string old = EncodeTablesFile(t.View(), {cdb, rp, kp, np});
  // Cuts the section count (2), the tag and length of the one section (6), its block size (4) and
  // five checksums of 4 bytes, three for cdb and one each for rp and np: 32 bytes in all.
  old.resize(old.size() - (2 + 6 + 4 + 4 * 5));
  old[8] = 1;
  SetLength(old);
  Reseal(old);
  TablesFile o;
  ASSERT_EQ(DecodeTablesFile(old, &o, &what), TablesFault::kNone) << what;
  EXPECT_EQ(o.version, 1);
  EXPECT_EQ(o.block_size, 0u);
  EXPECT_TRUE(o.blocks[0].empty());
  EXPECT_EQ(o.hashes[0], ContentHash(cdb));
  EXPECT_EQ(o.tables.keywords.size(), 1u);
  // A version 1 file with sections after its rows is not one.
  std::string extra = EncodeTablesFile(t.View(), {cdb, rp, kp, np});
  // The size is unchanged, so the length field is still right and the rows still decode; what is
  // left over after them is the fault.
  extra[8] = 1;
  Reseal(extra);
  EXPECT_EQ(DecodeTablesFile(extra, &o, &what), TablesFault::kDamaged);
  EXPECT_NE(what.find("follow its last row"), std::string::npos) << what;
}

// Where the rows of a tables file start (after the header and the date),
// and where its sections start (before the block checksums, as the sample
// has no words).
struct Offsets {
  size_t rows = 0;
  // Points at the 2-byte section count; the first section's tag is at +2, its length at +4, its
  // block size at +8 and its checksums from +12.
  size_t sections = 0;
};

// Finds the start of the rows from the front, by the date's length in byte 74, and that of the
// sections from the back. A failed ASSERT returns from this function only, so the caller has to
// check for it.
void FindOffsets(const std::string& intact, Offsets* at) {
  at->rows = 75 + static_cast<unsigned char>(intact[74]);
  TablesFile decoded;
  std::string what;
  ASSERT_EQ(DecodeTablesFile(intact, &decoded, &what), TablesFault::kNone) << what;
  // A words section would add bytes that the sum below does not count.
  ASSERT_TRUE(decoded.words.empty());
  size_t blocks = 0;
  for (const auto& b : decoded.blocks) blocks += b.size();
  at->sections = intact.size() - (2 + 6 + 4 + 4 * blocks);
}

struct Damage {
  const char* damage;
  std::function<void(std::string&)> apply;
  TablesFault fault;
  // Must occur somewhere in the message; an empty string is found in any message, so then only the
  // fault is checked.
  const char* words;
};

// A damage to the sample's tables file, its rows starting at `rows` and
// its sections at `sections`, for each check that refuses it.
std::vector<Damage> Damages(size_t rows, size_t sections) {
  // For a later check to speak, the earlier ones must pass: a damage that changes the size is
  // followed by SetLength and Reseal, one that changes only covered content by Reseal alone.
  // Entries with neither are stopped by the check of the start, the version, the length or the
  // checksum.
  return {
      {"empty", [](std::string& b) { b.clear(); }, TablesFault::kDamaged,
       "does not begin as a tables file"},
      {"another kind of file", [](std::string& b) { b[3] = '-'; }, TablesFault::kDamaged,
       "does not begin as a tables file"},
      {"cut inside the header", [](std::string& b) { b.resize(40); }, TablesFault::kDamaged,
       "cut short (40 bytes)"},
      {"a later format version", [](std::string& b) { b[8] = 3; }, TablesFault::kVersion,
       "format version 3, and this program reads versions 1 to 2"},
      {"format version 0", [](std::string& b) { b[8] = 0; }, TablesFault::kVersion,
       "format version 0"},
      {"its last byte lost", [](std::string& b) { b.pop_back(); }, TablesFault::kDamaged,
       "should be"},
      {"a byte appended", [](std::string& b) { b += 'x'; }, TablesFault::kDamaged, "should be"},
      {"a keyword's letter changed", [rows](std::string& b) { b[rows + 2] ^= 0x20; },
       TablesFault::kDamaged, "checksum does not match"},
      {"the recorded size of VDB.RP changed", [](std::string& b) { b[32] ^= 1; },
       TablesFault::kDamaged, "checksum does not match"},
      {"the reserved field set",
       [](std::string& b) {
         b[10] = 1;
         Reseal(b);
       },
       TablesFault::kDamaged, "reserved field is not 0"},
      {"more keyword rows than the browser holds",
       [](std::string& b) {
         // The count is stored low byte first: 0xA4 + 0x06 * 256 = 164 + 1536 = 1700, one above
         // the limit.
         b[68] = static_cast<char>(0xA4);  // 1700
         b[69] = 0x06;
         Reseal(b);
       },
       TablesFault::kDamaged, "1700 keyword rows; the browser has room for 1699"},
      {"more geography rows than the browser holds",
       [](std::string& b) {
         b[70] = 0x4D;  // 1101
         b[71] = 0x04;
         Reseal(b);
       },
       TablesFault::kDamaged, "1101 geography rows"},
      {"more alphabet rows than leave room for the end row",
       [](std::string& b) {
         b[72] = 0x66;  // 2150
         b[73] = 0x08;
         Reseal(b);
       },
       TablesFault::kDamaged, "2150 name alphabet rows"},
      {"one keyword row more than there are",
       [](std::string& b) {
         // The extra row is read from whatever follows the keyword rows, so which check speaks
         // depends on the edition's data; the entry asks for the fault alone.
         b[68] = static_cast<char>(static_cast<unsigned char>(b[68]) + 1);
         Reseal(b);
       },
       TablesFault::kDamaged, ""},
      {"an empty creation date",
       [](std::string& b) {
         const size_t d = static_cast<unsigned char>(b[74]);
         b.erase(75, d);
         b[74] = 0;
         SetLength(b);
         Reseal(b);
       },
       TablesFault::kDamaged, "creation date is not 1 to 44 bytes"},
      {"a keyword longer than a line",
       [rows](std::string& b) {
         b[rows] = 45;
         Reseal(b);
       },
       TablesFault::kDamaged, "keyword row 1 is not 1 to 44 bytes"},
      {"the last rows and the sections cut off, length and checksum made to fit",
       [sections](std::string& b) {
         b.resize(sections - 3);
         SetLength(b);
         Reseal(b);
       },
       TablesFault::kDamaged, "rows end past the end of the file"},
      {"the section count cut off",
       [sections](std::string& b) {
         b.resize(sections + 1);
         SetLength(b);
         Reseal(b);
       },
       TablesFault::kDamaged, "section count is missing"},
      {"the last block checksum cut off",
       [](std::string& b) {
         // One byte of the last checksum remains while the section still states its full length,
         // so the section runs past the end.
         b.resize(b.size() - 3);
         SetLength(b);
         Reseal(b);
       },
       TablesFault::kDamaged, "section 1 (tag 1) is"},
      {"bytes after the last section, length and checksum made to fit",
       [](std::string& b) {
         b += "junk";
         SetLength(b);
         Reseal(b);
       },
       TablesFault::kDamaged, "4 bytes follow its last section"},
      {"a section length that overruns the file",
       [sections](std::string& b) {
         b.replace(sections + 4, 4, "\xff\xff\xff\xff");
         Reseal(b);
       },
       TablesFault::kDamaged, "is 4294967295 bytes long, and only"},
      {"a tag this program does not know",
       [sections](std::string& b) {
         b[sections + 2] = 9;
         Reseal(b);
       },
       TablesFault::kDamaged, "the tag 9, which this program does not know"},
      {"the block checksums twice",
       [sections](std::string& b) {
         // The count becomes 2, and the copy from sections + 2 takes the whole section, tag and
         // length included, so only the repeated tag is wrong.
         b[sections] = 2;
         b += b.substr(sections + 2);
         SetLength(b);
         Reseal(b);
       },
       TablesFault::kDamaged, "section tag 1 comes twice"},
      {"no sections",
       [sections](std::string& b) {
         b.resize(sections);
         b += std::string(2, '\0');
         SetLength(b);
         Reseal(b);
       },
       TablesFault::kDamaged, "it has no block checksums"},
      {"a block size that is not a power of two",
       [sections](std::string& b) {
         b.replace(sections + 8, 4, std::string("\xb8\x0b\0\0", 4));  // 3000
         Reseal(b);
       },
       TablesFault::kDamaged, "block size 3000 is not a power of two"},
      {"a block size the checksums do not fit",
       [sections](std::string& b) {
         // Sets the second byte of the block size, worth 0x20 * 256. 8192 passes the power of two
         // check, which leaves the number of checksums as the mismatch.
         b[sections + 9] = 0x20;  // 8192
         Reseal(b);
       },
       TablesFault::kDamaged, "the sizes of its files need"},
      {"one block checksum fewer, the section's length made to fit",
       [sections](std::string& b) {
         // The cut comes first because the new section length is worked out from the shortened
         // file, less 2 bytes of count and 6 of tag and length.
         b.resize(b.size() - 4);
         std::string n;
         AppendU32(n, static_cast<uint32_t>(b.size() - sections - 8));
         b.replace(sections + 4, 4, n);
         SetLength(b);
         Reseal(b);
       },
       TablesFault::kDamaged, "the sizes of its files need"},
  };
}

TEST(TablesFile, EachDamageIsRefusedWithItsWords) {
  SKIP_UNLESS_SAMPLE_EDITION();
  const std::string intact = SampleTablesFile();
  Offsets at;
  // Without this wrapper a failed ASSERT in FindOffsets would not stop the test, and the damages
  // would be made at wrong offsets.
  ASSERT_NO_FATAL_FAILURE(FindOffsets(intact, &at));
  std::string what;
  for (const Damage& c : Damages(at.rows, at.sections)) {
    SCOPED_TRACE(c.damage);
    std::string b = intact;
    c.apply(b);
    TablesFile f;
    // This marker survives only if the decoder leaves its output alone when it refuses the file.
    f.tables.creation_date = "untouched";
    EXPECT_EQ(DecodeTablesFile(b, &f, &what), c.fault);
    EXPECT_NE(what.find(c.words), std::string::npos) << what;
    EXPECT_EQ(f.tables.creation_date, "untouched") << "a refused file filled the tables";
  }
}

// Compares recorded sizes in f with found ones in the list, both in the order CDB, RP, KP, NP. A
// found size of -1 stands for a file that could not be examined and is passed over.
TEST(TablesFile, SizesThatDifferAreNamed) {
  TablesFile f;
  f.sizes = {100, 8, 0, 4};
  std::string what;
  EXPECT_EQ(CompareSizes(f, {100, 8, 0, 4}, &what), TablesFault::kNone);
  EXPECT_EQ(CompareSizes(f, {100, -1, 0, -1}, &what), TablesFault::kNone)
      << "a file that cannot be examined is left to the open that reports it";
  ASSERT_EQ(CompareSizes(f, {100, 12, 0, 4}, &what), TablesFault::kSizes);
  EXPECT_EQ(what, "it was written for a VDB.RP of 8 bytes, and VDB.RP has 12");
  ASSERT_EQ(CompareSizes(f, {99, 8, 2, 4}, &what), TablesFault::kSizes);
  EXPECT_NE(what.find("VDB.CDB of 100 bytes"), std::string::npos) << what;
}

}  // namespace
}  // namespace vol

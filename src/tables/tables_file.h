// VDB.TBL, the fifth file of an edition: its three tables and its creation
// date, and the size and content hash of each of the four files they belong
// to. Written by `volantis-edition build` beside the four; the browser takes
// its tables from it when the edition has one.
//
// The format (version 2), every number little-endian:
//
//   offset  bytes  field
//        0      8  magic "VDB.TBL" and byte 0x1A
//        8      2  format version, 2
//       10      2  reserved, 0
//       12      4  length of the whole file in bytes
//       16      4  checksum: CRC-32 (zlib's crc32) of bytes 20 to the end
//       20     48  VDB.CDB, VDB.RP, VDB.KP, VDB.NP in this order, each
//                  8 bytes of size and 4 of CRC-32 of its contents
//       68      2  K, keyword rows
//       70      2  G, geography rows, the sentinel row "." included
//       72      2  A, name alphabet rows, without the end row
//       74      1  D, length of the creation date (1 to kLineWidth)
//       75      D  the creation date, e.g. "September 18, 1992"
//               K  keyword rows: 1 byte length L (1 to kLineWidth), L bytes of the
//                  keyword, 2 bytes first item (signed), 4 bytes continuation
//                  (signed: 0, minus the second item, or a VDB.KP record)
//               G  geography rows: 1 byte length (1 to kLineWidth), the code, 2 bytes
//                  first item (signed)
//               A  alphabet rows: 1 byte length (1 to kLineWidth), the prefix, 2 bytes
//                  first name (signed)
//               2  S, sections
//               S  sections, each: 2 bytes tag, 4 bytes length N, N bytes
//
// Sections, each tag at most once, the file's checksum covering them:
//
//   tag 1  block checksums (always written): 4 bytes block size B (a power
//          of two, kMinBlockBytes to kMaxBlockBytes), then for VDB.CDB,
//          VDB.RP, VDB.KP, VDB.NP in this order the CRC-32 of each block of
//          B bytes of the file (ceil(size / B) of them, the last block the
//          rest of the file), 4 bytes each
//   tag 2  the edition's own words (written only when it has some); this
//          layer keeps them as bytes, the publishing code reads them
//   tag 3  the item records file VDB.REC (written only when the edition has
//          one): 8 bytes of its size and 4 of the CRC-32 of its contents.
//          The browser shows nothing of it and only checks the section's
//          length; the edition tool reads the records (docs/formats.md)
//
// Format version 1 is the same without the section count and the sections:
// it is still read, and knows no block checksums.
//
// The row counts are at most the table capacities of base/format.h. Text is
// in the edition's code page, as in VDB.CDB. A file of another version, or
// one whose length, checksum, counts or sections do not agree, is refused.
#pragma once
#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "base/checksum.h"
#include "base/rows.h"

namespace vol {

inline constexpr const char* kTablesExtension = ".TBL";
inline constexpr int kTablesFormatVersion = 2;
// The oldest format version still read (no block checksums).
inline constexpr int kOldestTablesFormatVersion = 1;
// Section tags.
inline constexpr uint32_t kBlockSumsSection = 1;
inline constexpr uint32_t kWordsSection = 2;
inline constexpr uint32_t kRecordSection = 3;
// The file of the items' records, beside the four (docs/formats.md).
inline constexpr const char* kRecordExtension = ".REC";
// The block size the tool writes: a page, and the browser's run window, so
// that a block is verified with one read. A file may name another power of
// two in the range.
inline constexpr uint32_t kBlockBytes = 4096;
inline constexpr uint32_t kMinBlockBytes = 512;
inline constexpr uint32_t kMaxBlockBytes = uint32_t{1} << 20;
// The four files a tables file describes, in FileId order (VDB.CDB first).
inline constexpr int kDescribedFiles = 4;
// The longest tables file the capacities allow, with room to spare (the
// block checksums of the largest item text file, 32767 items of 32767
// bytes, take 1 MB); a longer file is refused unread.
inline constexpr int64_t kMaxTablesFileBytes = int64_t{8} << 20;

struct TablesFile {
  Tables tables;
  int version = kTablesFormatVersion;
  // Size and content hash of VDB.CDB, VDB.RP, VDB.KP, VDB.NP at [0..3].
  std::array<uint64_t, kDescribedFiles> sizes{};
  std::array<uint32_t, kDescribedFiles> hashes{};
  // The block checksums (section 1): the block size, and each file's
  // checksums in block order. Block size 0 and none in a version 1 file.
  uint32_t block_size = 0;
  std::array<std::vector<uint32_t>, kDescribedFiles> blocks;
  // The raw bytes of section 2, the edition's own words; empty when the
  // edition gives none. A tool that writes the file again keeps them.
  std::string words;
  // Section 3: the size and CRC-32 of VDB.REC, when the edition has one.
  bool has_record = false;
  uint64_t record_size = 0;
  uint32_t record_hash = 0;

  // The tables with what they know of their files.
  TablesView View() const;
};

// The number of blocks of `block_size` bytes a file of `size` bytes has.
uint64_t BlockCount(uint64_t size, uint32_t block_size);
// The CRC-32 of each block of kBlockBytes of `bytes`.
std::vector<uint32_t> BlockSums(std::string_view bytes, uint32_t block_size = kBlockBytes);

// The bytes of a tables file for `tables` and the contents of the four
// files (VDB.CDB, VDB.RP, VDB.KP, VDB.NP), with the edition's own words
// when there are any, and the sum of the record file when `record` is given.
// The tables must fit the format (an edition the tool derives always does).
// Of format version 1 (kOldestTablesFormatVersion) on request: no block
// checksums, no words and no record sum, so that a browser checks the
// sizes alone.
std::string EncodeTablesFile(const TablesView& tables,
                             const std::array<std::string_view, kDescribedFiles>& files,
                             std::string_view words = {}, int version = kTablesFormatVersion,
                             const std::string* record = nullptr);

// Why a tables file cannot be used.
enum class TablesFault { kNone, kUnreadable, kDamaged, kVersion, kSizes };

// Decodes the bytes of a tables file into *out. On a fault returns it, with
// *what saying in words what is wrong ("its checksum does not match its
// contents").
TablesFault DecodeTablesFile(std::string_view bytes, TablesFile* out, std::string* what);

// Compares the recorded sizes with the files' actual ones (negative: the
// file could not be examined, which is not compared: opening it reports
// it). Returns kSizes with *what naming the first file that differs.
TablesFault CompareSizes(const TablesFile& file, const std::array<int64_t, kDescribedFiles>& actual,
                         std::string* what);

// Reads base + ".TBL" (base is "VDB" or "DIR/VDB"). Returns false when
// there is no such file; otherwise true with *fault kNone and *out filled,
// or the fault and *what. The sizes of base + ".CDB" etc. are compared with
// stat, without reading those files.
bool ReadTablesFile(const std::string& base, TablesFile* out, TablesFault* fault,
                    std::string* what);

// What to do about a fault, for the end of its message.
std::string TablesRemedy(TablesFault fault);

// The sizes of base's four files (negative where a file cannot be
// examined), by stat, without reading them.
std::array<int64_t, kDescribedFiles> ActualSizes(const std::string& base);

// Where the files of `actual` sizes are not those `sums` describes: "VDB.RP
// has 84 bytes, and that edition's 80"; "" when they agree or nothing is
// known.
std::string CompiledMismatch(const FileSums& sums,
                             const std::array<int64_t, kDescribedFiles>& actual);
// The one line that refuses a directory without VDB.TBL whose files are not
// those of the compiled-in edition: names the directory, why, what to do.
std::string ForeignFilesLine(const std::string& dir, const std::string& why);

// The tables the browser runs with over base's files: those of base + ".TBL"
// when there is one (kept in *file), those `compiled` returns otherwise (it
// is called only then: making the compiled-in rows costs start-up time and
// memory), which must be those of base's files as far as their sizes tell.
// When the tables cannot be used, returns false with *message its one line:
// "DIR/VDB.TBL: what is wrong; what to run" or "DIR: it has no VDB.TBL,
// and its files are not ...; what to do". `dir` is the directory as the
// user named it, "" for the current one (named by its path where the line
// must name it).
bool ChooseTables(const std::string& base, TablesView (*compiled)(), TablesFile* file,
                  TablesView* tables, std::string* message, const std::string& dir = "");

}  // namespace vol

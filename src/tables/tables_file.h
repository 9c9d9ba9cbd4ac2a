// VDB.TBL, the fifth file of an edition: its three tables and its creation
// date, and the size and content hash of each of the four files they belong
// to. Written by `volantis-edition build` beside the four; the browser takes
// its tables from it when the edition has one.
//
// The format (version 1), every number little-endian:
//
//   offset  bytes  field
//        0      8  magic "VDB.TBL" and byte 0x1A
//        8      2  format version, 1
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
//
// The row counts are at most the table capacities of base/format.h. Text is
// in the edition's code page, as in VDB.CDB. A file of another version, or
// one whose length, checksum or counts do not agree, is refused.
#pragma once
#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "base/rows.h"

namespace vol {

inline constexpr const char* kTablesExtension = ".TBL";
inline constexpr int kTablesFormatVersion = 1;
// The four files a tables file describes, in FileId order (VDB.CDB first).
inline constexpr int kDescribedFiles = 4;
// The longest tables file the capacities allow, with room to spare; a
// longer file is refused unread.
inline constexpr int64_t kMaxTablesFileBytes = int64_t{1} << 20;

// CRC-32 of `bytes` (zlib's crc32): the checksum and the content hash.
uint32_t ContentHash(std::string_view bytes);

struct TablesFile {
  Tables tables;
  int version = kTablesFormatVersion;
  // Size and content hash of VDB.CDB, VDB.RP, VDB.KP, VDB.NP at [0..3].
  std::array<uint64_t, kDescribedFiles> sizes{};
  std::array<uint32_t, kDescribedFiles> hashes{};
};

// The bytes of a tables file for `tables` and the contents of the four
// files (VDB.CDB, VDB.RP, VDB.KP, VDB.NP). The tables must fit the format
// (an edition the tool derives always does).
std::string EncodeTablesFile(const TablesView& tables,
                             const std::array<std::string_view, kDescribedFiles>& files);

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

// The tables the browser runs with over base's files: those of base + ".TBL"
// when there is one (kept in *file), those `compiled` returns otherwise (it
// is called only then: making the compiled-in rows costs start-up time and
// memory). When base + ".TBL" cannot be used, returns false with *message
// its one line: "VDB.TBL: what is wrong; what to run" (the path as given in
// base).
bool ChooseTables(const std::string& base, TablesView (*compiled)(), TablesFile* file,
                  TablesView* tables, std::string* message);

}  // namespace vol

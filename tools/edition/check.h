// Reading an edition's four files and checking them against built-in
// tables: every inconsistency that the browser would stumble on, in words.
#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "base/format.h"
#include "base/rows.h"
#include "edition/derive.h"
#include "edition/file_io.h"
#include "edition/text.h"

namespace vol::edition {

// The largest file of each kind that the format allows, and why.
inline const FileLimit kCdbLimit{int64_t{kMaxItems} * kMaxItemTextBytes,
                                 "at most " + std::to_string(kMaxItems) + " items of at most " +
                                     std::to_string(kMaxItemTextBytes) + " bytes"};
inline const FileLimit kRpLimit{int64_t{kOffsetRecordBytes} * kMaxItems,
                                std::to_string(kOffsetRecordBytes) + " bytes for each of at most " +
                                    std::to_string(kMaxItems) + " items"};
inline const FileLimit kNpLimit{int64_t{kItemRecordBytes} * kMaxItems,
                                std::to_string(kItemRecordBytes) + " bytes for each of at most " +
                                    std::to_string(kMaxItems) + " names"};
inline const FileLimit kKpLimit{
    int64_t{kItemRecordBytes} * kKeywordCapacity * (kKeywordListCapacity - 1),
    std::to_string(kItemRecordBytes) + " bytes for each further item of at most " +
        std::to_string(kKeywordCapacity) + " keywords of at most " +
        std::to_string(kKeywordListCapacity) + " items"};
inline const FileLimit kSourceLimit{int64_t{256} << 20, "256 MiB for an edition source"};

// Reads VDB.CDB, VDB.RP, VDB.KP and VDB.NP from `dir`.
bool LoadEditionFiles(const std::string& dir, EditionFiles& files, std::string& error);

// The items of the files as far as they can be read: item n's expanded
// text at texts[n] (index 0 unused), nullopt where the offsets do not give
// it a place in the item text file.
struct DecodedItems {
  int count = 0;
  std::vector<int64_t> offsets;                   // [1..count]
  std::vector<std::optional<std::string>> texts;  // [1..count]
};
DecodedItems DecodeItems(const EditionFiles& files);

// The inconsistencies found: the first ones in words, one line each, and
// how many there are in all.
struct CheckReport {
  std::vector<std::string> faults;  // at most the `keep` asked for
  size_t count = 0;
  bool empty() const { return count == 0; }
};
inline constexpr size_t kFaultsKept = 200;
CheckReport CheckEdition(const EditionFiles& files, const TablesView& tables,
                         size_t keep = kFaultsKept);

}  // namespace vol::edition

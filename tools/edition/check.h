// Reading an edition's four files and checking them against built-in
// tables: every inconsistency that the browser would stumble on, in words.
#pragma once
#include <optional>
#include <string>
#include <vector>

#include "edition/derive.h"
#include "edition/tables_view.h"

namespace vol::edition {

// Reads the whole file at `path` into `data`; on failure `error` says why.
bool ReadWholeFile(const std::string& path, std::string& data, std::string& error);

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

// Every inconsistency found, each one line of words; empty when none.
std::vector<std::string> CheckEdition(const EditionFiles& files, const TablesView& tables);

}  // namespace vol::edition

/*
 * Builds, writes, seals and reads back the database files of an edition. MakeEdition only fills
 * strings in memory; WriteEdition puts them on disk without a tables file. SealWithEditionTables
 * then describes whatever lies in the directory at that moment, so it must run after the last
 * change to the four files.
 */
#include "support/edition.h"

#include <algorithm>
#include <filesystem>
#include <numeric>
#include <stdexcept>

#include "base/text_order.h"
#include "db/names.h"
#include "modes/reads.h"
#include "support/sample.h"
#include "tables/tables_file.h"

namespace vol::test {

EditionFiles MakeEdition(const std::vector<std::string>& texts,
                         const std::vector<int16_t>& postings) {
  EditionFiles f;
  std::vector<int32_t> offsets;
  for (const auto& t : texts) {
    // Offsets count from 1: after a first text of 14 bytes the second starts at 15.
    offsets.push_back(static_cast<int32_t>(f.cdb.size() + 1));
    f.cdb += t;
  }
  f.rp = Int32Le(offsets);
  std::vector<int16_t> order(texts.size());
  std::iota(order.begin(), order.end(), int16_t{1});
  // Equal names keep their item order because the sort is stable. Item numbers start at 1, hence
  // the - 1 where they index texts.
  std::stable_sort(order.begin(), order.end(), [&](int16_t a, int16_t b) {
    return SortsBefore(ExtractName(texts[a - 1]), ExtractName(texts[b - 1]));
  });
  f.np = Int16Le(order);
  f.kp = Int16Le(postings);
  return f;
}

void WriteEdition(const std::string& dir, const EditionFiles& files) {
  WriteFile(dir + "/VDB.CDB", files.cdb);
  WriteFile(dir + "/VDB.RP", files.rp);
  WriteFile(dir + "/VDB.KP", files.kp);
  WriteFile(dir + "/VDB.NP", files.np);
}

void SealWithEditionTables(const std::string& dir) {
  TablesFile edition;
  std::string what;
  if (DecodeTablesFile(ReadFile(EditionDir() + "/VDB.TBL"), &edition, &what) != TablesFault::kNone)
    throw std::runtime_error(EditionDir() + "/VDB.TBL: " + what);
  auto contents = [&](const char* name) {
    const std::string path = dir + "/" + name;
    return std::filesystem::is_regular_file(path) ? ReadFile(path) : std::string();
  };
  const std::string cdb = contents("VDB.CDB"), rp = contents("VDB.RP"), kp = contents("VDB.KP"),
                    np = contents("VDB.NP");
  WriteFile(dir + "/VDB.TBL",
            EncodeTablesFile(edition.tables.View(), {cdb, rp, kp, np}, edition.words));
}

EditionFiles ReadEdition(const std::string& dir) {
  auto read = [&](const char* name) {
    const std::string path = dir + "/" + name;
    // ReadFile returns "" for a missing file, which would pass for an empty one.
    if (!std::filesystem::is_regular_file(path)) throw std::runtime_error("cannot read " + path);
    return ReadFile(path);
  };
  return {read("VDB.CDB"), read("VDB.RP"), read("VDB.KP"), read("VDB.NP")};
}

}  // namespace vol::test

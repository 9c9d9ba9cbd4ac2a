#include "edition/edition_tables.h"

#include <sys/stat.h>

#include <array>
#include <cerrno>
#include <cstdio>

#include "base/files.h"
#include "edition/check.h"
#include "edition/text.h"

namespace vol::edition {
namespace {

const FileLimit kTablesFileLimit{kMaxTablesFileBytes,
                                 "the largest tables file the capacities allow"};

std::array<const std::string*, kDescribedFiles> Contents(const EditionFiles& f) {
  return {&f.cdb, &f.rp, &f.kp, &f.np};
}

std::string Hex(uint32_t v) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "%08x", v);
  return buf;
}

}  // namespace

std::vector<std::string> Disagreements(const TablesFile& file, const EditionFiles& files,
                                       const std::string& tbl) {
  std::vector<std::string> out;
  const auto contents = Contents(files);
  for (int i = 0; i < kDescribedFiles; ++i) {
    const std::string name = std::string("VDB") + kExtensions[i + 1];
    const std::string& bytes = *contents[i];
    if (bytes.size() != file.sizes[i]) {
      out.push_back(tbl + ": it was written for a " + name + " of " +
                    std::to_string(file.sizes[i]) + " bytes, and " + name + " has " +
                    std::to_string(bytes.size()));
    } else if (ContentHash(bytes) != file.hashes[i]) {
      out.push_back(tbl + ": the contents of " + name +
                    " are not those it was written for (CRC-32 " + Hex(ContentHash(bytes)) +
                    ", written for " + Hex(file.hashes[i]) + ")");
    }
  }
  return out;
}

bool LoadEditionTables(const std::string& dir, const EditionFiles& files,
                       const TablesView* compiled, EditionTables& out, std::string& error) {
  const std::string path = (dir.empty() ? std::string("VDB") : dir + "/VDB") + kTablesExtension;
  const std::string shown = Printable(path);
  struct stat st {};
  if (::lstat(path.c_str(), &st) != 0 && errno == ENOENT) {
    out.source = "the tables compiled into this program (" + Printable(dir) + " has no VDB.TBL)";
    if (compiled == nullptr) {
      error = Printable(dir) + " has no VDB.TBL, and this program has no tables compiled in";
      return false;
    }
    out.from_file = false;
    out.view = *compiled;
    return true;
  }
  std::string bytes;
  if (!ReadWholeFile(path, bytes, error, kTablesFileLimit)) return false;
  std::string what;
  const TablesFault fault = DecodeTablesFile(bytes, &out.file, &what);
  if (fault != TablesFault::kNone) {
    error = shown + ": " + what + "; " + TablesRemedy(fault);
    return false;
  }
  out.from_file = true;
  out.view = out.file.tables.View();
  out.source = shown;
  out.disagreements = Disagreements(out.file, files, shown);
  return true;
}

std::string TablesFileOf(const Edition& e, const EditionFiles& files) {
  return EncodeTablesFile(e.View(), {files.cdb, files.rp, files.kp, files.np});
}

}  // namespace vol::edition

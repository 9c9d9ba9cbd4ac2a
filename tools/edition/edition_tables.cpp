/*
 * Finds the tables that an edition's four files are to be read with, and tells where the two do
 * not fit together. LoadEditionTables takes VDB.TBL from the directory, or the compiled-in tables
 * when there is none, then compares recorded sizes and CRC-32 sums with the files, and last reads
 * the file of records if one is recorded. Tables that cannot be used make it fail; a mismatch does
 * not, but is left as a line in the disagreements for the caller to look at.
 */
#include "edition/edition_tables.h"

#include <sys/stat.h>

#include <array>
#include <cerrno>
#include <cstdio>

#include "base/files.h"
#include "edition/check.h"
#include "edition/file_io.h"
#include "edition/text.h"

namespace vol::edition {
namespace {

const FileLimit kTablesFileLimit{kMaxTablesFileBytes,
                                 "the largest tables file the capacities allow"};

// The order must match FileSums and kExtensions: entry i goes with sizes[i], hashes[i] and
// kExtensions[i + 1]. The pointers lead into `f`, which must outlive the array.
std::array<const std::string*, kDescribedFiles> Contents(const EditionFiles& f) {
  return {&f.cdb, &f.rp, &f.kp, &f.np};
}

std::string Hex(uint32_t v) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "%08x", v);
  return buf;
}

// VDB.REC, which VDB.TBL records: read whole, and compared with its size
// and CRC-32 there; what does not agree joins the disagreements.
void LoadRecord(const std::string& dir, const std::string& tbl, EditionTables& out) {
  const std::string path = InDir(dir, std::string("VDB") + kRecordExtension);
  // Starting from int64_t makes the whole product 64-bit, so it cannot overflow an int.
  const FileLimit limit{int64_t{kMaxItems} * 64 * 1024,
                        "records of at most " + std::to_string(kMaxItems) + " items of 64 kB"};
  std::string error;
  if (!ReadWholeFile(path, out.record, error, limit)) {
    out.disagreements.push_back(tbl + " records a file of records, and " + error);
    // A missing or unreadable file of records is not fatal: the record stays empty, has_record
    // stays false, and the tables remain usable.
    out.record.clear();
    return;
  }
  const uint32_t hash = ContentHash(out.record);
  if (out.record.size() != out.file.record_size || hash != out.file.record_hash) {
    out.disagreements.push_back(EscapeBytes(path) + " has " + std::to_string(out.record.size()) +
                                " bytes of CRC-32 " + Hex(hash) + ", and " + tbl + " records " +
                                std::to_string(out.file.record_size) + " bytes of CRC-32 " +
                                Hex(out.file.record_hash) + "; it is not this edition's");
    out.record.clear();
    return;
  }
  // Set only here, once both size and CRC-32 agree, so has_record means that `record` holds the
  // very bytes VDB.TBL describes.
  out.has_record = true;
}

}  // namespace

std::vector<std::string> DamagedBlocks(const FileSums& sums, int i, const std::string& bytes) {
  std::vector<std::string> ranges;
  const uint32_t size = sums.block_size;
  // A block size of 0 means that there are no block checksums to compare, so an empty result does
  // not prove the contents right; callers check the whole checksum as well.
  if (size == 0) return ranges;
  const std::span<const uint32_t> want = sums.blocks[i];
  for (size_t k = 0; k < want.size(); ++k) {
    const size_t from = k * size;
    // In a file shorter than recorded, the blocks past its end are passed over. Going on would
    // make substr throw, or give an empty block whose range ends before it starts.
    if (from >= bytes.size()) break;
    // substr cuts the last block at the end of the file: with blocks of 4096 and a file of 10000
    // bytes, block 2 is bytes 8192 to 9999.
    const std::string_view block = std::string_view(bytes).substr(from, size);
    if (ContentHash(block) != want[k]) {
      ranges.push_back(std::to_string(from) + " to " + std::to_string(from + block.size() - 1));
    }
  }
  return ranges;
}

std::vector<std::string> SumDisagreements(const FileSums& sums, const EditionFiles& files,
                                          const std::string& who, const std::string& dir) {
  std::vector<std::string> out;
  if (!sums.known) return out;
  const auto contents = Contents(files);
  if (!dir.empty()) {
    // Without VDB.TBL: the files are another edition's, not one damaged;
    // one line, as the browser says it.
    std::array<int64_t, kDescribedFiles> actual;
    for (int i = 0; i < kDescribedFiles; ++i) actual[i] = static_cast<int64_t>(contents[i]->size());
    std::string why = CompiledMismatch(sums, actual);
    // Stops at the first file that differs, as the single line needs only one reason; a reason
    // already found from the sizes skips the loop altogether.
    for (int i = 0; i < kDescribedFiles && why.empty(); ++i) {
      // The blocks too, whatever the whole checksum says: the browser
      // checks them.
      const std::vector<std::string> ranges = DamagedBlocks(sums, i, *contents[i]);
      if (ContentHash(*contents[i]) == sums.hashes[i] && ranges.empty()) continue;
      // Only the first range is spelled out: three damaged blocks beginning at byte 0 read "in
      // bytes 0 to 4095 and 2 more blocks" when blocks are 4096 bytes.
      why = std::string("VDB") + kExtensions[i + 1] + " differs from that edition's" +
            (ranges.empty() ? std::string() : " in bytes " + ranges.front()) +
            (ranges.size() > 1 ? " and " + std::to_string(ranges.size() - 1) + " more blocks"
                               : std::string());
    }
    if (!why.empty()) out.push_back(ForeignFilesLine(EscapeBytes(dir), why));
    return out;
  }
  for (int i = 0; i < kDescribedFiles; ++i) {
    const std::string name = std::string("VDB") + kExtensions[i + 1];
    const std::string& bytes = *contents[i];
    // A wrong size settles the matter for this file, so its checksums are not compared and it
    // still gets just one line.
    if (bytes.size() != sums.sizes[i]) {
      out.push_back(who + ": it was written for a " + name + " of " +
                    std::to_string(sums.sizes[i]) + " bytes, and " + name + " has " +
                    std::to_string(bytes.size()));
      continue;
    }
    const uint32_t hash = ContentHash(bytes);
    // Where: each damaged block, counted from byte 0. They are looked at
    // whatever the whole checksum says, since the browser stops on a block
    // whose checksum differs.
    const std::vector<std::string> ranges = DamagedBlocks(sums, i, bytes);
    if (hash == sums.hashes[i] && ranges.empty()) continue;
    std::string line =
        hash == sums.hashes[i]
            ? who + ": the contents of " + name + " are those it was written for (CRC-32 " +
                  Hex(hash) + "), but not its checksums of " + name +
                  "'s blocks, so the browser stops at them"
            : who + ": the contents of " + name + " are not those it was written for (CRC-32 " +
                  Hex(hash) + ", written for " + Hex(sums.hashes[i]) + ")";
    // At most eight ranges are listed: with 11 damaged blocks the line names 8 and ends "and 3
    // more blocks differ (counted from 0)".
    constexpr size_t kShown = 8;
    for (size_t r = 0; r < ranges.size() && r < kShown; ++r) {
      line += (r == 0 ? ": bytes " : ", ") + ranges[r];
    }
    if (ranges.size() > kShown) {
      line += " and " + std::to_string(ranges.size() - kShown) + " more blocks";
    }
    if (!ranges.empty()) line += " differ (counted from 0)";
    out.push_back(line);
  }
  return out;
}

std::vector<std::string> Disagreements(const TablesFile& file, const EditionFiles& files,
                                       const std::string& tbl) {
  // The empty directory selects the wording with a line for each file.
  return SumDisagreements(file.View().files, files, tbl, "");
}

bool LoadEditionTables(const std::string& dir, const EditionFiles& files,
                       const TablesView* compiled, EditionTables& out, std::string& error) {
  const std::string path = InDir(dir, std::string("VDB") + kTablesExtension);
  const std::string shown = EscapeBytes(path);
  struct stat st {};
  // lstat looks at the name itself, so a symbolic link to nothing counts as a VDB.TBL that cannot
  // be read and does not fall back to the compiled-in tables. Errors other than ENOENT also go on
  // to the read below.
  if (::lstat(path.c_str(), &st) != 0 && errno == ENOENT) {
    out.source = "the tables compiled into this program (" + EscapeBytes(dir) + " has no VDB.TBL)";
    if (compiled == nullptr) {
      error = EscapeBytes(dir) + " has no VDB.TBL, and this program has no tables compiled in";
      return false;
    }
    out.from_file = false;
    out.view = *compiled;
    // An empty directory is passed as ".", since SumDisagreements takes an empty one to mean that
    // the tables came from VDB.TBL.
    out.disagreements =
        SumDisagreements(compiled->files, files, "the compiled-in tables", dir.empty() ? "." : dir);
    return true;
  }
  std::string bytes;
  if (!ReadWholeFile(path, bytes, error, kTablesFileLimit)) {
    // Too long is damage; anything else keeps a whole file out of reach.
    const bool too_long = ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) &&
                          st.st_size > kTablesFileLimit.bytes;
    if (too_long) {
      error += "; " + TablesRemedy(TablesFault::kDamaged);
      return false;
    }
    // In the browser's words: "DIR/VDB.TBL: cannot be read: why; what to do".
    const size_t at = error.rfind(shown + ": ");
    // Drops the path and the ": " after it, since the path is put in front again below; a message
    // without that prefix is kept whole.
    const std::string why = at == std::string::npos ? error : error.substr(at + shown.size() + 2);
    struct stat link {};
    const bool dangling = ::lstat(path.c_str(), &link) == 0 && S_ISLNK(link.st_mode) &&
                          ::stat(path.c_str(), &st) != 0;
    error = shown + ": cannot be read: " +
            (dangling ? std::string("it is a symbolic link to nothing") : why) + "; " +
            TablesRemedy(TablesFault::kUnreadable);
    return false;
  }
  std::string what;
  const TablesFault fault = DecodeTablesFile(bytes, &out.file, &what);
  if (fault != TablesFault::kNone) {
    error = shown + ": " + what + "; " + TablesRemedy(fault);
    return false;
  }
  out.from_file = true;
  out.view = out.file.View();
  out.source = shown;
  // This assignment replaces the list and LoadRecord appends to it, so LoadRecord has to come
  // second or its lines would be lost.
  out.disagreements = Disagreements(out.file, files, shown);
  if (out.file.has_record) LoadRecord(dir, shown, out);
  return true;
}

// Takes the raw path and escapes it here, whereas Disagreements puts its `tbl` into the lines as
// given and needs it escaped beforehand.
std::string WholeFilesCheckedLine(const std::string& tbl) {
  return EscapeBytes(tbl) +
         " is of format version 1, which records no block checksums: the four files are "
         "checked whole when they are opened, not block by block as they are read; build the "
         "edition again with 'volantis-edition build SOURCE DIR' (a source is what "
         "'volantis-edition export DIR --format ved' writes) for checks block by block";
}

// `files` must be the encoding of this same edition, because the sums stored in VDB.TBL are what
// later loads compare the files with. A null last argument stands for an edition without records.
std::string TablesFileOf(const Edition& e, const EditionFiles& files) {
  return EncodeTablesFile(e.View(), {files.cdb, files.rp, files.kp, files.np}, EncodeWords(e.words),
                          kTablesFormatVersion, e.records.empty() ? nullptr : &files.rec);
}

}  // namespace vol::edition

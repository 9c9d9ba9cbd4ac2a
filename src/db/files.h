// The four database files, opened read-only from the current directory and
// read with explicit little-endian decoding. A record that lies wholly or
// partly beyond the end of its file reads its missing bytes as zero.
#pragma once
#include <array>
#include <cstdint>
#include <string>

namespace vol {

enum FileId : int { kTextFile = 1, kOffsetFile = 2, kPostingFile = 3, kNameFile = 4 };

// The extension of each file, indexed by FileId.
extern const std::array<const char*, 5> kExtensions;

class DatabaseFiles {
 public:
  DatabaseFiles() = default;
  ~DatabaseFiles() { Close(); }
  DatabaseFiles(const DatabaseFiles&) = delete;
  DatabaseFiles& operator=(const DatabaseFiles&) = delete;

  // Opens base + extension read-only; on failure raises the fatal error.
  void Open(FileId id, const std::string& base);
  void Close();
  void Close(FileId id);
  bool is_open(FileId id) const { return fd_[id] >= 0; }

  int64_t length(FileId id) const { return length_[id]; }
  // Record r (from 1) of a file with records of `size` bytes (2 or 4),
  // decoded as a signed little-endian number; missing bytes read as zero.
  int32_t ReadRecord(FileId id, int64_t r, int size);
  // Up to `count` bytes of the item text file from 1-based position `pos`;
  // only the bytes that exist are returned.
  std::string ReadText(int64_t pos, int64_t count);

  // Reads done per file, for tests and benchmarks that bound the work.
  uint64_t reads(FileId id) const { return reads_[id]; }
  void ResetCounters() { reads_ = {}; }

 private:
  std::array<int, 5> fd_{-1, -1, -1, -1, -1};
  std::array<int64_t, 5> length_{};
  std::array<uint64_t, 5> reads_{};
  std::array<std::string, 5> name_;
};

}  // namespace vol

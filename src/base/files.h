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
  // Records r to r + count - 1 with one read of the file, decoded into
  // out[0..count-1]; each counts as one record read.
  void ReadRecords(FileId id, int64_t r, int size, int count, int32_t* out);
  // Up to `count` bytes of the item text file from 1-based position `pos`;
  // only the bytes that exist are returned.
  std::string ReadText(int64_t pos, int64_t count);
  // The same read into *out, whose room is used again (one read per name
  // of a find, without an allocation each).
  void ReadText(int64_t pos, int64_t count, std::string* out);

  // Records (or item texts) read per file, for tests and benchmarks that
  // bound the work.
  uint64_t reads(FileId id) const { return reads_[id]; }
  void ResetCounters() { reads_ = {}; }

 private:
  friend class RecordRun;
  // Bytes [offset, offset + n) of a file into buf: what lies outside the
  // file reads as zero. Counts nothing.
  void ReadZeroFilled(FileId id, int64_t offset, int64_t n, unsigned char* buf);

  std::array<int, 5> fd_{-1, -1, -1, -1, -1};
  std::array<int64_t, 5> length_{};
  std::array<uint64_t, 5> reads_{};
  std::array<std::string, 5> name_;
};

// Reads records first, first + 1, ... of one file in order, as a run of the
// keyword posting file is read. Each read of the file fetches a block of
// records, so a long run costs a few reads instead of one per record; each
// record handed out by Next() counts as one record read, and nothing is
// kept once the run is done.
class RecordRun {
 public:
  RecordRun(DatabaseFiles& files, FileId id, int64_t first, int size)
      : files_(files), id_(id), size_(size), next_(first) {}
  int32_t Next();

 private:
  static constexpr int kBlockRecords = 1024;
  DatabaseFiles& files_;
  FileId id_;
  int size_;
  int64_t next_;  // the record the block's next unread record is
  int have_ = 0;  // records in the block
  int at_ = 0;    // records of the block handed out
  unsigned char block_[kBlockRecords * 4];
};

}  // namespace vol

// The four database files, opened read-only from the current directory and
// read with explicit little-endian decoding. A record that lies wholly or
// partly beyond the end of its file reads its missing bytes as zero.
#pragma once
#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "base/rows.h"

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
  // When the file's blocks are expected (ExpectBlocks), a size other than
  // the expected one is a fatal error too.
  void Open(FileId id, const std::string& base);
  // From the next Open of each file on, every block of the file is checked
  // against its checksum in `sums` the first time a read takes a byte of
  // it, and a block that does not match is a fatal error (kErrDamaged)
  // raised before any byte of it is handed out. The checksums are not
  // copied: they must outlive the reads. Sums that know no blocks (a tables
  // file of format version 1) have each file checked whole against its
  // checksum when it is opened; sums that are not known check nothing.
  void ExpectBlocks(const FileSums& sums);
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
  // The reads of the file itself (system calls) per file: a record served
  // from the block a run keeps costs none.
  uint64_t fetches(FileId id) const { return fetches_[id]; }
  // The blocks checked so far per file (each read once more, whole, for
  // its checksum; not counted among the fetches).
  uint64_t blocks_checked(FileId id) const { return checked_[id]; }
  void ResetCounters() {
    reads_ = {};
    fetches_ = {};
    checked_ = {};
  }

  // Runs (RecordRun) read the file in windows of this many bytes.
  static constexpr int kRunBlockBytes = 4096;

 private:
  friend class RecordRun;
  // Bytes [offset, offset + n) of a file into buf: what lies outside the
  // file reads as zero. Counts one fetch when any byte lies in the file.
  void ReadZeroFilled(FileId id, int64_t offset, int64_t n, unsigned char* buf);
  // The window of kRunBlockBytes of a file that holds byte `offset` (zero
  // past the end), and in *start the byte it starts at. The window last read
  // is kept and handed out again without reading the file while the offsets
  // asked for lie in it; a new one starts at the offset (rounded down to a
  // multiple of 4, so that no record of 2 or 4 bytes straddles its end). A
  // run read on its own thus needs one read when it fits in a window, and
  // the keyword runs, which lie one after the other in the posting file,
  // are read a window at a time when the keywords are walked.
  const unsigned char* RunWindow(FileId id, int64_t offset, int64_t* start);
  // Checks the blocks of bytes [offset, offset + n) of the file that are not
  // checked yet (all of them lie in the file).
  void CheckBlocks(FileId id, int64_t offset, int64_t n);
  void CheckBlock(FileId id, int64_t block);
  // Checks the whole of the open file against whole_sum_ (when known).
  void CheckWhole(FileId id);

  std::array<int, 5> fd_{-1, -1, -1, -1, -1};
  std::array<int64_t, 5> length_{};
  std::array<uint64_t, 5> reads_{};
  std::array<uint64_t, 5> fetches_{};
  std::array<uint64_t, 5> checked_{};
  // The expected size and block checksums per file (block size 0: none),
  // and which blocks have been checked since the file was opened.
  std::array<int64_t, 5> expected_size_{-1, -1, -1, -1, -1};
  std::array<uint32_t, 5> block_size_{};
  // Without block checksums: the file's whole checksum, checked on Open.
  std::array<bool, 5> check_whole_{};
  std::array<uint32_t, 5> whole_sum_{};
  std::array<std::span<const uint32_t>, 5> sums_;
  std::array<std::vector<bool>, 5> checked_blocks_;
  std::string block_buf_;
  std::array<std::string, 5> name_;
  // The kept window: its file (0 when none) and first byte.
  int run_block_file_ = 0;
  int64_t run_block_start_ = 0;
  std::array<unsigned char, kRunBlockBytes> run_block_;  // filled before it is read
};

// Reads records first, first + 1, ... of one file in order, as a run of the
// keyword posting file is read. The records come from windows of
// kRunBlockBytes of the file, which DatabaseFiles keeps one of, so a long run
// costs a few reads of the file instead of one per record, and runs that lie
// in the window already read cost none. Each record handed out counts as one
// record read. One run of a DatabaseFiles is read at a time: another run
// would take the kept block from under it.
class RecordRun {
 public:
  RecordRun(DatabaseFiles& files, FileId id, int64_t first, int size)
      : files_(files), id_(id), size_(size), offset_((first - 1) * size) {}
  // The bytes of the records from the next one to the end of its window (at
  // least one record; the window is read when needed). Nothing is handed out
  // yet.
  std::span<const unsigned char> Ahead() {
    if (at_ == end_) TakeBlock();
    return {at_, end_};
  }
  // Hands out the next n records of Ahead() (at most as many as it holds).
  void Take(int n) {
    at_ += static_cast<ptrdiff_t>(n) * size_;
    files_.reads_[id_] += static_cast<uint64_t>(n);
  }

 private:
  // Points at_ and end_ into the window that holds the record at offset_.
  void TakeBlock();

  DatabaseFiles& files_;
  FileId id_;
  int size_;
  int64_t offset_;  // the byte of the record after the current window's
  const unsigned char* at_ = nullptr;
  const unsigned char* end_ = nullptr;
};

}  // namespace vol

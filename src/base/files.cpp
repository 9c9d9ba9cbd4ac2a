/*
 * Serves records and item texts from the four database files, checking their bytes against
 * recorded checksums on the way. When checks are wanted, ExpectBlocks comes before Open, which
 * compares the size, prepares one flag per block and, if only a whole-file checksum is known,
 * reads the file through at once. Record reads all pass through ReadZeroFilled, whether single, in
 * batches or by way of the one kept window that RecordRun walks, while ReadText reads its bytes
 * directly. Both paths call CheckBlocks before they fetch. Failures leave as a thrown FatalError,
 * so callers get no status to test.
 */
#include "base/files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstddef>
#include <cstring>

#include "base/checksum.h"
#include "base/error.h"
#include "base/format.h"

namespace vol {

const std::array<const char*, 5> kExtensions = {"", ".CDB", ".RP", ".KP", ".NP"};

namespace {
constexpr const char* kDamagedRemedy =
    "restore the edition's files, or build it again with 'volantis-edition build SOURCE DIR'";
}  // namespace

namespace {

// Reads up to count bytes at offset; returns how many were read.
int64_t ReadAt(int fd, char* buf, int64_t count, int64_t offset, const std::string& name,
               FileId id) {
  // One pread may give fewer bytes than asked, so the loop goes on from where the last one ended.
  // A result below count means the file ended early, and each caller decides what that means: zero
  // bytes for records, a shorter text, or damage for the checks.
  int64_t done = 0;
  while (done < count) {
    ssize_t n = ::pread(fd, buf + done, static_cast<size_t>(count - done), offset + done);
    if (n < 0) {
      // A signal interrupted the call before it read anything, so the same piece is asked for
      // again.
      if (errno == EINTR) continue;
      Fail(kErrRead, id, "cannot read " + name + ": " + std::strerror(errno));
    }
    if (n == 0) break;
    done += n;
  }
  return done;
}

}  // namespace

void DatabaseFiles::Open(FileId id, const std::string& base) {
  // Closing first releases an earlier descriptor under this id and drops a kept window that holds
  // the old file's bytes.
  Close(id);
  name_[id] = base + kExtensions[id];
  // Without blocking: a named pipe (or a device) in the file's place would
  // otherwise hold the open until a writer comes; it is refused below.
  int fd = ::open(name_[id].c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
  if (fd < 0) {
    Fail(kErrOpen, id, "cannot open " + name_[id] + " for reading: " + std::strerror(errno));
  }
  struct stat st {};
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    // Saved before close, which may change errno.
    int err = errno;
    ::close(fd);
    Fail(kErrOpen, id,
         "cannot open " + name_[id] +
             " for reading: " + (S_ISREG(st.st_mode) ? std::strerror(err) : "not a regular file"));
  }
  // An expected size of -1 stands for unknown and skips the comparison.
  if (expected_size_[id] >= 0 && st.st_size != expected_size_[id]) {
    ::close(fd);
    Fail(kErrDamaged, id,
         name_[id] + " has " + std::to_string(st.st_size) +
             " bytes, and its tables were made for " + std::to_string(expected_size_[id]) + "; " +
             kDamagedRemedy);
  }
  ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  // The descriptor is stored only once the file has passed the type and size tests. CheckWhole
  // reads through fd_ and length_, so it has to come after both are set.
  fd_[id] = fd;
  length_[id] = st.st_size;
  // All flags start false, so a file opened again is checked again.
  checked_blocks_[id].assign(block_size_[id] == 0 ? 0 : static_cast<size_t>(sums_[id].size()),
                             false);
  if (check_whole_[id]) CheckWhole(id);
}

// Reads in pieces of 64 KiB and feeds each piece's hash into the next, so memory use does not grow
// with the file.
void DatabaseFiles::CheckWhole(FileId id) {
  constexpr int64_t kPiece = int64_t{64} << 10;
  block_buf_.resize(static_cast<size_t>(kPiece));
  uint32_t crc = 0;
  int64_t at = 0;
  while (at < length_[id]) {
    const int64_t got =
        ReadAt(fd_[id], block_buf_.data(), std::min(kPiece, length_[id] - at), at, name_[id], id);
    // A file that has shrunk since Open gives no more bytes. Leaving here avoids an endless loop,
    // and the length comparison below then reports the damage.
    if (got == 0) break;
    crc = ContentHash(crc, std::string_view(block_buf_.data(), static_cast<size_t>(got)));
    at += got;
  }
  ++checked_[id];
  if (at != length_[id] || crc != whole_sum_[id]) {
    Fail(kErrDamaged, id,
         name_[id] +
             " is damaged: its contents are not those its tables were made for (its VDB.TBL, "
             "of format version 1, records no block checksums, so the file is checked whole); " +
             kDamagedRemedy);
  }
}

// Open sizes the block flags from what is set here, so a file already open has to be opened again
// before it is read. The lists in sums start at 0 and the file ids at 1, hence id - 1.
void DatabaseFiles::ExpectBlocks(const FileSums& sums) {
  for (int id = kTextFile; id <= kNameFile; ++id) {
    const bool blocks = sums.known && sums.block_size > 0;
    expected_size_[id] = sums.known ? static_cast<int64_t>(sums.sizes[id - 1]) : -1;
    block_size_[id] = blocks ? sums.block_size : 0;
    sums_[id] = blocks ? sums.blocks[id - 1] : std::span<const uint32_t>();
    check_whole_[id] = sums.known && !blocks;
    whole_sum_[id] = sums.known ? sums.hashes[id - 1] : 0;
  }
}

void DatabaseFiles::CheckBlocks(FileId id, int64_t offset, int64_t n) {
  const int64_t size = block_size_[id];
  // A block size of 0 means there is nothing to check by block, and must not reach the divisions
  // below.
  if (size == 0 || n <= 0) return;
  // Covers each block the range touches. With blocks of 4096 bytes, offset 4000 and n 200, the
  // last byte is 4199, so blocks 0 and 1 are checked.
  for (int64_t b = offset / size; b <= (offset + n - 1) / size; ++b) {
    // A block number past the flags goes to CheckBlock too, which refuses it as unlisted.
    if (static_cast<size_t>(b) >= checked_blocks_[id].size() || !checked_blocks_[id][b]) {
      CheckBlock(id, b);
    }
  }
}

void DatabaseFiles::CheckBlock(FileId id, int64_t b) {
  const int64_t size = block_size_[id];
  const int64_t from = b * size;
  // The last block may be short: in a file of 10000 bytes with blocks of 4096, block 2 starts at
  // 8192 and its checksum covers 1808 bytes.
  const int64_t n = std::min(size, length_[id] - from);
  block_buf_.resize(static_cast<size_t>(size));
  const int64_t got = ReadAt(fd_[id], block_buf_.data(), n, from, name_[id], id);
  ++checked_[id];
  const bool listed = static_cast<size_t>(b) < sums_[id].size();
  // The order of the tests matters: an unlisted block must not index sums_, and a short read must
  // not be hashed along with bytes left in the buffer.
  if (!listed || got != n ||
      ContentHash(std::string_view(block_buf_.data(), static_cast<size_t>(n))) != sums_[id][b]) {
    Fail(kErrDamaged, id,
         name_[id] + " is damaged: its bytes " + std::to_string(from) + " to " +
             std::to_string(from + n - 1) +
             " (counted from 0) are not those its tables were made for; " + kDamagedRemedy);
  }
  // Set only after a match, so a block that failed is checked again if it is asked for again.
  checked_blocks_[id][b] = true;
}

void DatabaseFiles::Close(FileId id) {
  if (fd_[id] >= 0) ::close(fd_[id]);
  fd_[id] = -1;
  // Without this, a run on the next file opened under the same id could be served the old file's
  // bytes.
  if (run_block_file_ == id) run_block_file_ = 0;
}

void DatabaseFiles::Close() {
  for (int id = kTextFile; id <= kNameFile; ++id) Close(static_cast<FileId>(id));
}

namespace {

// Two-byte records are sign-extended: the bytes FF FF give -1, not 65535.
int32_t Decode(const unsigned char* b, int size) {
  if (size == 2) return static_cast<int16_t>(LoadU16(b));
  return static_cast<int32_t>(LoadU32(b));
}

}  // namespace

void DatabaseFiles::ReadZeroFilled(FileId id, int64_t offset, int64_t n, unsigned char* buf) {
  if (fd_[id] < 0) Fail(kErrRead, id, "cannot read " + name_[id] + ": the file is not open");
  // A record before the start of the file (r below 1) reads as zero too;
  // only the bytes the file does not give are cleared.
  const int64_t lead = std::clamp<int64_t>(-offset, 0, n);  // bytes before the file
  const int64_t from = offset + lead;
  // With a length of 10, offset 8 and n 4, want is 2, so two bytes are read and the last two are
  // cleared. A range wholly outside the file gives 0 and costs no fetch.
  const int64_t want = std::clamp<int64_t>(length_[id] - from, 0, n - lead);
  int64_t got = 0;
  if (want > 0) {
    // Checked before the fetch, so a damaged block raises the error while buf is still untouched.
    CheckBlocks(id, from, want);
    ++fetches_[id];
    got = ReadAt(fd_[id], reinterpret_cast<char*>(buf + lead), want, from, name_[id], id);
  }
  if (lead > 0) std::memset(buf, 0, static_cast<size_t>(lead));
  if (lead + got < n) std::memset(buf + lead + got, 0, static_cast<size_t>(n - lead - got));
}

const unsigned char* DatabaseFiles::RunWindow(FileId id, int64_t offset, int64_t* start) {
  if (run_block_file_ != id || offset < run_block_start_ ||
      offset >= run_block_start_ + kRunBlockBytes) {
    // Forgotten first: a read that fails leaves no window half read behind.
    run_block_file_ = 0;
    // Offset 4098 gives a window from 4096, and offset -2 one from -4.
    const int64_t from = offset & ~int64_t{3};  // down, also below 0
    ReadZeroFilled(id, from, kRunBlockBytes, run_block_.data());
    run_block_file_ = id;
    run_block_start_ = from;
  }
  *start = run_block_start_;
  return run_block_.data();
}

int32_t DatabaseFiles::ReadRecord(FileId id, int64_t r, int size) {
  ++reads_[id];
  unsigned char buf[4];
  ReadZeroFilled(id, (r - 1) * size, size, buf);
  return Decode(buf, size);
}

void DatabaseFiles::ReadRecords(FileId id, int64_t r, int size, int count, int32_t* out) {
  reads_[id] += static_cast<uint64_t>(count);
  unsigned char buf[64];
  while (count > 0) {
    // The buffer holds 32 records of 2 bytes or 16 of 4, so 40 two-byte records take one pass of
    // 32 and one of 8.
    int n = std::min(count, static_cast<int>(sizeof buf) / size);
    ReadZeroFilled(id, (r - 1) * size, static_cast<int64_t>(n) * size, buf);
    for (int i = 0; i < n; ++i) out[i] = Decode(buf + i * size, size);
    out += n;
    r += n;
    count -= n;
  }
}

void RecordRun::TakeBlock() {
  // The window's end is a multiple of 4, so the records of a run that goes
  // on past it start the next window at that end.
  int64_t start = 0;
  const unsigned char* window = files_.RunWindow(id_, offset_, &start);
  // For a record at byte 4098 the window starts at 4096, so at_ points 2 bytes in and offset_
  // moves on to 8192, where the next window begins.
  at_ = window + (offset_ - start);
  end_ = window + DatabaseFiles::kRunBlockBytes;
  offset_ = start + DatabaseFiles::kRunBlockBytes;
}

std::string DatabaseFiles::ReadText(int64_t pos, int64_t count) {
  std::string out;
  ReadText(pos, count, &out);
  return out;
}

void DatabaseFiles::ReadText(int64_t pos, int64_t count, std::string* out) {
  ++reads_[kTextFile];
  out->clear();
  if (fd_[kTextFile] < 0)
    Fail(kErrRead, kTextFile, "cannot read " + name_[kTextFile] + ": the file is not open");
  int64_t offset = pos - 1;
  if (count <= 0 || offset >= length_[kTextFile]) return;
  // Cut to what the file holds before the string is sized, so a large count allocates no more than
  // that. With a length of 100, pos 91 and count 20, 10 bytes are read.
  count = std::min(count, length_[kTextFile] - offset);
  CheckBlocks(kTextFile, offset, count);
  out->resize(static_cast<size_t>(count));
  ++fetches_[kTextFile];
  int64_t n = ReadAt(fd_[kTextFile], out->data(), count, offset, name_[kTextFile], kTextFile);
  // Drops the unfilled tail if the file ended sooner than its recorded length.
  out->resize(static_cast<size_t>(n));
}

}  // namespace vol

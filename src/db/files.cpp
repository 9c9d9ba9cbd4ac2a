/*
 * Opens the data files read-only and reads them by absolute position, so no read depends on where
 * another stopped. Open keeps descriptor, name and length under the file's id, and both read
 * functions test a request against that stored length before reading. The code after each Fail
 * relies on it not returning.
 */
#include "db/files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "shell/error.h"

namespace vol {

const std::array<const char*, 5> kExtensions = {"", ".CDB", ".RP", ".KP", ".NP"};

void DatabaseFiles::Open(FileId id, const std::string& base) {
  // Frees an earlier descriptor under this id, which would leak once fd_[id] is overwritten.
  Close(id);
  name_[id] = base + kExtensions[id];
  int fd = ::open(name_[id].c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY);
  if (fd < 0) {
    Fail(kErrOpen, id, "cannot open " + name_[id] + " for reading: " + std::strerror(errno));
  }
  struct stat st {};
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    int err = errno;
    ::close(fd);
    Fail(kErrOpen, id,
         "cannot open " + name_[id] + " for reading: " +
             (S_ISREG(st.st_mode) ? std::strerror(err) : "not a regular file"));
  }
  fd_[id] = fd;
  length_[id] = st.st_size;
}

void DatabaseFiles::Close(FileId id) {
  if (fd_[id] >= 0) ::close(fd_[id]);
  // The -1 lets Close run twice, as when the destructor follows an explicit Close.
  fd_[id] = -1;
}

void DatabaseFiles::Close() {
  for (int id = kTextFile; id <= kNameFile; ++id) Close(static_cast<FileId>(id));
}

namespace {

// Reads up to count bytes at offset; returns how many were read.
int64_t ReadAt(int fd, char* buf, int64_t count, int64_t offset, const std::string& name,
               FileId id) {
  int64_t done = 0;
  while (done < count) {
    ssize_t n = ::pread(fd, buf + done, static_cast<size_t>(count - done), offset + done);
    if (n < 0) {
      // An interrupted read got nothing, so the same offset is tried again.
      if (errno == EINTR) continue;
      Fail(kErrRead, id, "cannot read " + name + ": " + std::strerror(errno));
    }
    if (n == 0) break;
    done += n;
  }
  return done;
}

}  // namespace

int32_t DatabaseFiles::ReadRecord(FileId id, int64_t r, int size) {
  ++reads_[id];
  unsigned char buf[4] = {0, 0, 0, 0};
  // Records count from 1: record 3 of size 4 starts at byte 8.
  int64_t offset = (r - 1) * size;
  if (fd_[id] < 0) Fail(kErrRead, id, "cannot read " + name_[id] + ": the file is not open");
  if (offset >= 0 && offset < length_[id]) {
    ReadAt(fd_[id], reinterpret_cast<char*>(buf), size, offset, name_[id], id);
  }
  // A record before the start of the file (r below 1) reads as zero too.
  if (size == 2) return static_cast<int16_t>(static_cast<uint16_t>(buf[0] | (buf[1] << 8)));
  // Widening to unsigned first keeps the shift by 24 out of the sign bit of an int; FF FF FF FF
  // gives -1.
  uint32_t v = static_cast<uint32_t>(buf[0]) | (static_cast<uint32_t>(buf[1]) << 8) |
               (static_cast<uint32_t>(buf[2]) << 16) | (static_cast<uint32_t>(buf[3]) << 24);
  return static_cast<int32_t>(v);
}

std::string DatabaseFiles::ReadText(int64_t pos, int64_t count) {
  ++reads_[kTextFile];
  if (fd_[kTextFile] < 0) Fail(kErrRead, kTextFile, "cannot read " + name_[kTextFile] + ": the file is not open");
  int64_t offset = pos - 1;
  if (count <= 0 || offset >= length_[kTextFile]) return {};
  count = std::min(count, length_[kTextFile] - offset);
  std::string out(static_cast<size_t>(count), '\0');
  int64_t n = ReadAt(fd_[kTextFile], out.data(), count, offset, name_[kTextFile], kTextFile);
  // Shorter than asked when the file has shrunk since Open took its length.
  out.resize(static_cast<size_t>(n));
  return out;
}

}  // namespace vol

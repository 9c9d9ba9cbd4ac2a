// The edition tool's file helpers: sizes and kinds of files, writing a file
// whole, replacing one in a single step, the names in a directory and the
// temporaries that an interrupted run leaves, and reading a whole file with
// a limit. Every message names paths with their control bytes escaped.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace vol::edition {

// The largest file a reader takes, and why ("4 bytes for each of at most
// 32767 items"); the format's limits are in check.h.
struct FileLimit {
  int64_t bytes;
  std::string why;
};

// Reads the whole regular file at `path` into `data`. Refuses what is not a
// regular file (a directory, a FIFO, a device) without blocking on it, and a
// file longer than `limit`; on failure `error` says why, the path shown
// with its control bytes escaped.
bool ReadWholeFile(const std::string& path, std::string& data, std::string& error,
                   const FileLimit& limit);

// A file descriptor, closed when it goes.
struct Fd {
  int fd = -1;
  Fd() = default;
  explicit Fd(int f) : fd(f) {}
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;
  ~Fd();
  // Closes it now; false (with errno) when closing reports a failed write.
  bool Close();
};

// strerror(errno).
std::string Why();

// The size of the regular file `path`, or -1 with the reason in `why`.
int64_t FileSize(const std::string& path, std::string& why);
// True when something (a file, a directory, a link to nothing) is at `path`.
bool Exists(const std::string& path);
// True when both paths name one existing file.
bool SameFile(const std::string& a, const std::string& b);

// Writes all of `data` to `fd` and flushes it to the disk; false with errno.
bool WriteAll(int fd, std::string_view data);
// Creates the file `name` in the directory `dirfd` (never one already
// there) with `data`, on the disk when it returns true; otherwise `why`.
bool WriteNewFile(int dirfd, const std::string& name, std::string_view data, std::string& why);
// Replaces `path` with `data`: written to a temporary file beside it first
// and renamed over it only when complete, so `path` is the old file or the
// new one, never part of either. Temporaries of earlier runs that were
// killed are removed first.
bool ReplaceFile(const std::string& path, std::string_view data, std::string& error);

// The names in the directory `dirfd`, without "." and "..".
std::vector<std::string> Names(int dirfd);
// What `name` in `dirfd` is, not following a symbolic link.
bool IsDirAt(int dirfd, const std::string& name);
bool ExistsAt(int dirfd, const std::string& name);
// Opens the directory `name` in `at`, not through a symbolic link.
int OpenDirAt(int at, const std::string& name);

// True when `name` is one that mkostemp or mkdtemp made of `prefix`: the
// prefix and six letters or digits.
bool TemporaryOf(const std::string& name, const std::string& prefix);
// Removes the temporary files `prefix`XXXXXX in `dir` that runs killed
// while writing left behind: regular files whose writer no longer holds
// their lock (a run still writing holds it).
void ClearOldTemporaries(const std::string& dir, const std::string& prefix);

}  // namespace vol::edition

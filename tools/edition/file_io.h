// The edition tool's file helpers: sizes and kinds of files, writing a file
// whole, replacing one in a single step, the names in a directory and the
// temporaries that an interrupted run leaves, and reading a whole file with
// a limit. Every message names paths with their control bytes escaped.
#pragma once
#include <sys/stat.h>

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
// What a file of mode `m` is that is not a regular file: "a FIFO", "a
// symbolic link", "a character device".
std::string KindOf(mode_t m);
// Why a file of mode `m` is not read as a file: "Is a directory", "a FIFO,
// not a regular file".
std::string NotRegular(mode_t m);

// The size of the regular file `path`, or -1 with the reason in `why`.
int64_t FileSize(const std::string& path, std::string& why);
// True when something (a file, a directory, a link to nothing) is at `path`.
bool Exists(const std::string& path);
// The path of `name` in directory `dir` ("" is the current one), one '/'
// between them however the directory was written ("mine/" or "mine").
std::string InDir(std::string_view dir, std::string_view name);
// True when both paths name one existing file.
bool SameFile(const std::string& a, const std::string& b);

// Writes all of `data` to `fd` and flushes it to the disk; false with errno.
bool WriteAll(int fd, std::string_view data);
// Writes all of `data` to `fd`, leaving the flush to the caller.
bool WriteOut(int fd, std::string_view data);
// Creates the file `name` in the directory `dirfd` (never one already
// there) with `data`, on the disk when it returns true; otherwise `why`.
bool WriteNewFile(int dirfd, const std::string& name, std::string_view data, std::string& why);
// The same, whole or not at all: the data goes to a file of no name first
// (or of a temporary name where the file system has no such files) and is
// linked in as `name` only when complete, so that a failed write leaves
// nothing behind; a file already called `name` is never replaced.
bool CreateWhole(int dirfd, const std::string& name, std::string_view data, std::string& why);
// Why `path` cannot be written as an output file, "" when it can: nothing
// is there, or a regular file is. A directory, a symbolic link (to
// anything, or to nothing), a FIFO, a socket or a device is refused, so
// that a write never replaces or writes through what the tool was not
// given as a file ("PATH is a FIFO, not a regular file; nothing was
// written to it"). Paths are shown escaped.
std::string OutputFileFault(const std::string& path);

// Replaces `path` with `data`: written to a file of its own beside it
// first and renamed over it only when complete, so `path` is the old file
// or the new one, never part of either. What OutputFileFault refuses is
// refused, and left as it was. A file that is replaced keeps its owner,
// group, mode and access ACL; where they cannot be kept (another user's
// file, for one who is not root) nothing changes and `error` says so.
// Temporaries that earlier runs left when they were killed are removed
// first (see IsOwnTemporary).
bool ReplaceFile(const std::string& path, std::string_view data, std::string& error);

// Gives the new file or directory `fd` the owner, group and mode of `old`
// (what is at `oldpath`), and its POSIX ACLs where it has some (the access
// ACL, and a directory's default ACL). "" or why not.
std::string KeepOwnership(int fd, const std::string& oldpath, const struct ::stat& old);

// The names in the directory `dirfd`, without "." and "..".
std::vector<std::string> Names(int dirfd);
// What `name` in `dirfd` is, not following a symbolic link.
bool IsDirAt(int dirfd, const std::string& name);
bool IsRegularAt(int dirfd, const std::string& name);
bool ExistsAt(int dirfd, const std::string& name);
// Opens the directory `name` in `at`, not through a symbolic link.
int OpenDirAt(int at, const std::string& name);

// The temporary files of ReplaceFile are named for the file they become,
// the tool and their own contents: ".NAME.volantis-edition-CRC-XXXXXX",
// CRC the CRC-32 of what they hold (8 hex digits), XXXXXX six random
// letters and digits. A temporary gets its name only when it is complete
// (until then it is a file of no name, where the file system has them),
// and keeps the lock its writer holds on it until it is renamed.
std::string TemporaryName(const std::string& base, std::string_view data);
// True when the file `name` in `dirfd` is a temporary of `base` that a
// killed run left: named so, a regular file of this user whose contents
// have the CRC-32 its name gives, and not locked by a run still writing.
// No file of the user's can pass all of these by chance.
bool IsOwnTemporary(int dirfd, const std::string& name, const std::string& base);
// Removes the temporaries of `base` in `dirfd` that killed runs left.
void ClearOldTemporaries(int dirfd, const std::string& base);

}  // namespace vol::edition

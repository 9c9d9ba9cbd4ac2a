/*
 * Reads and writes whole files and looks into directories through POSIX calls, handing failures
 * back as results and text instead of throwing them. ReplaceFile writes a temporary file beside
 * the target and renames it into place, so the path shows either the old contents or the complete
 * new ones. It holds a flock on that temporary file while writing, and ClearOldTemporaries relies
 * on the lock to tell a leftover from a file in use. Functions given a directory descriptor leave
 * it open for the caller.
 */
#include "edition/file_io.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "edition/chars.h"
#include "edition/text.h"

namespace vol::edition {

Fd::~Fd() {
  if (fd >= 0) ::close(fd);
}

// The descriptor is given up before close is called, so the destructor will not close the number a
// second time, even after a failure. Closing an Fd that holds nothing succeeds.
bool Fd::Close() {
  const int f = fd;
  fd = -1;
  return f < 0 || ::close(f) == 0;
}

// Reads errno, so call it before anything else that may set errno.
std::string Why() { return std::strerror(errno); }

int64_t FileSize(const std::string& path, std::string& why) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) {
    why = Why();
    return -1;
  }
  if (!S_ISREG(st.st_mode)) {
    why = "not a regular file";
    return -1;
  }
  return st.st_size;
}

// lstat looks at the name itself: a link that points nowhere still counts as existing.
bool Exists(const std::string& path) {
  struct stat st {};
  return ::lstat(path.c_str(), &st) == 0;
}

bool SameFile(const std::string& a, const std::string& b) {
  struct stat sa {
  }, sb{};
  // Device and inode together identify a file, whatever path or link leads to it. If either cannot
  // be looked at the answer is false, even for two equal paths.
  return ::stat(a.c_str(), &sa) == 0 && ::stat(b.c_str(), &sb) == 0 && sa.st_dev == sb.st_dev &&
         sa.st_ino == sb.st_ino;
}

bool WriteAll(int fd, std::string_view data) {
  size_t done = 0;
  while (done < data.size()) {
    // write may take only part of the data: after 4 of 10 bytes the next call starts at byte 4
    // with 6 left.
    const ssize_t w = ::write(fd, data.data() + done, data.size() - done);
    if (w < 0 && errno == EINTR) continue;
    if (w < 0) return false;
    done += static_cast<size_t>(w);
  }
  // A file system that cannot sync (EINVAL) has nothing more to write.
  return ::fsync(fd) == 0 || errno == EINVAL;
}

bool WriteNewFile(int dirfd, const std::string& name, std::string_view data, std::string& why) {
  // O_EXCL makes a name that is already there an error, so nothing existing is overwritten. Close
  // is checked as well, because some file systems report a failed write only then.
  Fd fd(::openat(dirfd, name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644));
  if (fd.fd < 0 || !WriteAll(fd.fd, data) || !fd.Close()) {
    why = Why();
    return false;
  }
  return true;
}

bool ReplaceFile(const std::string& path, std::string_view data, std::string& error) {
  struct stat st {};
  // stat follows links, so a link to a directory is refused too; rename would replace the link
  // itself.
  if (::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) {
    error = "cannot write " + EscapeBytes(path) + ": " + std::strerror(EISDIR);
    return false;
  }
  // The directory keeps its slash, so "/b" splits into "/" and "b". The temporary file goes there
  // because rename cannot cross file systems.
  const auto slash = path.find_last_of('/');
  const std::string dir = slash == std::string::npos ? "." : path.substr(0, slash + 1);
  const std::string base = slash == std::string::npos ? path : path.substr(slash + 1);
  // A name of its own, created new (never a file or a link already there).
  ClearOldTemporaries(dir, "." + base + ".");
  std::string tmp = dir + "/." + base + ".XXXXXX";
  // mkostemp writes the chosen name over the six X's, so from here on `tmp` is the real path.
  Fd fd(::mkostemp(tmp.data(), O_CLOEXEC));
  if (fd.fd < 0) {
    error = "cannot write " + EscapeBytes(path) + ": " + Why();
    return false;
  }
  ::flock(fd.fd, LOCK_EX);  // held while it is written
  // The umask can be read only by setting it, so it is set and put back at once. mkostemp creates
  // the file with mode 0600; this gives it the mode of an ordinary new file, 0644 under a umask of
  // 022.
  const mode_t mask = ::umask(0);
  ::umask(mask);
  ::fchmod(fd.fd, 0666 & ~mask);
  // The order matters: data synced, descriptor closed, and the rename last, so a failure in any
  // step leaves the target as it was.
  if (!WriteAll(fd.fd, data) || !fd.Close() || ::rename(tmp.c_str(), path.c_str()) != 0) {
    // unlink may change errno, so the reason is kept first.
    const int saved = errno;
    ::unlink(tmp.c_str());
    error = "cannot write " + EscapeBytes(path) + ": " + std::strerror(saved) + "; it is unchanged";
    return false;
  }
  return true;
}

namespace {

// Why a file of mode `m` is not read.
std::string NotRegular(mode_t m) {
  if (S_ISDIR(m)) return std::strerror(EISDIR);
  if (S_ISFIFO(m)) return "a FIFO, not a regular file";
  if (S_ISCHR(m)) return "a character device, not a regular file";
  if (S_ISBLK(m)) return "a block device, not a regular file";
  if (S_ISSOCK(m)) return "a socket, not a regular file";
  return "not a regular file";
}

std::string TooLong(const std::string& size, const FileLimit& limit) {
  return size + "; the format allows at most " + std::to_string(limit.bytes) + " bytes (" +
         limit.why + ")";
}

// Reads `fd` to its end into `data`, up to one byte past the limit so that
// a file that grew since it was looked at is refused too; "" or why not.
std::string ReadToEnd(int fd, int64_t size, const FileLimit& limit, std::string& data) {
  data.clear();
  // One byte more than the expected size lets a file of 100 bytes meet its end in a buffer of 101
  // without growing it.
  data.resize(static_cast<size_t>(std::min<int64_t>(size, limit.bytes) + 1));
  size_t have = 0;
  for (;;) {
    if (have == data.size()) {
      // The buffer never grows beyond the limit plus one byte, so filling that last byte proves
      // the file too long.
      if (static_cast<int64_t>(have) > limit.bytes) {
        data.clear();
        return TooLong("more than " + std::to_string(limit.bytes) + " bytes", limit);
      }
      data.resize(std::min<size_t>(data.size() * 2, static_cast<size_t>(limit.bytes) + 1));
    }
    const ssize_t r = ::read(fd, data.data() + have, data.size() - have);
    if (r < 0 && errno == EINTR) continue;
    if (r < 0) {
      data.clear();
      return Why();
    }
    if (r == 0) break;
    have += static_cast<size_t>(r);
  }
  data.resize(have);
  return "";
}

}  // namespace

bool ReadWholeFile(const std::string& path, std::string& data, std::string& error,
                   const FileLimit& limit) {
  const std::string shown = EscapeBytes(path);
  auto fail = [&](const char* verb, const std::string& why) {
    error = std::string("cannot ") + verb + " " + shown + ": " + why;
    return false;
  };
  // Looked at before it is opened, so that opening a device or a FIFO does
  // nothing; O_NONBLOCK keeps a FIFO swapped in between from blocking.
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) return fail("open", Why());
  if (!S_ISREG(st.st_mode)) return fail("read", NotRegular(st.st_mode));
  if (st.st_size > limit.bytes) {
    return fail("read", TooLong(std::to_string(st.st_size) + " bytes", limit));
  }
  Fd fd(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
  if (fd.fd < 0) return fail("open", Why());
  // The path may lead to another file by now, so type and size are taken again from the one
  // actually opened.
  if (::fstat(fd.fd, &st) != 0) return fail("read", Why());
  if (!S_ISREG(st.st_mode)) return fail("read", NotRegular(st.st_mode));
  const std::string why = ReadToEnd(fd.fd, st.st_size, limit, data);
  return why.empty() || fail("read", why);
}

std::vector<std::string> Names(int dirfd) {
  std::vector<std::string> names;
  // A descriptor of its own, since closedir closes the one fdopendir was given. A directory that
  // cannot be opened gives an empty list, the same as an empty one.
  const int fd = ::openat(dirfd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return names;
  DIR* d = ::fdopendir(fd);
  if (d == nullptr) {
    ::close(fd);
    return names;
  }
  while (const dirent* e = ::readdir(d)) {
    std::string n = e->d_name;
    if (n != "." && n != "..") names.push_back(std::move(n));
  }
  ::closedir(d);
  return names;
}

bool IsDirAt(int dirfd, const std::string& name) {
  struct stat st {};
  // A link to a directory is not followed and so does not count as one.
  return ::fstatat(dirfd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISDIR(st.st_mode);
}

bool ExistsAt(int dirfd, const std::string& name) {
  struct stat st {};
  return dirfd >= 0 && ::fstatat(dirfd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0;
}

int OpenDirAt(int at, const std::string& name) {
  // The caller owns the descriptor returned; it is -1 on failure, which includes a name that is a
  // link.
  return ::openat(at, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
}

bool TemporaryOf(const std::string& name, const std::string& prefix) {
  // The 6 matches the X's of ReplaceFile's template: with prefix ".VDB.TBL." the name
  // ".VDB.TBL.a1B2c3" fits and ".VDB.TBL.old" does not.
  if (name.size() != prefix.size() + 6 || !name.starts_with(prefix)) return false;
  for (size_t i = prefix.size(); i < name.size(); ++i) {
    const unsigned char c = static_cast<unsigned char>(name[i]);
    if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'))) return false;
  }
  return true;
}

void ClearOldTemporaries(const std::string& dir, const std::string& prefix) {
  Fd d(::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (d.fd < 0) return;
  for (const auto& n : Names(d.fd)) {
    if (!TemporaryOf(n, prefix)) continue;
    Fd fd(::openat(d.fd, n.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    if (fd.fd < 0) continue;
    struct stat st {};
    // LOCK_NB fails at once while a writer holds its lock, and that file is kept. Getting the lock
    // means no writer has it, so the file is removed; the lock ends when `fd` closes.
    if (::fstat(fd.fd, &st) == 0 && S_ISREG(st.st_mode) && ::flock(fd.fd, LOCK_EX | LOCK_NB) == 0) {
      ::unlinkat(d.fd, n.c_str(), 0);
    }
  }
}

}  // namespace vol::edition

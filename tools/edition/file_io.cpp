/*
 * Reads files whole under a size limit, and creates or replaces them so that the final name
 * appears only once the bytes are written and synced. ReplaceFile takes the longest path: it
 * checks the target, clears leftovers of earlier runs, copies owner, mode and ACL, writes, then
 * renames. TemporaryName and IsOwnTemporary share one name pattern holding a checksum of the
 * contents; with a lock held while writing, it tells a leftover from a file still in use. Failure
 * texts come from errno, so each is taken before another system call can change it.
 */
#include "edition/file_io.h"

#include <dirent.h>
#include <fcntl.h>
#include <grp.h>
#include <pwd.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>

#include "base/checksum.h"
#include "edition/chars.h"
#include "edition/text.h"

namespace vol::edition {

Fd::~Fd() {
  if (fd >= 0) ::close(fd);
}

bool Fd::Close() {
  const int f = fd;
  // Cleared before closing, so that the destructor does not close the same number again; by then
  // it may belong to another file. An Fd that holds nothing counts as closed well.
  fd = -1;
  return f < 0 || ::close(f) == 0;
}

std::string Why() { return std::strerror(errno); }

// A regular file would come out as "a special file", so callers test for one first.
std::string KindOf(mode_t m) {
  if (S_ISDIR(m)) return "a directory";
  if (S_ISLNK(m)) return "a symbolic link";
  if (S_ISFIFO(m)) return "a FIFO";
  if (S_ISCHR(m)) return "a character device";
  if (S_ISBLK(m)) return "a block device";
  if (S_ISSOCK(m)) return "a socket";
  return "a special file";
}

// Follows symbolic links. An empty file gives 0, so only -1 means failure, and only then is `why`
// set.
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

// Does not follow links, so a symbolic link that names nothing still exists here.
bool Exists(const std::string& path) {
  struct stat st {};
  return ::lstat(path.c_str(), &st) == 0;
}

// Device and inode together identify a file, so two hard links, or a link and its target, are the
// same one. False when either path cannot be looked at.
bool SameFile(const std::string& a, const std::string& b) {
  struct stat sa {
  }, sb{};
  return ::stat(a.c_str(), &sa) == 0 && ::stat(b.c_str(), &sb) == 0 && sa.st_dev == sb.st_dev &&
         sa.st_ino == sb.st_ino;
}

// One write may take only part: of 10000 bytes it may take 4096, and the next call starts there
// with 5904 left. On failure errno is left for the caller to read.
bool WriteOut(int fd, std::string_view data) {
  size_t done = 0;
  while (done < data.size()) {
    const ssize_t w = ::write(fd, data.data() + done, data.size() - done);
    if (w < 0 && errno == EINTR) continue;
    if (w < 0) return false;
    done += static_cast<size_t>(w);
  }
  return true;
}

bool WriteAll(int fd, std::string_view data) {
  // A file system that cannot sync (EINVAL) has nothing more to write.
  return WriteOut(fd, data) && (::fsync(fd) == 0 || errno == EINVAL);
}

bool WriteNewFile(int dirfd, const std::string& name, std::string_view data, std::string& why) {
  Fd fd(::openat(dirfd, name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644));
  // Closed by hand because the destructor would drop an error from close. A failure after the open
  // leaves the partial file under its name; removing it is the caller's part, as CreateWhole does.
  if (fd.fd < 0 || !WriteAll(fd.fd, data) || !fd.Close()) {
    why = Why();
    return false;
  }
  return true;
}

// Never replaces: linkat fails when `name` exists, where a rename would take its place.
bool CreateWhole(int dirfd, const std::string& name, std::string_view data, std::string& why) {
  Fd fd(::openat(dirfd, ".", O_TMPFILE | O_WRONLY | O_CLOEXEC, 0644));
  if (fd.fd >= 0) {
    // A file opened with O_TMPFILE has no path; its /proc entry is a link to it, and
    // AT_SYMLINK_FOLLOW makes linkat name the file and not that entry.
    const std::string self = "/proc/self/fd/" + std::to_string(fd.fd);
    if (!WriteAll(fd.fd, data) ||
        ::linkat(AT_FDCWD, self.c_str(), dirfd, name.c_str(), AT_SYMLINK_FOLLOW) != 0 ||
        !fd.Close()) {
      why = Why();
      return false;
    }
    return true;
  }
  // No files of no name here: a temporary name, linked (never over a file).
  const std::string temporary = TemporaryName(name, data);
  if (!WriteNewFile(dirfd, temporary, data, why)) {
    ::unlinkat(dirfd, temporary.c_str(), 0);
    return false;
  }
  const bool linked = ::linkat(dirfd, temporary.c_str(), dirfd, name.c_str(), 0) == 0;
  // Read before the unlinkat below can change errno.
  if (!linked) why = Why();
  ::unlinkat(dirfd, temporary.c_str(), 0);
  return linked;
}

std::string NotRegular(mode_t m) {
  if (S_ISDIR(m)) return std::strerror(EISDIR);
  if (S_ISFIFO(m) || S_ISCHR(m) || S_ISBLK(m) || S_ISSOCK(m)) {
    return KindOf(m) + ", not a regular file";
  }
  return "not a regular file";
}

namespace {

// "nobody:nogroup (65534:65534)", the names where they are known.
std::string OwnerWords(const struct stat& st) {
  const passwd* pw = ::getpwuid(st.st_uid);
  const group* gr = ::getgrgid(st.st_gid);
  const std::string ids = std::to_string(st.st_uid) + ":" + std::to_string(st.st_gid);
  // Both names or neither: one unknown name leaves the numbers alone.
  if (pw == nullptr || gr == nullptr) return ids;
  return EscapeBytes(pw->pw_name) + ":" + EscapeBytes(gr->gr_name) + " (" + ids + ")";
}

std::string TooLong(const std::string& size, const FileLimit& limit) {
  return size + "; the format allows at most " + std::to_string(limit.bytes) + " bytes (" +
         limit.why + ")";
}

// Reads `fd` to its end into `data`, up to one byte past the limit so that
// a file that grew since it was looked at is refused too; "" or why not.
std::string ReadToEnd(int fd, int64_t size, const FileLimit& limit, std::string& data) {
  data.clear();
  // One byte more than the size, so that an unchanged file meets its end without growing the
  // buffer: for 10 bytes it is 11 long, one read takes 10 and the next gets 0.
  data.resize(static_cast<size_t>(std::min<int64_t>(size, limit.bytes) + 1));
  size_t have = 0;
  for (;;) {
    if (have == data.size()) {
      if (static_cast<int64_t>(have) > limit.bytes) {
        data.clear();
        return TooLong("more than " + std::to_string(limit.bytes) + " bytes", limit);
      }
      // Doubles but stops one past the limit: with a limit of 100, 11 grows to 22, 44, 88 and then
      // 101. Filling all 101 proves the file too long.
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

// On failure `data` is as it was when the file is refused before reading, and empty when the
// reading itself fails.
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
  // The path may name another file by now, so kind and size are taken again from the open file
  // itself.
  if (::fstat(fd.fd, &st) != 0) return fail("read", Why());
  if (!S_ISREG(st.st_mode)) return fail("read", NotRegular(st.st_mode));
  const std::string why = ReadToEnd(fd.fd, st.st_size, limit, data);
  return why.empty() || fail("read", why);
}

// A directory that cannot be opened gives an empty list, just as an empty one does.
std::vector<std::string> Names(int dirfd) {
  std::vector<std::string> names;
  // Opened afresh because closedir closes the descriptor it was given, and `dirfd` belongs to the
  // caller; a duplicate would share its read position.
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
  return ::fstatat(dirfd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISDIR(st.st_mode);
}

bool IsRegularAt(int dirfd, const std::string& name) {
  struct stat st {};
  return ::fstatat(dirfd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(st.st_mode);
}

// A negative `dirfd`, such as a failed OpenDirAt returns, counts as holding nothing.
bool ExistsAt(int dirfd, const std::string& name) {
  struct stat st {};
  return dirfd >= 0 && ::fstatat(dirfd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0;
}

// The caller owns the descriptor. A symbolic link as the last part of `name` is refused, and
// failure gives -1 with errno set.
int OpenDirAt(int at, const std::string& name) {
  return ::openat(at, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
}

// Empty means no objection, also when the path cannot be looked at: a missing file is fine, and
// other errors show up when the caller opens or looks again.
std::string OutputFileFault(const std::string& path) {
  struct stat st {};
  if (::lstat(path.c_str(), &st) != 0 || S_ISREG(st.st_mode)) return "";
  const std::string shown = EscapeBytes(path);
  if (S_ISLNK(st.st_mode)) {
    std::string target(4096, '\0');
    const ssize_t n = ::readlink(path.c_str(), target.data(), target.size());
    // readlink adds no terminating zero, so its count sets the length; after a failure the target
    // is empty and left out of the message.
    target.resize(n > 0 ? static_cast<size_t>(n) : 0);
    struct stat to {};
    const bool dangling = ::stat(path.c_str(), &to) != 0;
    return shown + " is a symbolic link" +
           (target.empty() ? std::string() : " (to " + EscapeBytes(target) + ")") +
           (dangling ? ", which names nothing" : "") +
           "; it is not written through or replaced: name the file itself, or remove the link";
  }
  return shown + " is " + KindOf(st.st_mode) + ", not a regular file; nothing was written to it";
}

std::string KeepOwnership(int fd, const std::string& oldpath, const struct stat& old) {
  struct stat now {};
  if (::fstat(fd, &now) != 0) return Why();
  // Skipped when both already match, so that replacing one's own file needs no privilege.
  if ((now.st_uid != old.st_uid || now.st_gid != old.st_gid) &&
      ::fchown(fd, old.st_uid, old.st_gid) != 0) {
    return "cannot give it the owner and group of the one it replaces (" + OwnerWords(old) +
           "): " + Why();
  }
  // After the owner: changing it clears the set-user and set-group bits.
  if (::fchmod(fd, old.st_mode & 07777) != 0) {
    return "cannot give it the mode of the one it replaces: " + Why();
  }
  // After the mode, because under an access ACL the mode's group bits are the ACL's mask, which
  // the copied ACL brings with it. Only directories have a default ACL.
  const char* acls[] = {"system.posix_acl_access", "system.posix_acl_default"};
  for (const char* name : acls) {
    if (name == acls[1] && !S_ISDIR(old.st_mode)) break;
    std::string value(65536, '\0');
    const ssize_t n = ::lgetxattr(oldpath.c_str(), name, value.data(), value.size());
    if (n < 0) {
      if (errno == ENODATA || errno == ENOTSUP) continue;  // none to keep
      return std::string("cannot read the ACL of the one it replaces: ") + Why();
    }
    if (::fsetxattr(fd, name, value.data(), static_cast<size_t>(n), 0) != 0) {
      return std::string("cannot give it the ACL of the one it replaces: ") + Why();
    }
  }
  return "";
}

namespace {

constexpr std::string_view kTemporaryTag = ".volantis-edition-";
// For base "a.ved" and checksum 42 a name reads ".a.ved.volantis-edition-0000002a-Xy12Zq".
// TemporaryName builds this layout and TemporaryCrc parses it, so they must change together.
constexpr size_t kHexDigits = 8, kRandomChars = 6;

bool Alnum(unsigned char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
}

// Six random letters and digits, as mkstemp takes them.
std::string RandomChars() {
  static const char kChars[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
  unsigned char bytes[kRandomChars] = {};
  // Without system randomness, process number and time must do: a clash is caught anyway, as
  // creating or linking a name that exists fails.
  if (::getentropy(bytes, sizeof bytes) != 0) {
    const uint64_t t =
        static_cast<uint64_t>(::getpid()) * 2654435761u ^ static_cast<uint64_t>(::time(nullptr));
    for (size_t i = 0; i < kRandomChars; ++i) bytes[i] = static_cast<unsigned char>(t >> (i * 8));
  }
  std::string out;
  // The array's terminating zero is left out, giving 62 characters: byte 200 picks index 14, "o".
  for (unsigned char b : bytes) out += kChars[b % (sizeof kChars - 1)];
  return out;
}

// The CRC-32 a temporary's name gives, or false when `name` is not one of
// `base`'s.
bool TemporaryCrc(const std::string& name, const std::string& base, uint32_t* crc) {
  const std::string prefix = "." + base + std::string(kTemporaryTag);
  // The exact length is tested first, which keeps the later indexing within the name.
  if (name.size() != prefix.size() + kHexDigits + 1 + kRandomChars || !name.starts_with(prefix) ||
      name[prefix.size() + kHexDigits] != '-') {
    return false;
  }
  uint32_t v = 0;
  for (size_t i = prefix.size(); i < prefix.size() + kHexDigits; ++i) {
    const char c = name[i];
    // Lower case only, as "%08x" writes it.
    const int d = c >= '0' && c <= '9' ? c - '0' : c >= 'a' && c <= 'f' ? c - 'a' + 10 : -1;
    if (d < 0) return false;
    v = v << 4 | static_cast<uint32_t>(d);
  }
  for (size_t i = name.size() - kRandomChars; i < name.size(); ++i) {
    if (!Alnum(static_cast<unsigned char>(name[i]))) return false;
  }
  *crc = v;
  return true;
}

// The open file `fd` under a name in `dirfd`, with no moment at which the
// name holds less than the whole file.
bool NameOpenFile(int fd, int dirfd, const std::string& name) {
  if (::linkat(fd, "", dirfd, name.c_str(), AT_EMPTY_PATH) == 0) return true;
  // Other errors, such as a name already taken, are final; the way through /proc would only meet
  // them again.
  if (errno != ENOENT && errno != EPERM) return false;
  // Without the capability that AT_EMPTY_PATH asks for: the same file
  // through /proc.
  const std::string self = "/proc/self/fd/" + std::to_string(fd);
  return ::linkat(AT_FDCWD, self.c_str(), dirfd, name.c_str(), AT_SYMLINK_FOLLOW) == 0;
}

}  // namespace

// The random part differs at each call, so a caller must keep the name it got.
std::string TemporaryName(const std::string& base, std::string_view data) {
  char hex[16];
  std::snprintf(hex, sizeof hex, "%08x", ContentHash(data));
  return "." + base + std::string(kTemporaryTag) + hex + "-" + RandomChars();
}

// True only for a regular file of this user, not locked by a running writer, whose contents match
// the checksum in its name. Anything else is left alone, including a file cut short.
bool IsOwnTemporary(int dirfd, const std::string& name, const std::string& base) {
  uint32_t crc = 0;
  if (!TemporaryCrc(name, base, &crc)) return false;
  Fd fd(::openat(dirfd, name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
  struct stat st {};
  if (fd.fd < 0 || ::fstat(fd.fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_uid != ::geteuid() ||
      ::flock(fd.fd, LOCK_EX | LOCK_NB) != 0) {
    return false;
  }
  std::string data;
  // Its own size is the limit, so a file that has grown since is refused.
  const FileLimit any{st.st_size, "its size when it was looked at"};
  return ReadToEnd(fd.fd, st.st_size, any, data).empty() && ContentHash(data) == crc;
}

void ClearOldTemporaries(int dirfd, const std::string& base) {
  // The names are all gathered first, so deleting does not disturb the reading of the directory.
  for (const auto& n : Names(dirfd)) {
    if (IsOwnTemporary(dirfd, n, base)) ::unlinkat(dirfd, n.c_str(), 0);
  }
}

std::string InDir(std::string_view dir, std::string_view name) {
  std::string path(dir);
  // "a" and "b" give "a/b", "a/" and "b" give the same, and an empty directory gives "b".
  if (!path.empty() && path.back() != '/') path += '/';
  return path.append(name);
}

bool ReplaceFile(const std::string& path, std::string_view data, std::string& error) {
  const std::string shown = EscapeBytes(path);
  error = OutputFileFault(path);
  if (!error.empty()) return false;
  const auto slash = path.find_last_of('/');
  // "x" splits into "." and "x", "/x" into "/" and "x", "a/b/x" into "a/b" and "x".
  const std::string dir = slash == std::string::npos ? "."
                          : slash == 0               ? "/"
                                                     : path.substr(0, slash);
  const std::string base = slash == std::string::npos ? path : path.substr(slash + 1);
  auto fail = [&](const std::string& why) {
    error = "cannot write " + shown + ": " + why;
    return false;
  };
  // Temporary and final name are both taken relative to this one descriptor, so they stay in one
  // directory, as an atomic rename needs, even if its path changes meanwhile.
  Fd d(::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (d.fd < 0) return fail(Why());
  // What it replaces: its owner, group, mode and ACL go to the new file.
  struct stat st {};
  const bool replaces = ::fstatat(d.fd, base.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0;
  if (!replaces && errno != ENOENT) return fail(Why());
  if (replaces && !S_ISREG(st.st_mode)) {
    error = OutputFileFault(path);  // something else took its place
    return false;
  }
  ClearOldTemporaries(d.fd, base);
  // A file of no name while it is written, where the file system has
  // them: a run killed meanwhile leaves nothing.
  Fd fd(::openat(d.fd, ".", O_TMPFILE | O_WRONLY | O_CLOEXEC, 0600));
  const std::string tmp = TemporaryName(base, data);
  const bool unnamed = fd.fd >= 0;
  if (!unnamed) {
    fd.fd = ::openat(d.fd, tmp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd.fd < 0) return fail(Why());
  }
  ::flock(fd.fd, LOCK_EX);  // held until it has its place
  // Whether a temporary name exists that a failure must remove.
  bool named = !unnamed;
  auto abandon = [&](const std::string& why) {
    if (named) ::unlinkat(d.fd, tmp.c_str(), 0);
    return fail(why + "; it is unchanged");
  };
  std::string why;
  if (replaces) {
    why = KeepOwnership(fd.fd, path, st);
  } else {
    // The mask can only be read by setting it, so it is put back at once. fchmod ignores it, hence
    // the explicit masking: 022 gives 0644.
    const mode_t mask = ::umask(0);
    ::umask(mask);
    if (::fchmod(fd.fd, 0666 & ~mask) != 0) why = Why();
  }
  if (!why.empty()) return abandon(why);
  if (!WriteAll(fd.fd, data)) return abandon(Why());
  if (unnamed) {
    // linkat cannot replace a file, so the unnamed file first gets the temporary name, which the
    // rename then moves over the old one.
    if (!NameOpenFile(fd.fd, d.fd, tmp)) return abandon(Why());
    named = true;
  }
  // Looked at again just before: what took the path's place meanwhile is
  // not replaced either.
  why = OutputFileFault(path);
  if (!why.empty()) {
    if (named) ::unlinkat(d.fd, tmp.c_str(), 0);
    error = why;
    return false;
  }
  if (::renameat(d.fd, tmp.c_str(), d.fd, base.c_str()) != 0) return abandon(Why());
  named = false;
  // The path already holds the new file, so this failure must not say it is unchanged. The
  // directory is synced next to put the rename itself on disk; that result is not looked at.
  if (!fd.Close()) return fail(Why());
  ::fsync(d.fd);
  return true;
}

}  // namespace vol::edition

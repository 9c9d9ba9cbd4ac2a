#include "edition/outdir.h"

#include <dirent.h>
#include <fcntl.h>
#include <stdio.h>  // renameat2, RENAME_EXCHANGE, RENAME_NOREPLACE
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "edition/text.h"

namespace vol::edition {
namespace {

std::string Why() { return std::strerror(errno); }

struct Fd {
  int fd = -1;
  Fd() = default;
  explicit Fd(int f) : fd(f) {}
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;
  ~Fd() {
    if (fd >= 0) ::close(fd);
  }
};

int OpenDir(int at, const std::string& name) {
  return ::openat(at, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
}

// The names in a directory, without "." and "..".
std::vector<std::string> Names(int dirfd) {
  std::vector<std::string> names;
  int fd = ::openat(dirfd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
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

bool IsDir(int dirfd, const std::string& name) {
  struct stat st {};
  return ::fstatat(dirfd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISDIR(st.st_mode);
}

bool Exists(int dirfd, const std::string& name) {
  struct stat st {};
  return dirfd >= 0 && ::fstatat(dirfd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0;
}

bool IsOutput(const std::string& n, const std::vector<OutputFile>& files) {
  for (const auto& f : files) {
    if (f.name == n) return true;
  }
  return false;
}

// A temporary file of an older version of this tool: ".NAME.tmp.PID".
bool OldTemporary(const std::string& n, const std::vector<OutputFile>& files) {
  for (const auto& f : files) {
    const std::string p = "." + f.name + ".tmp.";
    if (n.size() > p.size() && n.starts_with(p) &&
        n.find_first_not_of("0123456789", p.size()) == std::string::npos) {
      return true;
    }
  }
  return false;
}

bool WriteWhole(int dirfd, const std::string& name, const std::string& data, std::string& why) {
  Fd fd(::openat(dirfd, name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644));
  if (fd.fd < 0) {
    why = Why();
    return false;
  }
  size_t done = 0;
  while (done < data.size()) {
    ssize_t w = ::write(fd.fd, data.data() + done, data.size() - done);
    if (w < 0) {
      if (errno == EINTR) continue;
      why = Why();
      return false;
    }
    done += static_cast<size_t>(w);
  }
  if (::fsync(fd.fd) != 0 && errno != EINVAL) {
    why = Why();
    return false;
  }
  int f = fd.fd;
  fd.fd = -1;
  if (::close(f) != 0) {
    why = Why();
    return false;
  }
  return true;
}

// Empties the sibling directory `name` and removes it. The edition's own
// files and whatever OUTDIR holds under the same name go; any other entry
// (a file or directory of the user's that the switch took out of OUTDIR)
// is moved back into OUTDIR. True when the directory is gone.
bool Dissolve(int parentfd, const std::string& name, int outfd,
              const std::vector<OutputFile>& files) {
  Fd d(OpenDir(parentfd, name));
  if (d.fd < 0) return false;
  for (const auto& n : Names(d.fd)) {
    const bool ours = IsOutput(n, files) || OldTemporary(n, files);
    if (!ours && !Exists(outfd, n) && outfd >= 0 &&
        ::renameat2(d.fd, n.c_str(), outfd, n.c_str(), RENAME_NOREPLACE) == 0) {
      continue;
    }
    if (ours || Exists(outfd, n)) {
      ::unlinkat(d.fd, n.c_str(), IsDir(d.fd, n) ? AT_REMOVEDIR : 0);  // a directory only if empty
    }
  }
  return ::unlinkat(parentfd, name.c_str(), AT_REMOVEDIR) == 0;
}

}  // namespace

WriteResult WriteFileSet(const std::string& outdir_arg, const std::vector<OutputFile>& files) {
  WriteResult r;
  const std::string shown = Printable(outdir_arg);
  auto fail = [&](const std::string& why) {
    r.error = why;
    return r;
  };
  auto unusable = [&](const std::string& why) {
    return fail("cannot use the output directory " + shown + ": " + why);
  };

  // Where OUTDIR is: its parent directory and its own name there.
  std::string outdir = outdir_arg;
  while (outdir.size() > 1 && outdir.back() == '/') outdir.pop_back();
  struct stat st {};
  const bool exists = ::stat(outdir.c_str(), &st) == 0;
  if (!exists && errno != ENOENT) return unusable(Why());
  if (exists && !S_ISDIR(st.st_mode)) return unusable("not a directory");
  std::string parent, base;
  if (exists) {
    char* real = ::realpath(outdir.c_str(), nullptr);  // through symbolic links
    if (real == nullptr) return unusable(Why());
    const std::string full = real;
    std::free(real);
    if (full == "/") return unusable("the root directory cannot be replaced");
    const size_t slash = full.rfind('/');
    parent = slash == 0 ? "/" : full.substr(0, slash);
    base = full.substr(slash + 1);
  } else {
    struct stat lst {};
    if (::lstat(outdir.c_str(), &lst) == 0) return unusable("a symbolic link to nothing");
    const size_t slash = outdir.rfind('/');
    parent = slash == std::string::npos ? "." : slash == 0 ? "/" : outdir.substr(0, slash);
    base = slash == std::string::npos ? outdir : outdir.substr(slash + 1);
  }
  Fd pfd(::open(parent.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (pfd.fd < 0) return unusable(Why());
  // One build beside OUTDIR at a time; the lock ends with the process.
  if (::flock(pfd.fd, LOCK_EX) != 0) return unusable(Why());
  Fd ofd;
  if (exists) {
    ofd.fd = OpenDir(pfd.fd, base);
    if (ofd.fd < 0) return unusable(Why());
  }

  // Leftovers of earlier runs that were killed; those that hold what cannot
  // go back into OUTDIR stay, and the user is told.
  std::vector<std::string> kept;
  const std::string prefix = "." + base + kStagingTag;
  for (const auto& n : Names(pfd.fd)) {
    // Exactly the prefix and mkdtemp's six characters: not the leftovers of
    // an OUTDIR whose own name begins like this one's.
    const bool ours = n.size() == prefix.size() + 6 && n.starts_with(prefix) &&
                      n.find('.', prefix.size()) == std::string::npos;
    if (ours && IsDir(pfd.fd, n) && !Dissolve(pfd.fd, n, ofd.fd, files)) {
      kept.push_back((parent == "/" ? "" : parent) + "/" + n);
    }
  }

  // What OUTDIR holds besides the edition's files is carried over.
  std::vector<std::string> carried;
  if (exists) {
    for (const auto& n : Names(ofd.fd)) {
      if (IsOutput(n, files)) {
        if (IsDir(ofd.fd, n)) {
          return fail(shown + "/" + Printable(n) +
                      " is a directory, where build writes a file; move it away");
        }
      } else if (!OldTemporary(n, files) && !IsDir(ofd.fd, n)) {
        carried.push_back(n);
      }
    }
  }

  // The new directory beside OUTDIR, filled completely.
  std::string templ = (parent == "/" ? "" : parent) + "/" + prefix + "XXXXXX";
  if (::mkdtemp(templ.data()) == nullptr) {
    return unusable("cannot create a directory beside it: " + Why());
  }
  const std::string stage = templ.substr(templ.rfind('/') + 1);
  auto abandon = [&](const std::string& why) {
    Dissolve(pfd.fd, stage, ofd.fd, files);
    return fail(why);
  };
  Fd sfd(OpenDir(pfd.fd, stage));
  if (sfd.fd < 0) return abandon("cannot open " + Printable(templ) + ": " + Why());
  mode_t mode = st.st_mode & 07777;
  if (!exists) {
    const mode_t mask = ::umask(0);
    ::umask(mask);
    mode = 0777 & ~mask;
  }
  if (::fchmod(sfd.fd, mode) != 0) {
    return abandon("cannot set the mode of " + Printable(templ) + ": " + Why());
  }
  for (const auto& f : files) {
    std::string why;
    if (!WriteWhole(sfd.fd, f.name, *f.bytes, why)) {
      return abandon("cannot write " + Printable(f.name) + " for " + shown + ": " + why);
    }
  }
  for (const auto& n : carried) {
    if (::linkat(ofd.fd, n.c_str(), sfd.fd, n.c_str(), 0) != 0) {
      return abandon("cannot carry " + shown + "/" + Printable(n) +
                     " over to the new files (a hard link fails: " + Why() + ")");
    }
  }
  if (::fsync(sfd.fd) != 0 && errno != EINVAL) {
    return abandon("cannot write the new directory " + Printable(templ) + ": " + Why());
  }

  // A shell that works in OUTDIR stays in the previous directory.
  struct stat here {};
  const bool working_in_it =
      exists && ::stat(".", &here) == 0 && here.st_dev == st.st_dev && here.st_ino == st.st_ino;

  // The one step: the complete directory takes OUTDIR's place.
  const int rc = ::renameat2(pfd.fd, stage.c_str(), pfd.fd, base.c_str(),
                             exists ? RENAME_EXCHANGE : RENAME_NOREPLACE);
  if (rc != 0) {
    const std::string why = errno == EINVAL || errno == ENOSYS
                                ? "its file system cannot exchange two directories in one step"
                                : Why();
    return abandon("cannot put the new files in place of " + shown + ": " + why);
  }
  r.ok = r.changed = true;
  ::fsync(pfd.fd);
  if (exists) {
    // The previous directory, now at the sibling's name: its own files go,
    // the user's directories (and anything added meanwhile) move over.
    Fd nfd(OpenDir(pfd.fd, base));
    if (!Dissolve(pfd.fd, stage, nfd.fd, files)) {
      r.note = "the previous directory is kept as " + Printable(templ) +
               "; look through it and remove it";
    }
  }
  if (working_in_it && r.note.empty()) {
    r.note =
        "it is a new directory, so a shell working in it sees the new files only "
        "after changing into it again (cd \"$PWD\")";
  }
  for (const auto& k : kept) {
    r.note += (r.note.empty() ? "" : "; ") +
              std::string("a directory that an earlier build left is kept as ") + Printable(k) +
              ", with what could not go back into " + shown + "; look through it and remove it";
  }
  return r;
}

}  // namespace vol::edition

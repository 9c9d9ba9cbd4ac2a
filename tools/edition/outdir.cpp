#include "edition/outdir.h"

#include <fcntl.h>
#include <stdio.h>  // renameat2, RENAME_EXCHANGE, RENAME_NOREPLACE
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <map>
#include <unordered_set>

#include "edition/file_io.h"
#include "edition/text.h"

namespace vol::edition {
namespace {

// The names of the set's files.
using NameSet = std::unordered_set<std::string>;

bool IsOutput(const std::string& n, const NameSet& files) { return files.contains(n); }

// A temporary file of an older version of this tool: ".NAME.tmp.PID"
// (those versions wrote the tables' C++ source into every OUTDIR too).
bool OldTemporary(const std::string& n, const NameSet& files) {
  const size_t mark = n.rfind(".tmp.");
  if (!n.starts_with('.') || mark == std::string::npos || mark < 2 || n.size() == mark + 5 ||
      n.find_first_not_of("0123456789", mark + 5) != std::string::npos) {
    return false;
  }
  const std::string name = n.substr(1, mark - 1);
  return name == "builtin_tables.cpp" || files.contains(name);
}

mode_t Kind(const std::string& path) {
  struct stat st {};
  return ::lstat(path.c_str(), &st) == 0 ? st.st_mode & S_IFMT : 0;
}

std::string NotADirectory(mode_t m) {
  return S_ISREG(m) ? "not a directory" : KindOf(m) + ", not a directory";
}

// Empties the sibling directory `name` and removes it. The edition's own
// files and whatever OUTDIR holds under the same name go; any other entry
// (a file or directory of the user's that the switch took out of OUTDIR)
// is moved back into OUTDIR. True when the directory is gone.
bool Dissolve(int parentfd, const std::string& name, int outfd, const NameSet& files) {
  Fd d(OpenDirAt(parentfd, name));
  if (d.fd < 0) return false;
  const std::vector<std::string> names = Names(d.fd);
  // The user's entries first, so that they are out of sight for as short
  // a time as can be.
  for (const auto& n : names) {
    const bool ours = IsOutput(n, files) || OldTemporary(n, files);
    if (!ours && !ExistsAt(outfd, n) && outfd >= 0) {
      ::renameat2(d.fd, n.c_str(), outfd, n.c_str(), RENAME_NOREPLACE);
    }
  }
  for (const auto& n : names) {
    const bool ours = IsOutput(n, files) || OldTemporary(n, files);
    if (ExistsAt(d.fd, n) && (ours || ExistsAt(outfd, n))) {
      ::unlinkat(d.fd, n.c_str(),
                 IsDirAt(d.fd, n) ? AT_REMOVEDIR : 0);  // a directory only if empty
    }
  }
  return ::unlinkat(parentfd, name.c_str(), AT_REMOVEDIR) == 0;
}

}  // namespace

// One run of a FileSetWriter, step by step; each step returns false after
// setting the result's error.
class SetWriter {
 public:
  explicit SetWriter(const std::string& outdir) : arg_(outdir), shown_(EscapeBytes(outdir)) {}
  ~SetWriter() {
    if (begun_ && !done_) Abandon(r_.error);
  }

  bool Add(const std::string& name, std::string_view bytes) {
    if (!Begin()) return false;
    if (name.empty() || name == "." || name == ".." || name.find('/') != std::string::npos ||
        !files_.insert(name).second) {
      return Abandon("cannot write " + EscapeBytes(name) + " for " + shown_ +
                     ": not a new plain file name");
    }
    const std::string why = WriteOne(sfd_.fd, name, bytes);
    if (!why.empty()) {
      return Abandon("cannot write " + EscapeBytes(name) + " for " + shown_ + ": " + why);
    }
    return true;
  }

  bool Append(const std::string& name, std::string_view bytes) {
    if (!Begin()) return false;
    auto [at, fresh] = open_.try_emplace(name);
    if (fresh) {
      const std::string why = name.empty() || name == "." || name == ".." ||
                                      name.find('/') != std::string::npos ||
                                      !files_.insert(name).second
                                  ? "not a new plain file name"
                                  : OpenOne(sfd_.fd, name, at->second.fd);
      if (!why.empty()) {
        open_.erase(at);
        return Abandon("cannot write " + EscapeBytes(name) + " for " + shown_ + ": " + why);
      }
    }
    // Small pieces (a contact card each) gather into writes of kAppendBuffer.
    Appended& file = at->second;
    if (file.pending.size() + bytes.size() <= kAppendBuffer) {
      file.pending.append(bytes);
      return true;
    }
    if (!WriteOut(file.fd.fd, file.pending) || !WriteOut(file.fd.fd, bytes)) {
      return Abandon("cannot write " + EscapeBytes(name) + " for " + shown_ + ": " + Why());
    }
    file.pending.clear();
    return true;
  }

  void Drop(const std::string& name) { dropped_.insert(name); }

  bool End(const std::string& name) {
    if (!Begin()) return false;
    const auto at = open_.find(name);
    if (at == open_.end()) return true;
    const bool closed = WriteOut(at->second.fd.fd, at->second.pending) && at->second.fd.Close();
    open_.erase(at);
    if (!closed) {
      return Abandon("cannot write " + EscapeBytes(name) + " for " + shown_ + ": " + Why());
    }
    return true;
  }

  WriteResult Commit() {
    if (Begin() && CloseAppended() && ClearLeftovers() && ListCarried() && Carry() && Switch())
      Finish();
    done_ = true;
    return r_;
  }

  const std::string& error() const { return r_.error; }

 private:
  // The first call locates OUTDIR, locks its parent and makes the new
  // directory; a failure stays.
  bool Begin() {
    if (!begun_) {
      begun_ = true;
      ok_ = Locate() && Open() && Stage();
    }
    return ok_ && !done_;
  }

  bool Fail(const std::string& why) {
    r_.error = why;
    return false;
  }
  bool Unusable(const std::string& why) {
    return Fail("cannot use the output directory " + shown_ + ": " + why);
  }
  // Removes the sibling directory of a step that failed.
  bool Abandon(const std::string& why) {
    ok_ = false;
    open_.clear();
    sfd_.Close();
    if (!stage_.empty()) Dissolve(pfd_.fd, stage_, ofd_.fd, files_);
    stage_.clear();
    return Fail(why);
  }

  // Where OUTDIR is: its parent directory and its own name there.
  bool Locate() {
    std::string outdir = arg_;
    while (outdir.size() > 1 && outdir.back() == '/') outdir.pop_back();
    // What is there itself: a symbolic link is not followed, nor replaced.
    std::string fault = S_ISLNK(Kind(outdir)) ? OutputFileFault(outdir) : "";
    if (!fault.empty()) {
      const size_t at = fault.rfind("the file itself");
      if (at != std::string::npos) fault.replace(at, 15, "the directory itself");
      return Fail(fault);
    }
    exists_ = ::stat(outdir.c_str(), &st_) == 0;
    if (!exists_ && errno != ENOENT) return Unusable(Why());
    if (exists_ && !S_ISDIR(st_.st_mode)) return Unusable(NotADirectory(st_.st_mode));
    if (exists_) {
      char* real = ::realpath(outdir.c_str(), nullptr);  // through symbolic links
      if (real == nullptr) return Unusable(Why());
      const std::string full = real;
      std::free(real);
      if (full == "/") return Unusable("the root directory cannot be replaced");
      const size_t slash = full.rfind('/');
      parent_ = slash == 0 ? "/" : full.substr(0, slash);
      base_ = full.substr(slash + 1);
    } else {
      const size_t slash = outdir.rfind('/');
      parent_ = slash == std::string::npos ? "." : slash == 0 ? "/" : outdir.substr(0, slash);
      base_ = slash == std::string::npos ? outdir : outdir.substr(slash + 1);
    }
    return true;
  }

  bool Open() {
    pfd_.fd = ::open(parent_.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (pfd_.fd < 0) return Unusable(Why());
    // One build beside OUTDIR at a time; the lock ends with the process.
    if (::flock(pfd_.fd, LOCK_EX) != 0) return Unusable(Why());
    if (exists_) {
      ofd_.fd = OpenDirAt(pfd_.fd, base_);
      if (ofd_.fd < 0) return Unusable(Why());
    }
    return true;
  }

  // Leftovers of earlier runs that were killed; those that hold what cannot
  // go back into OUTDIR stay, and the user is told.
  bool ClearLeftovers() {
    const std::string prefix = "." + base_ + kStagingTag;
    for (const auto& n : Names(pfd_.fd)) {
      // Exactly the prefix and mkdtemp's six characters: not the leftovers
      // of an OUTDIR whose own name begins like this one's.
      // And this user's: another's directory of that name is not this
      // tool's leftover (nor one this user could clear).
      struct stat st {};
      const bool ours = n.size() == prefix.size() + 6 && n.starts_with(prefix) &&
                        n.find('.', prefix.size()) == std::string::npos && n != stage_ &&
                        ::fstatat(pfd_.fd, n.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 &&
                        S_ISDIR(st.st_mode) && st.st_uid == ::geteuid();
      if (ours && !Dissolve(pfd_.fd, n, ofd_.fd, files_)) {
        kept_.push_back(InParent(n));
      }
    }
    return true;
  }

  // What OUTDIR holds besides the edition's files is carried over.
  bool ListCarried() {
    if (!exists_) return true;
    for (const auto& n : Names(ofd_.fd)) {
      if (IsOutput(n, files_)) {
        // Replaced only by what it is: a file. A directory, a link or a
        // special file under an output's name stays, and nothing is written.
        struct stat st {};
        if (::fstatat(ofd_.fd, n.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 && !S_ISREG(st.st_mode)) {
          return Abandon(shown_ + "/" + EscapeBytes(n) + " is " + KindOf(st.st_mode) +
                         ", where a file of that name is written; move it away");
        }
      } else if (dropped_.contains(n) && IsRegularAt(ofd_.fd, n)) {
        r_.dropped.push_back(n);
      } else if (!OldTemporary(n, files_) && !IsDirAt(ofd_.fd, n)) {
        carried_.push_back(n);
      }
    }
    return true;
  }

  // The new directory beside OUTDIR, which the files go into.
  bool Stage() {
    std::string templ = InParent("." + base_ + kStagingTag + "XXXXXX");
    if (::mkdtemp(templ.data()) == nullptr) {
      return Unusable("cannot create a directory beside it: " + Why());
    }
    stage_path_ = templ;
    stage_ = templ.substr(templ.rfind('/') + 1);
    sfd_.fd = OpenDirAt(pfd_.fd, stage_);
    if (sfd_.fd < 0) return Abandon("cannot open " + EscapeBytes(templ) + ": " + Why());
    // The directory that takes OUTDIR's place has its owner, group, mode
    // and ACLs, or the build does not go on.
    if (exists_) {
      const std::string why = KeepOwnership(sfd_.fd, InParent(base_), st_);
      if (!why.empty()) {
        return Abandon("cannot put a new directory in place of " + shown_ + ": " + why);
      }
    } else {
      const mode_t mask = ::umask(0);
      ::umask(mask);
      if (::fchmod(sfd_.fd, 0777 & ~mask) != 0) {
        return Abandon("cannot set the mode of " + EscapeBytes(templ) + ": " + Why());
      }
    }
    return true;
  }

  // What OUTDIR holds besides the set goes into the new directory too, which
  // is then complete.
  bool Carry() {
    for (const auto& n : carried_) {
      if (::linkat(ofd_.fd, n.c_str(), sfd_.fd, n.c_str(), 0) != 0) {
        return Abandon("cannot carry " + shown_ + "/" + EscapeBytes(n) +
                       " over to the new files (a hard link fails: " + Why() + ")");
      }
    }
    // Every file of the set and the directory on the disk, in one call, so
    // that the switch never shows a file whose bytes are not there yet.
    if (::syncfs(sfd_.fd) != 0 || (::fsync(sfd_.fd) != 0 && errno != EINVAL)) {
      return Abandon("cannot write the new directory " + EscapeBytes(stage_path_) + ": " + Why());
    }
    sfd_.Close();
    return true;
  }

  // Closes the files Append wrote to.
  bool CloseAppended() {
    while (!open_.empty()) {
      if (!End(open_.begin()->first)) return false;
    }
    return true;
  }

  // Writes the file `name` into the new directory. "" or why not.
  std::string WriteOne(int sfd, const std::string& name, std::string_view bytes) {
    Fd fd;
    std::string why = OpenOne(sfd, name, fd);
    if (!why.empty()) return why;
    // The set is flushed to the disk as a whole before the switch.
    if (!WriteOut(fd.fd, bytes) || !fd.Close()) return Why();
    return "";
  }

  // Creates the file `name` in the new directory; a file of OUTDIR that it
  // replaces gives it its owner, group, mode and ACL. "" or why not.
  std::string OpenOne(int sfd, const std::string& name, Fd& fd) {
    struct stat old {};
    const bool replaces = ofd_.fd >= 0 &&
                          ::fstatat(ofd_.fd, name.c_str(), &old, AT_SYMLINK_NOFOLLOW) == 0 &&
                          S_ISREG(old.st_mode);
    fd.fd = ::openat(sfd, name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
    if (fd.fd < 0) return Why();
    if (replaces) {
      const std::string why = KeepOwnership(fd.fd, InParent(base_) + "/" + name, old);
      if (!why.empty()) return why;
    }
    return "";
  }

  // The one step: the complete directory takes OUTDIR's place.
  bool Switch() {
    // A shell that works in OUTDIR stays in the previous directory.
    struct stat here {};
    working_in_it_ = exists_ && ::stat(".", &here) == 0 && here.st_dev == st_.st_dev &&
                     here.st_ino == st_.st_ino;
    const int rc = ::renameat2(pfd_.fd, stage_.c_str(), pfd_.fd, base_.c_str(),
                               exists_ ? RENAME_EXCHANGE : RENAME_NOREPLACE);
    if (rc != 0) {
      const std::string why = errno == EINVAL || errno == ENOSYS
                                  ? "its file system cannot exchange two directories in one step"
                                  : Why();
      return Abandon("cannot put the new files in place of " + shown_ + ": " + why);
    }
    r_.ok = r_.changed = true;
    return true;
  }

  // The previous directory, now at the sibling's name: its own files go,
  // the user's directories (and anything added meanwhile) move over; and
  // what is left for the user to do.
  void Finish() {
    if (exists_) {
      Fd nfd(OpenDirAt(pfd_.fd, base_));
      // The files Drop kept out go with the previous directory.
      NameSet gone = files_;
      gone.insert(r_.dropped.begin(), r_.dropped.end());
      if (!Dissolve(pfd_.fd, stage_, nfd.fd, gone)) {
        r_.note = "the previous directory is kept as " + EscapeBytes(stage_path_) +
                  "; look through it and remove it";
      }
    }
    ::fsync(pfd_.fd);
    if (working_in_it_ && r_.note.empty()) {
      r_.note =
          "it is a new directory, so a shell working in it sees the new files only "
          "after changing into it again (cd \"$PWD\")";
    }
    for (const auto& k : kept_) {
      r_.note += (r_.note.empty() ? "" : "; ") +
                 std::string("a directory that an earlier build left is kept as ") +
                 EscapeBytes(k) + ", with what could not go back into " + shown_ +
                 "; look through it and remove it";
    }
  }

  std::string InParent(const std::string& name) const {
    return (parent_ == "/" ? "" : parent_) + "/" + name;
  }

  const std::string arg_, shown_;
  NameSet files_;
  bool begun_ = false, ok_ = false, done_ = false;
  WriteResult r_;
  struct stat st_ {};
  bool exists_ = false, working_in_it_ = false;
  std::string parent_, base_;
  Fd pfd_, ofd_, sfd_;
  // A file Append writes to, and what it has not written yet.
  struct Appended {
    Fd fd;
    std::string pending;
  };
  static constexpr size_t kAppendBuffer = 64 * 1024;
  std::map<std::string, Appended> open_;  // the files Append writes to
  std::vector<std::string> kept_, carried_;
  NameSet dropped_;  // names of earlier sets' files that this one has not
  std::string stage_, stage_path_;
};

FileSetWriter::FileSetWriter(const std::string& outdir)
    : run_(std::make_unique<SetWriter>(outdir)) {}
FileSetWriter::~FileSetWriter() = default;

bool FileSetWriter::Add(const std::string& name, std::string_view bytes) {
  return run_->Add(name, bytes);
}
bool FileSetWriter::Append(const std::string& name, std::string_view bytes) {
  return run_->Append(name, bytes);
}
bool FileSetWriter::End(const std::string& name) { return run_->End(name); }
void FileSetWriter::Drop(const std::string& name) { run_->Drop(name); }
WriteResult FileSetWriter::Commit() { return run_->Commit(); }
const std::string& FileSetWriter::error() const { return run_->error(); }

std::vector<std::string> KilledRunLeftovers(const std::string& outdir) {
  std::vector<std::string> lines;
  std::string dir = outdir.empty() ? "." : outdir;
  while (dir.size() > 1 && dir.back() == '/') dir.pop_back();
  char* real = ::realpath(dir.c_str(), nullptr);
  if (real == nullptr) return lines;
  const std::string full = real;
  std::free(real);
  const size_t slash = full.rfind('/');
  if (full == "/" || slash == std::string::npos) return lines;
  const std::string parent = slash == 0 ? "/" : full.substr(0, slash);
  const std::string prefix = "." + full.substr(slash + 1) + kStagingTag;
  Fd pfd(::open(parent.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  Fd ofd(::open(full.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  // A run still writing beside it holds the lock: what it has there is
  // its own work in progress.
  if (pfd.fd < 0 || ofd.fd < 0 || ::flock(pfd.fd, LOCK_SH | LOCK_NB) != 0) return lines;
  for (const auto& n : Names(pfd.fd)) {
    if (n.size() != prefix.size() + 6 || !n.starts_with(prefix) || !IsDirAt(pfd.fd, n)) continue;
    Fd d(OpenDirAt(pfd.fd, n));
    std::string missing;
    // Only directories are ever out of OUTDIR: files are carried over as
    // links before the switch, and a run's own files are files.
    for (const auto& e : Names(d.fd)) {
      if (IsDirAt(d.fd, e) && !ExistsAt(ofd.fd, e)) {
        missing += (missing.empty() ? "" : ", ") + EscapeBytes(e);
      }
    }
    if (missing.empty()) continue;
    lines.push_back(EscapeBytes(dir) + ": a run that wrote it was killed before it moved " +
                    missing + " back into it from " +
                    EscapeBytes((parent == "/" ? "" : parent) + "/" + n) +
                    "; run it again, which moves them back, or move them back yourself");
  }
  return lines;
}

WriteResult WriteFileSet(const std::string& outdir, const std::vector<OutputFile>& files) {
  FileSetWriter w(outdir);
  for (const auto& f : files) {
    if (f.bytes == nullptr) {
      w.Drop(f.name);
    } else if (!w.Add(f.name, *f.bytes)) {
      break;
    }
  }
  return w.Commit();
}

}  // namespace vol::edition

// A fault injector for tests, loaded with LD_PRELOAD into the edition tool:
// it counts the calls that change files (creating, writing, syncing, owners,
// modes and ACLs, linking, renaming, removing) and makes the Nth one fail.
//
//   FAULT_AT=N        the call to fail, counted from 1 (unset: none)
//   FAULT_HOW=kill    the process is killed by SIGKILL at that call (default)
//   FAULT_HOW=EIO     that call fails with EIO
//   FAULT_MARK=PATH   a file created when the call has failed (not after a kill)
//
// Writes to standard output and error are not counted.
#include <dlfcn.h>
#include <fcntl.h>
#include <signal.h>
#include <stdarg.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace {

long g_calls = 0;

template <typename F>
F Next(const char* name) {
  return reinterpret_cast<F>(dlsym(RTLD_NEXT, name));
}

// True when this call is the one to fail (after a kill, nothing returns).
bool Fails() {
  const char* at = getenv("FAULT_AT");
  if (at == nullptr || ++g_calls != atol(at)) return false;
  const char* how = getenv("FAULT_HOW");
  if (how == nullptr || strcmp(how, "kill") == 0) kill(getpid(), SIGKILL);
  if (const char* mark = getenv("FAULT_MARK")) {
    int fd = Next<int (*)(const char*, int, mode_t)>("open")(mark, O_WRONLY | O_CREAT, 0644);
    if (fd >= 0) close(fd);
  }
  errno = EIO;
  return true;
}

// An open that makes a file: a named one, or one of no name (O_TMPFILE).
bool Creates(int flags) { return (flags & O_CREAT) || (flags & O_TMPFILE) == O_TMPFILE; }

}  // namespace

extern "C" {

int open(const char* path, int flags, ...) {
  va_list ap;
  va_start(ap, flags);
  mode_t mode = Creates(flags) ? va_arg(ap, mode_t) : 0;
  va_end(ap);
  if (Creates(flags) && Fails()) return -1;
  return Next<int (*)(const char*, int, mode_t)>("open")(path, flags, mode);
}
int open64(const char* path, int flags, ...) {
  va_list ap;
  va_start(ap, flags);
  mode_t mode = Creates(flags) ? va_arg(ap, mode_t) : 0;
  va_end(ap);
  if (Creates(flags) && Fails()) return -1;
  return Next<int (*)(const char*, int, mode_t)>("open64")(path, flags, mode);
}
int openat(int dir, const char* path, int flags, ...) {
  va_list ap;
  va_start(ap, flags);
  mode_t mode = Creates(flags) ? va_arg(ap, mode_t) : 0;
  va_end(ap);
  if (Creates(flags) && Fails()) return -1;
  return Next<int (*)(int, const char*, int, mode_t)>("openat")(dir, path, flags, mode);
}
int openat64(int dir, const char* path, int flags, ...) {
  va_list ap;
  va_start(ap, flags);
  mode_t mode = Creates(flags) ? va_arg(ap, mode_t) : 0;
  va_end(ap);
  if (Creates(flags) && Fails()) return -1;
  return Next<int (*)(int, const char*, int, mode_t)>("openat64")(dir, path, flags, mode);
}
ssize_t write(int fd, const void* buf, size_t n) {
  if (fd > 2 && Fails()) return -1;
  return Next<ssize_t (*)(int, const void*, size_t)>("write")(fd, buf, n);
}
int fsync(int fd) { return Fails() ? -1 : Next<int (*)(int)>("fsync")(fd); }
int syncfs(int fd) { return Fails() ? -1 : Next<int (*)(int)>("syncfs")(fd); }
int fchmod(int fd, mode_t m) { return Fails() ? -1 : Next<int (*)(int, mode_t)>("fchmod")(fd, m); }
int fchown(int fd, uid_t u, gid_t g) {
  return Fails() ? -1 : Next<int (*)(int, uid_t, gid_t)>("fchown")(fd, u, g);
}
int fsetxattr(int fd, const char* n, const void* v, size_t s, int f) {
  return Fails() ? -1
                 : Next<int (*)(int, const char*, const void*, size_t, int)>("fsetxattr")(fd, n, v,
                                                                                          s, f);
}
int mkdir(const char* p, mode_t m) {
  return Fails() ? -1 : Next<int (*)(const char*, mode_t)>("mkdir")(p, m);
}
char* mkdtemp(char* t) { return Fails() ? nullptr : Next<char* (*)(char*)>("mkdtemp")(t); }
int link(const char* a, const char* b) {
  return Fails() ? -1 : Next<int (*)(const char*, const char*)>("link")(a, b);
}
int linkat(int da, const char* a, int db, const char* b, int f) {
  return Fails()
             ? -1
             : Next<int (*)(int, const char*, int, const char*, int)>("linkat")(da, a, db, b, f);
}
int rename(const char* a, const char* b) {
  return Fails() ? -1 : Next<int (*)(const char*, const char*)>("rename")(a, b);
}
int renameat(int da, const char* a, int db, const char* b) {
  return Fails() ? -1 : Next<int (*)(int, const char*, int, const char*)>("renameat")(da, a, db, b);
}
int renameat2(int da, const char* a, int db, const char* b, unsigned f) {
  return Fails() ? -1
                 : Next<int (*)(int, const char*, int, const char*, unsigned)>("renameat2")(
                       da, a, db, b, f);
}
int unlink(const char* p) { return Fails() ? -1 : Next<int (*)(const char*)>("unlink")(p); }
int unlinkat(int d, const char* p, int f) {
  return Fails() ? -1 : Next<int (*)(int, const char*, int)>("unlinkat")(d, p, f);
}
int rmdir(const char* p) { return Fails() ? -1 : Next<int (*)(const char*)>("rmdir")(p); }

}  // extern "C"

// Preloaded into the browser by the tour (bench/tour.cpp): notes the size
// of every write() to a terminal, one line each, in the file named by
// VOLANTIS_WRITE_LOG, so that the tour can tell how many writes each frame
// took. The note is made before the bytes go out: once the terminal shows a
// frame, its writes are all in the file.
#include <fcntl.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>

namespace {

int log_fd = -2;

void Note(size_t count) {
  if (log_fd == -2) {
    const char* path = std::getenv("VOLANTIS_WRITE_LOG");
    log_fd = path && *path ? open(path, O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0600) : -1;
  }
  if (log_fd < 0) return;
  char line[32];
  int n = std::snprintf(line, sizeof line, "%zu\n", count);
  if (n > 0) syscall(SYS_write, log_fd, line, static_cast<size_t>(n));
}

}  // namespace

extern "C" ssize_t write(int fd, const void* buf, size_t count) {
  if (fd != log_fd && isatty(fd)) Note(count);
  return syscall(SYS_write, fd, buf, count);
}

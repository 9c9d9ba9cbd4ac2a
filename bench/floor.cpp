// The floor for start-up: what it costs at the least to show the browser's
// first screen. A static program that reads the bytes the browser sent up
// to its first main screen (FILE, by default first-screen.bytes in the
// current directory), writes them to the terminal in one write, and waits
// for a key.
//
//   volantis_floor [FILE]
#include <fcntl.h>
#include <termios.h>
#include <unistd.h>

int main(int argc, char** argv) {
  static char buf[1 << 16];
  if (argc > 2) return 2;
  int fd = open(argc == 2 ? argv[1] : "first-screen.bytes", O_RDONLY);
  if (fd < 0) return 2;
  ssize_t n = read(fd, buf, sizeof buf);
  close(fd);
  if (n <= 0) return 2;
  if (write(STDOUT_FILENO, buf, static_cast<size_t>(n)) != n) return 1;
  // A key, not a line.
  termios t;
  if (tcgetattr(STDIN_FILENO, &t) == 0) {
    t.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO);
    tcsetattr(STDIN_FILENO, TCSANOW, &t);
  }
  char key;
  return read(STDIN_FILENO, &key, 1) == 1 ? 0 : 1;
}

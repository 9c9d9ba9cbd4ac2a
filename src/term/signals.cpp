/*
 * Turns signals into either a noted flag or an immediate restore of the terminal. NotifyHandler
 * sets a flag and writes a byte to the pipe; the main loop, woken through PipeFd, drains it and
 * then reads the flags with ExitSignal and the Take functions. RestoreAndDie instead writes the
 * bytes and tty modes stored beforehand by ArmRestore and SaveShellModes, provided g_active is
 * set, and then dies of the signal. Handlers and program share only file-level variables, so the
 * pipe is opened before Install and closed after Remove.
 */
#include "term/signals.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace vol::term::signals {
namespace {

volatile sig_atomic_t g_exit_signal = 0;
volatile sig_atomic_t g_winch = 0;
volatile sig_atomic_t g_tstp = 0;
volatile sig_atomic_t g_cont = 0;
volatile sig_atomic_t g_active = 0;  // the terminal is in program mode
int g_pipe[2] = {-1, -1};
char g_restore[512];
size_t g_restore_len = 0;
termios g_saved_termios;

constexpr int kNotifySignals[] = {SIGINT, SIGTERM, SIGHUP, SIGWINCH, SIGTSTP, SIGCONT};
// Caught even where the parent ignores them: a fault ends the process anyway.
constexpr int kCrashSignals[] = {SIGSEGV, SIGABRT, SIGBUS,  SIGFPE,
                                 SIGILL,  SIGQUIT, SIGTRAP, SIGSYS};
// Caught unless the parent ignores them (then they cannot end the program).
constexpr int kEndSignals[] = {
    SIGUSR1,   SIGUSR2, SIGALRM, SIGPIPE, SIGXCPU, SIGXFSZ, SIGVTALRM, SIGPROF,
#ifdef SIGPWR
    SIGPWR,
#endif
#ifdef SIGSTKFLT
    SIGSTKFLT,
#endif
#ifdef SIGIO
    SIGIO,  // the same as SIGPOLL
#endif
};
struct sigaction g_old_actions[NSIG];
bool g_installed[NSIG];
stack_t g_old_altstack;
char g_altstack[64 * 1024];

// errno is saved and put back because the handler can interrupt code between a failed call and its
// check of errno.
void NotifyHandler(int sig) {
  int saved = errno;
  switch (sig) {
    case SIGWINCH:
      g_winch = 1;
      break;
    case SIGTSTP:
      g_tstp = 1;
      break;
    case SIGCONT:
      g_cont = 1;
      break;
    default:
      // The first ending signal wins: SIGINT (2) followed by SIGTERM (15) leaves 2, hence exit
      // status 130.
      if (!g_exit_signal) g_exit_signal = sig;
      break;
  }
  if (g_pipe[1] >= 0) {
    // The pipe does not block, so a full one drops the byte; the flag is already set and the bytes
    // waiting there wake poll() anyway.
    ssize_t r = write(g_pipe[1], "s", 1);
    (void)r;
  }
  errno = saved;
}

// Runs with every other signal blocked, so that a second one cannot end the
// process halfway through the restore.
void RestoreAndDie(int sig) {
  if (g_active) {
    // Cleared first so that the restore is written at most once.
    g_active = 0;
    size_t off = 0;
    while (off < g_restore_len) {
      ssize_t n = write(STDOUT_FILENO, g_restore + off, g_restore_len - off);
      if (n < 0 && errno == EINTR) continue;
      // When the terminal takes no more, the rest is given up, but the tty modes are still tried.
      if (n <= 0) break;
      off += static_cast<size_t>(n);
    }
    tcsetattr(STDIN_FILENO, TCSANOW, &g_saved_termios);
  }
  // SA_RESETHAND has put back the default action; let this signal through.
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, sig);
  sigprocmask(SIG_UNBLOCK, &set, nullptr);
  raise(sig);
}

void InstallOne(int sig, void (*handler)(int), int flags, bool keep_ignored) {
  struct sigaction sa {};
  sa.sa_handler = handler;
  sa.sa_flags = flags;
  if (handler == RestoreAndDie)
    sigfillset(&sa.sa_mask);
  else
    sigemptyset(&sa.sa_mask);
  if (keep_ignored) {
    // An ignored signal returns with g_installed still false, so Remove leaves it alone.
    if (sigaction(sig, nullptr, &g_old_actions[sig]) != 0 ||
        g_old_actions[sig].sa_handler == SIG_IGN)
      return;
  }
  g_installed[sig] = sigaction(sig, &sa, &g_old_actions[sig]) == 0;
}

}  // namespace

void Install() {
  // A separate stack lets a handler run even when the fault is an overflow of the normal one.
  stack_t ss{};
  ss.ss_sp = g_altstack;
  ss.ss_size = sizeof g_altstack;
  sigaltstack(&ss, &g_old_altstack);
  // SA_RESTART: other reads (the database files) go on undisturbed.
  for (int s : kNotifySignals) InstallOne(s, NotifyHandler, SA_RESTART, false);
  constexpr int kDie = SA_RESETHAND | SA_ONSTACK;
  for (int s : kCrashSignals) InstallOne(s, RestoreAndDie, kDie, true);
  for (int s : kEndSignals) InstallOne(s, RestoreAndDie, kDie, true);
  for (int s = SIGRTMIN; s <= SIGRTMAX; ++s) InstallOne(s, RestoreAndDie, kDie, true);
}

void Remove() {
  for (int s = 1; s < NSIG; ++s) {
    if (g_installed[s]) sigaction(s, &g_old_actions[s], nullptr);
    g_installed[s] = false;
  }
  sigaltstack(&g_old_altstack, nullptr);
}

int ExitSignal() { return g_exit_signal; }

bool TakeResize() {
  const bool noted = g_winch;
  g_winch = 0;
  return noted;
}

bool TakeStop() {
  const bool noted = g_tstp;
  g_tstp = 0;
  return noted;
}

bool TakeContinue() {
  const bool noted = g_cont;
  g_cont = 0;
  return noted;
}

bool OpenPipe() {
  g_exit_signal = 0;
  g_winch = 0;
  g_tstp = 0;
  g_cont = 0;
  return pipe2(g_pipe, O_CLOEXEC | O_NONBLOCK) == 0;
}

void ClosePipe() {
  for (int& fd : g_pipe) {
    if (fd >= 0) close(fd);
    fd = -1;
  }
}

int PipeFd() { return g_pipe[0]; }

void DrainPipe() {
  char drain[64];
  // Reads until the non-blocking pipe is empty; otherwise poll() would return at once again.
  while (read(g_pipe[0], drain, sizeof drain) > 0) {
  }
}

bool SaveShellModes() { return tcgetattr(STDIN_FILENO, &g_saved_termios) == 0; }

const termios& ShellModes() { return g_saved_termios; }

void ArmRestore(std::string_view bytes) {
  // Disarmed while the buffer changes, so that a signal arriving during the copy cannot send
  // half-replaced bytes.
  g_active = 0;
  g_restore_len = std::min(bytes.size(), sizeof g_restore);
  memcpy(g_restore, bytes.data(), g_restore_len);
  g_active = 1;
}

void Disarm() { g_active = 0; }

void Rearm() { g_active = 1; }

}  // namespace vol::term::signals

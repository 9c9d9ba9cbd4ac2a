/*
 * Starts a child with fork and execve, collects its two output streams through separate pipes, and
 * turns its wait status into a RunResult. RunShell only wraps its command line in an argv and goes
 * through RunCaptured. The parent reads until both pipes reach end of file or the time is up, then
 * kills the child's group if it was late, and reaps the child in either case.
 */
#include "support/run.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>

extern char** environ;

namespace vol::test {
namespace {

// This process's environment with `env` set over it.
std::vector<std::string> ChildEnvironment(const EnvChanges& env) {
  std::vector<std::string> out;
  for (char** e = environ; *e; ++e) {
    const std::string kv = *e;
    const std::string name = kv.substr(0, kv.find('='));
    bool replaced = false;
    // Whole names are compared, so a change to PATH leaves a variable such as PATHEXT alone.
    for (const auto& p : env) replaced |= p.first == name;
    if (!replaced) out.push_back(kv);
  }
  for (const auto& p : env) out.push_back(p.first + "=" + p.second);
  return out;
}

// The pointers lead into the strings' own buffers, so `strings` must stay alive and unchanged
// until execve. The closing null is how execve finds the end.
std::vector<char*> Pointers(std::vector<std::string>& strings) {
  std::vector<char*> out;
  for (auto& s : strings) out.push_back(s.data());
  out.push_back(nullptr);
  return out;
}

}  // namespace

RunResult RunCaptured(const std::vector<std::string>& argv_in, const std::string& dir,
                      const EnvChanges& env, int seconds) {
  RunResult res;
  if (argv_in.empty()) return res;
  int out_p[2], err_p[2];
  // The pipe ends close themselves at exec, while the copies dup2 makes on 1 and 2 do not carry
  // the flag and stay open.
  if (pipe2(out_p, O_CLOEXEC) != 0) return res;
  if (pipe2(err_p, O_CLOEXEC) != 0) {
    close(out_p[0]);
    close(out_p[1]);
    return res;
  }
  // Everything the child needs is made before fork: after it, only calls
  // that are safe in a child of a threaded process.
  std::vector<std::string> argv_s = argv_in;
  std::vector<char*> argv = Pointers(argv_s);
  std::vector<std::string> env_s = ChildEnvironment(env);
  std::vector<char*> envp = Pointers(env_s);

  const pid_t pid = fork();
  if (pid == 0) {
    const int devnull = open("/dev/null", O_RDONLY);
    dup2(devnull, 0);
    dup2(out_p[1], 1);
    dup2(err_p[1], 2);
    setsid();  // no controlling terminal, and a process group of its own
    // A failed chdir reaches the caller as status 126 and a failed execve as 127, not as -1.
    if (chdir(dir.c_str()) != 0) _exit(126);
    execve(argv[0], argv.data(), envp.data());
    _exit(127);
  }
  // While the parent held a write end, read could never report end of file.
  close(out_p[1]);
  close(err_p[1]);
  if (pid < 0) {
    close(out_p[0]);
    close(err_p[0]);
    return res;
  }
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
  bool late = false;
  pollfd p[2] = {{out_p[0], POLLIN, 0}, {err_p[0], POLLIN, 0}};
  for (int open_count = 2; open_count > 0;) {
    // Recomputed on each turn, so an interrupted poll does not start the time afresh.
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) {
      late = true;
      break;
    }
    const int n = poll(p, 2, static_cast<int>(left.count()));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) continue;
    for (auto& q : p) {
      // A closed pipe has fd -1, which poll ignores. POLLHUP leads to a read too, so output left
      // in the pipe is drained before read returns 0.
      if (q.fd < 0 || !(q.revents & (POLLIN | POLLHUP | POLLERR))) continue;
      char buf[8192];
      const ssize_t got = read(q.fd, buf, sizeof buf);
      if (got > 0) {
        (q.fd == out_p[0] ? res.out : res.err).append(buf, static_cast<size_t>(got));
      } else if (got == 0 || errno != EINTR) {
        close(q.fd);
        q.fd = -1;
        --open_count;
      }
    }
  }
  for (auto& q : p) {
    if (q.fd >= 0) close(q.fd);
  }
  // Only this child's own group: it was made its leader above.
  if (late) kill(-pid, SIGKILL);
  int st = 0;
  while (waitpid(pid, &st, 0) < 0 && errno == EINTR) {
  }
  if (late) {
    res.err += "\n(killed: still running after " + std::to_string(seconds) + " s)\n";
    return res;
  }
  // A child ended by signal 9 gives 128 + 9 = 137.
  res.status = WIFEXITED(st) ? WEXITSTATUS(st) : 128 + WTERMSIG(st);
  return res;
}

RunResult RunShell(const std::string& command, const std::string& dir, const EnvChanges& env,
                   int seconds) {
  return RunCaptured({"/bin/sh", "-c", command}, dir, env, seconds);
}

}  // namespace vol::test

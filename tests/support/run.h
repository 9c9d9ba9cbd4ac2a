// Running another program from a test: without a terminal, stdin from
// /dev/null, stdout and stderr captured apart, the exit status returned.
//
//   auto r = vol::test::RunCaptured({tool, "check", dir});     // argv, no shell
//   EXPECT_EQ(r.status, 0) << r.err;
//   auto s = vol::test::RunShell("ulimit -v 300000; " + tool + " check " + dir);
//
// RunShell hands one command line to /bin/sh, for the tests that need the
// shell's limits, redirections or pipes; anything else goes as an argv.
#pragma once
#include <string>
#include <utility>
#include <vector>

namespace vol::test {

struct RunResult {
  int status = -1;  // exit status, 128 + signal, or -1 when it could not run or was stopped
  std::string out, err;
};

// Variables set (or replaced) in the child's environment, the rest of this
// process's environment kept.
using EnvChanges = std::vector<std::pair<std::string, std::string>>;

// Runs argv[0] (a path) with its arguments in `dir`. A child still running
// after `seconds` is killed with its process group, and the status is -1.
RunResult RunCaptured(const std::vector<std::string>& argv, const std::string& dir = ".",
                      const EnvChanges& env = {}, int seconds = 600);
// The same for a command line of /bin/sh.
RunResult RunShell(const std::string& command, const std::string& dir = ".",
                   const EnvChanges& env = {}, int seconds = 600);

}  // namespace vol::test

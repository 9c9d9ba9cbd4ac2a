// Every command that writes to the standard output, with that output closed
// early: the reader gone before the first byte (a pipe whose read end is
// closed), and for the long answers the reader gone after its first bytes
// (| head -c 10). Each ends with the status its manual page gives for an
// output that cannot be written, says so on stderr, and is never killed by
// SIGPIPE, which the child gets at its default as a shell gives it. A
// command of the tool without a row fails the test, unless it writes
// nothing to the standard output (site, seal), which the test shows.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "harness.h"
#include "support/files.h"

namespace {

std::string Tool() { return VOLANTIS_EDITION_TOOL; }
std::string Source() { return std::string(VOLANTIS_SOURCE_DIR) + "/edition/sample.ved"; }

struct Ended {
  int status = -1;  // exit status, or 128 + the signal that ended it
  std::string err;
  size_t read = 0;  // bytes the reader took before it went away
};

// Runs argv with its standard output the write end of a pipe of one page.
// The reader takes `take` bytes (0: none) and closes its end: before the
// child starts when it takes none, so the child's first write finds no
// reader. stderr goes to a file of `dir`.
Ended RunWithOutputClosed(const std::vector<std::string>& argv, size_t take,
                          const std::string& dir) {
  Ended e;
  int p[2];
  if (pipe2(p, O_CLOEXEC) != 0) return e;
  fcntl(p[1], F_SETPIPE_SZ, 4096);
  if (take == 0) close(p[0]);
  const std::string err_path = dir + "/stderr";
  const int err_fd = open(err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  std::vector<std::string> args = argv;
  std::vector<char*> ptrs;
  for (auto& a : args) ptrs.push_back(a.data());
  ptrs.push_back(nullptr);
  const pid_t pid = fork();
  if (pid == 0) {
    signal(SIGPIPE, SIG_DFL);  // as a shell starts a pipeline's commands
    const int in = open("/dev/null", O_RDONLY);
    dup2(in, 0);
    dup2(p[1], 1);
    dup2(err_fd, 2);
    if (chdir(dir.c_str()) != 0) _exit(126);
    execv(ptrs[0], ptrs.data());
    _exit(127);
  }
  close(p[1]);
  close(err_fd);
  if (take > 0) {
    char buf[64];
    while (e.read < take) {
      const ssize_t n = read(p[0], buf, std::min(sizeof buf, take - e.read));
      if (n <= 0) break;
      e.read += static_cast<size_t>(n);
    }
    close(p[0]);
  }
  int ws = 0;
  if (pid > 0 && waitpid(pid, &ws, 0) == pid) {
    e.status = WIFEXITED(ws) ? WEXITSTATUS(ws) : WIFSIGNALED(ws) ? 128 + WTERMSIG(ws) : -1;
  }
  e.err = vol::test::ReadFile(err_path);
  return e;
}

struct Row {
  std::vector<std::string> args;  // after the program
  bool browser;                   // volantis (else volantis-edition)
  int status;                     // the documented status for an unwritable output
  bool long_answer;               // more than a pipe holds: also closed after 10 bytes
};

// The inputs of the rows made in `work`: the edition's spreadsheet, and
// an edition with its own words, for the words format.
void MakeInputs(const std::string& work, const std::string& ed) {
  const auto csv = vol::test::RunCaptured({Tool(), "export", ed, "--format", "csv"});
  ASSERT_EQ(csv.status, 0) << csv.err;
  vol::test::WriteFile(work + "/items.csv", csv.out);
  const std::string titled = work + "/titled";
  vol::test::WriteFile(work + "/titled.ved", "title\n> A\n> GUIDE\n> 2000\ncredit\n> The Guild\n" +
                                                 vol::test::ReadFile(Source()));
  const auto made = vol::test::RunCaptured({Tool(), "build", work + "/titled.ved", titled});
  ASSERT_EQ(made.status, 0) << made.err;
}

// A row for each command and format that writes to the standard output,
// over the edition `ed` and the inputs MakeInputs made in `work`.
std::vector<Row> Rows(const std::string& ed, const std::string& work) {
  const std::string built = work + "/built";
  const std::string titled = work + "/titled";
  return {
      {{"--help"}, true, 1, false},
      {{"--version"}, true, 1, false},
      {{"-C", ed, "--print-screen", "F9"}, true, 1, false},
      {{"--help"}, false, 1, true},
      {{"--version"}, false, 1, false},
      {{"build", Source(), built}, false, 1, false},
      {{"import", work + "/items.csv"}, false, 1, true},
      {{"check", ed}, false, 1, false},
      {{"info", ed}, false, 1, false},
      {{"export", ed}, false, 1, true},
      {{"export", ed, "--format", "json"}, false, 1, true},
      {{"export", ed, "--format", "csv"}, false, 1, true},
      {{"export", ed, "--format", "ved"}, false, 1, true},
      {{"export", ed, "--format", "vcard"}, false, 1, true},
      {{"export", ed, "--format", "vcard3"}, false, 1, true},
      {{"export", ed, "--format", "count"}, false, 1, false},
      {{"export", titled, "--format", "words"}, false, 1, false},
      {{"book", ed, work + "/book.pdf"}, false, 1, false},
      {{"book", ed, "-"}, false, 1, true},
      {{"query", ed}, false, 2, true},
      {{"query", ed, "--state", "MA"}, false, 2, false},
      {{"query", ed, "--format", "json"}, false, 2, true},
      {{"query", ed, "--format", "csv"}, false, 2, true},
      {{"query", ed, "--format", "ved"}, false, 2, true},
      {{"query", ed, "--format", "vcard"}, false, 2, true},
      {{"query", ed, "--format", "vcard3"}, false, 2, true},
      {{"diff", ed, built}, false, 2, false},
      {{"query", ed, "--format", "count"}, false, 2, false},
  };
}

// The run that shows the command `name` writes only files, made ready in
// `work`; empty for any other command.
std::vector<std::string> QuietRun(const std::string& name, const std::string& ed,
                                  const std::string& work) {
  if (name == "site") return {Tool(), "site", ed, work + "/site"};
  if (name != "seal") return {};
  const std::string bare = work + "/bare";
  std::filesystem::create_directory(bare);
  for (const char* f : {"VDB.CDB", "VDB.RP", "VDB.KP", "VDB.NP"}) {
    std::filesystem::copy_file(ed + "/" + f, bare + "/" + f);
  }
  return {Tool(), "seal", ed + "/VDB.TBL", bare};
}

// Every command of the tool has its row, but for those that write
// nothing to the standard output, which is shown too.
void ExpectEveryCommandHasARow(const std::vector<Row>& rows, const std::string& ed,
                               const std::string& work) {
  const auto help = vol::test::RunCaptured({Tool(), "--help"});
  ASSERT_EQ(help.status, 0);
  for (size_t at = help.out.find("volantis-edition "); at != std::string::npos;
       at = help.out.find("\n", at) == std::string::npos
                ? std::string::npos
                : help.out.find("volantis-edition ", help.out.find("\n", at))) {
    const size_t from = at + std::string("volantis-edition ").size();
    const std::string name = help.out.substr(from, help.out.find_first_of(" \n", from) - from);
    if (name.empty() || name[0] == '-') continue;
    bool listed = false;
    for (const Row& row : rows) listed = listed || (!row.browser && row.args[0] == name);
    if (listed) continue;
    // The commands that write only files: each run once, to show it.
    const std::vector<std::string> quiet = QuietRun(name, ed, work);
    if (!quiet.empty()) {
      const auto run = vol::test::RunCaptured(quiet, work);
      EXPECT_EQ(run.status, 0) << name << ": " << run.err;
      EXPECT_EQ(run.out, "") << name << " writes to the standard output: give it a row";
      continue;
    }
    ADD_FAILURE() << "the command '" << name << "' has no row here";
  }
}

// The row's command with a reader, then with its output closed before the
// first byte and, for a long answer, after the first 10.
void ExpectTheDocumentedStatus(const Row& row, const std::string& work) {
  std::vector<std::string> argv = {row.browser ? e2e::VolantisBinary() : Tool()};
  argv.insert(argv.end(), row.args.begin(), row.args.end());
  std::string shown;
  for (const auto& a : argv) shown += a + " ";
  // With a reader: what it writes, and that it succeeds.
  const auto whole = vol::test::RunCaptured(argv, work);
  ASSERT_EQ(whole.status, 0) << shown << whole.err;
  ASSERT_FALSE(whole.out.empty()) << shown;
  if (row.long_answer) {
    // More than the pipe holds beside what the reader takes.
    ASSERT_GT(whole.out.size(), 4096u + 1024u) << shown;
  }

  const Ended gone = RunWithOutputClosed(argv, 0, work);
  EXPECT_EQ(gone.status, row.status) << shown << gone.err;
  EXPECT_NE(gone.err.find("cannot write the standard output"), std::string::npos)
      << shown << gone.err;
  if (row.long_answer) {
    const Ended head = RunWithOutputClosed(argv, 10, work);
    EXPECT_EQ(head.read, 10u) << shown;
    EXPECT_EQ(head.status, row.status) << shown << head.err;
    EXPECT_NE(head.err.find("cannot write the standard output"), std::string::npos)
        << shown << head.err;
  }
}

TEST(ClosedOutput, EveryCommandEndsWithItsDocumentedStatus) {
  vol::test::TempDir work;
  const std::string ed = e2e::EditionDir();
  ASSERT_NO_FATAL_FAILURE(MakeInputs(work.path(), ed));
  const std::vector<Row> rows = Rows(ed, work.path());
  ASSERT_NO_FATAL_FAILURE(ExpectEveryCommandHasARow(rows, ed, work.path()));
  for (const Row& row : rows) {
    ASSERT_NO_FATAL_FAILURE(ExpectTheDocumentedStatus(row, work.path()));
  }
}

}  // namespace

// What the tool reads is bounded: only regular files, none longer than the
// format allows, a bounded list of faults, and no end by an exception, even
// under a memory limit.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include "support.h"

namespace vol::edition {
namespace {

namespace fs = std::filesystem;

// The sample edition's four files copied into a fresh directory.
std::string SampleCopy(const std::string& name) {
  const std::string dir = test::ScratchDir(name);
  for (const char* f : {"VDB.CDB", "VDB.RP", "VDB.KP", "VDB.NP"}) {
    fs::copy_file(test::EditionDir() + "/" + f, dir + "/" + f);
  }
  return dir;
}

// The tool under a memory limit (KiB of address space) and a time limit, so
// that a read without bounds fails the test instead of the machine.
int Tool(const std::string& args, std::string* out, std::string* err, int kib = 400000) {
  return test::Run("ulimit -v " + std::to_string(kib) + "; timeout 60 " + test::Tool() + " " + args,
                   out, err);
}

TEST(Bounds, WhatIsNotARegularFileIsRefusedWithoutBlocking) {
  const std::string dir = test::ScratchDir("irregular");
  ASSERT_EQ(::mkfifo((dir + "/fifo").c_str(), 0600), 0);
  fs::create_directory(dir + "/dir");
  struct Case {
    std::string args, words;
  };
  std::vector<Case> cases = {
      {"build /dev/zero " + dir + "/out", "/dev/zero: a character device, not a regular file"},
      {"build " + dir + "/fifo " + dir + "/out", "fifo: a FIFO, not a regular file"},
      {"build " + dir + "/dir " + dir + "/out", "dir: Is a directory"},
  };
  const std::pair<const char*, std::string> damages[] = {
      {"VDB.CDB", "VDB.CDB: a character device, not a regular file"},
      {"VDB.KP", "VDB.KP: a FIFO, not a regular file"},
      {"VDB.NP", "VDB.NP: Is a directory"},
  };
  for (size_t i = 0; i < std::size(damages); ++i) {
    const std::string ed = SampleCopy("irregular-" + std::to_string(i));
    const std::string f = ed + "/" + damages[i].first;
    fs::remove(f);
    if (i == 0) fs::create_symlink("/dev/zero", f);
    if (i == 1) {
      ASSERT_EQ(::mkfifo(f.c_str(), 0600), 0);
    }
    if (i == 2) fs::create_directory(f);
    cases.push_back({"check " + ed, damages[i].second});
    cases.push_back({"export " + ed, damages[i].second});
  }
  for (const auto& c : cases) {
    SCOPED_TRACE(c.args);
    std::string out, err;
    EXPECT_EQ(Tool(c.args, &out, &err), 1);  // timeout's 124 when it blocks
    EXPECT_NE(err.find(c.words), std::string::npos) << err;
    EXPECT_EQ(out, "");
  }
  EXPECT_FALSE(fs::exists(dir + "/out"));
}

TEST(Bounds, AFileLongerThanTheFormatAllowsIsRefusedBeforeItIsRead) {
  const std::string ed = SampleCopy("huge");
  const std::string src = test::ScratchDir("huge-src") + "/big.ved";
  test::WriteFile(src, "date: X\n");
  struct Case {
    std::string file;
    int64_t size;
    std::string args, words;
  };
  const Case cases[] = {
      {ed + "/VDB.RP", 40'000'000, "check " + ed,
       "VDB.RP: 40000000 bytes; the format allows at most 131068 bytes"},
      {ed + "/VDB.NP", 65'536, "check " + ed,
       "VDB.NP: 65536 bytes; the format allows at most 65534"},
      {ed + "/VDB.CDB", 1'073'676'290, "export " + ed, "at most 1073676289 bytes"},
      {src, 300'000'000, "build " + src + " " + ed + "/out", "at most 268435456 bytes"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.args);
    const std::string keep = test::ReadFile(c.file);
    fs::resize_file(c.file, 0);
    fs::resize_file(c.file, static_cast<uintmax_t>(c.size));  // zeros, without writing them
    std::string out, err;
    EXPECT_EQ(Tool(c.args, &out, &err, 100000), 1);
    EXPECT_NE(err.find(c.words), std::string::npos) << err;
    test::WriteFile(c.file, keep);
  }
}

// 32767 items that all start at offset 0: tens of thousands of faults, the
// first ones listed, the rest counted.
TEST(Bounds, CheckListsTheFirstFaultsAndCountsTheRest) {
  const std::string ed = SampleCopy("zeros");
  test::WriteFile(ed + "/VDB.RP", std::string(131068, '\0'));
  vol::test::SealWithEditionTables(ed);
  std::string out, err;
  EXPECT_EQ(Tool("check " + ed, &out, &err, 200000), 1) << err;
  std::vector<std::string> lines;
  std::istringstream in(out);
  for (std::string l; std::getline(in, l);) lines.push_back(l);
  ASSERT_EQ(lines.size(), kFaultsKept + 2) << out.substr(0, 400);
  EXPECT_EQ(lines[0], "VDB.RP: item 1 has offset 0, below 1");
  unsigned long more = 0, total = 0;
  ASSERT_EQ(std::sscanf(lines[kFaultsKept].c_str(), "... and %lu more", &more), 1)
      << lines[kFaultsKept];
  const std::string summary = lines.back();
  ASSERT_EQ(summary.rfind(ed + ": ", 0), 0u) << summary;
  ASSERT_EQ(std::sscanf(summary.c_str() + ed.size() + 2, "%lu inconsistencies", &total), 1)
      << summary;
  EXPECT_GE(total, 32767u);
  EXPECT_EQ(total, kFaultsKept + more);
}

// A spreadsheet whose header names a column the tool does not know
// 100,000 times: the notes are listed as the faults are, the first ones
// and a count of the rest, and the build goes on.
TEST(Bounds, NotesListTheFirstOnesAndCountTheRest) {
  const std::string dir = test::ScratchDir("notes");
  std::string header = "name,date,city,state,zip", row = "ACME,June 1 1993,AMHERST,MA,01002";
  for (int i = 0; i < 100000; ++i) {
    header += ",q";
    row += ",";
  }
  test::WriteFile(dir + "/wide.csv", header + "\n" + row + "\n");
  std::string out, err;
  EXPECT_EQ(Tool("build " + dir + "/wide.csv " + dir + "/ed", &out, &err, 300000), 0) << err;
  std::vector<std::string> lines;
  std::istringstream in(err);
  for (std::string l; std::getline(in, l);) lines.push_back(l);
  ASSERT_EQ(lines.size(), Diagnostics::kKept + 1) << err.substr(0, 400);
  EXPECT_NE(lines[0].find("wide.csv:1:6: cell F1: the column \"q\" is not one the tool knows"),
            std::string::npos)
      << lines[0];
  // The column notes and the one that there is no words file beside it.
  EXPECT_EQ(lines.back(), "volantis-edition: ... and " +
                              std::to_string(100000 + 1 - Diagnostics::kKept) + " more notes");
  EXPECT_NE(out.find(": 1 item,"), std::string::npos) << out;
}

// Files the format allows that do not fit the memory there is: one line, status 1.
TEST(Bounds, OutOfMemoryIsAMessageAndStatusOne) {
  const std::string ed = SampleCopy("oom");
  fs::resize_file(ed + "/VDB.CDB", 1'000'000'000);
  std::string out, err;
  EXPECT_EQ(Tool("check " + ed, &out, &err, 300000), 1) << err;
  EXPECT_EQ(
      err,
      "volantis-edition: out of memory: the files need more memory than this process may use\n");
  EXPECT_EQ(out, "");
}

}  // namespace
}  // namespace vol::edition

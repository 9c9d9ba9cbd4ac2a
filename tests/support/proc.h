// What a process holds open and what a directory's files are, for the tests
// that prove the program only reads.
//
//   auto open = vol::test::OpenFilesIn(child_pid, dir);   // 0: this process
//   EXPECT_EQ(open.count("VDB.RP"), 1u);
//   EXPECT_EQ(open.find("VDB.RP")->second & O_ACCMODE, O_RDONLY);
//
//   const auto before = vol::test::StampFiles(dir);
//   ...                                                  // the session
//   EXPECT_EQ(vol::test::StampFiles(dir).at("VDB.RP").mtime.tv_nsec, ...);
#pragma once
#include <sys/types.h>
#include <time.h>

#include <map>
#include <string>

namespace vol::test {

// The open descriptors of process `pid` (0: this process) that lead to a
// file directly in `dir`: file name -> the open flags from
// /proc/PID/fdinfo (-1 when they could not be read). A name opened twice
// stands twice.
std::multimap<std::string, int> OpenFilesIn(pid_t pid, const std::string& dir);

// A file's bytes and its modification and change times, to the nanosecond.
struct FileStamp {
  bool found = false;  // stat() succeeded; otherwise the rest is empty
  std::string bytes;
  timespec mtime{}, ctime{};
};

// The stamp of one file (found = false when stat() fails).
FileStamp StampFile(const std::string& path);
// The stamps of every entry directly in `dir`, by file name.
std::map<std::string, FileStamp> StampFiles(const std::string& dir);

}  // namespace vol::test

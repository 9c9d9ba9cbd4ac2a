// The program only reads: after a session of every mode the four files'
// bytes and times are unchanged, nothing else appears beside them, and
// whenever the program waits for a key it holds each file open exactly once,
// for reading only.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <set>

#include "sample.h"
#include "app/mainloop.h"
#include "tables/compiled.h"

namespace vol {
namespace {

namespace fs = std::filesystem;

// The open descriptors of this process that lead into `dir`, by file name,
// with their access mode from /proc/self/fdinfo.
std::multimap<std::string, int> OpenFilesIn(const fs::path& dir) {
  std::multimap<std::string, int> out;
  const fs::path canon = fs::canonical(dir);
  for (const auto& e : fs::directory_iterator("/proc/self/fd")) {
    std::error_code ec;
    const fs::path target = fs::read_symlink(e.path(), ec);
    if (ec || target.parent_path() != canon) continue;
    std::ifstream info("/proc/self/fdinfo/" + e.path().filename().string());
    std::string word;
    int flags = -1;
    while (info >> word) {
      if (word == "flags:") {
        info >> std::oct >> flags;
        break;
      }
    }
    out.emplace(target.filename().string(), flags);
  }
  return out;
}

// A script device that looks at the open files each time the program waits.
class WatchingDevice : public ScriptDevice {
 public:
  explicit WatchingDevice(fs::path dir) : dir_(std::move(dir)) {}
  void WaitForKey(const Console& con) override {
    ++looks_;
    const auto open = OpenFilesIn(dir_);
    for (const char* name : {"VDB.CDB", "VDB.RP", "VDB.KP", "VDB.NP"}) {
      if (open.count(name) != 1) {
        ADD_FAILURE() << name << " is open " << open.count(name) << " times at wait " << looks_;
      }
    }
    for (const auto& [name, flags] : open) {
      if (flags < 0 || (flags & O_ACCMODE) != O_RDONLY) {
        ADD_FAILURE() << name << " is open with flags 0" << std::oct << flags;
      }
    }
    ScriptDevice::WaitForKey(con);
  }
  int looks() const { return looks_; }

 private:
  fs::path dir_;
  int looks_ = 0;
};

struct FileState {
  std::string bytes;
  timespec mtime{}, ctime{};
};

FileState StateOf(const fs::path& p) {
  struct stat st {};
  EXPECT_EQ(::stat(p.c_str(), &st), 0) << p;
  return {test::ReadWhole(p.string()), st.st_mtim, st.st_ctim};
}

TEST(ReadOnly, SessionOfEveryModeChangesNoFileAndHoldsThemForReading) {
  test::TempDir dir;
  test::WriteEdition(dir.path().string(), test::ReadSampleEdition());
  std::map<std::string, FileState> before;
  for (const auto& e : fs::directory_iterator(dir.path())) {
    before[e.path().filename().string()] = StateOf(e.path());
  }
  ASSERT_EQ(before.size(), 4u);
  // Times are kept to the nanosecond where the file system has them; a
  // pause makes any write in the session show in them.
  ::usleep(20000);

  WatchingDevice device(dir.path());
  Console con(&device);
  State s(con, CompiledTables());
  const auto script = fuzz::ParseProgramInput(
      fuzz::PackProgramInput({"", "", "", ""}, fuzz::KeyScript(test::SampleTour())));
  for (const auto& arrival : script.Arrivals()) device.PushTogether(arrival);
  const std::string cwd = fs::current_path().string();
  fs::current_path(dir.path());
  std::string report;
  const int status = RunProgram(s, &report);
  fs::current_path(cwd);
  EXPECT_EQ(status, 0) << report;
  EXPECT_EQ(device.pending(), 0u);
  EXPECT_GT(device.looks(), 1000);

  // After F10 the files are closed.
  EXPECT_TRUE(OpenFilesIn(dir.path()).empty());
  std::set<std::string> names;
  for (const auto& e : fs::directory_iterator(dir.path())) {
    const std::string name = e.path().filename().string();
    names.insert(name);
    ASSERT_TRUE(before.count(name)) << "the session made " << name;
    const FileState now = StateOf(e.path());
    const FileState& was = before[name];
    EXPECT_TRUE(now.bytes == was.bytes) << name << " changed";
    EXPECT_EQ(now.mtime.tv_sec, was.mtime.tv_sec) << name;
    EXPECT_EQ(now.mtime.tv_nsec, was.mtime.tv_nsec) << name;
    EXPECT_EQ(now.ctime.tv_sec, was.ctime.tv_sec) << name;
    EXPECT_EQ(now.ctime.tv_nsec, was.ctime.tv_nsec) << name;
  }
  EXPECT_EQ(names.size(), 4u);
}

}  // namespace
}  // namespace vol

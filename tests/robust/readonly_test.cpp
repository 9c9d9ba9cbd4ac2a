// The program only reads: after a session of every mode the four files'
// bytes and times are unchanged, nothing else appears beside them, and
// whenever the program waits for a key it holds each file open exactly once,
// for reading only.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <map>
#include <set>

#include "sample.h"
#include "support/edition.h"
#include "support/headless.h"
#include "support/proc.h"
#include "tables/compiled.h"

namespace vol {
namespace {

namespace fs = std::filesystem;

// A script device that looks at the open files each time the program waits.
class WatchingDevice : public ScriptDevice {
 public:
  explicit WatchingDevice(fs::path dir) : dir_(std::move(dir)) {}
  void WaitForKey(const Console& con) override {
    ++looks_;
    const auto open = test::OpenFilesIn(0, dir_);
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

TEST(ReadOnly, SessionOfEveryModeChangesNoFileAndHoldsThemForReading) {
  test::TempDir dir;
  test::WriteEdition(dir.path(), test::ReadSampleEdition());
  const auto before = test::StampFiles(dir.path());
  for (const auto& [name, was] : before) EXPECT_TRUE(was.found) << name;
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
  std::string report;
  const int status = test::RunIn(dir.path(), s, &report);
  EXPECT_EQ(status, 0) << report;
  EXPECT_EQ(device.pending(), 0u);
  EXPECT_GT(device.looks(), 1000);

  // After F10 the files are closed.
  EXPECT_TRUE(test::OpenFilesIn(0, dir.path()).empty());
  std::set<std::string> names;
  for (const auto& e : fs::directory_iterator(dir.path())) {
    const std::string name = e.path().filename().string();
    names.insert(name);
    ASSERT_TRUE(before.count(name)) << "the session made " << name;
    const test::FileStamp now = test::StampFile(e.path());
    EXPECT_TRUE(now.found) << name;
    const test::FileStamp& was = before.at(name);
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

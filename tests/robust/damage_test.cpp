// Small editions damaged in one precise way, where the outcome is exact.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <future>

#include "base/error.h"
#include "db/items.h"
#include "modes/reads.h"
#include "program_input.h"
#include "support/edition.h"
#include "support/headless.h"

namespace vol {
namespace {

using test::Headless;
using test::TempDir;

fuzz::RunOutcome RunFiles(const test::EditionFiles& f, const std::vector<std::string>& keys) {
  TempDir dir;
  const auto in = fuzz::ParseProgramInput(
      fuzz::PackProgramInput({f.cdb, f.rp, f.kp, f.np}, fuzz::KeyScript(keys)));
  return fuzz::RunProgramInput(in, dir.path());
}

// The last item runs to the end of the item text file; when its offset lies
// beyond that end there is nothing of it left, as for any other item whose
// text lies beyond the end.
TEST(Damage, LastItemBeyondTheEndOfTheTextFileIsEmpty) {
  test::EditionFiles f = test::MakeEdition({"ALPHA*1 MAIN ST", "BETA*2 ELM ST", "GAMMA*3 OAK ST"});
  f.rp = test::Int32Le({1, 16, static_cast<int32_t>(f.cdb.size()) + 10});
  TempDir dir;
  test::WriteEdition(dir.path(), f);
  Headless h;
  h.Open(dir.path());
  h.s.current_item = 3;
  ReadItem(h.s);
  EXPECT_EQ(h.s.fetched.item, 3);
  EXPECT_EQ(h.s.fetched.stored, "");
  EXPECT_EQ(h.s.fetched.text, "");

  // Through the whole program: ITEM mode, last item, and out again.
  auto out = RunFiles(f, {"F2", "F5", "F10", "F10"});
  EXPECT_FALSE(out.keys_ran_out);
  EXPECT_EQ(out.status, 0) << out.report;
}

// An offset just past the end (the position after the last byte) is an
// empty last item too.
TEST(Damage, LastItemJustPastTheEndIsEmpty) {
  test::EditionFiles f = test::MakeEdition({"ALPHA", "BETA"});
  f.rp = test::Int32Le({1, static_cast<int32_t>(f.cdb.size()) + 1});
  auto out = RunFiles(f, {"F2", "F5", "F10", "F10"});
  EXPECT_EQ(out.status, 0) << out.report;
}

// An item offset file as long as the counts allow (a sparse file of 8 GiB):
// the number of items is at its largest, and moving by 10 or 100 from the
// last item must neither overflow nor move.
TEST(Damage, LargestItemCountMovesWithoutOverflow) {
  TempDir dir;
  test::EditionFiles f = test::MakeEdition({"ALPHA*1 MAIN ST", "BETA*2 ELM ST"});
  test::WriteEdition(dir.path(), f);
  const std::string rp = dir.File("VDB.RP");
  {
    int fd = ::open(rp.c_str(), O_WRONLY);
    ASSERT_GE(fd, 0);
    const int64_t size = int64_t{8} << 30;
    if (::ftruncate(fd, size) != 0) {
      ::close(fd);
      GTEST_SKIP() << "no room for a sparse file of 8 GiB here";
    }
    // The last item's record (INT32_MAX): an offset inside the text file.
    const std::string last = test::Int32Le({1});
    ASSERT_EQ(::pwrite(fd, last.data(), 4, (int64_t{INT32_MAX} - 1) * 4), 4);
    ::close(fd);
  }
  Headless h;
  // NAME mode first: it sets the current item from the name (here item 1).
  h.Keys({"F3", "F5", "F7", "F8", "F3", "F10", "F2", "F5", "F7", "F8", "F3", "F10", "F10"});
  std::string report;
  const int status = test::RunIn(dir.path(), h.s, &report);
  EXPECT_EQ(status, 0) << report;
  EXPECT_EQ(h.s.db.number_of_items, INT32_MAX);
  EXPECT_EQ(h.s.current_item, INT32_MAX);
  EXPECT_EQ(h.s.current_name, INT32_MAX);
}

// A named pipe (or any file that is not a regular file) in place of a
// database file ends in the fatal stop at once: opening it must not wait
// for a writer that never comes.
TEST(Damage, NamedPipeInPlaceOfAFileIsRefusedWithoutWaiting) {
  const char* const names[] = {"VDB.CDB", "VDB.RP", "VDB.KP", "VDB.NP"};
  for (int id = 1; id <= 4; ++id) {
    const char* name = names[id - 1];
    SCOPED_TRACE(name);
    TempDir dir;
    test::WriteEdition(dir.path(), test::MakeEdition({"ALPHA", "BETA"}));
    const std::string pipe = dir.File(name);
    ASSERT_EQ(::unlink(pipe.c_str()), 0);
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
    Headless h;
    h.Keys({"F10"});
    auto run = std::async(std::launch::async, [&] {
      try {
        h.Open(dir.path());
      } catch (const FatalError& e) {
        return std::make_pair(e.code, e.location);
      }
      return std::make_pair(0, 0);
    });
    if (run.wait_for(std::chrono::seconds(3)) == std::future_status::timeout) {
      ADD_FAILURE() << "opening a named pipe waits for a writer";
      // Let the waiting open go on, so that the test can end.
      int fd = ::open(pipe.c_str(), O_WRONLY | O_NONBLOCK);
      run.wait();
      if (fd >= 0) ::close(fd);
      continue;
    }
    const auto [code, location] = run.get();
    EXPECT_EQ(code, kErrOpen);
    EXPECT_EQ(location, id);
  }
}

}  // namespace
}  // namespace vol

// The round trip through a real spreadsheet program: an edition exported as
// CSV, opened by LibreOffice Calc and saved as a workbook, saved again as
// CSV, and built: the very same files. Calc turns the ZIP and SCF cells
// into numbers on the way (01002 becomes 1002), which build restores.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <map>

#include "edition/cli.h"
#include "support.h"

namespace vol::edition {
namespace {

namespace fs = std::filesystem;

bool HaveSoffice() { return test::Run("command -v soffice") == 0; }

// Converts `from` with soffice into `dir`, with a profile of its own so
// that conversions running side by side, or one after another, share none.
// soffice now and then dies as it starts on a new profile under load
// (terminate called after throwing WrappedTargetRuntimeException,
// "Unspecified Application Error"), before it reads the file: each
// conversion is tried up to three times, every try with a fresh profile,
// and what each try said is shown when none succeeds.
void Convert(const std::string& profile, const std::string& options, const std::string& to,
             const std::string& dir, const std::string& from) {
  static int tries = 0;
  std::string said;
  for (int attempt = 1; attempt <= 3; ++attempt) {
    const std::string own = profile + "-" + std::to_string(++tries);
    std::string err;
    const int status =
        test::Run("timeout 120 soffice -env:UserInstallation=file://" + own + " --headless " +
                      options + " --convert-to '" + to + "' --outdir " + dir + " " + from,
                  nullptr, &err);
    if (status == 0) return;
    said += "try " + std::to_string(attempt) + ": status " + std::to_string(status) + ": " + err;
  }
  FAIL() << "soffice could not convert " << from << " to " << to << "\n" << said;
}

// Exports the edition in `edition`, sends it through Calc and builds what
// comes back; the files must be those of `edition`.
void ThroughCalc(const std::string& edition) {
  const std::string dir = test::ScratchDir("calc");
  std::string csv, err;
  ASSERT_EQ(test::Run(test::Tool() + " export --format csv " + edition, &csv, &err), 0) << err;
  test::WriteFile(dir + "/items.csv", csv);
  // Read as the import dialog offers it: UTF-8, commas, quotes, without
  // "detect special numbers"; saved back the same way.
  ASSERT_NO_FATAL_FAILURE(Convert(dir + "/profile", "--infilter=CSV:44,34,76,1,,0,false,false",
                                  "xlsx", dir + "/book", dir + "/items.csv"));
  ASSERT_NO_FATAL_FAILURE(Convert(dir + "/profile", "",
                                  "csv:Text - txt - csv (StarCalc):44,34,76,1", dir + "/back",
                                  dir + "/book/items.xlsx"));
  const std::string back = test::ReadFile(dir + "/back/items.csv");
  ASSERT_NE(back, csv) << "Calc changed nothing: the test shows no trap";
  std::ostringstream messages;
  ASSERT_EQ(BuildCommand(dir + "/back/items.csv", dir + "/out", messages), 0) << messages.str();
  EXPECT_NE(messages.str().find("had lost their leading zeros"), std::string::npos)
      << messages.str();
  for (const char* f : {"VDB.CDB", "VDB.RP", "VDB.KP", "VDB.NP", "VDB.TBL"}) {
    EXPECT_TRUE(test::ReadFile(dir + "/out/" + f) == test::ReadFile(edition + "/" + f)) << f;
  }
  fs::remove_all(dir);
}

TEST(Calc, TheSampleComesBackTheSame) {
  if (!HaveSoffice()) GTEST_SKIP() << "soffice (libreoffice-calc-nogui) is not installed";
  ThroughCalc(test::EditionDir());
}

// Formulas, signs, quotes, separators, apostrophes and the glyphs of
// control bytes in the cells.
TEST(Calc, HostileCellsComeBackTheSame) {
  if (!HaveSoffice()) GTEST_SKIP() << "soffice (libreoffice-calc-nogui) is not installed";
  const std::string dir = test::ScratchDir("hostile");
  std::ostringstream err;
  ASSERT_EQ(BuildCommand(test::SourceDir() + "/tests/fixtures/members/hostile.ved",
                         dir + "/edition", err),
            0)
      << err.str();
  ThroughCalc(dir + "/edition");
}

std::map<std::string, std::string> FilesOf(const std::string& dir) {
  std::map<std::string, std::string> files;
  for (const auto& e : fs::directory_iterator(dir)) {
    files[e.path().filename().string()] = test::ReadFile(e.path().string());
  }
  return files;
}

// A member list written from scratch, and the export of its edition (the
// records' columns beside the lines), each through Calc and built: the
// same files, records and ids included.
TEST(Calc, AMemberListAndItsExportComeBackTheSame) {
  if (!HaveSoffice()) GTEST_SKIP() << "soffice (libreoffice-calc-nogui) is not installed";
  ::setenv("SOURCE_DATE_EPOCH", "1767225600", 1);
  const std::string dir = test::ScratchDir("calc-list");
  const std::string list = test::SourceDir() + "/tests/fixtures/members/abroad.csv";
  SourceOptions upper;
  upper.upper = SourceOptions::Upper::kNames;
  std::ostringstream messages;
  ASSERT_EQ(BuildCommand(list, dir + "/direct", messages, upper), 0) << messages.str();
  const auto want = FilesOf(dir + "/direct");
  ASSERT_TRUE(want.contains("VDB.REC"));
  fs::copy_file(list, dir + "/list.csv");
  std::string exported, err;
  ASSERT_EQ(test::Run(test::Tool() + " export --format csv " + dir + "/direct", &exported, &err), 0)
      << err;
  test::WriteFile(dir + "/export.csv", exported);
  for (const char* name : {"list", "export"}) {
    SCOPED_TRACE(name);
    const std::string csv = dir + "/" + name + ".csv";
    ASSERT_NO_FATAL_FAILURE(Convert(dir + "/profile", "--infilter=CSV:44,34,76,1,,0,false,false",
                                    "xlsx", dir + "/book", csv));
    ASSERT_NO_FATAL_FAILURE(Convert(dir + "/profile", "",
                                    "csv:Text - txt - csv (StarCalc):44,34,76,1", dir + "/back",
                                    dir + "/book/" + name + ".xlsx"));
    const std::string back = dir + "/back/" + name + ".csv";
    ASSERT_NE(test::ReadFile(back), test::ReadFile(csv)) << "Calc changed nothing";
    std::ostringstream built;
    ASSERT_EQ(BuildCommand(back, dir + "/" + name + ".out", built, upper), 0) << built.str();
    EXPECT_TRUE(FilesOf(dir + "/" + name + ".out") == want) << built.str();
  }
  fs::remove_all(dir);
}

}  // namespace
}  // namespace vol::edition

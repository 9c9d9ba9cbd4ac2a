// The tool's command line: the words of each bad command line, and the
// forms of options it takes.
#include "edition/cli.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>
#include <string>
#include <vector>

#include "support.h"
#include "tables/compiled.h"

namespace vol::edition {
namespace {

struct Ran {
  int status;
  std::string out, err;
};

// Runs the tool's entry point in this process, with string streams for its output, so a case needs
// no shell and no quoting. The program's name goes in first, as argv[0]; the pointers are taken
// only after that insertion, which can move the strings.
Ran RunArgs(std::vector<std::string> args) {
  args.insert(args.begin(), "volantis-edition");
  std::vector<const char*> argv;
  for (const auto& a : args) argv.push_back(a.c_str());
  const TablesView tables = CompiledTables();
  std::ostringstream out, err;
  const int status = RunTool(static_cast<int>(argv.size()), argv.data(), &tables, out, err);
  return {status, out.str(), err.str()};
}

// Without a newline find gives npos, and the whole text is returned.
std::string FirstLine(const std::string& s) { return s.substr(0, s.find('\n')); }

// A bad command line ends in status 2 with nothing on standard output; standard error begins with
// the one line given here and goes on with the usage.
TEST(ToolCommandLine, SaysWhatIsWrong) {
  const std::string ed = test::EditionDir();
  struct Case {
    std::vector<std::string> args;
    const char* words;
  } cases[] = {
      {{}, "no command given"},
      {{"frobnicate"}, "unknown command 'frobnicate'"},
      {{"fro\x1b[2Jb"}, "unknown command 'fro\\x1B[2Jb'"},
      {{"build", "a"}, "'build' takes SOURCE and OUTDIR"},
      {{"import"}, "'import' takes one FILE.csv"},
      {{"check", "a", "b"}, "'check' takes one DIR"},
      {{"--bogus", "check", ed}, "unknown option '--bogus'"},
      {{"--form=csv", "export", ed}, "unknown option '--form=csv'"},
      {{"--ascii=yes", "build", "a", "b"}, "unknown option '--ascii=yes'"},
      {{"export", ed, "--format"}, "option '--format' needs an argument"},
      {{"export", ed, "--format", "xml\x07"},
       "unknown export format 'xml\\x07' (text, json, csv, ved, vcard, vcard3, count or words)"},
      {{"import", "a.csv", "-o"}, "option '-o' needs a file name"},
      {{"import", "a.csv", "--output="}, "option '--output' needs a file name"},
      {{"build", "--upper=most", "a", "b"},
       "'--upper' folds the names, '--upper=all' every display line; not '--upper=most'"},
      {{"check", ed, "--format", "csv"}, "'--format' belongs to 'export' and 'query'"},
      {{"export", ed, "--name", "A"}, "'--name' belongs to 'query'"},
      {{"query", ed, "--name"}, "option '--name' needs a text"},
      {{"query"}, "'query' takes one DIR"},
      {{"export", ed, "--upper"}, "'--upper' belongs to 'build' and 'import'"},
      {{"build", "a", "b", "-o", "x"}, "'--output' belongs to 'import'"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.args));
    const Ran r = RunArgs(c.args);
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.out, "");
    // Compared whole, not searched, so control bytes in an argument must show escaped: the byte 7
    // after xml as the four characters \x07.
    EXPECT_EQ(FirstLine(r.err), std::string("volantis-edition: ") + c.words);
    EXPECT_NE(r.err.find("\nUsage: volantis-edition build SOURCE OUTDIR"), std::string::npos);
  }
}

TEST(ToolCommandLine, QuotesWhatItNamesByTheLocalesCharacters) {
  // A word with a letter beyond ASCII and a right-to-left override: the
  // letter as itself where the locale's characters are UTF-8, the override
  // escaped in every locale; the same for a path.
  const std::string word = "caf\xC3\xA9\xE2\x80\xAE";
  const struct {
    const char* locale;
    std::string shown;
  } cases[] = {{"C.UTF-8", "caf\xC3\xA9\\xE2\\x80\\xAE"}, {"C", "caf\\xC3\\xA9\\xE2\\x80\\xAE"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.locale);
    // The tool runs as a process of its own here, since the locale is taken from LC_ALL in its
    // environment.
    const vol::test::EnvChanges env = {{"LC_ALL", c.locale}};
    vol::test::RunResult r = vol::test::RunCaptured({test::Tool(), word}, ".", env);
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(FirstLine(r.err), "volantis-edition: unknown command '" + c.shown + "'");
    // The command line is well formed here and the path is what fails, hence status 1, not 2.
    r = vol::test::RunCaptured({test::Tool(), "check", "/nonexistent/" + word}, ".", env);
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("/nonexistent/" + c.shown), std::string::npos) << r.err;
  }
}

// Options before or after the command, joined or apart, and together.
TEST(ToolCommandLine, TakesTheGnuForms) {
  const std::string ed = test::EditionDir();
  const std::string csv = RunArgs({"export", ed, "--format", "csv"}).out;
  ASSERT_FALSE(csv.empty());
  EXPECT_EQ(RunArgs({"--format=csv", "export", ed}).out, csv);
  // A repeated option: the last one counts.
  EXPECT_EQ(RunArgs({"export", "--format", "json", "--format", "csv", ed}).out, csv);
  // After -- the words are operands, not options; with no option given the two runs must agree.
  EXPECT_EQ(RunArgs({"export", "--", ed}).out, RunArgs({"export", ed}).out);
  test::TempDir dir;
  test::WriteFile(dir.File("e.csv"), csv);
  const Ran joined = RunArgs({"import", dir.path() + "/e.csv", "-o" + dir.path() + "/a.ved"});
  EXPECT_EQ(joined.status, 0) << joined.err;
  const Ran apart = RunArgs({"import", "-o", dir.path() + "/b.ved", dir.path() + "/e.csv"});
  EXPECT_EQ(apart.status, 0) << apart.err;
  EXPECT_EQ(test::ReadFile(dir.path() + "/a.ved"), test::ReadFile(dir.path() + "/b.ved"));
  // Two empty files would be equal as well.
  EXPECT_FALSE(test::ReadFile(dir.path() + "/a.ved").empty());
  // -h and -V together: the first one given.
  EXPECT_EQ(RunArgs({"-hV"}).out, RunArgs({"--help"}).out);
  EXPECT_EQ(RunArgs({"-Vh"}).out, RunArgs({"--version"}).out);
}

// The help, made from the command table, fits a terminal of 80 columns and
// names every command and option.
TEST(ToolCommandLine, HelpFitsAndNamesEverything) {
  const Ran r = RunArgs({"--help"});
  ASSERT_EQ(r.status, 0);
  std::istringstream in(r.out);
  size_t lines = 0;
  for (std::string line; std::getline(in, line); ++lines) {
    // Counts characters, not bytes: UTF-8 continuation bytes, 10 in the top two bits, are passed
    // over, so the two bytes C3 A9 count once.
    size_t glyphs = 0;
    for (unsigned char c : line) glyphs += (c & 0xC0) != 0x80;
    EXPECT_LE(glyphs, 80u) << line;
  }
  // A help cut down to nothing would pass the loop above.
  EXPECT_GT(lines, 30u);
  // The newline and the spaces pin each entry to the start of a line and its text to its column.
  for (const char* word :
       {"\n  build SOURCE OUTDIR   read", "\n  import FILE.csv       read",
        "\n  check DIR             read", "\n  export DIR            write",
        "\n  info DIR              show", "\n  query DIR             write",
        "\n  --format text|json|csv|ved|vcard|vcard3|count|words",
        "\n  site DIR OUTDIR       write", "\n  --name TEXT             query:",
        "\n  --order storage|name|place  query:", "\n  --paper a4|letter|a5    book:",
        "\n  book DIR OUT.pdf      write", "\n  diff OLD NEW          list",
        "\n  -o, --output SOURCE     import:", "\n  --upper                 build",
        "\n  --ascii                 build", "\n  -h, --help              show",
        "\n       volantis-edition -h | --help | -V | --version\n"}) {
    EXPECT_NE(r.out.find(word), std::string::npos) << word;
  }
}

// Every format the usage lists for export and for query is one that
// command writes, and query's list leaves out what it refuses.
TEST(ToolCommandLine, TheUsageListsTheFormatsEachCommandWrites) {
  const std::string dir = test::ScratchDir("formats");
  ASSERT_EQ(test::Run(test::Tool() + " build " + test::SourceDir() + "/tests/fixtures/twenty.ved " +
                      dir + "/ed"),
            0);
  // The lists are taken from the help text itself, so a format added there is tried below without
  // a change here.
  const std::string usage = RunArgs({"--help"}).out;
  for (const std::string command : {"export", "query"}) {
    SCOPED_TRACE(command);
    const size_t at = usage.find("volantis-edition " + command + " DIR");
    ASSERT_NE(at, std::string::npos);
    const size_t from = usage.find("[--format ", at);
    // The list found must stand before the next usage line, or it belongs to another command;
    // where no line follows, find gives npos, greater than any position.
    ASSERT_LT(from, usage.find("volantis-edition", at + 1));
    // 10 is the length of "[--format "; the list runs from there to the closing bracket.
    const std::string list = usage.substr(from + 10, usage.find(']', from) - from - 10);
    std::vector<std::string> formats;
    // Splits at each bar. For text|json the pieces are 0 to 4 and 5 to 9; the end of the list
    // stands in for a last bar, and b is then 10, past the size 9, which ends the loop.
    for (size_t b = 0, e; b <= list.size(); b = e + 1) {
      e = std::min(list.find('|', b), list.size());
      formats.push_back(list.substr(b, e - b));
    }
    // The comparison on the right counts as 1 for export and 0 for query: listed once there, not
    // at all here.
    EXPECT_EQ(std::count(formats.begin(), formats.end(), "words"), command == "export");
    for (const auto& f : formats) {
      std::string err;
      EXPECT_EQ(
          test::Run(test::Tool() + " " + command + " " + dir + "/ed --format " + f + " >/dev/null",
                    nullptr, &err),
          0)
          << f << ": " << err;
    }
  }
  std::string err;
  // Refused as a bad command line, status 2, not as a failed run.
  EXPECT_EQ(test::Run(test::Tool() + " query " + dir + "/ed --format words", nullptr, &err), 2);
}

}  // namespace
}  // namespace vol::edition

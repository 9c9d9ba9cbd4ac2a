// The command-line reader both programs share: what it hands back for each
// form of option and operand, and where it stops.
#include "base/command_line.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace vol {
namespace {

using Value = OptionSpec::Value;
using Kind = ArgFault::Kind;

enum { kHelp, kDir, kUpper, kKeys };
constexpr OptionSpec kOptions[] = {
    {kHelp, 'h', "help", Value::kNone},
    {kDir, 'C', "directory", Value::kRequired},
    {kUpper, '\0', "upper", Value::kOptional},
    {kKeys, '\0', "keys", Value::kRequired},
};

// The words as one line: "-C=dir" for an option with a value, "[x]" for an
// operand, "!kind:text" for the fault.
std::string Read(std::vector<std::string> args) {
  args.insert(args.begin(), "prog");
  std::vector<const char*> argv;
  for (const auto& a : args) argv.push_back(a.c_str());
  const ParsedArgs p = ParseArgs(static_cast<int>(argv.size()), argv.data(), kOptions);
  std::string s;
  for (const auto& w : p.words) {
    if (!s.empty()) s += " ";
    s += w.is_option ? w.name + (w.value ? "=" + *w.value : "") : "[" + w.text + "]";
  }
  if (!p.ok()) {
    const char* kinds[] = {"none", "unknown", "novalue", "valuegiven"};
    s += std::string(s.empty() ? "" : " ") + "!" + kinds[static_cast<int>(p.fault.kind)] + ":" +
         p.fault.text + (p.fault.name.empty() ? "" : "(" + p.fault.name + ")");
  }
  return s;
}

TEST(CommandLine, ReadsEachForm) {
  struct Case {
    std::vector<std::string> args;
    const char* read;
  } cases[] = {
      {{}, ""},
      {{"a", "-h", "b"}, "[a] -h [b]"},
      {{"-C", "dir"}, "-C=dir"},
      {{"-Cdir"}, "-C=dir"},
      {{"-hCdir"}, "-h -C=dir"},
      {{"-hC", "dir"}, "-h -C=dir"},
      {{"--directory", "dir"}, "--directory=dir"},
      {{"--directory=dir"}, "--directory=dir"},
      {{"--directory="}, "--directory="},
      {{"--directory", "--help"}, "--directory=--help"},  // a value, not an option
      {{"-C", "-h"}, "-C=-h"},
      {{"--upper"}, "--upper"},
      {{"--upper=all"}, "--upper=all"},
      {{"--upper", "all"}, "--upper [all]"},  // an optional value only after "="
      {{"-"}, "[-]"},
      {{"--", "-h", "--x"}, "[-h] [--x]"},
      {{"-h", "--", "--"}, "-h [--]"},
      {{"--keys", ""}, "--keys="},
  };
  for (const auto& c : cases) EXPECT_EQ(Read(c.args), c.read) << testing::PrintToString(c.args);
}

// The reading stops at the first fault, with what came before it.
TEST(CommandLine, StopsAtTheFirstFault) {
  struct Case {
    std::vector<std::string> args;
    const char* read;
  } cases[] = {
      {{"--bogus", "-h"}, "!unknown:--bogus"},
      {{"-h", "--bogus"}, "-h !unknown:--bogus"},
      {{"-x"}, "!unknown:-x"},
      {{"-hx"}, "-h !unknown:-hx"},
      {{"--dir", "x"}, "!unknown:--dir"},  // no abbreviations
      {{"--helpx"}, "!unknown:--helpx"},
      {{"a", "-C"}, "[a] !novalue:-C(-C)"},
      {{"--directory"}, "!novalue:--directory(--directory)"},
      {{"--help=yes"}, "!valuegiven:--help=yes(--help)"},
      {{"--bogus=1"}, "!unknown:--bogus=1"},
      {{"---"}, "!unknown:---"},
  };
  for (const auto& c : cases) EXPECT_EQ(Read(c.args), c.read) << testing::PrintToString(c.args);
}

}  // namespace
}  // namespace vol

// The command line of both programs, read the GNU way: options and operands
// in any order, "--" ends the options, a long option's value after "=" or as
// the next word, short options together ("-hV") and a short option's value
// joined to it ("-Cdir") or as the next word. Long names match only as
// written in full, so an option added later never changes what a word of
// an existing script means.
//
// The reader prints nothing: it hands back the words in the order given and
// where it stopped, and each program says what is wrong in its own words,
// escaping what it quotes.
#pragma once
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace vol {

struct OptionSpec {
  enum class Value {
    kNone,      // "--ascii"
    kRequired,  // "--format csv", "--format=csv", "-o FILE", "-oFILE"
    kOptional,  // "--upper" or "--upper=all" (never the next word)
  };
  int id = 0;                  // the caller's name for it
  char short_name = '\0';      // '\0': none
  std::string_view long_name;  // without "--"; empty: none
  Value value = Value::kNone;
};

// One option or operand, in the order of the command line.
struct ArgWord {
  bool is_option = false;
  int id = 0;                        // an option: its OptionSpec::id
  std::string name;                  // an option as named: "-C" or "--directory"
  std::string text;                  // the argument as written; an operand itself
  std::optional<std::string> value;  // an option's value, when it has one
};

// Where the reading stopped, if it did. `text` is the argument as written.
struct ArgFault {
  enum class Kind {
    kNone,
    kUnknown,     // no such option
    kNoValue,     // the option needs a value and none follows
    kValueGiven,  // "--help=x": a value for an option that takes none
  };
  Kind kind = Kind::kNone;
  int id = 0;        // kNoValue, kValueGiven: the option
  std::string name;  // kNoValue, kValueGiven: the option as named
  std::string text;
};

struct ParsedArgs {
  std::vector<ArgWord> words;  // up to the fault, if there is one
  ArgFault fault;
  bool ok() const { return fault.kind == ArgFault::Kind::kNone; }
};

// Reads argv[1..argc-1] against `options`.
ParsedArgs ParseArgs(int argc, const char* const* argv, std::span<const OptionSpec> options);

}  // namespace vol

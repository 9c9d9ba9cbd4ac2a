/*
 * Turns argv into a list of option and plain words, in the order given, checked against a caller's
 * option table. ParseArgs runs a temporary Reader, whose loop hands each word to the long or short
 * form handler; both share the index i_ and the result out_. The first fault ends the parse, but
 * the words accepted before it stay in the result.
 */
#include "base/command_line.h"

namespace vol {
namespace {

using Value = OptionSpec::Value;

const OptionSpec* Long(std::span<const OptionSpec> options, std::string_view name) {
  for (const auto& o : options) {
    // An option without a long name has an empty one, which "--=x" would otherwise match.
    if (!o.long_name.empty() && o.long_name == name) return &o;
  }
  return nullptr;
}

const OptionSpec* Short(std::span<const OptionSpec> options, char c) {
  for (const auto& o : options) {
    if (o.short_name != '\0' && o.short_name == c) return &o;
  }
  return nullptr;
}

class Reader {
 public:
  Reader(int argc, const char* const* argv, std::span<const OptionSpec> options)
      : argc_(argc), argv_(argv), options_(options) {}

  ParsedArgs Run() {
    bool options_end = false;
    for (i_ = 1; i_ < argc_ && out_.ok(); ++i_) {
      const std::string_view a = argv_[i_];
      // A lone "-" and an empty word are plain words; the size test also keeps a[1] in range
      // below.
      if (options_end || a.size() < 2 || a[0] != '-') {
        out_.words.push_back({false, 0, "", std::string(a), std::nullopt});
      } else if (a == "--") {
        options_end = true;
      } else if (a[1] == '-') {
        LongOption(a);
      } else {
        ShortOptions(a);
      }
    }
    return std::move(out_);
  }

 private:
  void Fail(ArgFault::Kind kind, std::string_view text, const OptionSpec* o, std::string name) {
    out_.fault = {kind, o != nullptr ? o->id : 0, std::move(name), std::string(text)};
  }

  // The word after the current one as an option's value, if there is one.
  bool NextValue(std::string_view text, const OptionSpec& o, const std::string& name, ArgWord& w) {
    if (i_ + 1 >= argc_) {
      Fail(ArgFault::Kind::kNoValue, text, &o, name);
      return false;
    }
    // Moving i_ keeps the loop from reading the value again as a word. The value may itself start
    // with "-": "-C --help" gives the value "--help".
    w.value = argv_[++i_];
    return true;
  }

  void LongOption(std::string_view a) {
    const size_t eq = a.find('=');
    // For "--directory=/x", eq is 11 and the name is the 9 characters from position 2.
    const std::string_view name = a.substr(2, eq == std::string_view::npos ? a.npos : eq - 2);
    const OptionSpec* o = Long(options_, name);
    if (o == nullptr) return Fail(ArgFault::Kind::kUnknown, a, nullptr, "");
    ArgWord w{true, o->id, "--" + std::string(name), std::string(a), std::nullopt};
    if (eq != std::string_view::npos) {
      if (o->value == Value::kNone) return Fail(ArgFault::Kind::kValueGiven, a, o, w.name);
      w.value = std::string(a.substr(eq + 1));
    } else if (o->value == Value::kRequired && !NextValue(a, *o, w.name, w)) {
      return;
    }
    out_.words.push_back(std::move(w));
  }

  void ShortOptions(std::string_view a) {
    for (size_t k = 1; k < a.size(); ++k) {
      const OptionSpec* o = Short(options_, a[k]);
      // Letters before the unknown one are already stored: "-hx" yields h, then the fault.
      if (o == nullptr) return Fail(ArgFault::Kind::kUnknown, a, nullptr, "");
      ArgWord w{true, o->id, std::string("-") + a[k], std::string(a), std::nullopt};
      if (o->value == Value::kRequired) {
        // The rest of the word is the value, so "-Cdir" gives "dir" and "-C=dir" gives "=dir".
        if (k + 1 < a.size()) {
          w.value = std::string(a.substr(k + 1));
        } else if (!NextValue(a, *o, w.name, w)) {
          return;
        }
        out_.words.push_back(std::move(w));
        return;
      }
      out_.words.push_back(std::move(w));
    }
  }

  int argc_;
  const char* const* argv_;
  std::span<const OptionSpec> options_;
  int i_ = 1;
  ParsedArgs out_;
};

}  // namespace

ParsedArgs ParseArgs(int argc, const char* const* argv, std::span<const OptionSpec> options) {
  return Reader(argc, argv, options).Run();
}

}  // namespace vol

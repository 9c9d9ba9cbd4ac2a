#include "edition/cli.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <deque>
#include <iostream>
#include <new>
#include <string>
#include <string_view>
#include <vector>

#include "base/command_line.h"
#include "edition/book.h"
#include "edition/chars.h"
#include "edition/command.h"
#include "edition/formats.h"
#include "edition/query.h"
#include "edition/site.h"
#include "edition/text.h"

// The version is the project's (CMakeLists.txt), handed down by the build.
#ifndef VOLANTIS_VERSION
#error "VOLANTIS_VERSION is not defined: build with CMake"
#endif

namespace vol::edition {
namespace {

using Value = OptionSpec::Value;

// An option of the tool. Its usage and help forms are written out, except
// for an option with a fixed set of values, whose forms are made of them.
struct ToolOption {
  OptionSpec form;
  // Left "" in rows with `values`, because UsageForm then builds the form itself and never reads
  // this.
  const char* usage;                     // in the usage lines: "--upper[=all]"
  const char* help_name;                 // in --help: "--upper"
  const char* help;                      // what it does; each line after the first is indented
  // Null only where the option can stand without a value. A row with kRequired must give it, since
  // BadOption appends it to a string.
  const char* needs;                     // what a missing value is: "a file name"
  // Empty means that the value is free text, or that there is none. A non-empty list changes three
  // things: the usage form, the name in --help, and BadValue's test for a known value.
  std::vector<std::string_view> values;  // the values it takes, when a fixed set
  // Must not be null when `values` is filled: BadValue makes a std::string of it for its message.
  const char* value_noun;                // with `values`: "export format"
  // Further checks of a given value: "" or what is wrong.
  std::string (*check)(const ArgWord& given);
};

// A bare '--upper' has no value and passes. '--upper=names' means the same, since
// Invocation::Source() takes whatever is not "all" as names. '--upper=' has a value, an empty one,
// and is refused.
std::string CheckUpper(const ArgWord& w) {
  if (!w.value || *w.value == "names" || *w.value == "all") return "";
  return "'--upper' folds the names, '--upper=all' every display line; not '" +
         EscapeBytes(w.text) + "'";
}

// Reads the value without testing that there is one, so it belongs only in a row with kRequired.
// The same holds for CheckQueryValue.
std::string CheckOutput(const ArgWord& w) {
  return w.value->empty() ? "option '--output' needs a file name" : "";
}

// A query selector's value, as the query reads it.
std::string CheckQueryValue(const ArgWord& w) { return QueryValueFault(w.id, *w.value); }

// The options but query's selectors, in the order --help lists them.
std::vector<ToolOption> OptionRows() {
  static const std::string format_help = FormatHelp();
  return {
      {{kOptFormat, '\0', "format", Value::kRequired},
       "",
       "",
       format_help.c_str(),
       "an argument",
       FormatNames(false),
       "export format",
       nullptr},
      {{kOptOutput, 'o', "output", Value::kRequired},
       "-o SOURCE",
       "-o, --output SOURCE",
       "import: write the source to SOURCE (replaced only\n"
       "when complete; never a link, a FIFO or a device)\n"
       "instead of the standard output, which - names",
       "a file name",
       {},
       nullptr,
       CheckOutput},
      {{kOptUpper, '\0', "upper", Value::kOptional},
       "--upper[=all]",
       "--upper",
       "build, import: fold the names (the first display\n"
       "lines), keywords, states and countries to\n"
       "capitals; --upper=all folds every display line",
       nullptr,
       {},
       nullptr,
       CheckUpper},
      {{kOptAscii, '\0', "ascii", Value::kNone},
       "--ascii",
       "--ascii",
       "build, import: write a character that cannot be\n"
       "stored as its nearest ASCII spelling (\"e\" for\n"
       "\"\u00e9\") and list what was changed",
       nullptr,
       {},
       nullptr,
       nullptr},
      {{kOptStrict, '\0', "strict", Value::kNone},
       "--strict",
       "--strict",
       "build, import: refuse a spreadsheet column the\n"
       "tool does not know and an item given twice,\n"
       "which are otherwise left out or kept with a note",
       nullptr,
       {},
       nullptr,
       nullptr},
      {{kOptTablesCpp, '\0', "tables-cpp", Value::kRequired},
       "--tables-cpp FILE",
       "--tables-cpp FILE",
       "build: also write the tables as C++ source to\n"
       "FILE (a build of the browser compiles them in)",
       "a file name",
       {},
       nullptr,
       nullptr},
      {{kOptNoBlocks, '\0', "no-blocks", Value::kNone},
       "--no-blocks",
       "--no-blocks",
       "seal: write the tables file's older format (1):\n"
       "sizes and whole checksums, no block checksums",
       nullptr,
       {},
       nullptr,
       nullptr},
      {{kOptOrder, '\0', "order", Value::kRequired},
       "",
       "",
       "query: the order of the items written (default\n"
       "storage, the browser's ITEM order); book: name\n"
       "(the default) or place (state, SCF, then name)",
       "an argument",
       {"storage", "name", "place"},
       "order",
       nullptr},
      {{kOptPaper, '\0', "paper", Value::kRequired},
       "",
       "",
       "book: the paper (default the system's, as\n"
       "/etc/papersize names it, else a4); two columns on\n"
       "a4 and letter, one on a5",
       "an argument",
       {"a4", "letter", "a5"},
       "paper",
       nullptr},
      {{kOptJson, '\0', "json", Value::kNone},
       "--json",
       "--json",
       "diff: write the changes as JSON",
       nullptr,
       {},
       nullptr,
       nullptr},
      {{kOptHelp, 'h', "help", Value::kNone},
       "-h | --help",
       "-h, --help",
       "show this help and exit",
       nullptr,
       {},
       nullptr,
       nullptr},
      {{kOptVersion, 'V', "version", Value::kNone},
       "-V | --version",
       "-V, --version",
       "show the version and exit",
       nullptr,
       {},
       nullptr,
       nullptr},
  };
}

// The selectors of query, a row each (QuerySelectors).
std::vector<ToolOption> SelectorOptions() {
  static std::deque<std::string> forms;  // the rows' forms point into it
  std::vector<ToolOption> selectors;
  for (const SelectorRow& r : QuerySelectors()) {
    forms.push_back("--" + std::string(r.name) + (r.value ? " " + std::string(r.value) : ""));
    selectors.push_back(
        {{static_cast<OptionId>(r.id), '\0', r.name, r.value ? Value::kRequired : Value::kNone},
         forms.back().c_str(),
         forms.back().c_str(),
         r.help,
         r.needs,
         {},
         nullptr,
         r.value ? CheckQueryValue : nullptr});
  }
  return selectors;
}

// The options, in the order --help lists them: query's selectors before
// --order.
const std::vector<ToolOption>& Options() {
  static const std::vector<ToolOption> options = [] {
    std::vector<ToolOption> rows = OptionRows();
    const std::vector<ToolOption> selectors = SelectorOptions();
    const auto order = std::find_if(rows.begin(), rows.end(),
                                    [](const ToolOption& o) { return o.form.id == kOptOrder; });
    rows.insert(order, selectors.begin(), selectors.end());
    return rows;
  }();
  return options;
}

// A command: its name, its operands, the options it takes, what runs it
// and what --help says of it.
struct ToolCommand {
  const char* name;
  std::vector<const char*> operands;
  std::vector<OptionId> options;
  Handler handler;
  const char* help;  // each line after the first is indented
  // The values of --order this command takes, where it takes the option
  // (its usage line names these; the handler refuses the others).
  std::vector<std::string_view> orders = {};
};

// What query takes: its selectors, then --format and --order.
std::vector<OptionId> QueryOptionIds() {
  std::vector<OptionId> ids;
  for (const SelectorRow& r : QuerySelectors()) ids.push_back(static_cast<OptionId>(r.id));
  ids.push_back(kOptFormat);
  ids.push_back(kOptOrder);
  return ids;
}

// The commands, in the order the usage and --help list them.
const std::vector<ToolCommand>& Commands() {
  static const std::vector<ToolCommand> commands = {
      {"build",
       {"SOURCE", "OUTDIR"},
       {kOptUpper, kOptAscii, kOptStrict, kOptTablesCpp},
       BuildHandler,
       "read the edition source SOURCE (or a spreadsheet\n"
       "saved as FILE.csv) and write VDB.CDB, VDB.RP, VDB.KP,\n"
       "VDB.NP and VDB.TBL (the edition's tables, which the\n"
       "browser reads) into OUTDIR; nothing in OUTDIR\n"
       "changes unless all of them are complete; then one\n"
       "line says what the edition holds"},
      {"import",
       {"FILE.csv"},
       {kOptOutput, kOptUpper, kOptAscii, kOptStrict},
       ImportHandler,
       "read a spreadsheet saved as CSV (the columns that\n"
       "export --format csv writes, or a member list's name,\n"
       "street, city, state, zip, country, phone, notes,\n"
       "keywords) and write it as an edition source"},
      {"check",
       {"DIR"},
       {},
       CheckHandler,
       "read the four VDB files in DIR against the\n"
       "edition's VDB.TBL (without one, against the tables\n"
       "compiled into this program), verify the sizes and\n"
       "content hashes VDB.TBL records, and report the\n"
       "inconsistencies (the first 200, then how many more)"},
      {"export",
       {"DIR"},
       {kOptFormat},
       ExportHandler,
       "write every item of the edition in DIR in storage\n"
       "order: item and name number, name, display lines,\n"
       "keywords and location, every character as the\n"
       "browser draws it (its code page 437 glyph in\n"
       "UTF-8); a CSV cell beginning with = + - @ ' or a\n"
       "tab or CR gets a leading ' (see volantis-edition(1))"},
      {"info",
       {"DIR"},
       {},
       InfoHandler,
       "show the edition in DIR: its date, items, keywords,\n"
       "geography and alphabet rows, where its tables come\n"
       "from and whether the files agree with them (sizes\n"
       "and checksums, block by block)"},
      {"site",
       {"DIR", "OUTDIR"},
       {},
       SiteHandler,
       "write the web edition of the edition in DIR into\n"
       "OUTDIR: static pages that browse it by name,\n"
       "keyword, place and storage order, with its profile,\n"
       "a find and contact cards; nothing in OUTDIR changes\n"
       "unless all of them are complete"},
      {"book",
       {"DIR", "OUT.pdf"},
       {kOptPaper, kOptOrder},
       BookHandler,
       "write the directory book of the edition in DIR to\n"
       "OUT.pdf: its own words, the entries in columns,\n"
       "a subject and a place index by page number; the\n"
       "fonts embedded; OUT.pdf is replaced only when the\n"
       "book is complete ('-': the standard output)",
       {"name", "place"}},
      {"seal",
       {"TABLES", "DIR"},
       {kOptNoBlocks},
       SealHandler,
       "write DIR/VDB.TBL for the four VDB files in DIR\n"
       "as they are: the tables, date and own words of the\n"
       "tables file TABLES, the files' sizes and checksums\n"
       "block by block; DIR must have no VDB.TBL yet (for\n"
       "files changed on purpose, to be read as they are)"},
      {"query",
       {"DIR"},
       QueryOptionIds(),
       QueryHandler,
       "write the items of the edition in DIR that every\n"
       "selector given chooses (all without one), in the\n"
       "formats of export; reads only what it needs, as\n"
       "the browser's finds do; exit status 0 when an item\n"
       "is chosen, 1 when none is, 2 on trouble",
       {"storage", "name"}},
      {"diff",
       {"OLD", "NEW"},
       {kOptJson},
       DiffHandler,
       "list the items added, removed and changed from the\n"
       "edition in OLD to the one in NEW, by their stable\n"
       "ids; exit status 0 when they hold the same items,\n"
       "1 when they differ, 2 on trouble"},
  };
  return commands;
}

const ToolOption& OptionRow(int id) {
  for (const auto& o : Options()) {
    if (o.form.id == id) return o;
  }
  return Options().front();  // every id has a row
}

// Null for an unknown name, which Dispatch reports. Otherwise the pointer is into the static table
// and stays valid.
const ToolCommand* CommandRow(const std::string& name) {
  for (const auto& c : Commands()) {
    if (name == c.name) return &c;
  }
  return nullptr;
}

// The names between `quote`s, `last` before the last one and `sep` before
// the others: "'a', 'b' and 'c'", "a|b|c".
template <typename Names>
std::string Listed(const Names& names, const char* quote, const char* sep, const char* last) {
  std::string s;
  for (size_t i = 0; i < names.size(); ++i) {
    // The last name is tested for first, so two names get only `last` between them ("a and b"),
    // and a single name gets no separator at all.
    if (i > 0) s += i + 1 == names.size() ? last : sep;
    // The explicit conversion lets one template serve the three kinds of list passed in: operands
    // (const char*), owners (std::string) and values (std::string_view).
    s += std::string(quote) + std::string(names[i]) + quote;
  }
  return s;
}

std::string UsageForm(const ToolOption& o) {
  if (o.values.empty()) return o.usage;
  return "--" + std::string(o.form.long_name) + " " + Listed(o.values, "", "|", "|");
}

std::string HelpName(const ToolOption& o) {
  return o.values.empty() ? std::string(o.help_name) : UsageForm(o);
}

std::string UsageText() {
  std::string s;
  for (const auto& c : Commands()) {
    s += s.empty() ? "Usage: " : "       ";
    std::string line = std::string("volantis-edition ") + c.name;
    for (const char* operand : c.operands) line += std::string(" ") + operand;
    const size_t indent = 7 + line.size() + 1;  // options that do not fit go below
    size_t width = 7 + line.size();
    for (OptionId id : c.options) {
      // query writes fewer formats than export: its own are listed; a
      // command that takes --order names the orders it takes.
      ToolOption o = OptionRow(id);
      if (id == kOptFormat && std::string_view(c.name) == "query") o.values = FormatNames(true);
      if (id == kOptOrder && !c.orders.empty()) o.values = c.orders;
      const std::string form = " [" + UsageForm(o) + "]";
      if (width + form.size() > 79) {
        // Below the operands, or further left when even there it would
        // pass the 80th column.
        const size_t at = indent - 1 + form.size() > 79 ? 11 : indent - 1;
        line += "\n" + std::string(at, ' ');
        width = at;
      }
      line += form;
      width += form.size();
    }
    s += line + "\n";
  }
  return s + "       volantis-edition " + OptionRow(kOptHelp).usage + " | " +
         OptionRow(kOptVersion).usage + "\n";
}

// "  NAME" padded to `column`, then the text with its further lines indented.
std::string HelpEntry(const std::string& name, std::string_view text, size_t column) {
  std::string s = "  " + name;
  // "  build SOURCE OUTDIR" is 21 characters and gets three blanks to reach column 24. The
  // --format name is 46 long with its indent, past column 26, so its text follows after two blanks
  // and only the further lines stand in the column.
  s += s.size() + 2 <= column ? std::string(column - s.size(), ' ') : std::string(2, ' ');
  // The bound is <= so that an empty text still ends the line with a newline. After the last piece
  // `at` is size + 1, which ends the loop.
  for (size_t at = 0; at <= text.size();) {
    // find gives npos when no newline is left; the smaller of the two is then the end of the text.
    const size_t end = std::min(text.find('\n', at), text.size());
    if (at > 0) s += std::string(column, ' ');
    s += std::string(text.substr(at, end - at)) + "\n";
    at = end + 1;
  }
  return s;
}

std::string HelpText() {
  std::string s = UsageText() +
                  "\nBuilds, checks and exports editions of the Volantis directory database.\n"
                  "\nCommands:\n";
  for (const auto& c : Commands()) {
    std::string head = c.name;
    for (const char* operand : c.operands) head += std::string(" ") + operand;
    s += HelpEntry(head, c.help, 24);
  }
  s += "\nOptions:\n";
  for (const auto& o : Options()) s += HelpEntry(HelpName(o), o.help, 26);
  return s +
         "\nExit status: 0 done (check: no inconsistency; info: the sizes agree), 1 failed\n"
         "(also when the standard output cannot be written), 2 bad command line; query:\n"
         "0 an item found, 1 none, 2 a bad command line, an edition that cannot be read\n"
         "or an answer that cannot be written.\n";
}

// Returns the status as well as writing the message, so that Dispatch can report and leave in one
// statement. The output goes to `err`, unlike --help, which was asked for and goes to `out`.
int Usage(std::ostream& err, const std::string& why) {
  err << "volantis-edition: " << why << "\n"
      << UsageText() << "Try 'volantis-edition --help' for more information.\n";
  return 2;
}

void PrintVersion(const TablesView* tables, std::ostream& out) {
  out << "volantis-edition " VOLANTIS_VERSION;
  // Null in the bootstrap builder, which has no edition to name; the version then stands alone.
  if (tables != nullptr) {
    out << " (compiled-in edition: " << EscapeBytes(tables->creation_date) << ")";
  }
  out << "\n";
}

// What is wrong with a given option's value, or "".
std::string BadValue(const ToolOption& o, const ArgWord& w) {
  // '--format xml' gives "unknown export format 'xml' (text, json, csv, ved, vcard, count or
  // words)". The comparison is exact, so 'CSV' is refused too.
  if (!o.values.empty() && w.value) {
    bool known = false;
    for (auto v : o.values) known = known || v == *w.value;
    if (!known) {
      return "unknown " + std::string(o.value_noun) + " '" + EscapeBytes(*w.value) + "' (" +
             Listed(o.values, "", ", ", " or ") + ")";
    }
  }
  return o.check != nullptr ? o.check(w) : "";
}

// What is wrong with the command line where its reading stopped.
std::string BadOption(const ArgFault& fault) {
  // The id is good here, since the option was recognized and only its value is lacking. In the
  // other case there is no row to look up, and the text is shown as typed.
  if (fault.kind == ArgFault::Kind::kNoValue) {
    return "option '" + fault.name + "' needs " + OptionRow(fault.id).needs;
  }
  return "unknown option '" + EscapeBytes(fault.text) + "'";
}

// What the command `c` cannot take of what was given, or "".
std::string Misfit(const ToolCommand& c, const Invocation& in) {
  for (const auto& g : in.options) {
    bool taken = false;
    for (OptionId id : c.options) taken = taken || id == g.id;
    if (taken) continue;
    std::vector<std::string> owners;
    for (const auto& other : Commands()) {
      for (OptionId id : other.options) {
        if (id == g.id) owners.push_back(other.name);
      }
    }
    return "'--" + std::string(OptionRow(g.id).form.long_name) + "' belongs to " +
           Listed(owners, "'", ", ", " and ");
  }
  if (in.operands.size() == c.operands.size()) return "";
  const std::string what = c.operands.size() == 1 ? std::string("one ") + c.operands[0]
                                                  : Listed(c.operands, "", ", ", " and ");
  return "'" + std::string(c.name) + "' takes " + what;
}

int Dispatch(int argc, const char* const* argv, const TablesView* tables, std::ostream& out,
             std::ostream& err) {
  std::vector<OptionSpec> specs;
  for (const auto& o : Options()) specs.push_back(o.form);
  const ParsedArgs args = ParseArgs(argc, argv, specs);
  Invocation in{{}, {}, tables, out, err};
  // In the order given: --help or --version before anything wrong wins.
  for (const auto& w : args.words) {
    if (!w.is_option) {
      in.operands.push_back(w.text);
    } else if (w.id == kOptHelp) {
      out << HelpText();
      return 0;
    } else if (w.id == kOptVersion) {
      PrintVersion(tables, out);
      return 0;
    } else if (std::string why = BadValue(OptionRow(w.id), w); !why.empty()) {
      return Usage(err, why);
    } else {
      in.options.push_back({static_cast<OptionId>(w.id), w.value});
    }
  }
  if (!args.ok()) return Usage(err, BadOption(args.fault));
  if (in.operands.empty()) return Usage(err, "no command given");
  const ToolCommand* c = CommandRow(in.operands[0]);
  if (c == nullptr) return Usage(err, "unknown command '" + EscapeBytes(in.operands[0]) + "'");
  in.operands.erase(in.operands.begin());
  if (std::string why = Misfit(*c, in); !why.empty()) return Usage(err, why);
  return c->handler(in);
}

}  // namespace

int RunTool(int argc, const char* const* argv, const TablesView* tables, std::ostream& out,
            std::ostream& err) {
  // A write past the file-size limit (ulimit -f) fails with EFBIG and its
  // reason, as any other write fault, instead of ending the tool at once
  // with its temporary files left.
  std::signal(SIGXFSZ, SIG_IGN);
  // A reader that goes away (| head) fails the next write with EPIPE, which
  // ends the command with its own status for an output that cannot be
  // written, instead of killing it by SIGPIPE.
  std::signal(SIGPIPE, SIG_IGN);
  // Nothing ends the tool with an exception: out of memory or any other
  // failure is one line and status 1.
  try {
    int status = Dispatch(argc, argv, tables, out, err);
    // What went to the standard output must have arrived there (a full
    // disk, a closed pipe): the first failed write leaves its reason in
    // errno, and the stream writes nothing after it.
    out.flush();
    if (!out) {
      const int why = errno;
      err << "volantis-edition: cannot write the standard output"
          << (why != 0 ? std::string(": ") + std::strerror(why) : std::string()) << "\n";
      if (status == 0) status = 1;
    }
    return status;
  } catch (const std::bad_alloc&) {
    err << "volantis-edition: out of memory: the files need more memory than this process may "
           "use\n";
  } catch (const std::exception& e) {
    err << "volantis-edition: " << EscapeBytes(e.what()) << "\n";
  } catch (...) {
    err << "volantis-edition: an unexpected failure\n";
  }
  err.flush();
  return 1;
}

std::string CompletionWords(const std::string& name) {
  std::string s;
  auto add = [&](std::string_view word, const char* sep) {
    if (!s.empty()) s += sep;
    s += word;
  };
  if (name == "COMMANDS") {
    for (const auto& c : Commands()) add(c.name, " ");
  } else if (name == "EXPORT_FORMATS" || name == "QUERY_FORMATS") {
    for (std::string_view f : FormatNames(name == "QUERY_FORMATS")) add(f, " ");
  } else if (name == "QUERY_OPTIONS") {
    for (OptionId id : QueryOptionIds()) add("--" + std::string(OptionRow(id).form.long_name), " ");
  } else if (name == "SELECTOR_VALUES") {
    for (const SelectorRow& r : QuerySelectors()) {
      if (r.value != nullptr) add("--" + std::string(r.name), " | ");
    }
  }
  return s;
}

bool FillCompletion(const std::string& tmpl, std::string& out, std::string& error) {
  out.clear();
  for (size_t at = 0; at < tmpl.size();) {
    const size_t open = tmpl.find('@', at);
    const size_t close = open == std::string::npos ? open : tmpl.find('@', open + 1);
    if (close == std::string::npos) {
      out += tmpl.substr(at);
      break;
    }
    const std::string name = tmpl.substr(open + 1, close - open - 1);
    const std::string words = CompletionWords(name);
    if (words.empty()) {
      error = "no words for @" + EscapeBytes(name) + "@";
      return false;
    }
    out += tmpl.substr(at, open - at) + words;
    at = close + 1;
  }
  return true;
}

}  // namespace vol::edition

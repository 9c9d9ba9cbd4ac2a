// volantis: the browser's command line.
//
//   volantis [-C DIR] [--no-mouse] [--accessible]  the full screen on this terminal
//   volantis [-C DIR] --plain              plain lines for screen readers
//   volantis [-C DIR] [--plain] --print-screen KEYS  no terminal: play KEYS,
//                                          print the screen (or the lines)
//   volantis -h | --help | -V | --version
#include <langinfo.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <exception>
#include <string>
#include <vector>

#include "app/mainloop.h"
#include "base/command_line.h"
#include "base/console.h"
#include "base/device.h"
#include "base/keyscript.h"
#include "base/shown.h"
#include "base/state.h"
#include "base/view.h"
#include "screen/plain.h"
#include "tables/compiled.h"
#include "tables/tables_file.h"
#include "term/glyphs.h"
#include "term/terminal.h"

namespace {

// Plain stdio for the few lines this program prints: iostreams would add
// about half a megabyte to the program's resident memory.
void Out(const std::string& text) { std::fputs(text.c_str(), stdout); }
void Err(const std::string& text) { std::fputs(text.c_str(), stderr); }

// What went to the standard output must have arrived there (a full disk, a
// closed pipe): otherwise the words, and status 1 in place of success.
int OutputWritten(int status) {
  if (std::fflush(stdout) == 0 && !std::ferror(stdout)) return status;
  const int why = errno;
  Err(std::string("volantis: cannot write the standard output") +
      (why != 0 ? std::string(": ") + std::strerror(why) : std::string()) + "\n");
  return status == 0 ? 1 : status;
}

constexpr const char* kUsage =
    "Usage: volantis [-C DIR] [--no-mouse] [--accessible | --plain] [--print-screen KEYS]\n"
    "                [-h|--help] [-V|--version]\n";

void PrintHelp() {
  Out(std::string(kUsage) +
      "\n"
      "Browse the directory database VDB (VDB.CDB, VDB.RP, VDB.KP, VDB.NP) in the\n"
      "current directory on a full screen of 80 columns and 25 rows (24 will do).\n"
      "Its tables come from VDB.TBL beside them, or without one from the edition\n"
      "compiled into this program (see --version).\n"
      "\n"
      "  -C DIR, --directory=DIR  change into DIR before opening the database\n"
      "  --no-mouse               leave the mouse to the terminal (so does\n"
      "                           VOLANTIS_MOUSE=0)\n"
      "  --accessible             for a screen reader: every line that changes is\n"
      "                           sent whole, and nothing blinks (so does\n"
      "                           ACCESSIBLE=1)\n"
      "  --plain                  for a screen reader or a braille display: no full\n"
      "                           screen; after each key plain lines in the\n"
      "                           terminal's own scrolling (the menu, the item's\n"
      "                           lines, Name:, Keyword:, Geo:), with the same keys\n"
      "                           (so does ACCESSIBLE=plain); with --print-screen,\n"
      "                           the lines the keys wrote\n"
      "  --print-screen KEYS      run without a terminal: play the keys KEYS, then\n"
      "                           print the screen as text on standard output\n"
      "  -h, --help               show this help and exit\n"
      "  -V, --version            show the version and exit\n"
      "\n"
      "Keys: F1 help, F2 ITEM, F3 NAME, F4 KEYWORD, F5 GEO, F9 profile, F10 back or\n"
      "exit. Where a terminal takes a function key for itself, Esc and then a digit\n"
      "(or Alt with the digit) gives F1..F10, Esc 0 being F10: the digit may follow\n"
      "the Esc by up to a second (VOLANTIS_ESC_WINDOW sets other milliseconds); an\n"
      "Esc with no digit after it is Esc. In a find line Esc clears the line and a\n"
      "digit after it is typed. Keys typed faster than they are read are each read\n"
      "in turn. Ctrl-L redraws.\n"
      "\n"
      "Also in every mode and menu: Up and Down previous and next, Home and End first\n"
      "and last, PgDn and PgUp ten forward and back, q as F10, ? as F1, / a search for\n"
      "words in the items (as volantis-edition query --text finds them), n the next.\n"
      "\n"
      "Where the terminal has more than 25 rows, the row under the screen says where\n"
      "you are and what a find found (at exactly 80x25 the terminal's title does,\n"
      "where it has one).\n"
      "\n"
      "Mouse: a click on a function-key line of a menu is that key, a click on a\n"
      "page closes it, and in a mode the wheel shows the next and the previous\n"
      "entry. While the mouse is on, Shift and drag selects text in most terminals.\n"
      "\n"
      "KEYS is a list separated by blanks: F1..F12, Enter, Esc, Bksp, Tab, Left,\n"
      "Right, Up, Down, Home, End, PgUp, PgDn, Ins, Del, the mouse's Click(ROW,COL),\n"
      "WheelUp and WheelDown, and text in single or double quotes, typed character\n"
      "by character; keys joined by + (F2+F3) arrive together, read in turn. Example:\n"
      "  volantis --print-screen \"F4 F6 'abuse' Enter\"\n"
      "\n"
      "Exit status: 0 after F10 (or when KEYS run out), 1 after a fatal error or\n"
      "when the standard output cannot be written, 2 for a bad command line or an\n"
      "unusable terminal, 128+N after signal N.\n");
}

int Usage(const std::string& problem) {
  Err("volantis: " + problem + "\n" + kUsage + "Try 'volantis --help' for more information.\n");
  return 2;
}

// The report's two lines (each ended by '\n') and the error's words.
void PrintReport(const std::string& report) {
  std::string lines = report, words;
  size_t second = report.find('\n');
  size_t end = second == std::string::npos ? std::string::npos : report.find('\n', second + 1);
  if (end != std::string::npos) {
    lines = report.substr(0, end + 1);
    words = report.substr(end + 1);
  }
  Err(lines + "volantis: " + (words.empty() ? "a fatal error ended the program" : words) + "\n");
}

// A path as a shell word, quoted where it needs to be.
std::string ShellWord(const std::string& path) {
  if (!path.empty() && path.find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"
                                              "0123456789/._-+,:@%") == std::string::npos)
    return path;
  std::string out = "'";
  for (char c : path) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return out + "'";
}

bool HasDatabase(const std::string& dir) {
  struct stat st {};
  return stat((dir + "/VDB.CDB").c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// The sample edition: installed beside this program (PREFIX/bin and
// PREFIX/share), where the build installs it, or in the build tree beside
// the program; "" when none of them holds it.
std::string SampleEdition() {
  std::vector<std::string> places;
  char exe[PATH_MAX];
  ssize_t n = readlink("/proc/self/exe", exe, sizeof exe - 1);
  std::string bindir;
  if (n > 0) {
    exe[n] = '\0';
    bindir = exe;
    bindir.erase(bindir.rfind('/') == std::string::npos ? 0 : bindir.rfind('/'));
  }
  if (!bindir.empty()) places.push_back(bindir + "/" VOLANTIS_SAMPLE_FROM_BINDIR);
  places.push_back(VOLANTIS_SAMPLE_INSTALL_DIR);
  if (!bindir.empty()) places.push_back(bindir + "/edition");
  for (const auto& p : places) {
    char real[PATH_MAX];
    if (HasDatabase(p) && realpath(p.c_str(), real)) return real;
  }
  return "";
}

// After the fatal-error report of a start in a directory without a
// database: where it looked, and where a database is.
void PrintNoDatabase() {
  // A directory that was removed while a shell stood in it, as a build of
  // the edition does when it puts a new directory in the old one's place.
  struct stat st {};
  if (::stat(".", &st) == 0 && st.st_nlink == 0) {
    const char* pwd = std::getenv("PWD");
    Err(std::string("volantis: the directory it was started in") +
        (pwd != nullptr && *pwd != '\0' ? " (" + vol::EscapeBytes(pwd) + ")" : std::string()) +
        " no longer exists: it was removed or replaced, as volantis-edition build replaces an "
        "edition's directory with a new one; change into it again (cd \"$PWD\") and start "
        "volantis there\n");
    return;
  }
  char cwd[PATH_MAX];
  const std::string here = getcwd(cwd, sizeof cwd) ? cwd : ".";
  std::string words = "volantis: there is no database in " + vol::EscapeBytes(here) +
                      " (it has no VDB.CDB)\n"
                      "volantis: run it in the directory of a database, or name one: "
                      "volantis -C DIR\n";
  const std::string sample = SampleEdition();
  if (!sample.empty()) {
    words += "volantis: the sample database is in " + vol::EscapeBytes(sample) + ": volantis -C " +
             vol::EscapeBytes(ShellWord(sample)) + "\n";
  } else {
    words += "volantis: make install puts the sample database in " VOLANTIS_SAMPLE_INSTALL_DIR "\n";
  }
  Err(words);
}

// The report of the fatal-error stop on stderr; where the directory holds
// no database at all, words on where to find one follow.
void PrintFatal(const std::string& report) {
  PrintReport(report);
  if (!HasDatabase(".")) PrintNoDatabase();
}

// The screen of --print-screen on the standard output, then the report of a
// fatal-error stop on stderr; the exit status.
// The lines of --plain --print-screen, as a terminal would show them.
class Transcript : public vol::LineOut {
 public:
  Transcript() : utf8_(std::strcmp(nl_langinfo(CODESET), "UTF-8") == 0) {}
  void Text(std::string_view cp437) override { vol::term::AppendPlainText(text_, cp437, utf8_); }
  void EndLine() override { text_ += '\n'; }
  void TakeBack(int n) override {
    // n characters, each one byte or a UTF-8 sequence, from the line's end.
    for (int i = 0; i < n && !text_.empty() && text_.back() != '\n'; ++i) {
      while (!text_.empty() && (static_cast<unsigned char>(text_.back()) & 0xC0) == 0x80)
        text_.pop_back();
      if (!text_.empty()) text_.pop_back();
    }
  }
  const std::string& text() const { return text_; }

 private:
  bool utf8_;
  std::string text_;
};
Transcript* g_transcript = nullptr;  // --plain --print-screen

int PrintFinalScreen(const vol::Console& con, int status, const std::string& report) {
  if (con.view()) con.view()->Flush();
  std::string text = g_transcript ? g_transcript->text() : con.DumpText();
  std::fwrite(text.data(), 1, text.size(), stdout);
  if (status == 1) PrintFatal(report);
  return OutputWritten(status);
}

// The played keys of --print-screen with the real time of day, which the
// fatal-error report shows. When the program waits for a key after the
// last one, the run is over: the screen as that key left it is printed and
// the program ends there, without unwinding out of the key loop it waits
// in (the first exception thrown in a static program sorts the unwind
// tables of the whole program, several times the cost of its start).
class PrintDevice : public vol::ScriptDevice {
 public:
  std::string TimeText() override {
    std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    char buf[16];
    std::snprintf(buf, sizeof buf, "%02d:%02d:%02d", local.tm_hour, local.tm_min, local.tm_sec);
    return buf;
  }
  void WaitForKey(const vol::Console& con) override {
    if (pending() == 0) std::exit(PrintFinalScreen(con, 0, ""));
    ScriptDevice::WaitForKey(con);
  }
};

int PrintScreen(const std::string& script, const vol::TablesView& tables, bool plain) {
  std::vector<vol::KeyArrival> arrivals;
  std::string error;
  if (!vol::ParseKeyScript(script, &arrivals, &error)) return Usage("--print-screen: " + error);
  PrintDevice device;
  vol::QueueKeys(device, arrivals);
  vol::Console con(&device);
  static Transcript transcript;
  static vol::PlainView view(transcript);
  if (plain) {
    g_transcript = &transcript;
    con.set_view(&view);
  }
  vol::State state(con, tables);
  std::string report;
  const int status = vol::RunProgram(state, &report);
  return PrintFinalScreen(con, status, report);
}

int RunOnTerminal(const vol::TablesView& tables, bool mouse, bool whole_lines, bool plain) {
  vol::term::Terminal terminal;
  terminal.set_mouse(mouse);
  terminal.set_whole_lines(whole_lines);
  terminal.set_plain(plain);
  std::string error;
  if (!terminal.Start(&error)) {
    Err("volantis: " + error + "\n");
    return 2;
  }
  vol::Console con(&terminal);
  vol::PlainView view(terminal);
  if (plain) con.set_view(&view);
  vol::State state(con, tables);
  std::string report;
  int status;
  try {
    status = vol::RunProgram(state, &report);
  } catch (const vol::term::ProgramExit& e) {
    status = e.status;
  } catch (const std::exception& e) {
    // Not a database error: a fault of the program itself. The terminal is
    // still given back before the words go out.
    terminal.Stop();
    Err(std::string("volantis: internal error: ") + e.what() + "\n");
    return 1;
  }
  terminal.Stop();
  if (status == 1) PrintFatal(report);
  return status;
}

enum Opt { kHelp, kVersion, kDirectory, kPrintScreen, kNoMouse, kAccessible, kPlain };
constexpr vol::OptionSpec kOptions[] = {
    {kHelp, 'h', "help"},
    {kVersion, 'V', "version"},
    {kDirectory, 'C', "directory", vol::OptionSpec::Value::kRequired},
    {kPrintScreen, '\0', "print-screen", vol::OptionSpec::Value::kRequired},
    {kNoMouse, '\0', "no-mouse"},
    {kAccessible, '\0', "accessible"},
    {kPlain, '\0', "plain"},
};

// What ACCESSIBLE asks for, the variable programs read for their form for
// screen readers: 1 the full screen sent a whole line at a time, plain the
// plain line mode, 0 (or unset, or empty) the usual one. False with words
// for any other value.
enum class Form { kUsual, kWholeLines, kPlain };
bool ReadAccessibleVariable(Form* form, std::string* error) {
  const char* v = std::getenv("ACCESSIBLE");
  if (!v || !*v || std::strcmp(v, "0") == 0) return true;
  if (std::strcmp(v, "1") == 0 || std::strcmp(v, "plain") == 0) {
    *form = v[0] == '1' ? Form::kWholeLines : Form::kPlain;
    return true;
  }
  *error =
      "ACCESSIBLE must be 1 (every changed line sent whole), plain (plain lines, as --plain) or "
      "0 (it is '" +
      vol::EscapeBytes(v) + "')";
  return false;
}

// What is wrong with an option, as it was written.
int BadOption(const vol::ArgFault& fault) {
  if (fault.kind == vol::ArgFault::Kind::kNoValue) {
    return Usage("option '" + fault.name + "' needs " +
                 (fault.id == kPrintScreen ? "a list of keys" : "a directory"));
  }
  return Usage("unknown option '" + vol::EscapeBytes(fault.text) + "'");
}

void PrintVersion() {
  const vol::TablesView compiled = vol::CompiledTables();
  Out("volantis " VOLANTIS_VERSION " (compiled-in edition: " +
      vol::EscapeBytes(compiled.creation_date) + ", " + std::to_string(vol::CompiledItemCount()) +
      " items)\n");
}

}  // namespace

int main(int argc, char** argv) {
  // Only the character type matters here (UTF-8 or not, and the bytes of
  // the terminal's code set); numbers, dates and messages keep the C form.
  std::setlocale(LC_CTYPE, "");
  // Without a terminal the program ends with its own status when the
  // reader of its output goes away (| head): the write fails with EPIPE
  // instead of SIGPIPE ending the process. The full screen gets the signal
  // back as it was given, for its own handling of signals.
  struct sigaction pipe_given {};
  struct sigaction ignore {};
  ignore.sa_handler = SIG_IGN;
  sigemptyset(&ignore.sa_mask);
  sigaction(SIGPIPE, &ignore, &pipe_given);
  std::string dir;
  bool have_dir = false, print = false, mouse = true, accessible = false, plain = false;
  std::string keys;
  // The options in order: --help or --version before anything wrong wins.
  const vol::ParsedArgs args = vol::ParseArgs(argc, argv, kOptions);
  for (const auto& w : args.words) {
    if (!w.is_option) {
      // The browser takes no operand: a directory given as one was meant
      // for -C.
      struct stat st {};
      if (::stat(w.text.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) {
        return Usage("unexpected argument '" + vol::EscapeBytes(w.text) +
                     "': to read the edition in that directory, use -C: volantis -C " +
                     vol::EscapeBytes(ShellWord(w.text)));
      }
      return Usage("unexpected argument '" + vol::EscapeBytes(w.text) +
                   "' (volantis takes no operand; -C DIR reads the edition in DIR)");
    } else if (w.id == kHelp) {
      PrintHelp();
      return OutputWritten(0);
    } else if (w.id == kVersion) {
      PrintVersion();
      return OutputWritten(0);
    } else if (w.id == kDirectory) {
      dir = *w.value;
      have_dir = true;
    } else if (w.id == kNoMouse) {
      mouse = false;
    } else if (w.id == kAccessible) {
      accessible = true;
    } else if (w.id == kPlain) {
      plain = true;
    } else {
      keys = *w.value;
      print = true;
    }
  }
  if (!args.ok()) return BadOption(args.fault);
  if (accessible && plain) return Usage("--accessible and --plain cannot be used together");
  Form form = plain ? Form::kPlain : accessible ? Form::kWholeLines : Form::kUsual;
  if (std::string error;
      !accessible && !plain && !print && !ReadAccessibleVariable(&form, &error)) {
    Err("volantis: " + error + "\n");
    return 2;
  }
  if (have_dir && chdir(dir.c_str()) != 0) {
    Err("volantis: cannot change to directory '" + vol::EscapeBytes(dir) +
        "': " + std::strerror(errno) + "\n");
    return 2;
  }
  // The edition's own tables when it has them (VDB.TBL), the compiled-in
  // ones otherwise. A tables file that cannot be used ends the program here,
  // before anything is drawn.
  vol::TablesFile file;
  vol::TablesView tables;
  std::string message;
  // So are files that are not those of the compiled-in edition, in a
  // directory without VDB.TBL.
  if (!vol::ChooseTables("VDB", vol::CompiledEdition, &file, &tables, &message,
                         have_dir ? dir : std::string())) {
    Err("volantis: " + vol::EscapeBytes(message) + "\n");
    return 1;
  }
  if (print) return PrintScreen(keys, tables, plain);
  sigaction(SIGPIPE, &pipe_given, nullptr);
  return RunOnTerminal(tables, mouse, form == Form::kWholeLines, form == Form::kPlain);
}

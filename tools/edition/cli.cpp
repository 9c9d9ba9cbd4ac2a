#include "edition/cli.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <iostream>
#include <new>
#include <sstream>
#include <string>
#include <vector>

#include "base/files.h"
#include "base/format.h"
#include "edition/chars.h"
#include "edition/check.h"
#include "edition/derive.h"
#include "edition/edition_tables.h"
#include "edition/export.h"
#include "edition/import.h"
#include "edition/outdir.h"
#include "edition/source.h"
#include "edition/text.h"
#include "edition/vcard.h"

#ifndef VOLANTIS_VERSION
#define VOLANTIS_VERSION "0"
#endif

namespace vol::edition {
namespace {

constexpr const char* kUsage =
    "Usage: volantis-edition build SOURCE OUTDIR [--upper[=all]] [--ascii]\n"
    "       volantis-edition import FILE.csv [-o SOURCE] [--upper[=all]] [--ascii]\n"
    "       volantis-edition check DIR\n"
    "       volantis-edition export DIR [--format text|json|csv|ved|vcard]\n"
    "       volantis-edition info DIR\n"
    "       volantis-edition -h | --help | -V | --version\n";

constexpr const char* kHelp =
    "Builds, checks and exports editions of the Volantis directory database.\n"
    "\n"
    "Commands:\n"
    "  build SOURCE OUTDIR   read the edition source SOURCE (or a spreadsheet\n"
    "                        saved as FILE.csv) and write VDB.CDB, VDB.RP, VDB.KP,\n"
    "                        VDB.NP, VDB.TBL (the edition's tables, which the\n"
    "                        browser reads) and builtin_tables.cpp (the same\n"
    "                        tables as C++ source) into OUTDIR; nothing in\n"
    "                        OUTDIR changes unless all of them are complete\n"
    "  import FILE.csv       read a spreadsheet saved as CSV, with the columns\n"
    "                        that export --format csv writes, and write it as an\n"
    "                        edition source\n"
    "  check DIR             read the four VDB files in DIR against the\n"
    "                        edition's VDB.TBL (without one, against the tables\n"
    "                        compiled into this program), verify the sizes and\n"
    "                        content hashes VDB.TBL records, and report the\n"
    "                        inconsistencies (the first 200, then how many more)\n"
    "  export DIR            write every item of the edition in DIR in storage\n"
    "                        order: item and name number, name, display lines,\n"
    "                        keywords and location, every character as the\n"
    "                        browser draws it (its code page 437 glyph in\n"
    "                        UTF-8); a CSV cell beginning with = + - @ ' or a\n"
    "                        tab or CR gets a leading ' (see volantis-edition(1))\n"
    "  info DIR              show the edition in DIR: its date, items, keywords,\n"
    "                        geography and alphabet rows, where its tables come\n"
    "                        from and whether the file sizes agree with them\n"
    "\n"
    "Options:\n"
    "  --format text|json|csv|ved|vcard  the export format (default text); CSV\n"
    "                          follows RFC 4180; ved is an edition source that\n"
    "                          builds the same edition again; vcard is one\n"
    "                          contact card (vCard 4.0) per item\n"
    "  -o, --output SOURCE     import: write the source to SOURCE (replaced only\n"
    "                          when complete) instead of the standard output\n"
    "  --upper                 build, import: fold the names (the first display\n"
    "                          lines) to capitals; --upper=all folds every\n"
    "                          display line\n"
    "  --ascii                 build, import: write a character that cannot be\n"
    "                          stored as its nearest ASCII spelling (\"e\" for\n"
    "                          \"\u00e9\") and list what was changed\n"
    "  -h, --help              show this help and exit\n"
    "  -V, --version           show the version and exit\n"
    "\n"
    "Exit status: 0 done (check: no inconsistency; info: the sizes agree), 1 failed,\n"
    "2 bad command line.\n";

int Usage(std::ostream& err, const std::string& why) {
  err << "volantis-edition: " << why << "\n"
      << kUsage << "Try 'volantis-edition --help' for more information.\n";
  return 2;
}

std::string BaseName(const std::string& path) {
  auto p = path.find_last_of('/');
  return p == std::string::npos ? path : path.substr(p + 1);
}

// Prints the first inconsistencies (kFaultsKept of them), how many more
// there are, and a summary line that says which tables were used. Where
// VDB.TBL and the files disagree, that comes first.
int CheckCommand(const std::string& dir, const EditionFiles& files, const EditionTables& tables,
                 std::ostream& out) {
  CheckReport report = CheckEdition(files, tables.view);
  const auto& first = tables.disagreements;
  report.faults.insert(report.faults.begin(), first.begin(), first.end());
  report.count += first.size();
  if (report.faults.size() > kFaultsKept) report.faults.resize(kFaultsKept);
  for (const auto& f : report.faults) out << f << "\n";
  if (report.count > report.faults.size()) {
    out << "... and " << report.count - report.faults.size() << " more\n";
  }
  const TablesView& t = tables.view;
  auto count = [](size_t n, const char* one, const char* many) {
    return std::to_string(n) + " " + (n == 1 ? one : many);
  };
  if (report.empty()) {
    out << Printable(dir) << ": consistent with " << tables.source << ": "
        << count(files.rp.size() / kOffsetRecordBytes, "item", "items") << ", "
        << count(t.keywords.size(), "keyword", "keywords") << ", "
        << count(t.geo.size(), "geography row", "geography rows") << ", "
        << count(t.alphabet.size(), "name alphabet row", "name alphabet rows") << "\n";
    return 0;
  }
  out << Printable(dir) << ": " << report.count
      << (report.count == 1 ? " inconsistency" : " inconsistencies") << " with " << tables.source
      << "\n";
  return 1;
}

// The size of DIR/VDB.ext, or -1 with the reason in `why`.
int64_t FileSize(const std::string& path, std::string& why) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) {
    why = std::strerror(errno);
    return -1;
  }
  if (!S_ISREG(st.st_mode)) {
    why = "not a regular file";
    return -1;
  }
  return st.st_size;
}

// What the edition in DIR is, from its VDB.TBL (or the compiled-in tables)
// and the sizes of its four files, none of which is read.
int InfoCommand(const std::string& dir, const TablesView* compiled, std::ostream& out,
                std::ostream& err) {
  const std::string base = dir.empty() ? std::string("VDB") : dir + "/VDB";
  std::array<int64_t, kDescribedFiles> sizes{};
  std::vector<std::string> missing;
  for (int i = 0; i < kDescribedFiles; ++i) {
    std::string why;
    sizes[i] = FileSize(base + kExtensions[i + 1], why);
    if (sizes[i] < 0) missing.push_back(std::string("VDB") + kExtensions[i + 1] + ": " + why);
  }
  TablesFile file;
  TablesFault fault = TablesFault::kNone;
  std::string what;
  const bool has_file = ReadTablesFile(base, &file, &fault, &what);
  if (has_file && fault != TablesFault::kNone && fault != TablesFault::kSizes) {
    err << "volantis-edition: " << Printable(base + kTablesExtension) << ": " << what << "; "
        << TablesRemedy(fault) << "\n";
    return 1;
  }
  if (!has_file && compiled == nullptr) {
    err << "volantis-edition: " << Printable(dir)
        << " has no VDB.TBL, and this program has no tables compiled in\n";
    return 1;
  }
  const TablesView t = has_file ? file.tables.View() : *compiled;
  out << "edition:          " << Printable(dir) << "\n";
  out << "created:          " << Printable(t.creation_date) << "\n";
  out << "items:            ";
  if (sizes[kOffsetFile - 1] >= 0) {
    out << sizes[kOffsetFile - 1] / kOffsetRecordBytes << "\n";
  } else {
    out << "unknown (VDB.RP cannot be examined)\n";
  }
  out << "keywords:         " << t.keywords.size() << "\n";
  out << "geography rows:   " << t.geo.size() << " (the sentinel row included)\n";
  out << "alphabet rows:    " << t.alphabet.size() << " (without the end row)\n";
  if (has_file) {
    out << "tables from:      " << Printable(base + kTablesExtension) << " (format version "
        << file.version << ")\n";
  } else {
    out << "tables from:      compiled into this program (" << Printable(dir)
        << " has no VDB.TBL)\n";
  }
  const bool agree = has_file && fault == TablesFault::kNone && missing.empty();
  out << "file sizes:       ";
  if (!has_file) {
    out << "not recorded (no VDB.TBL)\n";
  } else if (fault == TablesFault::kSizes) {
    out << "differ: " << Printable(what) << "\n";
  } else if (missing.empty()) {
    out << "agree with VDB.TBL\n";
  } else {
    out << "not all compared\n";
  }
  for (const auto& m : missing) out << "cannot examine:   " << Printable(m) << "\n";
  return agree || (!has_file && missing.empty()) ? 0 : 1;
}

}  // namespace

namespace {

// Reads SOURCE (an edition source, or a spreadsheet when it ends in .csv)
// into `src`; false after writing its faults.
bool ReadSource(const std::string& source, const SourceOptions& options, Source& src,
                Diagnostics& diag, CellMap& cells, std::ostream& err) {
  std::string text, error;
  if (!ReadWholeFile(source, text, error, kSourceLimit)) {
    err << "volantis-edition: " << error << "\n";
    return false;
  }
  src = IsCsvPath(source) ? ImportCsv(text, source, options, diag, cells)
                          : ParseSource(text, source, diag, options);
  return true;
}

// Writes the faults (the first Diagnostics::kKept of them, then how many
// more) and what --ascii changed.
void WriteMessages(const Diagnostics& diag, std::ostream& err) {
  for (const auto& n : diag.notes) err << "volantis-edition: " << n << "\n";
  for (const auto& m : diag.messages) err << "volantis-edition: " << m << "\n";
  if (diag.count > diag.messages.size()) {
    err << "volantis-edition: ... and " << diag.count - diag.messages.size() << " more\n";
  }
}

// What a build that fails leaves of OUTDIR, as the end of its message: an
// existing OUTDIR unchanged, a new one not made.
std::string LeftAlone(const std::string& outdir, bool existed) {
  return existed ? "; " + ShownText(outdir) + " is unchanged" : "; nothing was created";
}

bool Exists(const std::string& path) {
  struct stat st {};
  return ::lstat(path.c_str(), &st) == 0;
}

std::string Errors(size_t n) { return std::to_string(n) + (n == 1 ? " error" : " errors"); }

bool SameFile(const std::string& a, const std::string& b) {
  struct stat sa {
  }, sb{};
  return ::stat(a.c_str(), &sa) == 0 && ::stat(b.c_str(), &sb) == 0 && sa.st_dev == sb.st_dev &&
         sa.st_ino == sb.st_ino;
}

// True when `name` is one that mkostemp made of `prefix`: the prefix and six
// letters or digits.
bool TemporaryOf(const std::string& name, const std::string& prefix) {
  if (name.size() != prefix.size() + 6 || !name.starts_with(prefix)) return false;
  for (size_t i = prefix.size(); i < name.size(); ++i) {
    const unsigned char c = static_cast<unsigned char>(name[i]);
    if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'))) return false;
  }
  return true;
}

// Removes the temporary files that runs killed while writing `prefix`XXXXXX
// in `dir` left behind: regular files of exactly that form whose writer no
// longer holds their lock (a run still writing holds it).
void ClearOldTemporaries(const std::string& dir, const std::string& prefix) {
  DIR* d = ::opendir(dir.c_str());
  if (d == nullptr) return;
  const int dfd = ::dirfd(d);
  std::vector<std::string> names;
  while (const dirent* e = ::readdir(d)) {
    if (TemporaryOf(e->d_name, prefix)) names.emplace_back(e->d_name);
  }
  for (const auto& n : names) {
    const int fd =
        ::openat(dfd, n.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) continue;
    struct stat st {};
    if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && ::flock(fd, LOCK_EX | LOCK_NB) == 0) {
      ::unlinkat(dfd, n.c_str(), 0);
    }
    ::close(fd);
  }
  ::closedir(d);
}

// Replaces `path` with `data`: written to a temporary file beside it first,
// renamed over it only when complete.
bool ReplaceFile(const std::string& path, const std::string& data, std::string& error) {
  struct stat st {};
  if (::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) {
    error = "cannot write " + ShownText(path) + ": " + std::strerror(EISDIR);
    return false;
  }
  const auto slash = path.find_last_of('/');
  const std::string dir = slash == std::string::npos ? "." : path.substr(0, slash + 1);
  const std::string base = slash == std::string::npos ? path : path.substr(slash + 1);
  // A name of its own, created new (never a file or a link already there).
  ClearOldTemporaries(dir, "." + base + ".");
  std::string tmp = dir + "/." + base + ".XXXXXX";
  int fd = ::mkostemp(tmp.data(), O_CLOEXEC);
  if (fd < 0) {
    error = "cannot write " + ShownText(path) + ": " + std::strerror(errno);
    return false;
  }
  ::flock(fd, LOCK_EX);  // held while it is written
  const mode_t mask = ::umask(0);
  ::umask(mask);
  ::fchmod(fd, 0666 & ~mask);
  size_t done = 0;
  bool ok = true;
  while (ok && done < data.size()) {
    ssize_t w = ::write(fd, data.data() + done, data.size() - done);
    if (w < 0 && errno == EINTR) continue;
    if (w < 0)
      ok = false;
    else
      done += static_cast<size_t>(w);
  }
  if (ok && ::fsync(fd) != 0 && errno != EINVAL) ok = false;
  int saved = errno;
  if (::close(fd) != 0 && ok) ok = false, saved = errno;
  if (ok && ::rename(tmp.c_str(), path.c_str()) != 0) ok = false, saved = errno;
  if (!ok) {
    ::unlink(tmp.c_str());
    error = "cannot write " + ShownText(path) + ": " + std::strerror(saved) + "; it is unchanged";
  }
  return ok;
}

}  // namespace

int BuildCommand(const std::string& source, const std::string& outdir, std::ostream& err,
                 const SourceOptions& options) {
  Diagnostics diag;
  CellMap cells;
  Source src;
  if (!ReadSource(source, options, src, diag, cells, err)) return 1;
  const bool existed = Exists(outdir);
  Edition ed;
  if (diag.empty()) ed = DeriveEdition(src, diag);
  WriteMessages(diag, err);
  if (!diag.empty()) {
    err << "volantis-edition: " << Errors(diag.count) << " in " << ShownText(source)
        << LeftAlone(outdir, existed) << "\n";
    return 1;
  }
  const EditionFiles files = EncodeFiles(ed);
  const std::string tables = TableSource(ed, BaseName(source));
  const std::string tables_file = TablesFileOf(ed, files);
  // The files of an edition, all written or none.
  const std::vector<OutputFile> outputs = {
      {"VDB.CDB", &files.cdb}, {"VDB.RP", &files.rp},     {"VDB.KP", &files.kp},
      {"VDB.NP", &files.np},   {"VDB.TBL", &tables_file}, {kTableFileName, &tables},
  };
  const WriteResult w = WriteFileSet(outdir, outputs);
  if (!w.ok) {
    err << "volantis-edition: " << w.error;
    if (!w.changed) err << LeftAlone(outdir, existed);
    err << "\n";
    return 1;
  }
  if (!w.note.empty())
    err << "volantis-edition: " << Printable(outdir) << " is written; " << w.note << "\n";
  return 0;
}

int ImportCommand(const std::string& csv, const std::string& output, std::ostream& out,
                  std::ostream& err, const SourceOptions& options) {
  if (!output.empty() && output != "-" && SameFile(csv, output)) {
    err << "volantis-edition: " << ShownText(output)
        << " is the spreadsheet being read; write the source to another file\n";
    return 1;
  }
  Diagnostics diag;
  CellMap cells;
  std::string text, error;
  if (!ReadWholeFile(csv, text, error, kSourceLimit)) {
    err << "volantis-edition: " << error << "\n";
    return 1;
  }
  Source src = ImportCsv(text, csv, options, diag, cells);
  if (diag.empty()) DeriveEdition(src, diag);  // what the browser has no room for
  WriteMessages(diag, err);
  const std::string target = output.empty() || output == "-" ? "" : output;
  if (!diag.empty()) {
    err << "volantis-edition: " << Errors(diag.count) << " in " << ShownText(csv)
        << (target.empty() ? "; nothing written" : "; " + ShownText(target) + " is unchanged")
        << "\n";
    return 1;
  }
  const std::string source = SourceText(src);
  if (target.empty()) {
    out << source;
    out.flush();
    if (!out) {
      err << "volantis-edition: cannot write the source to the standard output\n";
      return 1;
    }
    return 0;
  }
  if (!ReplaceFile(target, source, error)) {
    err << "volantis-edition: " << error << "\n";
    return 1;
  }
  return 0;
}

namespace {

int Dispatch(int argc, const char* const* argv, const TablesView* tables, std::ostream& out,
             std::ostream& err) {
  std::vector<std::string> args(argv + 1, argv + argc);
  std::vector<std::string> words;
  std::string format = "text";
  bool format_given = false;
  SourceOptions options;
  bool source_options = false;
  std::string output;
  bool output_given = false;
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    if (a == "--help" || a == "-h") {
      out << kUsage << "\n" << kHelp;
      return 0;
    }
    if (a == "--version" || a == "-V") {
      out << "volantis-edition " VOLANTIS_VERSION;
      if (tables != nullptr) {
        out << " (compiled-in edition: " << Printable(tables->creation_date) << ")";
      }
      out << "\n";
      return 0;
    }
    if (a == "--format" || a.starts_with("--format=")) {
      if (a == "--format") {
        if (i + 1 == args.size()) return Usage(err, "option '--format' needs an argument");
        format = args[++i];
      } else {
        format = a.substr(9);
      }
      if (format != "text" && format != "json" && format != "csv" && format != "ved" &&
          format != "vcard") {
        return Usage(err, "unknown export format '" + ShownText(format) +
                              "' (text, json, csv, ved or vcard)");
      }
      format_given = true;
      continue;
    }
    if (a == "--upper" || a == "--upper=names" || a == "--upper=all") {
      options.upper =
          a == "--upper=all" ? SourceOptions::Upper::kAll : SourceOptions::Upper::kNames;
      source_options = true;
      continue;
    }
    if (a.starts_with("--upper=")) {
      return Usage(err, "'--upper' folds the names, '--upper=all' every display line; not '" +
                            ShownText(a) + "'");
    }
    if (a == "--ascii") {
      options.ascii = true;
      source_options = true;
      continue;
    }
    if (a == "-o" || a == "--output" || a.starts_with("--output=")) {
      if (a.starts_with("--output=")) {
        output = a.substr(9);
      } else {
        if (i + 1 == args.size()) return Usage(err, "option '" + a + "' needs a file name");
        output = args[++i];
      }
      if (output.empty()) return Usage(err, "option '--output' needs a file name");
      output_given = true;
      continue;
    }
    if (a == "--") {
      words.insert(words.end(), args.begin() + static_cast<long>(i) + 1, args.end());
      break;
    }
    if (a.size() > 1 && a[0] == '-') return Usage(err, "unknown option '" + ShownText(a) + "'");
    words.push_back(a);
  }
  if (words.empty()) return Usage(err, "no command given");
  const std::string& cmd = words[0];
  auto want = [&](size_t n) { return words.size() == n + 1; };
  if (cmd != "build" && cmd != "import" && cmd != "check" && cmd != "export" && cmd != "info") {
    return Usage(err, "unknown command '" + ShownText(cmd) + "'");
  }
  if (format_given && cmd != "export") return Usage(err, "'--format' belongs to 'export'");
  if (source_options && cmd != "build" && cmd != "import") {
    return Usage(err, "'--upper' and '--ascii' belong to 'build' and 'import'");
  }
  if (output_given && cmd != "import") return Usage(err, "'--output' belongs to 'import'");
  if (cmd == "build") {
    if (!want(2)) return Usage(err, "'build' takes SOURCE and OUTDIR");
    return BuildCommand(words[1], words[2], err, options);
  }
  if (cmd == "import") {
    if (!want(1)) return Usage(err, "'import' takes one FILE.csv");
    return ImportCommand(words[1], output, out, err, options);
  }
  if (!want(1)) return Usage(err, "'" + cmd + "' takes one DIR");
  const std::string& dir = words[1];
  if (cmd == "info") return InfoCommand(dir, tables, out, err);
  EditionFiles files;
  std::string error;
  if (!LoadEditionFiles(dir, files, error)) {
    err << "volantis-edition: " << error << "\n";
    return 1;
  }
  EditionTables edition_tables;
  if (!LoadEditionTables(dir, files, tables, edition_tables, error)) {
    err << "volantis-edition: " << error << "\n";
    return 1;
  }
  if (cmd == "check") return CheckCommand(dir, files, edition_tables, out);
  if (!edition_tables.disagreements.empty()) {
    err << "volantis-edition: " << edition_tables.disagreements[0]
        << "; 'check' lists what does not agree\n";
    return 1;
  }
  std::vector<ExportedItem> items;
  if (!ExportItems(files, edition_tables.view, items, error)) {
    err << "volantis-edition: " << Printable(dir) << ": " << error << " (read against "
        << edition_tables.source << ")\n";
    return 1;
  }
  if (format == "vcard") {
    WriteVcards(items, out);
    return 0;
  }
  WriteExport(items, edition_tables.view,
              format == "json"  ? ExportFormat::kJson
              : format == "csv" ? ExportFormat::kCsv
              : format == "ved" ? ExportFormat::kVed
                                : ExportFormat::kText,
              out);
  return 0;
}

}  // namespace

int RunTool(int argc, const char* const* argv, const TablesView* tables, std::ostream& out,
            std::ostream& err) {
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
    err << "volantis-edition: " << Printable(e.what()) << "\n";
  } catch (...) {
    err << "volantis-edition: an unexpected failure\n";
  }
  err.flush();
  return 1;
}

}  // namespace vol::edition

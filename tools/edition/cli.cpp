#include "edition/cli.h"

#include <fstream>
#include <iostream>
#include <new>
#include <sstream>
#include <string>
#include <vector>

#include "edition/check.h"
#include "edition/derive.h"
#include "edition/export.h"
#include "edition/outdir.h"
#include "edition/source.h"
#include "edition/text.h"

#ifndef VOLANTIS_VERSION
#define VOLANTIS_VERSION "0"
#endif

namespace vol::edition {
namespace {

constexpr const char* kUsage =
    "Usage: volantis-edition build SOURCE OUTDIR\n"
    "       volantis-edition check DIR\n"
    "       volantis-edition export DIR [--format text|json|csv]\n"
    "       volantis-edition --help | --version\n";

constexpr const char* kHelp =
    "Builds, checks and exports editions of the Volantis directory database.\n"
    "\n"
    "Commands:\n"
    "  build SOURCE OUTDIR   read the edition source SOURCE and write VDB.CDB,\n"
    "                        VDB.RP, VDB.KP, VDB.NP and builtin_tables.cpp (the\n"
    "                        browser's built-in tables) into OUTDIR; nothing in\n"
    "                        OUTDIR changes unless all of them are complete\n"
    "  check DIR             read the four VDB files in DIR against the tables\n"
    "                        compiled into this program and report the\n"
    "                        inconsistencies (the first 200, then how many more)\n"
    "  export DIR            write every item of the edition in DIR in storage\n"
    "                        order: item and name number, name, display lines,\n"
    "                        keywords and location, every character as the\n"
    "                        browser draws it (its code page 437 glyph in\n"
    "                        UTF-8); a CSV cell beginning with = + - @ ' or a\n"
    "                        tab or CR gets a leading ' (see volantis-edition(1))\n"
    "\n"
    "Options:\n"
    "  --format text|json|csv  the export format (default text); CSV follows\n"
    "                          RFC 4180\n"
    "  --help                  show this help and exit\n"
    "  --version               show the version and exit\n"
    "\n"
    "Exit status: 0 done (check: no inconsistency), 1 failed, 2 bad command line.\n";

int Usage(std::ostream& err, const std::string& why) {
  err << "volantis-edition: " << why << "\n" << kUsage
      << "Try 'volantis-edition --help' for more information.\n";
  return 2;
}

std::string BaseName(const std::string& path) {
  auto p = path.find_last_of('/');
  return p == std::string::npos ? path : path.substr(p + 1);
}

// Prints the first inconsistencies (kFaultsKept of them), how many more
// there are, and a summary line.
int CheckCommand(const std::string& dir, const EditionFiles& files, const TablesView& tables,
                 std::ostream& out) {
  const CheckReport report = CheckEdition(files, tables);
  for (const auto& f : report.faults) out << f << "\n";
  if (report.count > report.faults.size()) {
    out << "... and " << report.count - report.faults.size() << " more\n";
  }
  if (report.empty()) {
    out << Printable(dir) << ": consistent with this program's tables: " << files.rp.size() / 4
        << " items, " << tables.keywords.size() << " keywords, " << tables.geo.size()
        << " geography rows, " << tables.alphabet.size() << " name alphabet rows\n";
    return 0;
  }
  out << Printable(dir) << ": " << report.count
      << (report.count == 1 ? " inconsistency" : " inconsistencies") << "\n";
  return 1;
}

}  // namespace

int BuildCommand(const std::string& source, const std::string& outdir, std::ostream& err) {
  std::string text, error;
  if (!ReadWholeFile(source, text, error, kSourceLimit)) {
    err << "volantis-edition: " << error << "\n";
    return 1;
  }
  Diagnostics diag;
  Source src = ParseSource(text, source, diag);
  Edition ed;
  if (diag.empty()) ed = DeriveEdition(src, diag);
  if (!diag.empty()) {
    for (const auto& m : diag.messages) err << m << "\n";
    err << "volantis-edition: " << diag.messages.size()
        << (diag.messages.size() == 1 ? " error" : " errors") << " in " << Printable(source)
        << "; " << Printable(outdir) << " is unchanged\n";
    return 1;
  }
  const EditionFiles files = EncodeFiles(ed);
  const std::string tables = TableSource(ed, BaseName(source));
  // The files of an edition, all written or none.
  const std::vector<OutputFile> outputs = {
      {"VDB.CDB", &files.cdb}, {"VDB.RP", &files.rp},     {"VDB.KP", &files.kp},
      {"VDB.NP", &files.np},   {kTableFileName, &tables},
  };
  const WriteResult w = WriteFileSet(outdir, outputs);
  if (!w.ok) {
    err << "volantis-edition: " << w.error;
    if (!w.changed) err << "; " << Printable(outdir) << " is unchanged";
    err << "\n";
    return 1;
  }
  if (!w.note.empty()) err << "volantis-edition: " << Printable(outdir) << " is written; " << w.note << "\n";
  return 0;
}

namespace {

int Dispatch(int argc, const char* const* argv, const TablesView* tables, std::ostream& out,
             std::ostream& err) {
  std::vector<std::string> args(argv + 1, argv + argc);
  std::vector<std::string> words;
  std::string format = "text";
  bool format_given = false;
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    if (a == "--help") {
      out << kUsage << "\n" << kHelp;
      return 0;
    }
    if (a == "--version") {
      out << "volantis-edition " VOLANTIS_VERSION "\n";
      return 0;
    }
    if (a == "--format" || a.starts_with("--format=")) {
      if (a == "--format") {
        if (i + 1 == args.size()) return Usage(err, "option '--format' needs an argument");
        format = args[++i];
      } else {
        format = a.substr(9);
      }
      if (format != "text" && format != "json" && format != "csv") {
        return Usage(err, "unknown export format '" + format + "' (text, json or csv)");
      }
      format_given = true;
      continue;
    }
    if (a == "--") {
      words.insert(words.end(), args.begin() + static_cast<long>(i) + 1, args.end());
      break;
    }
    if (a.size() > 1 && a[0] == '-') return Usage(err, "unknown option '" + a + "'");
    words.push_back(a);
  }
  if (words.empty()) return Usage(err, "no command given");
  const std::string& cmd = words[0];
  auto want = [&](size_t n) { return words.size() == n + 1; };
  if (cmd != "build" && cmd != "check" && cmd != "export") {
    return Usage(err, "unknown command '" + cmd + "'");
  }
  if (format_given && cmd != "export") return Usage(err, "'--format' belongs to 'export'");
  if (cmd == "build") {
    if (!want(2)) return Usage(err, "'build' takes SOURCE and OUTDIR");
    return BuildCommand(words[1], words[2], err);
  }
  if (!want(1)) return Usage(err, "'" + cmd + "' takes one DIR");
  if (tables == nullptr) {
    err << "volantis-edition: this bootstrap builder has no tables compiled in; use "
           "volantis-edition for '" << cmd << "'\n";
    return 1;
  }
  const std::string& dir = words[1];
  EditionFiles files;
  std::string error;
  if (!LoadEditionFiles(dir, files, error)) {
    err << "volantis-edition: " << error << "\n";
    return 1;
  }
  if (cmd == "check") return CheckCommand(dir, files, *tables, out);
  std::vector<ExportedItem> items;
  if (!ExportItems(files, *tables, items, error)) {
    err << "volantis-edition: " << Printable(dir) << ": " << error << "\n";
    return 1;
  }
  WriteExport(items, *tables,
              format == "json"  ? ExportFormat::kJson
              : format == "csv" ? ExportFormat::kCsv
                                : ExportFormat::kText,
              out);
  out.flush();
  if (!out) {
    err << "volantis-edition: cannot write the export\n";
    return 1;
  }
  return 0;
}

}  // namespace

int RunTool(int argc, const char* const* argv, const TablesView* tables, std::ostream& out,
            std::ostream& err) {
  // Nothing ends the tool with an exception: out of memory or any other
  // failure is one line and status 1.
  try {
    return Dispatch(argc, argv, tables, out, err);
  } catch (const std::bad_alloc&) {
    err << "volantis-edition: out of memory: the files need more memory than this process may use\n";
  } catch (const std::exception& e) {
    err << "volantis-edition: " << Printable(e.what()) << "\n";
  } catch (...) {
    err << "volantis-edition: an unexpected failure\n";
  }
  err.flush();
  return 1;
}

}  // namespace vol::edition

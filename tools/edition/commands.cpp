// The commands of volantis-edition: build, import, check, export and info.
#include <fcntl.h>
#include <malloc.h>
#include <sys/stat.h>

#include <array>
#include <iostream>
#include <string>
#include <vector>

#include "base/files.h"
#include "base/format.h"
#include "edition/chars.h"
#include "edition/cli.h"
#include "edition/command.h"
#include "edition/derive.h"
#include "edition/edition_tables.h"
#include "edition/export.h"
#include "edition/file_io.h"
#include "edition/formats.h"
#include "edition/import.h"
#include "edition/input.h"
#include "edition/outdir.h"
#include "edition/text.h"
#include "edition/words_source.h"
#include "tables/tables_file.h"

namespace vol::edition {

bool Invocation::Has(OptionId id) const {
  for (const auto& g : options) {
    if (g.id == id) return true;
  }
  return false;
}

std::string Invocation::Value(OptionId id, const std::string& fallback) const {
  std::string v = fallback;
  for (const auto& g : options) {
    if (g.id == id) v = g.value.value_or(fallback);
  }
  return v;
}

SourceOptions Invocation::Source() const {
  SourceOptions o;
  if (Has(kOptUpper)) {
    o.upper = Value(kOptUpper) == "all" ? SourceOptions::Upper::kAll : SourceOptions::Upper::kNames;
  }
  o.ascii = Has(kOptAscii);
  o.strict = Has(kOptStrict);
  return o;
}

namespace {

std::string BaseName(const std::string& path) {
  auto p = path.find_last_of('/');
  return p == std::string::npos ? path : path.substr(p + 1);
}

// Prints the first inconsistencies (kFaultsKept of them), how many more
// there are, and a summary line that says which tables were used. Where
// VDB.TBL and the files disagree, that comes first.
int CheckCommand(const std::string& dir, const EditionFiles& files, const EditionTables& tables,
                 std::ostream& out) {
  // Files that are not the compiled-in edition's are said so, and not read
  // against its tables item by item.
  const bool foreign = !tables.from_file && !tables.disagreements.empty();
  CheckReport report = foreign ? CheckReport{} : CheckEdition(files, tables.view);
  if (tables.has_record) {
    // The records, which agree with VDB.TBL's sum, must be this edition's.
    std::vector<Record> records;
    std::string why;
    if (!DecodeRecords(tables.record, static_cast<size_t>(ItemCount(files.rp)), records, why)) {
      report.faults.push_back(EscapeBytes(InDir(dir, kRecordFileName)) + ": " + why);
      ++report.count;
    }
  }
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
    out << EscapeBytes(dir) << ": consistent with " << tables.source << ": "
        << count(static_cast<size_t>(ItemCount(files.rp)), "item", "items") << ", "
        << count(t.keywords.size(), "keyword", "keywords") << ", "
        << count(t.geo.size(), "geography row", "geography rows") << ", "
        << count(t.alphabet.size(), "name alphabet row", "name alphabet rows") << "\n";
    if (tables.from_file && tables.file.block_size == 0) {
      out << EscapeBytes(dir) << ": its VDB.TBL is of format version " << tables.file.version
          << ", which records no block checksums: build the edition again with "
             "'volantis-edition build SOURCE DIR' for full checking\n";
    }
    return 0;
  }
  out << EscapeBytes(dir) << ": " << report.count
      << (report.count == 1 ? " inconsistency" : " inconsistencies") << " with " << tables.source
      << "\n";
  return 1;
}

// What info finds in DIR before it reads the four files: their sizes (-1
// where a file cannot be examined, with the reason in `missing`) and the
// tables file.
struct InfoFacts {
  std::string dir, base;
  std::array<int64_t, kDescribedFiles> sizes{};
  std::vector<std::string> missing;
  TablesFile file;
  TablesFault fault = TablesFault::kNone;
  std::string what;  // the tables file's fault
  bool has_file = false;
  std::string ShownDir() const { return EscapeBytes(dir.empty() ? "." : dir); }
};

// Looks at the files of DIR; false after saying why there is nothing to
// show (no edition, an unusable VDB.TBL, no tables at all).
bool ExamineEdition(InfoFacts& f, const TablesView* compiled, std::ostream& err) {
  for (int i = 0; i < kDescribedFiles; ++i) {
    std::string why;
    f.sizes[i] = FileSize(f.base + kExtensions[i + 1], why);
    if (f.sizes[i] < 0) f.missing.push_back(std::string("VDB") + kExtensions[i + 1] + ": " + why);
  }
  f.has_file = ReadTablesFile(f.base, &f.file, &f.fault, &f.what);
  if (!f.has_file && f.missing.size() == kDescribedFiles) {
    err << "volantis-edition: " << f.ShownDir()
        << ": no edition there (none of VDB.CDB, VDB.RP, VDB.KP, VDB.NP, VDB.TBL); name the "
           "directory of an edition, or make one with 'volantis-edition build SOURCE DIR'\n";
    return false;
  }
  if (f.has_file && f.fault != TablesFault::kNone && f.fault != TablesFault::kSizes) {
    err << "volantis-edition: " << EscapeBytes(f.base + kTablesExtension) << ": " << f.what << "; "
        << TablesRemedy(f.fault) << "\n";
    return false;
  }
  if (!f.has_file && compiled == nullptr) {
    err << "volantis-edition: " << EscapeBytes(f.dir)
        << " has no VDB.TBL, and this program has no tables compiled in\n";
    return false;
  }
  return true;
}

// Reads the four files whole, for their checksums; one that cannot be read
// joins `missing`.
EditionFiles ReadContents(InfoFacts& f) {
  EditionFiles files;
  std::string* contents[] = {&files.cdb, &files.rp, &files.kp, &files.np};
  const FileLimit* limits[] = {&kCdbLimit, &kRpLimit, &kKpLimit, &kNpLimit};
  for (int i = 0; i < kDescribedFiles; ++i) {
    std::string error;
    if (f.sizes[i] >= 0 &&
        !ReadWholeFile(f.base + kExtensions[i + 1], *contents[i], error, *limits[i])) {
      f.missing.push_back(error);
      f.sizes[i] = -1;
    }
  }
  return files;
}

// The report: the edition's counts, where its tables come from, and
// whether its files are those the tables were made for.
void WriteInfo(const InfoFacts& f, const TablesView& t, const std::vector<std::string>& differ,
               std::ostream& out) {
  out << "edition:          " << EscapeBytes(f.dir) << "\n";
  out << "created:          " << EscapeBytes(t.creation_date) << "\n";
  out << "items:            ";
  if (f.sizes[kOffsetFile - 1] >= 0) {
    out << f.sizes[kOffsetFile - 1] / kOffsetRecordBytes << "\n";
  } else {
    out << "unknown (VDB.RP cannot be examined)\n";
  }
  out << "keywords:         " << t.keywords.size() << "\n";
  out << "geography rows:   " << t.geo.size() << " (the sentinel row included)\n";
  out << "alphabet rows:    " << t.alphabet.size() << " (without the end row)\n";
  if (f.has_file) {
    // The edition's own words: which it gives, and the texts of the start
    // screen (the pages are long: export --format words shows them).
    const EditionWords w = WordsOf(f.file.words);
    if (!w.empty()) {
      out << "own words:        ";
      std::string given;
      auto add = [&](const std::string& what) { given += (given.empty() ? "" : ", ") + what; };
      if (w.title) add("title");
      if (w.credit) add("credit line");
      if (w.entries) add("word for the entries");
      for (int p = 0; p < kPublisherPages; ++p) {
        if (w.pages[p]) add("page \"" + std::string(kPageTitles[p]) + "\"");
      }
      out << given << "\n";
      if (w.title) {
        for (const auto& l : *w.title) out << "  title:          " << TextGlyphs(l) << "\n";
      }
      if (w.credit) out << "  credit:         " << TextGlyphs(*w.credit) << "\n";
      if (w.entries) {
        out << "  entries:        " << TextGlyphs((*w.entries)[0]) << ", "
            << TextGlyphs((*w.entries)[1]) << "\n";
      }
    }
  }
  if (f.has_file) {
    out << "tables from:      " << EscapeBytes(f.base + kTablesExtension) << " (format version "
        << f.file.version << ")\n";
  } else {
    out << "tables from:      compiled into this program (" << EscapeBytes(f.dir)
        << " has no VDB.TBL)\n";
  }
  const bool blocks = t.files.block_size > 0;
  const std::string against = f.has_file ? "VDB.TBL" : "the compiled-in edition";
  out << "file contents:    ";
  if (!t.files.known) {
    out << "not recorded\n";
  } else if (!f.missing.empty()) {
    out << "not all compared\n";
  } else if (differ.empty()) {
    out << "agree with " << against << " (sizes and CRC-32s of the four files"
        << (blocks ? ", and of each block of " + std::to_string(t.files.block_size) + " bytes)"
                   : "; format version 1 records no block checksums: build the edition again "
                     "with 'volantis-edition build SOURCE DIR' for full checking)")
        << "\n";
  } else {
    out << "differ\n";
  }
  for (const auto& d : differ) out << "differs:          " << EscapeBytes(d) << "\n";
  for (const auto& m : f.missing) out << "cannot examine:   " << EscapeBytes(m) << "\n";
}

// What the edition in DIR is, from its VDB.TBL (or the compiled-in tables),
// and whether its four files are those the tables were made for: their
// sizes and CRC-32s, and block by block where the tables record blocks.
int InfoCommand(const std::string& dir, const TablesView* compiled, std::ostream& out,
                std::ostream& err) {
  InfoFacts f;
  f.dir = dir;
  f.base = InDir(dir, "VDB");
  if (!ExamineEdition(f, compiled, err)) return 1;
  for (const auto& l : KilledRunLeftovers(dir)) err << "volantis-edition: " << l << "\n";
  const TablesView t = f.has_file ? f.file.View() : *compiled;
  if (f.has_file && f.file.block_size == 0) {
    err << "volantis-edition: " << WholeFilesCheckedLine(f.base + kTablesExtension) << "\n";
  }
  const EditionFiles files = ReadContents(f);
  const bool all_read = f.missing.empty();
  std::vector<std::string> differ;
  if (all_read) {
    differ =
        SumDisagreements(t.files, files, f.has_file ? EscapeBytes(f.base + kTablesExtension) : "",
                         f.has_file ? "" : (dir.empty() ? "." : dir));
  } else if (!f.has_file) {
    const std::string why = CompiledMismatch(t.files, f.sizes);
    if (!why.empty()) differ.push_back(ForeignFilesLine(f.ShownDir(), why));
  }
  if (!f.has_file && !differ.empty()) {
    // As the browser says it: these are not the compiled-in edition's files.
    err << "volantis-edition: " << differ.front() << "\n";
    return 1;
  }
  WriteInfo(f, t, differ, out);
  return all_read && differ.empty() ? 0 : 1;
}

// Reads SOURCE, an edition source or (with `csv`) a spreadsheet, a piece at
// a time into `src`; false after writing why it could not be read.
bool ReadSource(const std::string& source, const SourceOptions& options, Source& src,
                Diagnostics& diag, CellMap& cells, std::ostream& err, bool csv) {
  TextInput in;
  std::string error;
  if (!in.Open(source, kSourceLimit.bytes, kSourceLimit.why, error)) {
    err << "volantis-edition: " << error << "\n";
    return false;
  }
  src = csv ? ImportCsv(in, source, options, diag, cells) : ParseSource(in, source, diag, options);
  if (!in.error().empty()) {
    err << "volantis-edition: " << in.error() << "\n";
    return false;
  }
  // A spreadsheet's own words come from the words file beside it.
  if (csv) {
    const std::string words_path = WordsFileFor(source);
    if (Exists(words_path)) {
      std::string text;
      if (!ReadWholeFile(words_path, text, error, kSourceLimit)) {
        err << "volantis-edition: " << error << "\n";
        return false;
      }
      Diagnostics words_diag;
      src.words = ParseWords(text, words_path, words_diag, options.ascii);
      for (const auto& m : words_diag.messages) {
        if (diag.messages.size() < Diagnostics::kKept) diag.messages.push_back(m);
      }
      for (const auto& n : words_diag.notes) diag.Note(n);
      diag.count += words_diag.count;
    } else {
      // A club's edition would otherwise advertise the stock publisher
      // without a word.
      diag.Note(
          EscapeBytes(source) + ": no words file " + EscapeBytes(words_path) +
          ", so the edition shows the stock title, credit line and publisher pages (F6 to F8, "
          "and on the web), which name a publisher that is not yours; to give your own, write "
          "that file: 'volantis-edition export --format words' of the sample edition writes "
          "them as a template");
    }
  }
  return true;
}

// What build made, in one line: "mine: 20 items, 22 keywords, 11
// locations (4 states, 5 SCFs, 2 countries); tables in mine/VDB.TBL".
std::string Summary(const std::string& outdir, const Edition& ed, const std::string& tables_cpp) {
  int states = 0, scfs = 0, countries = 0;
  for (const auto& row : ed.geo) {
    const size_t n = row.code.size();
    states += n == 2;
    scfs += n == 3;
    countries += n > 3;
  }
  auto count = [](size_t n, const char* one, const char* many) {
    return std::to_string(n) + " " + (n == 1 ? one : many);
  };
  std::string dir = outdir;
  while (dir.size() > 1 && dir.back() == '/') dir.pop_back();
  std::string line = EscapeBytes(outdir) + ": " + count(ed.items.size(), "item", "items") + ", " +
                     count(ed.keywords.size(), "keyword", "keywords") + ", " +
                     count(states + scfs + countries, "location", "locations") + " (" +
                     count(states, "state", "states") + ", " + count(scfs, "SCF", "SCFs") + ", " +
                     count(countries, "country", "countries") + "); tables in " +
                     EscapeBytes(InDir(dir, "VDB.TBL"));
  if (!tables_cpp.empty()) line += " and, as C++, in " + EscapeBytes(tables_cpp);
  return line + "\n";
}

// True when `path` names a file directly in the directory `dir`.
bool DirectlyIn(const std::string& path, std::string dir) {
  while (dir.size() > 1 && dir.back() == '/') dir.pop_back();
  const auto slash = path.find_last_of('/');
  const std::string parent = slash == std::string::npos ? "." : path.substr(0, slash);
  return parent == dir;
}

// The directory `path` is in.
std::string ParentOf(const std::string& path) {
  const auto slash = path.find_last_of('/');
  return slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
}

// Why the tables' C++ source is not written to `cpp`: it is no regular
// file, it is what the build reads (the source, or the words file beside a
// spreadsheet), or it is one of the edition's own files. "" when it may be.
std::string TablesCppRefused(const std::string& cpp, const std::string& source,
                             const std::string& outdir, bool inside) {
  const std::string shown = EscapeBytes(cpp);
  const std::string fault = OutputFileFault(cpp);
  if (!fault.empty()) return "--tables-cpp: " + fault;
  if (SameFile(cpp, source)) {
    return "--tables-cpp: " + shown + " is the source being read; name another file";
  }
  if (IsCsvPath(source) && SameFile(cpp, WordsFileFor(source))) {
    return "--tables-cpp: " + shown + " is the words file read with the spreadsheet; " +
           "name another file";
  }
  const std::string name = BaseName(cpp);
  const bool in_outdir = inside || SameFile(ParentOf(cpp), outdir);
  for (int i = 0; i <= kDescribedFiles && in_outdir; ++i) {
    if (name == "VDB" + std::string(i < kDescribedFiles ? kExtensions[i + 1] : kTablesExtension)) {
      return "--tables-cpp: " + shown + " is a file of the edition itself; name another file";
    }
  }
  return "";
}

// Why a build does not write OUTDIR: what it reads (the source, or the
// words file beside a spreadsheet) is one of the edition's files there,
// which the build would replace. "" when it may.
std::string SourceInOutdir(const std::string& source, const std::string& outdir) {
  std::vector<std::string> read = {source};
  if (IsCsvPath(source)) read.push_back(WordsFileFor(source));
  for (const auto& path : read) {
    if (!Exists(path) || !SameFile(ParentOf(path), outdir)) continue;
    const std::string name = BaseName(path);
    for (int i = 0; i <= kDescribedFiles; ++i) {
      if (name ==
          "VDB" + std::string(i < kDescribedFiles ? kExtensions[i + 1] : kTablesExtension)) {
        return EscapeBytes(path) + " is read by this build, and the edition it writes into " +
               EscapeBytes(outdir) + " has a file of that name; move it, or write the edition " +
               "to another directory";
      }
    }
  }
  return "";
}

// What a build that fails leaves of OUTDIR, as the end of its message: an
// existing OUTDIR unchanged, a new one not made.
std::string LeftAlone(const std::string& outdir, bool existed) {
  return existed ? "; " + EscapeBytes(outdir) + " is unchanged" : "; nothing was created";
}

// Why `target`, the source import writes, is not written: it is no regular
// file, or it is the spreadsheet or the words file being read (then a
// replaced file would lose what it is made from). "" when it may be.
std::string OutputRefused(const std::string& target, const std::string& csv) {
  const std::string fault = OutputFileFault(target);
  if (!fault.empty()) {
    struct stat st {};
    const bool device = ::stat(target.c_str(), &st) == 0 &&
                        (S_ISCHR(st.st_mode) || S_ISBLK(st.st_mode) || S_ISFIFO(st.st_mode));
    return fault + (device ? "; to send the source there, let import write it to the standard "
                             "output (no -o, or -o -) and redirect that: > " +
                                 EscapeBytes(target)
                           : std::string());
  }
  if (SameFile(csv, target)) {
    return EscapeBytes(target) + " is the spreadsheet being read; write the source to another file";
  }
  if (SameFile(WordsFileFor(csv), target)) {
    return EscapeBytes(target) +
           " is the words file read with the spreadsheet; write the source to another file";
  }
  return "";
}

std::string Errors(size_t n) { return std::to_string(n) + (n == 1 ? " error" : " errors"); }

// Writes the faults (the first Diagnostics::kKept of them, then how many
// more) and what --ascii changed.
}  // namespace

void WriteMessages(const Diagnostics& diag, std::ostream& err) {
  for (const auto& n : diag.notes) err << "volantis-edition: " << n << "\n";
  if (diag.note_count > diag.notes.size()) {
    const size_t more = diag.note_count - diag.notes.size();
    err << "volantis-edition: ... and " << more << " more " << (more == 1 ? "note" : "notes")
        << "\n";
  }
  for (const auto& m : diag.messages) err << "volantis-edition: " << m << "\n";
  if (diag.count > diag.messages.size()) {
    err << "volantis-edition: ... and " << diag.count - diag.messages.size() << " more\n";
  }
}

int BuildCommand(const std::string& source, const std::string& outdir, std::ostream& err,
                 const SourceOptions& options, const BuildOutputs& wanted) {
  Diagnostics diag;
  CellMap cells;
  Source src;
  const std::string& cpp = wanted.tables_cpp;
  const bool cpp_inside = !cpp.empty() && DirectlyIn(cpp, outdir);
  std::string refused = cpp.empty() ? "" : TablesCppRefused(cpp, source, outdir, cpp_inside);
  if (refused.empty()) refused = SourceInOutdir(source, outdir);
  if (!refused.empty()) err << "volantis-edition: " << refused << "\n";
  if (!ReadSource(source, options, src, diag, cells, err, IsCsvPath(source))) return 1;
  const bool existed = Exists(outdir);
  Edition ed;
  if (diag.empty()) ed = DeriveForFiles(std::move(src), diag);
  // The source's lines are let go now: their pages go back before the
  // files are encoded beside the items, not after.
  malloc_trim(0);
  WriteMessages(diag, err);
  if (!refused.empty()) {
    err << "volantis-edition: nothing was written" << LeftAlone(outdir, existed) << "\n";
    return 1;
  }
  if (!diag.empty()) {
    err << "volantis-edition: " << Errors(diag.count) << " in " << EscapeBytes(source)
        << LeftAlone(outdir, existed) << "\n";
    return 1;
  }
  const EditionFiles files = EncodeFiles(ed);
  const std::string tables_file = TablesFileOf(ed, files);
  // The files of an edition, all written or none; the tables as C++ source
  // with them when they go into the same directory.
  std::vector<OutputFile> outputs = {{"VDB.CDB", &files.cdb},
                                     {"VDB.RP", &files.rp},
                                     {"VDB.KP", &files.kp},
                                     {"VDB.NP", &files.np},
                                     {"VDB.TBL", &tables_file}};
  // An edition without records leaves the VDB.REC of an earlier build
  // behind with the old files, rather than beside its own: the members'
  // addresses would otherwise go wherever the directory is copied.
  outputs.push_back({kRecordFileName, ed.records.empty() ? nullptr : &files.rec});
  const std::string tables = cpp.empty() ? "" : TableSource(ed, BaseName(source));
  if (cpp_inside) outputs.push_back({BaseName(cpp), &tables});
  const WriteResult w = WriteFileSet(outdir, outputs);
  if (!w.ok) {
    err << "volantis-edition: " << w.error;
    if (!w.changed) err << LeftAlone(outdir, existed);
    err << "\n";
    return 1;
  }
  if (!w.note.empty())
    err << "volantis-edition: " << EscapeBytes(outdir) << " is written; " << w.note << "\n";
  for (const auto& n : w.dropped) {
    err << "volantis-edition: " << EscapeBytes(InDir(outdir, n))
        << ", the records of the earlier build, is removed: this source gives none\n";
  }
  std::string error;
  if (!cpp.empty() && !cpp_inside && !ReplaceFile(cpp, tables, error)) {
    err << "volantis-edition: " << EscapeBytes(outdir) << " is written, but " << error << "\n";
    return 1;
  }
  if (wanted.summary != nullptr) *wanted.summary << Summary(outdir, ed, cpp);
  return 0;
}

int ImportCommand(const std::string& csv, const std::string& output, std::ostream& out,
                  std::ostream& err, const SourceOptions& options) {
  const std::string target = output.empty() || output == "-" ? "" : output;
  // The output is looked at first, and said to be wrong with whatever is
  // wrong in the spreadsheet, which is still read.
  const std::string refused = target.empty() ? "" : OutputRefused(target, csv);
  if (!refused.empty()) err << "volantis-edition: " << refused << "\n";
  Diagnostics diag;
  CellMap cells;
  Source src;
  if (!ReadSource(csv, options, src, diag, cells, err, true)) return 1;
  std::string error;
  if (diag.empty()) DeriveEdition(src, diag);  // what the browser has no room for
  WriteMessages(diag, err);
  if (!refused.empty()) return 1;
  if (!diag.empty()) {
    err << "volantis-edition: " << Errors(diag.count) << " in " << EscapeBytes(csv)
        << (target.empty() ? "; nothing written" : "; " + EscapeBytes(target) + " is unchanged")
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

bool OpenEdition(const std::string& dir, const TablesView* compiled, EditionFiles& files,
                 EditionTables& tables, std::ostream& err) {
  std::string error;
  if (!LoadEditionFiles(dir, files, error) ||
      !LoadEditionTables(dir, files, compiled, tables, error)) {
    err << "volantis-edition: " << error << "\n";
    return false;
  }
  return true;
}

int BuildHandler(const Invocation& in) {
  return BuildCommand(in.operands[0], in.operands[1], in.err, in.Source(),
                      {in.Value(kOptTablesCpp), &in.out});
}

int ImportHandler(const Invocation& in) {
  return ImportCommand(in.operands[0], in.Value(kOptOutput), in.out, in.err, in.Source());
}

int CheckHandler(const Invocation& in) {
  const std::string& dir = in.operands[0];
  for (const auto& l : KilledRunLeftovers(dir)) in.err << "volantis-edition: " << l << "\n";
  EditionFiles files;
  EditionTables tables;
  if (!OpenEdition(dir, in.tables, files, tables, in.err)) return 1;
  return CheckCommand(dir, files, tables, in.out);
}

bool ReadAllItems(const Invocation& in, const std::string& dir, EditionTables& tables,
                  std::vector<ExportedItem>& items) {
  EditionFiles files;
  if (!OpenEdition(dir, in.tables, files, tables, in.err)) return false;
  if (!tables.disagreements.empty()) {
    in.err << "volantis-edition: " << tables.disagreements[0]
           << "; 'check' lists what does not agree\n";
    return false;
  }
  std::string error;
  if (!ExportItems(files, tables.view, items, error)) {
    in.err << "volantis-edition: " << EscapeBytes(dir) << ": " << error << " (read against "
           << tables.source << ")\n";
    return false;
  }
  // Its records, where it has them: the ids, and the parts as written.
  if (tables.has_record && !AttachRecords(items, tables.record, error)) {
    in.err << "volantis-edition: " << EscapeBytes(InDir(dir, kRecordFileName)) << ": " << error
           << "; build the edition again from its source\n";
    return false;
  }
  return true;
}

int ExportHandler(const Invocation& in) {
  const std::string& dir = in.operands[0];
  EditionTables tables;
  std::vector<ExportedItem> items;
  if (!ReadAllItems(in, dir, tables, items)) return 1;
  // The value was checked as the command line was read.
  const OutputFormat& format = FormatNamed(in.Value(kOptFormat, OutputFormats()[0].name));
  format.write({items, tables.view, true}, in.out);
  return 0;
}

int SealHandler(const Invocation& in) {
  const std::string& from = in.operands[0];
  const std::string& dir = in.operands[1];
  std::string data, error;
  TablesFile tables;
  std::string what;
  if (!ReadWholeFile(from, data, error, {kMaxTablesFileBytes, "the largest tables file"})) {
    in.err << "volantis-edition: " << error << "\n";
    return 1;
  }
  if (DecodeTablesFile(data, &tables, &what) != TablesFault::kNone) {
    in.err << "volantis-edition: " << EscapeBytes(from) << ": " << EscapeBytes(what)
           << "; seal takes the VDB.TBL of an edition\n";
    return 1;
  }
  EditionFiles files;
  if (!LoadEditionFiles(dir, files, error)) {
    in.err << "volantis-edition: " << error << "\n";
    return 1;
  }
  const Fd dirfd(OpenDirAt(AT_FDCWD, dir));
  if (dirfd.fd < 0) {
    in.err << "volantis-edition: cannot open the directory " << EscapeBytes(dir) << ": " << Why()
           << "\n";
    return 1;
  }
  if (ExistsAt(dirfd.fd, "VDB.TBL")) {
    in.err << "volantis-edition: " << EscapeBytes(dir)
           << " has a VDB.TBL already; seal writes only where there is none (nothing was "
              "written)\n";
    return 1;
  }
  const std::string bytes =
      EncodeTablesFile(tables.View(), {files.cdb, files.rp, files.kp, files.np}, tables.words,
                       in.Has(kOptNoBlocks) ? kOldestTablesFormatVersion : kTablesFormatVersion);
  if (!CreateWhole(dirfd.fd, "VDB.TBL", bytes, error)) {
    in.err << "volantis-edition: " << EscapeBytes(InDir(dir, "VDB.TBL")) << ": " << error << "\n";
    return 1;
  }
  return 0;
}

int InfoHandler(const Invocation& in) {
  return InfoCommand(in.operands[0], in.tables, in.out, in.err);
}

}  // namespace vol::edition

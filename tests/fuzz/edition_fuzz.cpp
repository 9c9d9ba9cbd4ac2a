// Fuzz target: the edition source reader of `volantis-edition build`, and
// the edition it builds, read back by the browser with its own tables.
//
// The input is an edition source, and the same bytes are also read as a
// spreadsheet (CSV) by import. When the tool accepts either, the four files
// and the tables it derives must make an edition that the browser shows
// without a fatal error: every item painted, every name read (in text
// order), every keyword's item list read from the posting file equal to the
// items that carry it, every geo row shown.
//
// Findings: a sanitizer report, a crash, an exception, a hang, an accepted
// edition that the browser stops on or reads back wrong, and a message that
// would carry a control byte from the source to the terminal.
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <string>
#include <string_view>
#include <vector>

#include "app/mainloop.h"
#include "base/error.h"
#include "base/text_order.h"
#include "db/database.h"
#include "db/items.h"
#include "db/names.h"
#include "db/postings.h"
#include "edition/derive.h"
#include "edition/import.h"
#include "edition/source.h"
#include "modes/reads.h"
#include "modes/show.h"
#include "screen/geobox.h"
#include "support/edition.h"
#include "tables/locations.h"

namespace {

std::string g_dir;

[[noreturn]] void Finding(const std::string& what) {
  std::fprintf(stderr, "edition_fuzz: %s\n", what.c_str());
  std::abort();
}

void CheckMessages(const vol::edition::Diagnostics& diag) {
  std::vector<std::string> all = diag.messages;
  all.insert(all.end(), diag.notes.begin(), diag.notes.end());
  for (const auto& m : all) {
    for (unsigned char c : m) {
      if (c < 0x20 || c == 0x7F) Finding("a message carries control byte " + std::to_string(c));
    }
  }
}

// Reads the built edition back as the browser does, with its own tables.
void Browse(const vol::edition::Edition& ed) {
  using namespace vol;
  ScriptDevice device;
  Console con(&device);
  State s(con, ed.View());
  const int n_items = static_cast<int>(ed.items.size());
  try {
    s.db.base_name = g_dir + "/VDB";
    BuildKeyTable(s);
    OpenDatabase(s);
    DrawScreen(s);
    if (s.db.number_of_items != n_items) Finding("the item count read back differs");
    for (int n = 1; n <= n_items; ++n) {
      s.current_item = n;
      ReadItem(s);
      if (s.fetched.text != ed.items[n - 1].text) {
        Finding("item " + std::to_string(n) + " reads back different");
      }
      ShowItemBox(s);
    }
    std::string last;
    for (int k = 1; k <= n_items; ++k) {
      s.current_name = k;
      ReadName(s);
      if (k > 1 && SortsBefore(s.current_name_text, last)) {
        Finding("name " + std::to_string(k) + " sorts before name " + std::to_string(k - 1));
      }
      last = s.current_name_text;
    }
    for (int k = 1; k <= s.db.number_of_keywords; ++k) {
      s.current_keyword = k;
      LoadKeywordItems(s);
      const auto& want = ed.keyword_items[k - 1];
      bool same = static_cast<size_t>(s.keyword_list.count) == want.size();
      for (int i = 1; same && i <= s.keyword_list.count; ++i)
        same = s.keyword_list.items[i] == want[i - 1];
      if (!same) Finding("the item list of keyword " + std::to_string(k) + " reads back wrong");
    }
    for (int r = 1; r <= s.db.geo_row_count; ++r) {
      s.current_geo = r;
      SelectGeoRow(s);
      ShowGeoBox(s.con, s.layout, s.shown_geo_code, CurrentLocationCount(s));
    }
  } catch (const FatalError& e) {
    Finding("the browser stops on the built edition with code " + std::to_string(e.code) + " at " +
            std::to_string(e.location) + ": " + e.words);
  }
}

// Builds an accepted source and reads the edition back as the browser does.
void BuildAndBrowse(const vol::edition::Source& src, vol::edition::Diagnostics& diag) {
  using namespace vol::edition;
  Edition ed = DeriveEdition(src, diag);
  CheckMessages(diag);
  if (!diag.empty()) return;
  const EditionFiles files = EncodeFiles(ed);
  (void)TableSource(ed, "fuzz.ved");
  try {
    vol::test::WriteEdition(g_dir, {files.cdb, files.rp, files.kp, files.np});
  } catch (const std::exception& e) {
    Finding(e.what());
  }
  Browse(ed);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  g_dir = vol::test::MemoryScratchDir("edition_fuzz");
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace vol::edition;
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  {
    Diagnostics diag;
    Source src = ParseSource(text, "fuzz.ved", diag);
    CheckMessages(diag);
    if (diag.empty()) BuildAndBrowse(src, diag);
  }
  {
    // The same bytes as a spreadsheet; what import accepts, its source text
    // must read back to the same source.
    Diagnostics diag;
    CellMap cells;
    SourceOptions options;
    options.ascii = size > 0 && (data[0] & 1);
    Source src = ImportCsv(text, "fuzz.csv", options, diag, cells);
    CheckMessages(diag);
    if (diag.empty()) {
      const std::string written = SourceText(src);
      Diagnostics again;
      Source back = ParseSource(written, "fuzz.ved", again);
      if (!again.empty())
        Finding("import wrote a source that does not read back: " + again.messages[0]);
      if (SourceText(back) != written) Finding("import wrote a source that reads back otherwise");
      BuildAndBrowse(src, diag);
    }
  }
  return 0;
}

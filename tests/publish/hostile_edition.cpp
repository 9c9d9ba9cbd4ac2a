// Builds the hostile test edition: an edition source built as build does,
// with every control byte (0 to 31) put in place of each
// "[CONTROLS]" of its display lines, which a source cannot hold.
//
//   hostile_edition SOURCE OUTDIR
#include <iostream>
#include <string>

#include "edition/derive.h"
#include "edition/edition_tables.h"
#include "edition/outdir.h"
#include "edition/source.h"
#include "edition/text.h"
#include "support/files.h"

int main(int argc, char** argv) {
  using namespace vol::edition;
  if (argc != 3) {
    std::cerr << "usage: hostile_edition SOURCE OUTDIR\n";
    return 2;
  }
  Diagnostics diag;
  const std::string text = vol::test::ReadFile(argv[1]);
  const Source src = ParseSource(text, argv[1], diag);
  Edition ed;
  if (diag.empty()) ed = DeriveEdition(src, diag);
  for (const auto& m : diag.messages) std::cerr << "hostile_edition: " << m << "\n";
  if (!diag.empty()) return 1;
  std::string controls;
  for (int b = 0; b < 32; ++b) controls.push_back(static_cast<char>(b));
  const std::string mark = "[CONTROLS]";
  for (auto& it : ed.items) {
    for (size_t at; (at = it.text.find(mark)) != std::string::npos;) {
      it.text.replace(at, mark.size(), controls);
    }
    it.stored = Compress(it.text);
  }
  const EditionFiles files = EncodeFiles(ed);
  const std::string tables = TablesFileOf(ed, files);
  const WriteResult w = WriteFileSet(argv[2], {{"VDB.CDB", &files.cdb},
                                               {"VDB.RP", &files.rp},
                                               {"VDB.KP", &files.kp},
                                               {"VDB.NP", &files.np},
                                               {"VDB.TBL", &tables}});
  if (!w.ok) {
    std::cerr << "hostile_edition: " << w.error << "\n";
    return 1;
  }
  return 0;
}

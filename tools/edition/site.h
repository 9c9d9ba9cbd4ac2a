// The web edition: static pages over export's item model that browse the
// edition the browser's four ways (names, keywords, geography, storage
// order), its profile with a chart of the items per state, its own words,
// each item's contact card, and a find that finds as the browser's NAME and
// KEYWORD finds do, run by a small script of the site's own over an index
// the tool writes. No page needs anything outside the site.
#pragma once
#include <string>
#include <vector>

#include "base/rows.h"
#include "edition/command.h"
#include "edition/export.h"
#include "tables/words.h"

namespace vol::edition {

struct SiteFile {
  std::string name;  // a plain file name
  std::string bytes;
};

// The largest file the site writes (pages are split below it).
inline constexpr size_t kSitePageLimit = 512 * 1024;

// Every file of the site of an edition. `items` as ExportItems gives them.
std::vector<SiteFile> SiteFiles(const std::vector<ExportedItem>& items, const TablesView& tables,
                                const EditionWords& words);

// The command: site DIR OUTDIR writes the site of the edition in DIR into
// OUTDIR, every file or none (as build writes an edition).
int SiteHandler(const Invocation& in);

// Text for a page: the export characters of `bytes` with & < > " '
// written as character references.
std::string HtmlText(std::string_view bytes);

}  // namespace vol::edition

// The web edition: static pages over export's item model. Each entry is a
// card on the page of its place (a ZIP area, a country, or no address),
// at the anchor of its stable id (edition/item_id.h), so that a link to it
// stays good in the next edition; lists by name and by keyword give each entry's town
// and first phone; the places by state and country; the profile with a
// chart of the entries per state; the edition's own words; every entry's
// contact card; and on every page a find over an index the tool writes in
// pieces (web_text.h makes the text of all of it safe). The stylesheet,
// the script and the page templates are the files of edition/site/,
// embedded at build time. No page needs anything outside the site.
#pragma once
#include <string>
#include <vector>

#include "base/rows.h"
#include "edition/command.h"
#include "edition/export.h"
#include "edition/outdir.h"
#include "tables/words.h"

namespace vol::edition {

// The largest file the site writes (pages and index pieces are cut well
// below it).
inline constexpr size_t kSitePageLimit = 512 * 1024;

// Writes every file of the site of an edition into `out`, each as soon as
// it is made; false when a file cannot be written (out.error() says why).
// `items` as ExportItems gives them; their keywords are let go once the
// cards are written (the find index, last, needs none of them).
bool WriteSite(std::vector<ExportedItem>& items, const TablesView& tables,
               const EditionWords& words, FileSetWriter& out);

// The command: site DIR OUTDIR writes the site of the edition in DIR into
// OUTDIR, every file or none (as build writes an edition).
int SiteHandler(const Invocation& in);

}  // namespace vol::edition

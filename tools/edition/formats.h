// The output formats of export and query, one row each: its --format
// name, its writer over the one item model (export.h), its help and
// whether query writes it. The option's values and help, query's formats,
// the usage and the bash completion are all made from this table, so a new
// format is a row here and its writer:
//
//   {"yaml", WriteYaml, "YAML, a mapping per item", kForQuery, kTexts | kNameNumbers},
//
// A writer is handed the items (all of the edition for export, a query's
// answer for query) and the edition's tables (its date, its own words).
#pragma once
#include <iosfwd>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "base/rows.h"
#include "edition/export.h"

namespace vol::edition {

struct FormatInput {
  const std::vector<ExportedItem>& items;
  const TablesView& tables;
  // True for export (every item of the edition), false for a query's answer.
  bool whole_edition = true;
};

using FormatWriter = void (*)(const FormatInput& in, std::ostream& out);

// Which commands write a format: export writes every one.
enum FormatUse : bool { kExportOnly = false, kForQuery = true };

// What of an item a writer reads beyond its number and keywords, so that a
// query reads no more than that: its text (name, lines, location) and its
// name number.
enum FormatNeeds : unsigned { kNothing = 0, kTexts = 1, kNameNumbers = 2 };

struct OutputFormat {
  const char* name;    // the value of --format
  FormatWriter write;  // writes the items in this format
  const char* help;    // one line of --format's help; each further line is indented
  FormatUse use;
  unsigned needs;  // FormatNeeds
};

// Every format, in the order the help lists them; the first is the default.
std::span<const OutputFormat> OutputFormats();
// The format called `name`, or null.
const OutputFormat* FindFormat(std::string_view name);
// The format called `name`, which must be one (a name the code spells out).
const OutputFormat& FormatNamed(std::string_view name);
// The names of the formats, all of them or those query writes.
std::vector<std::string_view> FormatNames(bool query_only);
// The help of --format: a line for the option, then one per format.
std::string FormatHelp();

}  // namespace vol::edition

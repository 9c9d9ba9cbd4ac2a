// Reading an edition from a spreadsheet: the CSV file that `export --format
// csv` writes, edited or written anew. Its header row names the columns:
//
//   item, name_number, scf   written by export for reading; build numbers
//                            the items and finds the SCF itself, so import
//                            leaves them aside
//   name                     the item's name, which is the first line of
//                            `lines`: empty, or the same as that line
//   location                 us, country or none; empty: us when a state or
//                            ZIP code is given, country when a country is
//   state, zip, country      the location's parts
//   keywords                 the keywords, separated by blanks or line breaks
//   lines                    the display lines, one per line of the cell;
//                            the keyword lines that build adds at their end
//                            (and export shows) are recognised and left out
//   date                     the edition's creation date, in one row or in
//                            several alike
//
// Only `lines` and a date are needed; any other column is a fault, and so
// is a column named twice. Rows whose cells are all empty are skipped.
#pragma once
#include <string>
#include <string_view>

#include "edition/source.h"

namespace vol::edition {

// The edition source that the spreadsheet text `csv` (read from `path`)
// stands for. Every fault goes to `diag` as "FILE:ROW:COLUMN: words", also
// those the source checks find; `cells` is where `diag` looks up the cells
// of the source's lines, and must outlive it.
Source ImportCsv(std::string_view csv, const std::string& path, const SourceOptions& options,
                 Diagnostics& diag, CellMap& cells);

// True when `path` names a spreadsheet file (it ends in ".csv", in any case).
bool IsCsvPath(std::string_view path);

}  // namespace vol::edition

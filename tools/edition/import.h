// Reading an edition from a spreadsheet: the CSV file that `export --format
// csv` writes, edited or written anew, or a member list as people keep one.
// Its header row names the columns, in any order and any case:
//
//   item, name_number, scf   written by export for reading; build numbers
//                            the items and finds the SCF itself (an SCF
//                            cell must agree with the ZIP code)
//   name                     the item's name: the first display line
//   location                 us, country or none; empty: us when a state or
//                            ZIP code is given, country when a country is,
//                            otherwise what a display line shows (a line
//                            ending in a state and a ZIP code, or a country)
//   state, zip, country      the location's parts
//   keywords                 the keywords, separated by blanks or line breaks
//   lines                    the display lines, one per line of the cell;
//                            the keyword lines that build adds at their end
//                            (and export shows) are recognised and left out;
//                            in a row export wrote they follow the keywords
//                            cell, a keyword taken out of it leaving them
//   street, address 1, address 2, ..., city, phone (one or more), notes
//                            the parts of a member list: where `lines` is
//                            empty, the display lines are composed of them:
//                            the name, the street lines, "CITY ST ZIP", the
//                            country, the phones, an empty line and the notes
//   date                     the edition's creation date, in one row or in
//                            several alike
//
// A column of any other name is left out with a note (refused with
// --strict); a column named twice is a fault. Rows whose cells are all
// empty are skipped. ZIP and SCF cells that a spreadsheet turned into
// numbers (1002 for 01002) get their leading zeros back where the code then
// fits the row's state.
#pragma once
#include <string>
#include <string_view>

#include "edition/input.h"
#include "edition/source.h"

namespace vol::edition {

// The edition source that the spreadsheet read from `in` (the file `path`)
// stands for. Every fault goes to `diag` as "FILE:ROW:COLUMN: cell C2:
// words", also those the source checks find; `cells` is where `diag` looks
// up the cells of the source's lines, and must outlive it. The rows are
// read one at a time; reading stops once a limit of the format is passed.
Source ImportCsv(TextInput& in, const std::string& path, const SourceOptions& options,
                 Diagnostics& diag, CellMap& cells);
// The same for a spreadsheet text already in memory.
Source ImportCsv(std::string_view csv, const std::string& path, const SourceOptions& options,
                 Diagnostics& diag, CellMap& cells);

// True when `path` names a spreadsheet file (it ends in ".csv", in any case).
bool IsCsvPath(std::string_view path);

}  // namespace vol::edition

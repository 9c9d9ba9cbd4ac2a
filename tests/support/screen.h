// Reading what the console shows: cells of a row, rows of a dump, and the
// expected-screen files of tests/screens.
//
//   EXPECT_EQ(vol::test::Cells(h.con, 19, 33, 77), vol::test::Padded("24-HOUR", 39) + " 1    ");
//   EXPECT_TRUE(vol::test::ScreenMatches(h.con.Dump(), "menu_item.screen"));
//
// Rows and columns count from 1, as in the console.
#pragma once
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/console.h"

namespace vol::test {

// The characters of columns first..last of a console row, as bytes.
std::string Cells(const Console& c, int row, int first = 1, int last = kCols);
// `text` cut or filled with blanks to `width` characters.
std::string Padded(std::string text, size_t width);

// One row of a dump's text part (1-based), without its '\n'.
std::string DumpRow(const std::string& dump, int row);
// Columns first..last (1-based) of one row of a dump, as UTF-8.
std::string DumpSlice(const std::string& dump, int row, int first, int last);
// The 25 text rows of a dump, without their '\n'.
std::vector<std::string> DumpRows(const std::string& dump);

// Reads an expected-screen file from tests/screens ("" when there is none).
std::string ReadScreenFile(const std::string& name);
// Compares a dump with tests/screens/<name>; when VOLANTIS_UPDATE_SCREENS is
// set, writes the dump there instead (to create or refresh the file).
::testing::AssertionResult ScreenMatches(const std::string& dump, const std::string& name);

}  // namespace vol::test

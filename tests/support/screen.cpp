/*
 * Cuts console cells and dump text into strings that tests can compare, and checks whole dumps
 * against expected-screen files. DumpSlice works on the row DumpRow finds; ScreenMatches takes its
 * expectation from ReadScreenFile or, in update mode, overwrites the file. Cells gives one byte
 * per column, but dump text is UTF-8, so its columns have to be counted by character.
 */
#include "support/screen.h"

#include <cstdlib>
#include <sstream>

#include "support/files.h"

#ifndef VOLANTIS_SCREENS_DIR
#error "VOLANTIS_SCREENS_DIR must name tests/screens"
#endif

namespace vol::test {

std::string Cells(const Console& c, int row, int first, int last) {
  std::string out;
  for (int col = first; col <= last; ++col) out.push_back(static_cast<char>(c.cell(row, col).ch));
  return out;
}

std::string Padded(std::string text, size_t width) {
  text.resize(width, ' ');
  return text;
}

std::string DumpRow(const std::string& dump, int row) {
  size_t pos = 0;
  // Each turn steps just past one '\n', so row 3 skips two. The dump must hold at least `row`
  // rows.
  for (int r = 1; r < row; ++r) pos = dump.find('\n', pos) + 1;
  return dump.substr(pos, dump.find('\n', pos) - pos);
}

std::string DumpSlice(const std::string& dump, int row, int first, int last) {
  const std::string line = DumpRow(dump, row);
  std::string out;
  int col = 0;
  for (size_t i = 0; i < line.size();) {
    size_t len = 1;
    const auto b = static_cast<unsigned char>(line[i]);
    // The lead byte gives the length: 0xE2 starts three bytes that count as one column.
    if (b >= 0xF0)
      len = 4;
    else if (b >= 0xE0)
      len = 3;
    else if (b >= 0xC0)
      len = 2;
    ++col;
    if (col >= first && col <= last) out += line.substr(i, len);
    i += len;
  }
  return out;
}

std::vector<std::string> DumpRows(const std::string& dump) {
  std::vector<std::string> rows;
  std::istringstream in(dump);
  std::string line;
  while (rows.size() < static_cast<size_t>(kRows) && std::getline(in, line)) rows.push_back(line);
  return rows;
}

std::string ReadScreenFile(const std::string& name) {
  return ReadFile(std::string(VOLANTIS_SCREENS_DIR) + "/" + name);
}

::testing::AssertionResult ScreenMatches(const std::string& dump, const std::string& name) {
  const std::string path = std::string(VOLANTIS_SCREENS_DIR) + "/" + name;
  // Being set is enough, whatever the value; nothing is compared then.
  if (std::getenv("VOLANTIS_UPDATE_SCREENS")) {
    WriteFile(path, dump);
    return ::testing::AssertionSuccess();
  }
  const std::string expected = ReadScreenFile(name);
  // An empty file fails like an absent one, so a blank expectation cannot pass.
  if (expected.empty()) return ::testing::AssertionFailure() << "no expected screen " << path;
  if (expected == dump) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "screen differs from " << path << "\n--- expected\n"
                                       << expected << "--- actual\n"
                                       << dump;
}

}  // namespace vol::test

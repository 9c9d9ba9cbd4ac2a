// Reading back a CSV file that a test's program wrote, by RFC 4180 and apart
// from the program's own reader: records end in CRLF; a field in quotes may
// hold commas, quotes (doubled) and line breaks.
//
//   const auto csv = vol::test::ReadCsv(out);
//   for (const auto& f : csv.faults) ADD_FAILURE() << f;
//   EXPECT_EQ(csv.rows[0][0], "item");
#pragma once
#include <string>
#include <string_view>
#include <vector>

namespace vol::test {

struct CsvRead {
  std::vector<std::vector<std::string>> rows;
  // Where the text breaks the rules, in words with the byte (from 1); the
  // rows are read on as far as they go.
  std::vector<std::string> faults;
};

CsvRead ReadCsv(std::string_view text);

}  // namespace vol::test

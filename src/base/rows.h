// The rows of the edition's three tables, and the tables as one read-only
// value: the browser, the edition tool and the tests all use these.
#pragma once
#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace vol {

// A keyword, its first item, and where the rest of its items are: 0 (no
// other), minus the second and last item, or the posting record (VDB.KP)
// where the run of its further items starts.
struct KeywordRow {
  std::string keyword;
  int first_item = 0;
  float continuation = 0;
};

// A location code (state, three-digit zip prefix or country) and the first
// item stored under it; the sentinel row "." gives the first item without
// an address.
struct GeoRow {
  std::string code;
  int first_item = 0;
};

// The first two characters of a name and the name number they start at.
struct AlphabetRow {
  std::string prefix;
  int first_name = 0;
};

// What the tables know of the four files they belong to (VDB.CDB, VDB.RP,
// VDB.KP, VDB.NP at [0..3]): each file's size and CRC-32, and the CRC-32 of
// each block of block_size bytes (the last block of a file may be shorter).
// Without `known` nothing is known and nothing can be compared (tables made
// by hand, in tests); with block_size 0 only the sizes and whole checksums
// are known (a tables file of format version 1).
struct FileSums {
  bool known = false;
  std::array<uint64_t, 4> sizes{};
  std::array<uint32_t, 4> hashes{};
  uint32_t block_size = 0;
  std::array<std::span<const uint32_t>, 4> blocks;
};

// The tables of one edition and its creation date, as the program is handed
// them: a view of rows that somebody else owns for as long as it is used.
struct TablesView {
  std::span<const KeywordRow> keywords;   // in text order
  std::span<const GeoRow> geo;            // storage order, the sentinel row included
  std::span<const AlphabetRow> alphabet;  // without the end row
  std::string_view creation_date;         // e.g. "September 18, 1992"
  FileSums files;                         // of the files these tables belong to
  // The edition's own words (the tables file's words section, laid out
  // and read by tables/words.h); empty: the stock texts.
  std::string_view words;
};

// Tables that own their rows (read from a file or derived from a source).
struct Tables {
  std::vector<KeywordRow> keywords;
  std::vector<GeoRow> geo;
  std::vector<AlphabetRow> alphabet;
  std::string creation_date;

  TablesView View() const { return {keywords, geo, alphabet, creation_date, {}}; }
};

}  // namespace vol

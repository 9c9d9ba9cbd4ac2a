// The checksum of the tables file and of every block it checks is computed
// by libdeflate (a folding CRC where the processor has carry-less
// multiplication); VDB.TBL records zlib's crc32, so the two must agree on
// every input: odd sizes and alignments around the folding widths, whole
// files and every block of the largest edition.
#include "base/checksum.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>

#include "tables/tables_file.h"

namespace vol {
namespace {

// The reference value. zlib takes the length as an unsigned int, so a longer input goes through in
// pieces of at most 1 GiB, the running value carried from one to the next; an empty input gives 0.
uint32_t Zlib(std::string_view b) {
  uLong crc = crc32(0L, Z_NULL, 0);
  while (!b.empty()) {
    const size_t n = std::min<size_t>(b.size(), size_t{1} << 30);
    crc = crc32(crc, reinterpret_cast<const Bytef*>(b.data()), static_cast<uInt>(n));
    b.remove_prefix(n);
  }
  return static_cast<uint32_t>(crc);
}

TEST(Checksum, KnownValues) {
  EXPECT_EQ(ContentHash(""), 0u);
  EXPECT_EQ(ContentHash("123456789"), 0xCBF43926u);  // the CRC-32 check value
  EXPECT_EQ(ContentHash("text"), Zlib("text"));
}

TEST(Checksum, AgreesWithZlibOnRandomBlocksSizesAndAlignments) {
  // A fixed seed, so a mismatch comes back with the same bytes on the next run.
  std::mt19937 rng(20270103);
  // The 64 spare bytes let the largest size fit at the last offset, 63. With a smaller pool substr
  // would cut the block short without complaint and test another size.
  std::string pool(3 * kBlockBytes + 64, '\0');
  for (char& c : pool) c = static_cast<char>(rng());
  const size_t sizes[] = {1,
                          2,
                          3,
                          7,
                          8,
                          15,
                          16,
                          17,
                          31,
                          32,
                          33,
                          63,
                          64,
                          65,
                          127,
                          128,
                          129,
                          255,
                          256,
                          257,
                          511,
                          512,
                          513,
                          1023,
                          1024,
                          1025,
                          kBlockBytes - 1,
                          kBlockBytes,
                          kBlockBytes + 1,
                          2 * kBlockBytes + 17,
                          3 * kBlockBytes};
  for (size_t size : sizes) {
    // Steps of 7 from 0 to 63 reach all eight remainders by 8, so blocks start at each alignment
    // within an 8-byte word.
    for (size_t at = 0; at < 64; at += 7) {
      const std::string_view b = std::string_view(pool).substr(at, size);
      ASSERT_EQ(ContentHash(b), Zlib(b)) << size << " bytes at " << at;
    }
  }
  // Both ends are included: an offset equal to the size is valid for substr and yields an empty
  // block.
  std::uniform_int_distribution<size_t> any(0, pool.size());
  for (int i = 0; i < 2000; ++i) {
    const size_t a = any(rng), b = any(rng);
    // The two draws bound the block in either order: 10 and 4 give 6 bytes from offset 4, and
    // equal draws give none.
    const std::string_view s = std::string_view(pool).substr(std::min(a, b), a > b ? a - b : b - a);
    ASSERT_EQ(ContentHash(s), Zlib(s)) << s.size() << " bytes";
  }
}

TEST(Checksum, AgreesWithZlibOnEveryFileAndBlockOfTheScaleEdition) {
  int files = 0;
  for (const auto& entry : std::filesystem::directory_iterator(VOLANTIS_SCALE_DIR)) {
    if (!entry.is_regular_file()) continue;
    std::ifstream in(entry.path(), std::ios::binary);
    const std::string b((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    ASSERT_EQ(ContentHash(b), Zlib(b)) << entry.path();
    // The last block may be shorter; substr ends it with the file.
    for (size_t at = 0; at < b.size(); at += kBlockBytes) {
      const std::string_view block = std::string_view(b).substr(at, kBlockBytes);
      ASSERT_EQ(ContentHash(block), Zlib(block)) << entry.path() << " block at " << at;
    }
    ++files;
  }
  // Keeps the loop from passing on a directory with few files or none.
  EXPECT_GE(files, 5) << "the scale edition's five files";
}

}  // namespace
}  // namespace vol

// The one checksum of the system: CRC-32 (the polynomial and bit order of
// zlib's crc32 and gzip), of a tables file, of each of the four files it
// belongs to and of each of their blocks.
#pragma once
#include <cstdint>
#include <string_view>

namespace vol {

// CRC-32 of `bytes`: the checksum and the content hash. The values are
// zlib's crc32 exactly; the computation is libdeflate's, which folds with
// carry-less multiplication where the processor has it (about 0.3
// instructions a byte against zlib's 3.9, so that checking a 4 kB block
// read for the first time costs a key little) and falls back to tables
// where it has not.
uint32_t ContentHash(std::string_view bytes);
// The CRC-32 of the bytes whose CRC-32 is `crc`, followed by `more`: a
// long file's checksum a piece at a time.
uint32_t ContentHash(uint32_t crc, std::string_view more);

}  // namespace vol

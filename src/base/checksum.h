// The one checksum of the system: CRC-32 (zlib's crc32), of a tables file,
// of each of the four files it belongs to and of each of their blocks.
#pragma once
#include <cstdint>
#include <string_view>

namespace vol {

// CRC-32 of `bytes` (zlib's crc32): the checksum and the content hash.
uint32_t ContentHash(std::string_view bytes);

}  // namespace vol

/*
 * Both forms make one libdeflate call; the first starts from 0, an empty input's CRC.
 */
#include "base/checksum.h"

#include <libdeflate.h>

namespace vol {

uint32_t ContentHash(std::string_view bytes) {
  return libdeflate_crc32(0, bytes.data(), bytes.size());
}

uint32_t ContentHash(uint32_t crc, std::string_view more) {
  return libdeflate_crc32(crc, more.data(), more.size());
}

}  // namespace vol

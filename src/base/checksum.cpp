#include "base/checksum.h"

#include <libdeflate.h>

namespace vol {

uint32_t ContentHash(std::string_view bytes) {
  return libdeflate_crc32(0, bytes.data(), bytes.size());
}

}  // namespace vol

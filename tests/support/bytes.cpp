#include "support/bytes.h"

namespace vol::test {

std::string Int32Le(const std::vector<int32_t>& values) {
  std::string out;
  for (int32_t v : values) {
    const auto u = static_cast<uint32_t>(v);
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<char>((u >> (8 * i)) & 0xFF));
  }
  return out;
}

std::string Int16Le(const std::vector<int16_t>& values) {
  std::string out;
  for (int16_t v : values) {
    const auto u = static_cast<uint16_t>(v);
    out.push_back(static_cast<char>(u & 0xFF));
    out.push_back(static_cast<char>(u >> 8));
  }
  return out;
}

}  // namespace vol::test

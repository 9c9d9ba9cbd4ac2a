/*
 * Packs integers into records, lowest byte first, and unpacks them again, shifting unsigned values
 * so that the sign plays no part. Readers and setters find their record through one bounds check,
 * and the setters build the new bytes with the encoders.
 */
#include "support/bytes.h"

#include <stdexcept>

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

namespace {

// The byte offset of record n of `size` bytes each, checked against the end.
size_t At(const std::string& bytes, int n, size_t size) {
  // Testing n < 1 first keeps a negative n from turning into a huge size_t. Record 3 of 4 bytes
  // needs 12 bytes and starts at offset 8.
  if (n < 1 || static_cast<size_t>(n) * size > bytes.size()) {
    throw std::out_of_range("record " + std::to_string(n) + " of " + std::to_string(size) +
                            " bytes is past the end of " + std::to_string(bytes.size()) + " bytes");
  }
  return static_cast<size_t>(n - 1) * size;
}

uint32_t Unsigned(const std::string& bytes, size_t at, size_t size) {
  uint32_t v = 0;
  // Without the uint8_t cast a signed char such as 0xFD would spread ones into the higher bytes.
  for (size_t i = 0; i < size; ++i)
    v |= static_cast<uint32_t>(static_cast<uint8_t>(bytes[at + i])) << (8 * i);
  return v;
}

}  // namespace

int32_t Int32At(const std::string& bytes, int n) {
  return static_cast<int32_t>(Unsigned(bytes, At(bytes, n, 4), 4));
}

int16_t Int16At(const std::string& bytes, int n) {
  // The narrowing cast brings the sign back: bytes FD FF give 0xFFFD, which is -3.
  return static_cast<int16_t>(Unsigned(bytes, At(bytes, n, 2), 2));
}

void SetInt32At(std::string& bytes, int n, int32_t v) {
  bytes.replace(At(bytes, n, 4), 4, Int32Le({v}));
}

void SetInt16At(std::string& bytes, int n, int16_t v) {
  bytes.replace(At(bytes, n, 2), 2, Int16Le({v}));
}

}  // namespace vol::test

// Little-endian integers as the database files store them: record offsets
// (.RP) as 32-bit, name order and keyword postings (.NP, .KP) as 16-bit.
//
//   f.rp = vol::test::Int32Le({1, 40, 95});
//   kp.replace(2 * (n - 1), 2, vol::test::Int16Le({-3}));
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace vol::test {

// The values one after the other, each in 4 bytes, lowest byte first.
std::string Int32Le(const std::vector<int32_t>& values);
// The values one after the other, each in 2 bytes, lowest byte first.
std::string Int16Le(const std::vector<int16_t>& values);

}  // namespace vol::test

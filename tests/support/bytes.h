// Little-endian integers as the database files store them: record offsets
// (.RP) as 32-bit, name order and keyword postings (.NP, .KP) as 16-bit.
//
//   f.rp = vol::test::Int32Le({1, 40, 95});
//   vol::test::SetInt16At(f.kp, 7, -3);          // record 7 of the postings
//   EXPECT_EQ(vol::test::Int32At(f.rp, 2), 40);
//
// Records count from 1, as the files number them; a record past the end of
// the bytes is a fault of the test (std::out_of_range).
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace vol::test {

// The values one after the other, each in 4 bytes, lowest byte first.
std::string Int32Le(const std::vector<int32_t>& values);
// The values one after the other, each in 2 bytes, lowest byte first.
std::string Int16Le(const std::vector<int16_t>& values);

// Record n of a file of 32-bit (16-bit) records.
int32_t Int32At(const std::string& bytes, int n);
int16_t Int16At(const std::string& bytes, int n);
// Replaces record n with v.
void SetInt32At(std::string& bytes, int n, int32_t v);
void SetInt16At(std::string& bytes, int n, int16_t v);

}  // namespace vol::test

// The limits of the edition's formats, each written once with its reason,
// and the little-endian numbers its files are made of. The browser, the
// edition tool and the tests take every capacity from here.
#pragma once
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace vol {

// The largest value of a signed 16-bit record: the name file (VDB.NP), the
// posting file (VDB.KP) and the tables' first items store item numbers in
// 16 bits, so an edition has at most this many items.
constexpr int kMaxItems = 32767;
// An item's stored text: the item reader holds its length in the same
// signed 16 bits, so one item's text is at most this many bytes.
constexpr int kMaxItemTextBytes = kMaxItems;

// Characters one line of the item box shows (and the longest line, name,
// keyword or date an edition may have).
constexpr int kLineWidth = 44;
// Lines the item box shows at once.
constexpr int kItemBoxLines = 11;
// Slots of the item box's line table: an item text that splits into more
// lines is a fatal error.
constexpr int kLineTableCapacity = 99;

// Rows of the keyword table (rows 1..1699).
constexpr int kKeywordCapacity = 1699;
// Items one keyword's list holds: a posting run that has no end within
// this many items is a fatal error.
constexpr int kKeywordListCapacity = 4250;
// Rows of the geography table (rows 1..1100), the sentinel row "." included.
constexpr int kGeoCapacity = 1100;
// Rows of the name alphabet table (rows 1..2150): the edition's rows and the
// end row the browser adds (the last name, with the number of names).
constexpr int kAlphabetCapacity = 2150;

// Bytes of one record: VDB.RP holds 4-byte item offsets, VDB.KP and VDB.NP
// 2-byte item numbers.
constexpr int kOffsetRecordBytes = 4;
constexpr int kItemRecordBytes = 2;

// Stored item text: bytes up to kLastPlainByte stand for themselves, each
// byte above stands for one of kCodePairs two-character pairs (code 123 is
// pair 1).
constexpr int kLastPlainByte = 122;
constexpr int kCodePairs = 132;

// Little-endian numbers from a buffer known to hold them.
inline uint16_t LoadU16(const unsigned char* p) {
  return static_cast<uint16_t>(p[0] | (p[1] << 8));
}
inline uint32_t LoadU32(const unsigned char* p) {
  return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) |
         (static_cast<uint32_t>(p[2]) << 16) | (static_cast<uint32_t>(p[3]) << 24);
}
inline uint64_t LoadU64(const unsigned char* p) {
  return static_cast<uint64_t>(LoadU32(p)) | (static_cast<uint64_t>(LoadU32(p + 4)) << 32);
}

// The same from a byte string, with its bounds checked: nullopt when the
// number does not lie wholly within `bytes`.
namespace detail {
inline const unsigned char* At(std::string_view bytes, size_t at, size_t n) {
  if (at > bytes.size() || bytes.size() - at < n) return nullptr;
  return reinterpret_cast<const unsigned char*>(bytes.data()) + at;
}
}  // namespace detail
inline std::optional<uint16_t> ReadU16(std::string_view bytes, size_t at) {
  if (const unsigned char* p = detail::At(bytes, at, 2)) return LoadU16(p);
  return std::nullopt;
}
inline std::optional<uint32_t> ReadU32(std::string_view bytes, size_t at) {
  if (const unsigned char* p = detail::At(bytes, at, 4)) return LoadU32(p);
  return std::nullopt;
}
inline std::optional<uint64_t> ReadU64(std::string_view bytes, size_t at) {
  if (const unsigned char* p = detail::At(bytes, at, 8)) return LoadU64(p);
  return std::nullopt;
}
inline std::optional<int16_t> ReadI16(std::string_view bytes, size_t at) {
  if (auto v = ReadU16(bytes, at)) return static_cast<int16_t>(*v);
  return std::nullopt;
}
inline std::optional<int32_t> ReadI32(std::string_view bytes, size_t at) {
  if (auto v = ReadU32(bytes, at)) return static_cast<int32_t>(*v);
  return std::nullopt;
}

// Little-endian numbers appended to a byte string (the edition tool's
// writers and the tests' fixtures).
inline void AppendU16(std::string& out, uint32_t v) {
  out += static_cast<char>(v & 0xff);
  out += static_cast<char>((v >> 8) & 0xff);
}
inline void AppendU32(std::string& out, uint32_t v) {
  AppendU16(out, v & 0xffff);
  AppendU16(out, v >> 16);
}
inline void AppendU64(std::string& out, uint64_t v) {
  AppendU32(out, static_cast<uint32_t>(v));
  AppendU32(out, static_cast<uint32_t>(v >> 32));
}

}  // namespace vol

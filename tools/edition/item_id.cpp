/*
 * Gives each item one id, either the one its source supplied or a UUID computed from its name,
 * location and occurrence number, and turns ids into card UIDs and page anchors. Nothing is stored
 * between calls: the same items in the same order give the same ids. StableIds numbers look-alikes
 * and hashes them, while CardUid relies on IsUuid to pick the URI form.
 */
#include "edition/item_id.h"

#include <cstdint>
#include <cstdio>
#include <map>
#include <tuple>

namespace vol::edition {
namespace {

// 64-bit FNV-1a of `bytes` from `basis`.
uint64_t Fnv(std::string_view bytes, uint64_t basis) {
  uint64_t h = basis;
  for (unsigned char c : bytes) {
    h ^= c;
    h *= 0x100000001b3ULL;
  }
  return h;
}

// The UUID made of what identifies an item: its name, its location and
// which of the items with both it is.
std::string DerivedId(std::string_view name, const Location& where, int occurrence) {
  // The field order, the separators and the number behind each location kind all feed the hash, so
  // changing one of them changes the derived ids.
  std::string key(name);
  key += '\n';
  key += where.state + '\n' + where.zip + '\n' + where.country + '\n';
  key += std::to_string(static_cast<int>(where.kind)) + '\n' + std::to_string(occurrence);
  const uint64_t hi = Fnv(key, 0xcbf29ce484222325ULL);
  // The second half starts from a basis mixed with the first, so the two halves differ although
  // they hash the same key.
  const uint64_t lo = Fnv(key, 0x84222325cbf29ce4ULL ^ hi);
  // Overwrites the top four bits of the third group, so 0x3abc becomes 0x8abc.
  const uint64_t a = (hi & ~0xf000ULL) | 0x8000ULL;        // version 8
  const uint64_t b = (lo & ~(3ULL << 62)) | (2ULL << 62);  // the variant
  char u[40];
  std::snprintf(u, sizeof u, "%08x-%04x-%04x-%04x-%012llx", static_cast<unsigned>(a >> 32),
                static_cast<unsigned>((a >> 16) & 0xffff), static_cast<unsigned>(a & 0xffff),
                static_cast<unsigned>(b >> 48),
                static_cast<unsigned long long>(b & 0xffffffffffffULL));
  return u;
}

bool IdChar(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' ||
         c == '_' || c == '.';
}

}  // namespace

std::vector<std::string> StableIds(const std::vector<IdKey>& items) {
  std::map<std::tuple<std::string_view, int, std::string, std::string, std::string>, int> seen;
  std::vector<std::string> ids;
  ids.reserve(items.size());
  for (const IdKey& k : items) {
    // Each item must have a location, since the pointer is followed unconditionally. The first of
    // several look-alikes counts as 0, the next as 1.
    const Location& w = *k.where;
    // Counted for every item, given id or not, so that giving one item an
    // id leaves the others' ids as they were.
    const int occurrence = seen[{k.name, static_cast<int>(w.kind), w.state, w.zip, w.country}]++;
    ids.push_back(k.given.empty() ? DerivedId(k.name, w, occurrence) : std::string(k.given));
  }
  return ids;
}

bool IsUuid(std::string_view id) {
  if (id.size() != 36) return false;
  for (size_t i = 0; i < id.size(); ++i) {
    const bool dash = i == 8 || i == 13 || i == 18 || i == 23;
    const char c = id[i];
    // One comparison refuses both a missing dash and a misplaced one.
    if (dash != (c == '-')) return false;
    if (!dash && !((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
  }
  return true;
}

Uid CardUid(std::string_view id) {
  if (IsUuid(id)) return {"urn:uuid:" + std::string(id), true};
  return {std::string(id), false};
}

std::string AnchorOf(std::string_view id) {
  std::string out(kAnchorStart);
  out += id;
  return out;
}

std::string GivenIdFault(std::string_view id) {
  if (id.empty()) return "the id is empty";
  if (id.size() > kMaxIdLength) {
    return "the id has " + std::to_string(id.size()) + " characters; at most " +
           std::to_string(kMaxIdLength);
  }
  for (char c : id) {
    if (!IdChar(c)) {
      // Only printable ASCII is quoted back; control bytes and pieces of UTF-8 characters are
      // described instead.
      return "an id is made of ASCII letters, digits and - _ . (as \"M-0042\"); it may not hold " +
             (static_cast<unsigned char>(c) >= 0x80 || c < 0x20 || c == 0x7f
                  ? std::string("other characters")
                  : "\"" + std::string(1, c) + "\"");
    }
  }
  return "";
}

}  // namespace vol::edition

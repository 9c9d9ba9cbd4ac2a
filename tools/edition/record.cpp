/*
 * Turns records into the bytes of a record file and back, refusing bytes that break the format.
 * Writing and fault checking both walk a record through EachField, so they see the same texts in
 * the same order. Reading goes down in levels: DecodeRecords checks the header, then DecodeRecord
 * takes each length-prefixed record, DecodeFields its tagged fields, and StoreField puts each text
 * in place. The reader insists on what the writer does: tags never fall and no field is empty.
 * Records must pass RecordFault before they are encoded, because EncodeRecords checks nothing
 * itself.
 */
#include "edition/record.h"

#include "base/cp437.h"
#include "base/format.h"

namespace vol::edition {
namespace {

// The length is given so that the view takes in the closing 0x1A byte; the version begins right
// after it, at offset 8.
constexpr std::string_view kMagic{"VDB.REC\x1a", 8};
constexpr int kVersion = 1;

// These numbers are stored in the file, so a tag put in the middle would change the meaning of
// those after it. A new last tag must also move kLastTag and get its own case in StoreField, whose
// default takes a text as a note.
enum Tag {
  kId = 1,
  kKind,
  kName,
  kGiven,
  kFamily,
  kStreet,
  kCity,
  kRegion,
  kPostcode,
  kCountry,
  kPhone,
  kEmail,
  kWeb,
  kNote,
  kLastTag = kNote
};

bool Repeated(int tag) {
  return tag == kStreet || tag == kPhone || tag == kEmail || tag == kWeb || tag == kNote;
}

// Leaves out an empty text altogether, as DecodeFields refuses a field of length 0. The 16-bit
// length is enough for any text that passed RecordFault, which allows 4096 bytes at most.
void Field(std::string& out, int tag, std::string_view text) {
  if (text.empty()) return;
  out += static_cast<char>(tag);
  AppendU16(out, static_cast<uint32_t>(text.size()));
  out += text;
}

std::string TextFault(std::string_view text) {
  if (text.size() > kMaxRecordFieldBytes) {
    return std::to_string(text.size()) + " bytes, more than the " +
           std::to_string(kMaxRecordFieldBytes) + " a field holds";
  }
  for (size_t pos = 0; pos < text.size();) {
    char32_t cp = 0;
    // NextUtf8 moves pos past the character it reads, which is what ends this loop.
    if (!NextUtf8(text, pos, cp)) return "not UTF-8";
    if (cp < 0x20 || cp == 0x7f || (cp >= 0x80 && cp < 0xa0)) return "a control character";
  }
  return "";
}

// The fields of a record in tag order.
template <class F>
void EachField(const Record& r, F f) {
  f(kId, r.id);
  f(kKind, std::string_view(r.person ? "person" : r.organisation ? "organisation" : ""));
  f(kName, r.name);
  f(kGiven, r.given);
  f(kFamily, r.family);
  for (const auto& s : r.street) f(kStreet, s);
  f(kCity, r.city);
  f(kRegion, r.region);
  f(kPostcode, r.postcode);
  f(kCountry, r.country);
  for (const auto& s : r.phones) f(kPhone, s);
  for (const auto& s : r.emails) f(kEmail, s);
  for (const auto& s : r.webs) f(kWeb, s);
  for (const auto& s : r.notes) f(kNote, s);
}

// The header of a record file: its magic, its version, and a count of
// records that must be `items`; false with `error` when it is not so.
bool DecodeHeader(std::string_view b, size_t items, uint32_t& n, std::string& error) {
  // The size test comes first: with 16 bytes present, the reads at 8 and 12 below have a value to
  // dereference.
  if (b.size() < 16 || b.substr(0, kMagic.size()) != kMagic) {
    error = "it does not begin as a record file does";
    return false;
  }
  if (*ReadU16(b, 8) != kVersion) {
    error = "its format version is " + std::to_string(*ReadU16(b, 8)) + "; this program reads " +
            std::to_string(kVersion);
    return false;
  }
  n = *ReadU32(b, 12);
  if (n != items) {
    error = "it holds " + std::to_string(n) + " records, and the edition has " +
            std::to_string(items) + " items";
    return false;
  }
  return true;
}

// Stores one field's text in `r`; what is wrong with it ("" when nothing).
std::string StoreField(Record& r, int tag, const std::string& text) {
  switch (tag) {
    case kId:
      r.id = text;
      break;
    case kKind:
      if (text != "person" && text != "organisation") {
        return "the kind is neither person nor organisation";
      }
      r.person = text == "person";
      r.organisation = !r.person;
      break;
    case kName:
      r.name = text;
      break;
    case kGiven:
      r.given = text;
      break;
    case kFamily:
      r.family = text;
      break;
    case kStreet:
      r.street.push_back(text);
      break;
    case kCity:
      r.city = text;
      break;
    case kRegion:
      r.region = text;
      break;
    case kPostcode:
      r.postcode = text;
      break;
    case kCountry:
      r.country = text;
      break;
    case kPhone:
      r.phones.push_back(text);
      break;
    case kEmail:
      r.emails.push_back(text);
      break;
    case kWeb:
      r.webs.push_back(text);
      break;
    default:
      r.notes.push_back(text);
      break;
  }
  return "";
}

// The fields of record `i`'s body into `r`: each whole, in tag order, its
// text neither empty nor faulty; false with `error` when one is not.
bool DecodeFields(std::string_view body, uint32_t i, Record& r, std::string& error) {
  int last = 0;
  for (size_t f = 0; f < body.size();) {
    const int tag = static_cast<unsigned char>(body[f]);
    const std::optional<uint16_t> size = ReadU16(body, f + 1);
    // A length that could be read means f + 3 is within the body, so the subtraction cannot wrap
    // below zero.
    if (!size || *size > body.size() - f - 3) {
      error = "record " + std::to_string(i) + ": a field is cut short";
      return false;
    }
    const std::string text(body.substr(f + 3, *size));
    f += 3 + *size;
    // Tags 1, 3, 6, 6, 11 pass, since a street may repeat; 3, 3 and 6, 3 do not.
    if (tag < kId || tag > kLastTag || tag < last || (tag == last && !Repeated(tag))) {
      error = "record " + std::to_string(i) + ": field tag " + std::to_string(tag) +
              " is unknown or out of order";
      return false;
    }
    last = tag;
    // TextFault finds nothing wrong with an empty text, so emptiness is tested apart.
    if (const std::string why = TextFault(text); !why.empty() || text.empty()) {
      error = "record " + std::to_string(i) + ": field " + std::to_string(tag) + " is " +
              (text.empty() ? std::string("empty") : why);
      return false;
    }
    if (const std::string why = StoreField(r, tag, text); !why.empty()) {
      error = "record " + std::to_string(i) + ": " + why;
      return false;
    }
  }
  return true;
}

// Record `i`, whose length is at `at` in `b`; moves `at` past it. False
// with `error` when it is cut short, a field is wrong, or it has no id.
bool DecodeRecord(std::string_view b, size_t& at, uint32_t i, Record& r, std::string& error) {
  const std::optional<uint32_t> length = ReadU32(b, at);
  if (!length || *length > b.size() - at - 4) {
    error = "record " + std::to_string(i) + " is cut short";
    return false;
  }
  const std::string_view body = b.substr(at + 4, *length);
  at += 4 + *length;
  if (!DecodeFields(body, i, r, error)) return false;
  if (r.id.empty()) {
    error = "record " + std::to_string(i) + " has no id";
    return false;
  }
  return true;
}

}  // namespace

std::string RecordFault(const Record& r) {
  std::string fault;
  EachField(r, [&](int, std::string_view text) {
    // Keeps the first fault in tag order; later fields are not examined.
    if (fault.empty()) fault = TextFault(text);
  });
  return fault;
}

std::string EncodeRecords(const std::vector<Record>& records) {
  std::string out(kMagic);
  AppendU16(out, kVersion);
  AppendU16(out, 0);
  AppendU32(out, static_cast<uint32_t>(records.size()));
  for (const Record& r : records) {
    // The fields are gathered first because their total length goes before them. A record with
    // only the id "a1" gives 1 + 2 + 2 = 5 bytes of fields, so 9 bytes with its length.
    std::string fields;
    EachField(r, [&](int tag, std::string_view text) { Field(fields, tag, text); });
    AppendU32(out, static_cast<uint32_t>(fields.size()));
    out += fields;
  }
  return out;
}

// Records read before a fault stay in the list when this returns false, so the caller should use
// them only on success.
bool DecodeRecords(std::string_view b, size_t items, std::vector<Record>& records,
                   std::string& error) {
  records.clear();
  uint32_t n = 0;
  if (!DecodeHeader(b, items, n, error)) return false;
  size_t at = 16;
  // DecodeHeader has matched n to the edition's item count, so a damaged count cannot ask for a
  // huge reservation.
  records.reserve(n);
  for (uint32_t i = 1; i <= n; ++i) {
    Record r;
    if (!DecodeRecord(b, at, i, r, error)) return false;
    records.push_back(std::move(r));
  }
  if (at != b.size()) {
    error = std::to_string(b.size() - at) + " bytes follow the last record";
    return false;
  }
  return true;
}

}  // namespace vol::edition

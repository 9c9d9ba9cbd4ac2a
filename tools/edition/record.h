// The record of an item: what the publisher wrote of it, in UTF-8, beside
// the item text the browser shows. The item text holds ASCII and the signs
// of its code table, so "Renée Côté" is shown as COTE/RENEE and a web
// address without its "https://"; the record keeps the name with its
// accents, the parts of the address, the phones, e-mail and web addresses,
// the notes and the item's stable id, for the cards, the web edition, the
// printed book, query and export. The browser never reads it.
//
// An edition keeps its records in VDB.REC, one per item in storage order,
// with its size and CRC-32 in VDB.TBL (section 3), so that a record file is
// known to belong to its edition. The format (docs/formats.md), every
// number little-endian:
//
//   offset  bytes  field
//        0      8  magic "VDB.REC" and byte 0x1A
//        8      2  format version, 1
//       10      2  reserved, 0
//       12      4  N, the number of records: the edition's items
//       16         N records, each: 4 bytes length L, then L bytes of fields,
//                  each 1 byte tag, 2 bytes length M, M bytes of UTF-8
//
// Field tags, in this order within a record; those marked * may come more
// than once, the others at most once:
//
//    1 id           the item's stable id (edition/item_id.h), always there
//    2 kind         "person" or "organisation"
//    3 name         the name as written ("Renée Côté", "Café Lumière")
//    4 given        a person's given name ("Renée")
//    5 family       a person's family name ("Côté")
//    6 street *     an address line before the locality
//    7 city         the locality
//    8 region       state, province or region ("QC", "MA")
//    9 postcode     ZIP or postal code ("H2J 2L3")
//   10 country      the country as written ("Canada"); empty in the US
//   11 phone *      a telephone number as written ("(413) 555-0101")
//   12 email *      an e-mail address
//   13 web *        a web address as written ("https://example.org/club")
//   14 note *       a line of the notes
//
// No field holds a control character (a note is one line of the notes).
#pragma once
#include <string>
#include <string_view>
#include <vector>

namespace vol::edition {

struct Record {
  std::string id;  // the given id, or (in an edition) the stable id
  bool person = false;
  bool organisation = false;  // neither: the kind is not known
  std::string name, given, family;
  std::vector<std::string> street;
  std::string city, region, postcode, country;
  std::vector<std::string> phones, emails, webs, notes;

  bool operator==(const Record&) const = default;
};

// The fields of a record in their order (its kind aside), each a single
// value or a list, by the name a source gives it (one line a value: "phone")
// and the name an export gives it (a list as one array: "phones").
struct RecordField {
  const char* key;
  const char* list_key;
  std::string Record::*one;                // null for a list
  std::vector<std::string> Record::*many;  // null for a single value
};
inline constexpr RecordField kRecordFields[] = {
    {"name", "name", &Record::name, nullptr},
    {"given", "given", &Record::given, nullptr},
    {"family", "family", &Record::family, nullptr},
    {"street", "street", nullptr, &Record::street},
    {"city", "city", &Record::city, nullptr},
    {"region", "region", &Record::region, nullptr},
    {"postcode", "postcode", &Record::postcode, nullptr},
    {"country", "country", &Record::country, nullptr},
    {"phone", "phones", nullptr, &Record::phones},
    {"email", "emails", nullptr, &Record::emails},
    {"web", "webs", nullptr, &Record::webs},
    {"note", "notes", nullptr, &Record::notes},
};
// The kind as a record's "kind" field gives it: "person", "organisation" or "".
inline const char* RecordKind(const Record& r) {
  return r.person ? "person" : r.organisation ? "organisation" : "";
}

// The bytes of VDB.REC for `records` (storage order). Each must be valid
// (RecordFault empty).
std::string EncodeRecords(const std::vector<Record>& records);

// The records of VDB.REC's bytes; false with `error` saying what is wrong
// when they are not a record file of `items` records.
bool DecodeRecords(std::string_view bytes, size_t items, std::vector<Record>& records,
                   std::string& error);

// Why `r` cannot be stored ("" when it can): a text that is not UTF-8 or
// holds a control character, or one longer than a field holds.
std::string RecordFault(const Record& r);

// The most bytes of one field: far more than any name, address or note.
inline constexpr size_t kMaxRecordFieldBytes = 4096;

inline constexpr const char* kRecordFileName = "VDB.REC";

}  // namespace vol::edition

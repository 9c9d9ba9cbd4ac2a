// Contact cards: one vCard 4.0 (RFC 6350) or 3.0 (RFC 2426) per item, from
// the item model of export. An item with a record (edition/record.h) is
// carded from it, as the publisher wrote it: a person's N and FN, an
// organisation's FN and ORG (and KIND:org in 4.0), ADR from the parts of
// the address, a TEL for each phone, EMAIL, URL, NOTE. An item without one
// is an organisation named by its name; the address ADR, its region and
// postal code from the stored location, its street and locality from the
// display lines; each telephone line a TEL; the other lines NOTE. Both have
// the keywords as CATEGORIES and the UID from the item's stable id
// (edition/item_id.h). A TEL is text (the default of both versions, which
// every address book reads), a fax typed as one.
#pragma once
#include <iosfwd>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "edition/export.h"

namespace vol::edition {

// An item's display lines sorted into the parts of a card (still in the
// edition's bytes).
struct CardParts {
  bool has_address = false;         // the item has a stored location
  std::vector<std::string> street;  // the lines between the name and the locality's line
  std::string locality;             // that line less its state and ZIP
  std::vector<std::string> phones;  // telephone lines, each with its note
  std::vector<std::string> notes;   // every other line but the name
};

// Sorts the lines of `item` (its display lines without the keyword lines
// that build adds). A US item's locality line is the first line after the
// name that ends with the stored state and ZIP; a foreign item's is the
// first line that is, or ends with a blank and, the stored country name
// (when the line is the country name alone, the line before it is the
// locality). The lines before it are the street when none of them is empty
// or a telephone line; otherwise street and locality stay empty and every
// line goes to the notes.
CardParts SplitCard(const ExportedItem& item);
// The same over the item's lines less its keyword lines (WrittenLines).
CardParts SplitCard(const ExportedItem& item, std::span<const std::string> lines);

// True when `line` is a telephone number in one of its common forms
// ("413-555-0137", "(413) 555-0101", "413.555.0137", "+1 514-555-0104",
// "+44 20 7946 0105"): groups of digits joined by "-", "." or a blank, 7 to
// 15 digits in all; without a "+" and country code three to five groups,
// the last of four digits; then nothing, or a blank and a note
// ("617-555-0185 (CS)").
bool IsTelephoneLine(std::string_view line);
// How many bytes at the start of `line` are a telephone number of one of
// the forms IsTelephoneLine takes; 0 when none is.
size_t NumberLength(std::string_view line);
// The length of the number of a telephone line; 0 when `line` is none.
size_t TelephoneLineNumber(std::string_view line);

// The text of a vCard value with "\", ",", ";" and line breaks escaped.
std::string VcardText(std::string_view utf8);
// VcardText(utf8), appended to `out`.
void AppendVcardText(std::string& out, std::string_view utf8);

// One content line folded at 75 octets (never inside a UTF-8 character),
// each piece ended by CRLF, the pieces after the first begun by a blank.
std::string FoldLine(std::string_view line);
// FoldLine's pieces, appended to `out`.
void AppendFolded(std::string& out, std::string_view line);

enum class VcardVersion { k3, k4 };

// The card of one item, which has its id (ExportItems gives it one).
std::string Vcard(const ExportedItem& item, VcardVersion version = VcardVersion::k4);
// The same with the item's lines sorted already (SplitCard); an item with a
// record is carded from its record.
std::string Vcard(const ExportedItem& item, const CardParts& parts,
                  VcardVersion version = VcardVersion::k4);
// The cards of every item, in storage order.
void WriteVcards(const std::vector<ExportedItem>& items, std::ostream& out,
                 VcardVersion version = VcardVersion::k4);

}  // namespace vol::edition

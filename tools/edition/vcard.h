// Contact cards: one vCard 4.0 (RFC 6350) per item, from the item model of
// export. The name is FN and ORG; the address ADR, its region and postal
// code from the stored location, its street and locality from the display
// lines; each telephone line a TEL; the keywords CATEGORIES; the other
// lines NOTE; the UID from the item's stable id (edition/item_id.h).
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

// True when `line` is a telephone number: three to five groups of digits
// joined by "-", the last of four digits, 7 to 15 digits in all; then
// nothing, or a blank and a note ("617-555-0185 (CS)").
bool IsTelephoneLine(std::string_view line);

// The text of a vCard value with "\", ",", ";" and line breaks escaped.
std::string VcardText(std::string_view utf8);

// One content line folded at 75 octets (never inside a UTF-8 character),
// each piece ended by CRLF, the pieces after the first begun by a blank.
std::string FoldLine(std::string_view line);

// The card of one item, which has its id (ExportItems gives it one).
std::string Vcard(const ExportedItem& item);
// The same with the item's lines sorted already (SplitCard).
std::string Vcard(const ExportedItem& item, const CardParts& parts);
// The cards of every item, in storage order.
void WriteVcards(const std::vector<ExportedItem>& items, std::ostream& out);

}  // namespace vol::edition

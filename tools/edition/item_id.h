// The stable id of an item: the one name the item's record, its contact
// card's UID and its anchor in the web edition all use, so that an item
// keeps it from one edition to the next and a card, a link or a list of
// changes (`diff`) still finds it.
//
// An item has the id its source gives it (a spreadsheet's `id` column,
// kept in the item's record), or else one derived from what identifies
// it: its name, its location, and which of the items with both it is in
// storage order (the first, the second, ...). A derived id is a UUID in
// the layout of RFC 9562 (version 8, "8" as the first digit of its third
// group), lower case: "3f2a...-...". It is the id the contact cards have
// always had as their UID, so cards made before ids were kept still match.
//
//   StableIds     every item's id, in storage order: the one function that
//                 gives ids; the record, the cards and the site take theirs
//                 from it (or from the record it wrote)
//   CardUid       the UID of a card: "urn:uuid:ID" for a UUID, the id
//                 itself otherwise (text)
//   AnchorOf      the fragment of a web page that shows the item: "item-ID"
//   GivenIdFault  why a written id cannot be one, or ""
#pragma once
#include <string>
#include <string_view>
#include <vector>

#include "edition/source.h"

namespace vol::edition {

// The longest id a source may give: far more than any numbering needs,
// short enough for a card's UID line and an anchor.
inline constexpr size_t kMaxIdLength = 64;

// What one item offers for its id: the name as the edition stores it (its
// first display line, in the edition's bytes), its location, and the id its
// source gave (empty: none).
struct IdKey {
  std::string_view name;
  const Location* where = nullptr;
  std::string_view given;
};

// The id of every item of `items` (storage order): the given one where
// there is one, otherwise the derived one.
std::vector<std::string> StableIds(const std::vector<IdKey>& items);

// True when `id` has the form of a derived id (a lower-case UUID).
bool IsUuid(std::string_view id);

// The card's UID for `id`, and whether it is a URI (a UUID, as
// "urn:uuid:...") or text.
struct Uid {
  std::string value;
  bool uri = false;
};
Uid CardUid(std::string_view id);

// The fragment of the web edition that shows the item with `id`: "item-"
// and the id, whose characters all stand in an HTML id and a URL as they are.
std::string AnchorOf(std::string_view id);
inline constexpr std::string_view kAnchorStart = "item-";

// Why `id`, as a source writes it, cannot be an item's id ("" when it
// can): 1 to kMaxIdLength characters, each a letter or digit of ASCII or
// one of "-", "_" and ".".
std::string GivenIdFault(std::string_view id);

}  // namespace vol::edition

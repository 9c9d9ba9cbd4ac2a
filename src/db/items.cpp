/*
 * Finds an item's bytes through two neighbouring entries of the offset file, reads them from the
 * text file into r.stored and expands them into r.text. ReadItem and the two ReadItemNumber forms
 * all go through ReadStoredText, which expects m to be in range; ReadItem alone corrects the
 * number first. BuildCodeTable fills db.code_table and reads no item.
 */
#include "db/items.h"

#include "base/error.h"

namespace vol {

void BuildCodeTable(Database& db) {
  for (int i = 1; i <= kCodePairs; ++i)
    db.code_table[i] = std::string(CodePair(kLastPlainByte + i));
}

void ExpandText(ItemRead& r, std::string_view stored) { ExpandInto(stored, r.text); }

std::string ReadStoredText(Database& db, int m) {
  std::string text;
  ReadStoredText(db, m, &text);
  return text;
}

void ReadStoredText(Database& db, int m, std::string* out) {
  StoredSpan span;
  // No following entry is asked for here: nullopt makes db.text_length decide where the item ends.
  if (m == db.number_of_items) {
    span = SpanOfItem(db.files.ReadRecord(kOffsetFile, m, 4), std::nullopt, db.text_length);
  } else {
    // The item's offset and the next one, with one read of the file.
    int32_t offsets[2];
    db.files.ReadRecords(kOffsetFile, m, 4, 2, offsets);
    // Offsets 101 and 141 make an item of 40 bytes.
    span = SpanOfItem(offsets[0], offsets[1], db.text_length);
  }
  // The span is checked before ReadText, so a bad offset ends in a message and not in a read.
  switch (FaultOf(span)) {
    case SpanFault::kOffsetBelowOne:
      Fail(kErrOffsetBelowOne, m,
           "item " + std::to_string(m) + " has offset " + std::to_string(span.start) +
               ", before the start of " + db.base_name + kExtensions[kTextFile]);
    case SpanFault::kOffsetFalls:
      Fail(kErrOffsetFalls, m,
           "the offset of item " + std::to_string(m + 1) + " in " + db.base_name +
               kExtensions[kOffsetFile] + " is below that of item " + std::to_string(m));
    case SpanFault::kTooLong:
      Fail(kErrItemTooLong, m,
           "item " + std::to_string(m) + " is " + std::to_string(span.length) +
               " bytes long; an item text holds at most " + std::to_string(kMaxItemTextBytes));
    case SpanFault::kNone:
      break;
  }
  db.files.ReadText(span.start, span.length, out);
}

void ReadItemNumber(Database& db, int m, ItemRead& r) {
  r.item = m;
  ReadStoredText(db, m, &r.stored);
  ExpandText(r, r.stored);
}

void ReadItemNumberToName(Database& db, int m, ItemRead& r) {
  r.item = m;
  ReadStoredText(db, m, &r.stored);
  ExpandText(r, StoredNamePart(r.stored));
}

void ReadItem(Database& db, int& item, ItemRead& r) {
  r.stored.clear();
  r.text.clear();
  // item is a reference, so the caller's number changes too.
  if (item < 1 || item > db.number_of_items) item = 1;
  ReadItemNumber(db, item, r);
}

}  // namespace vol

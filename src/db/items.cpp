/*
 * Brings one item from the files into the state: offset records become a span, the span is
 * checked, its bytes go to stored_text and their expansion to working_text. ReadItem corrects an
 * item number out of range; the functions it builds on take the number as given, so their callers
 * must keep it valid.
 */
#include "db/items.h"

#include "base/error.h"

namespace vol {

void BuildCodeTable(State& s) {
  // Entry 1 is the first code after the plain bytes; the loop leaves entry 0 alone.
  for (int i = 1; i <= kCodePairs; ++i) s.code_table[i] = std::string(CodePair(kLastPlainByte + i));
}

void ExpandText(State& s, std::string_view stored) { ExpandInto(stored, s.working_text); }

std::string ReadStoredText(State& s, int m) {
  std::string text;
  ReadStoredText(s, m, &text);
  return text;
}

void ReadStoredText(State& s, int m, std::string* out) {
  StoredSpan span;
  if (m == s.number_of_items) {
    span = SpanOfItem(s.files.ReadRecord(kOffsetFile, m, 4), std::nullopt, s.text_length);
  } else {
    // The item's offset and the next one, with one read of the file.
    int32_t offsets[2];
    s.files.ReadRecords(kOffsetFile, m, 4, 2, offsets);
    span = SpanOfItem(offsets[0], offsets[1], s.text_length);
  }
  // A bad span must stop here, before ReadText uses it; the cases without a break rely on Fail not
  // returning.
  switch (FaultOf(span)) {
    case SpanFault::kOffsetBelowOne:
      Fail(kErrOffsetBelowOne, m,
           "item " + std::to_string(m) + " has offset " + std::to_string(span.start) +
               ", before the start of " + s.base_name + kExtensions[kTextFile]);
    case SpanFault::kOffsetFalls:
      Fail(kErrOffsetFalls, m,
           "the offset of item " + std::to_string(m + 1) + " in " + s.base_name +
               kExtensions[kOffsetFile] + " is below that of item " + std::to_string(m));
    case SpanFault::kTooLong:
      Fail(kErrItemTooLong, m,
           "item " + std::to_string(m) + " is " + std::to_string(span.length) +
               " bytes long; an item text holds at most " + std::to_string(kMaxItemTextBytes));
    case SpanFault::kNone:
      break;
  }
  s.files.ReadText(span.start, span.length, out);
}

void ReadItemNumber(State& s, int m) {
  s.fetched_item = m;
  ReadStoredText(s, m, &s.stored_text);
  ExpandText(s, s.stored_text);
}

void ReadItemNumberToName(State& s, int m) {
  s.fetched_item = m;
  ReadStoredText(s, m, &s.stored_text);
  ExpandText(s, StoredNamePart(s.stored_text));
}

void ReadItem(State& s) {
  s.stored_text.clear();
  s.working_text.clear();
  // The corrected number is stored back, so the position itself moves to 1.
  if (s.current_item < 1 || s.current_item > s.number_of_items) s.current_item = 1;
  ReadItemNumber(s, s.current_item);
}

}  // namespace vol

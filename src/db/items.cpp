#include "db/items.h"

#include <algorithm>
#include <array>

#include "base/error.h"

namespace vol {
namespace {

// Pairs of codes 123 to 254, in code order.
constexpr std::string_view kPairs =
    "INERS STRETEONSEOR S A00 CANALN AR T**ATENCAES20T TITHRI-SIT92NT F"
    "NGHEICR RAY URTO80NEL LED  PA IO ILICHFOECCO:9VITAHOEAVE MCEEMOUMA"
    "NDIS BMEELILHIRO*8 HNADEASTYM LA0- OG TRLO W R EOOEDEWO IECUET09BO"
    "AV NSHY-RS08GEYS9 LLOLRV GW  9S*SYIDUTUSDI2-K H 21TSOFAU8 E-PERDPL";

static_assert(kPairs.size() == 264);

}  // namespace

std::string_view CodePair(int code) {
  if (code < 123 || code > 254) return {};
  return kPairs.substr(static_cast<size_t>(code - 123) * 2, 2);
}

void BuildCodeTable(State& s) {
  for (int i = 1; i <= kCodePairs; ++i) s.code_table[i] = std::string(CodePair(kLastPlainByte + i));
}

namespace {

// Expands `stored` into `text`, whose room is used again. Every byte gives
// at most two.
void ExpandInto(std::string_view stored, std::string& text) {
  text.resize(stored.size() * 2);
  char* out = text.data();
  for (char c : stored) {
    auto b = static_cast<uint8_t>(c);
    if (b <= kLastPlainByte) {
      *out++ = c;
    } else if (b <= 254) {
      const char* pair = kPairs.data() + static_cast<size_t>(b - 123) * 2;
      *out++ = pair[0];
      *out++ = pair[1];
    }
  }
  text.resize(static_cast<size_t>(out - text.data()));
}

}  // namespace

namespace {

// The stored bytes whose expansion holds a ":" or a "*": a name ends at the
// first of them.
constexpr std::array<bool, 256> kEndsName = [] {
  std::array<bool, 256> ends{};
  ends[':'] = ends['*'] = true;
  for (int b = kLastPlainByte + 1; b <= 254; ++b) {
    const size_t at = static_cast<size_t>(b - 123) * 2;
    ends[b] =
        kPairs[at] == ':' || kPairs[at] == '*' || kPairs[at + 1] == ':' || kPairs[at + 1] == '*';
  }
  return ends;
}();

}  // namespace

std::string_view StoredNamePart(std::string_view stored) {
  for (size_t i = 0; i < stored.size(); ++i) {
    if (kEndsName[static_cast<uint8_t>(stored[i])]) return stored.substr(0, i + 1);
  }
  return stored;
}

std::string ExpandText(std::string_view stored) {
  std::string text;
  ExpandInto(stored, text);
  return text;
}

void ExpandText(State& s, std::string_view stored) { ExpandInto(stored, s.working_text); }

std::string TurnColons(std::string_view text) {
  std::string out;
  out.reserve(text.size() + 16);
  // The pieces between the colons whole, a "**" for each colon.
  for (size_t at = 0;;) {
    const size_t colon = text.find(':', at);
    out.append(text.substr(at, colon == std::string_view::npos ? colon : colon - at));
    if (colon == std::string_view::npos) return out;
    out += "**";
    at = colon + 1;
  }
}

namespace {

// The pieces of text between the separator bytes, at most `limit` of them.
std::vector<std::string> Split(std::string_view text, char sep, size_t limit) {
  std::vector<std::string> pieces;
  if (text.empty()) return pieces;
  size_t start = 0;  // 0-based position of the current piece
  for (;;) {
    size_t p = text.find(sep, start);
    if (p == std::string_view::npos) {
      pieces.emplace_back(text.substr(start));
      return pieces;
    }
    pieces.emplace_back(text.substr(start, p - start));
    start = p + 1;
    if (pieces.size() >= limit) return pieces;
  }
}

}  // namespace

std::vector<std::string> SplitText(std::string_view text, std::string_view separator) {
  return Split(text, separator.empty() ? ' ' : separator[0], 999);
}

std::vector<std::string> ItemLines(std::string_view text) {
  return Split(TurnColons(text), '*', std::string::npos);
}

std::string ReadStoredText(State& s, int m) {
  std::string text;
  ReadStoredText(s, m, &text);
  return text;
}

void ReadStoredText(State& s, int m, std::string* out) {
  int64_t start, length;
  if (m == s.number_of_items) {
    start = s.files.ReadRecord(kOffsetFile, m, 4);
    // The last item runs to the end of the file; one that starts past the
    // end is cut there and so is empty.
    length = std::max<int64_t>(s.text_length - start + 1, 0);
  } else {
    // The item's offset and the next one, with one read of the file.
    int32_t offsets[2];
    s.files.ReadRecords(kOffsetFile, m, 4, 2, offsets);
    start = offsets[0];
    length = static_cast<int64_t>(offsets[1]) - start;
  }
  if (start < 1) {
    Fail(kErrOffsetBelowOne, m,
         "item " + std::to_string(m) + " has offset " + std::to_string(start) +
             ", before the start of " + s.base_name + kExtensions[kTextFile]);
  }
  if (length < 0) {
    Fail(kErrOffsetFalls, m,
         "the offset of item " + std::to_string(m + 1) + " in " + s.base_name +
             kExtensions[kOffsetFile] + " is below that of item " + std::to_string(m));
  }
  if (length > kMaxItemTextBytes) {
    Fail(kErrItemTooLong, m,
         "item " + std::to_string(m) + " is " + std::to_string(length) +
             " bytes long; an item text holds at most " + std::to_string(kMaxItemTextBytes));
  }
  s.files.ReadText(start, length, out);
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
  if (s.current_item < 1 || s.current_item > s.number_of_items) s.current_item = 1;
  ReadItemNumber(s, s.current_item);
}

}  // namespace vol

/*
 * Finds an item's stored bytes and turns them into readable text, lines or a name. Two
 * neighbouring offset records give a span, the span cuts the bytes out of the text file, and a
 * fixed table of pairs expands them. The expanded text is then split at its line marks, or cut at
 * the first one for the name. Apart from constant tables nothing is kept between calls, and
 * positions count from 1 until they become indexes.
 */
#include "db/item_text.h"

#include <algorithm>
#include <array>

#include "base/format.h"

namespace vol {
namespace {

// Pairs of codes 123 to 254, in code order.
constexpr std::string_view kPairs =
    "INERS STRETEONSEOR S A00 CANALN AR T**ATENCAES20T TITHRI-SIT92NT F"
    "NGHEICR RAY URTO80NEL LED  PA IO ILICHFOECCO:9VITAHOEAVE MCEEMOUMA"
    "NDIS BMEELILHIRO*8 HNADEASTYM LA0- OG TRLO W R EOOEDEWO IECUET09BO"
    "AV NSHY-RS08GEYS9 LLOLRV GW  9S*SYIDUTUSDI2-K H 21TSOFAU8 E-PERDPL";

// Codes 123 to 254 are 132 codes of two characters each; a lost or added character would shift the
// pairs after it.
static_assert(kPairs.size() == 264);

// The stored bytes whose expansion holds a ":" or a "*": a name ends at the
// first of them.
constexpr std::array<bool, 256> kEndsName = [] {
  // Byte 255 stays false because it expands to nothing and so can't end a name.
  std::array<bool, 256> ends{};
  ends[':'] = ends['*'] = true;
  for (int b = kLastPlainByte + 1; b <= 254; ++b) {
    const size_t at = static_cast<size_t>(b - 123) * 2;
    ends[b] =
        kPairs[at] == ':' || kPairs[at] == '*' || kPairs[at + 1] == ':' || kPairs[at + 1] == '*';
  }
  return ends;
}();

// The pieces of text between the separator bytes, at most `limit` of them.
std::vector<std::string> Split(std::string_view text, char sep, size_t limit) {
  // Neighbouring separators give an empty piece, and so does one at the end: "A**B*" gives "A",
  // "", "B", "". Once `limit` pieces are taken, the rest of the text is dropped.
  std::vector<std::string> pieces;
  if (text.empty()) return pieces;
  // Room for every piece at once: an edition holds tens of thousands of
  // these lists, and growing each by doubling leaves a third of it unused.
  const size_t seps = static_cast<size_t>(std::count(text.begin(), text.end(), sep));
  pieces.reserve(std::min(seps + 1, limit));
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

std::string_view CodePair(int code) {
  if (code < 123 || code > 254) return {};
  return kPairs.substr(static_cast<size_t>(code - 123) * 2, 2);
}

// Every byte gives at most two.
void ExpandInto(std::string_view stored, std::string& text) {
  // `stored` must not be a view of `text`, which is resized and overwritten here. The raw pointer
  // relies on this room, and the last resize cuts off what was not filled.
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

std::string ExpandText(std::string_view stored) {
  std::string text;
  ExpandInto(stored, text);
  return text;
}

// The byte that ends the name is kept because its pair may hold a last character of the name
// before the mark. The result must still be expanded and passed to NameIn.
std::string_view StoredNamePart(std::string_view stored) {
  for (size_t i = 0; i < stored.size(); ++i) {
    if (kEndsName[static_cast<uint8_t>(stored[i])]) return stored.substr(0, i + 1);
  }
  return stored;
}

StoredSpan SpanOfItem(int32_t offset, std::optional<int32_t> next_offset, int64_t text_length) {
  StoredSpan span{offset, 0};
  if (next_offset) {
    span.length = static_cast<int64_t>(*next_offset) - offset;
  } else {
    // Both ends count, hence the + 1: in a file of 100 bytes, offset 91 leaves 10. Only this
    // branch stops at zero; above, a negative length is kept for FaultOf to report.
    span.length = std::max<int64_t>(text_length - offset + 1, 0);
  }
  return span;
}

SpanFault FaultOf(const StoredSpan& span) {
  if (span.start < 1) return SpanFault::kOffsetBelowOne;
  if (span.length < 0) return SpanFault::kOffsetFalls;
  if (span.length > kMaxItemTextBytes) return SpanFault::kTooLong;
  return SpanFault::kNone;
}

bool LiesInText(const StoredSpan& span, int64_t text_length) {
  // An empty span just past the last byte still passes: start 101, length 0 in 100 bytes gives 100
  // <= 100.
  return span.start >= 1 && span.length >= 0 && span.start - 1 + span.length <= text_length;
}

int ItemCount(std::string_view offset_file) {
  return static_cast<int>(
      std::min<size_t>(offset_file.size() / kOffsetRecordBytes, size_t{INT32_MAX}));
}

int32_t ItemOffset(std::string_view offset_file, int64_t m) {
  // Without this test, m - 1 would turn into a huge index when cast to size_t.
  if (m < 1) return 0;
  return ReadI32(offset_file, static_cast<size_t>(m - 1) * kOffsetRecordBytes).value_or(0);
}

StoredSpan ItemSpan(std::string_view offset_file, int64_t text_length, int m) {
  std::optional<int32_t> next;
  // The last item gets no next offset; reading one would give 0 and look like a falling offset.
  if (m != ItemCount(offset_file)) next = ItemOffset(offset_file, m + 1);
  return SpanOfItem(ItemOffset(offset_file, m), next, text_length);
}

std::string_view StoredBytes(std::string_view text_file, const StoredSpan& span) {
  if (span.start < 1 || span.length <= 0) return {};
  const auto from = static_cast<uint64_t>(span.start - 1);
  if (from >= text_file.size()) return {};
  // A span that runs over the end is clipped: start 91, length 20 in 100 bytes gives the last 10.
  return text_file.substr(static_cast<size_t>(from),
                          static_cast<size_t>(std::min<uint64_t>(static_cast<uint64_t>(span.length),
                                                                 text_file.size() - from)));
}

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

std::vector<std::string> SplitText(std::string_view text, std::string_view separator) {
  return Split(text, separator.empty() ? ' ' : separator[0], 999);
}

// "A:B" becomes "A**B" and so shows three lines, the middle one empty.
std::vector<std::string> ItemLines(std::string_view text) {
  return Split(TurnColons(text), '*', std::string::npos);
}

// The two cuts together end the name at whichever mark comes first: "A*B:C" becomes "A*B", then
// "A". The result points into the caller's bytes, which must outlive it.
std::string_view NameIn(std::string_view text) {
  if (auto p = text.find(':'); p != std::string_view::npos) text = text.substr(0, p);
  if (auto p = text.find('*'); p != std::string_view::npos) text = text.substr(0, p);
  return text;
}

std::string ExtractName(std::string_view text) { return std::string(NameIn(text)); }

}  // namespace vol

#include "edition/vcard.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>
#include <map>
#include <ostream>
#include <tuple>

#include "edition/item_id.h"
#include "edition/source.h"
#include "edition/text.h"

namespace vol::edition {
namespace {

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// The text before a trailing " `tail`", or the whole line when it is
// `tail`; false when the line does not end so.
bool CutTail(std::string_view line, std::string_view tail, std::string& rest) {
  if (line == tail) {
    rest.clear();
    return true;
  }
  if (line.size() <= tail.size() || !line.ends_with(tail)) return false;
  std::string_view before = line.substr(0, line.size() - tail.size());
  // Without the blank, a tail would also match the end of a longer word. `rest` is left alone when
  // the answer is false.
  if (!before.ends_with(' ')) return false;
  // "MONTREAL QC H2X 1Y4, CANADA": the comma belongs to the country.
  while (before.ends_with(' ') || before.ends_with(',')) before.remove_suffix(1);
  rest = std::string(before);
  return true;
}

// A content line, made in one buffer kept from card to card: its name,
// then its values escaped, folded into the card at End.
class Line {
 public:
  explicit Line(std::string& card) : card_(card) {}
  Line& Start(std::string_view name) {
    line_.assign(name);
    return *this;
  }
  Line& Raw(std::string_view s) {
    line_ += s;
    return *this;
  }
  Line& Text(std::string_view utf8) {
    AppendVcardText(line_, utf8);
    return *this;
  }
  // Item bytes: their glyphs, escaped. The lists' `sep` goes in as it is
  // (a line break between notes as its escape, "\\n").
  Line& Bytes(std::string_view bytes) {
    glyphs_.clear();
    AppendGlyphs(glyphs_, bytes);
    return Text(glyphs_);
  }
  Line& BytesList(const std::vector<std::string>& v, std::string_view sep) {
    for (size_t i = 0; i < v.size(); ++i) {
      if (i) line_ += sep;
      Bytes(v[i]);
    }
    return *this;
  }
  Line& TextList(const std::vector<std::string>& v, std::string_view sep) {
    for (size_t i = 0; i < v.size(); ++i) {
      if (i) line_ += sep;
      Text(v[i]);
    }
    return *this;
  }
  void End() { AppendFolded(card_, line_); }

 private:
  std::string& card_;
  std::string line_, glyphs_;
};

}  // namespace

// The length of the telephone number at the start of `line`, or 0: groups
// of digits joined by "-", "." or a blank, an area code in parentheses
// ("(413) 555-0101"), a "+" and a country code before them ("+44 20 7946
// 0105"); 7 to 15 digits. Without a "+" three to five groups, the last of
// four digits; with one two to six, the last of two or more.
size_t NumberLength(std::string_view line) {
  size_t i = 0, end = 0;
  const bool plus = !line.empty() && line[0] == '+';
  if (plus) ++i;
  int groups = 0, digits = 0;
  size_t last = 0;
  for (;;) {
    const bool open = i < line.size() && line[i] == '(';
    if (open) ++i;
    const size_t start = i;
    while (i < line.size() && IsDigit(line[i])) ++i;
    if (i == start) return 0;
    if (open) {
      if (i >= line.size() || line[i] != ')') return 0;
      ++i;
    }
    ++groups;
    digits += static_cast<int>(i - start);
    last = i - start;
    end = i;
    const bool joined = i + 1 < line.size() &&
                        (line[i] == '-' || line[i] == '.' || line[i] == ' ') &&
                        (IsDigit(line[i + 1]) ||
                         (line[i + 1] == '(' && i + 2 < line.size() && IsDigit(line[i + 2])));
    if (!joined) break;
    ++i;
  }
  const bool fits =
      digits >= 7 && digits <= 15 &&
      (plus ? groups >= 2 && groups <= 6 && last >= 2 : groups >= 3 && groups <= 5 && last == 4);
  return fits ? end : 0;
}

size_t TelephoneLineNumber(std::string_view line) {
  const size_t n = NumberLength(line);
  if (n == 0) return 0;
  const std::string_view rest = line.substr(n);
  return rest.empty() || (rest.size() >= 2 && rest[0] == ' ' && rest[1] != ' ') ? n : 0;
}

bool IsTelephoneLine(std::string_view line) { return TelephoneLineNumber(line) != 0; }

CardParts SplitCard(const ExportedItem& item) {
  std::vector<std::string> keywords = item.keywords;
  return SplitCard(item, WrittenLines(item.lines, keywords));
}

CardParts SplitCard(const ExportedItem& item, std::span<const std::string> lines) {
  CardParts parts;
  parts.has_address = item.where.kind != Location::kNone;
  // The locality's line, and how many lines before it hold the street.
  size_t at = 0, street_end = 0;
  std::string locality;
  for (size_t i = 1; i < lines.size() && parts.has_address && at == 0; ++i) {
    std::string rest;
    if (item.where.kind == Location::kUs) {
      if (!item.where.zip.empty() &&
          CutTail(lines[i], item.where.state + " " + item.where.zip, rest)) {
        at = i, street_end = i, locality = rest;
      }
    } else if (CutTail(lines[i], item.where.country, rest)) {
      at = i, street_end = i, locality = rest;
      if (rest.empty() && i >= 2) locality = lines[i - 1], street_end = i - 1;
    }
  }
  bool split = at > 0;
  for (size_t i = 1; i < street_end && split; ++i) {
    if (lines[i].empty() || IsTelephoneLine(lines[i])) split = false;
  }
  for (size_t i = 1; i < lines.size(); ++i) {
    if (split && i < street_end) {
      parts.street.push_back(lines[i]);
    } else if (split && i <= at) {
      continue;  // the locality's line(s)
    } else if (IsTelephoneLine(lines[i])) {
      parts.phones.push_back(lines[i]);
    } else {
      parts.notes.push_back(lines[i]);
    }
  }
  if (split) parts.locality = locality;
  // No empty line at either end of the notes.
  while (!parts.notes.empty() && parts.notes.back().empty()) parts.notes.pop_back();
  size_t lead = 0;
  while (lead < parts.notes.size() && parts.notes[lead].empty()) ++lead;
  parts.notes.erase(parts.notes.begin(), parts.notes.begin() + static_cast<long>(lead));
  return parts;
}

void AppendVcardText(std::string& out, std::string_view utf8) {
  static constexpr std::array<bool, 256> kPlain = [] {
    std::array<bool, 256> t{};
    t.fill(true);
    for (char c : std::string_view("\\,;\n\r")) t[static_cast<unsigned char>(c)] = false;
    return t;
  }();
  AppendInRuns(out, utf8, kPlain, [](std::string& o, unsigned char c) {
    switch (c) {
      case '\\':
        o += "\\\\";
        break;
      case ',':
        o += "\\,";
        break;
      case ';':
        o += "\\;";
        break;
      case '\n':
        o += "\\n";
        break;
      default:  // '\r' goes
        break;
    }
  });
}

std::string VcardText(std::string_view utf8) {
  std::string out;
  out.reserve(utf8.size() + 4);
  AppendVcardText(out, utf8);
  return out;
}

void AppendFolded(std::string& out, std::string_view line) {
  constexpr size_t kOctets = 75;
  size_t room = kOctets;
  while (line.size() > room) {
    size_t cut = room;
    // Back to the first byte of a character.
    while (cut > 0 && (static_cast<unsigned char>(line[cut]) & 0xC0) == 0x80) --cut;
    out.append(line.substr(0, cut));
    out += "\r\n ";
    line.remove_prefix(cut);
    room = kOctets - 1;
  }
  out.append(line);
  out += "\r\n";
}

std::string FoldLine(std::string_view line) {
  std::string out;
  AppendFolded(out, line);
  return out;
}

namespace {

// "FAX" in a telephone line's note makes it a fax number.
bool IsFax(std::string_view line) {
  for (size_t i = 0; i + 3 <= line.size(); ++i) {
    const std::string_view w = line.substr(i, 3);
    if ((w[0] == 'F' || w[0] == 'f') && (w[1] == 'A' || w[1] == 'a') &&
        (w[2] == 'X' || w[2] == 'x')) {
      return true;
    }
  }
  return false;
}

// The name of a TEL line: a fax typed so, any other number a voice line,
// the type both versions take without one (address books that keep one
// number of each type keep a typed voice number apart from none).
std::string_view TelName(std::string_view tel, bool v3) {
  if (!IsFax(tel)) return "TEL:";
  return v3 ? "TEL;TYPE=FAX:" : "TEL;TYPE=fax:";
}

// What makes a web address a URI: nothing when it names its scheme,
// otherwise "https://" before it.
std::string_view UriScheme(std::string_view web) {
  return web.find("://") != std::string_view::npos ? "" : "https://";
}

// The card of an item with a record: everything from the record, as
// written.
void RecordCard(Line& line, const ExportedItem& it, const Record& r, bool v3) {
  if (r.person) {
    line.Start("N:").Text(r.family).Raw(";").Text(r.given).Raw(";;;").End();
    line.Start("FN:").Text(r.name).End();
  } else {
    if (!v3) line.Start("KIND:org").End();
    // vCard 3.0 needs an N; an organisation's is empty.
    if (v3) line.Start("N:;;;;").End();
    line.Start("FN:").Text(r.name).End();
    line.Start("ORG:").Text(r.name).End();
  }
  if (!r.street.empty() || !r.city.empty() || !r.region.empty() || !r.postcode.empty() ||
      !r.country.empty()) {
    line.Start("ADR:;;").TextList(r.street, ",").Raw(";").Text(r.city).Raw(";");
    line.Text(r.region).Raw(";").Text(r.postcode).Raw(";").Text(r.country).End();
  }
  for (const auto& tel : r.phones) line.Start(TelName(tel, v3)).Text(tel).End();
  for (const auto& e : r.emails) {
    line.Start(v3 ? "EMAIL;TYPE=INTERNET:" : "EMAIL:").Text(e).End();
  }
  for (const auto& w : r.webs) line.Start("URL:").Raw(UriScheme(w)).Text(w).End();
  if (!it.keywords.empty()) line.Start("CATEGORIES:").BytesList(it.keywords, ",").End();
  if (!r.notes.empty()) line.Start("NOTE:").TextList(r.notes, "\\n").End();
}

// The card of an item the edition holds only as its text: the name as an
// organisation's, the parts of the address sorted out of the lines.
void TextCard(Line& line, const ExportedItem& it, const CardParts& p, bool v3) {
  if (v3) line.Start("N:;;;;").End();
  line.Start("FN:").Bytes(it.name).End();
  line.Start("ORG:").Bytes(it.name).End();
  if (p.has_address) {
    // ADR: post office box; extended address; street; locality; region;
    // postal code; country.
    line.Start("ADR:;;").BytesList(p.street, ",").Raw(";").Bytes(p.locality).Raw(";");
    if (it.where.kind == Location::kUs) {
      line.Bytes(it.where.state).Raw(";").Bytes(it.where.zip).Raw(";");
    } else {
      line.Raw(";;").Bytes(it.where.country);
    }
    line.End();
  }
  for (const auto& tel : p.phones) line.Start(TelName(tel, v3)).Bytes(tel).End();
  if (!it.keywords.empty()) line.Start("CATEGORIES:").BytesList(it.keywords, ",").End();
  if (!p.notes.empty()) line.Start("NOTE:").BytesList(p.notes, "\\n").End();
}

}  // namespace

std::string Vcard(const ExportedItem& it, VcardVersion version) {
  // An item with a record is carded from it, without its lines sorted.
  return it.record ? Vcard(it, CardParts{}, version) : Vcard(it, SplitCard(it), version);
}

std::string Vcard(const ExportedItem& it, const CardParts& parts, VcardVersion version) {
  const bool v3 = version == VcardVersion::k3;
  std::string card = std::string("BEGIN:VCARD\r\nVERSION:") + (v3 ? "3.0" : "4.0") + "\r\n";
  Line line(card);
  if (it.record) {
    RecordCard(line, it, *it.record, v3);
  } else {
    TextCard(line, it, parts, v3);
  }
  const Uid uid = CardUid(it.id);
  line.Start(uid.uri || v3 ? "UID:" : "UID;VALUE=text:").Text(uid.value).End();
  card += "END:VCARD\r\n";
  return card;
}

void WriteVcards(const std::vector<ExportedItem>& given, std::ostream& out, VcardVersion version) {
  if (std::all_of(given.begin(), given.end(), [](const auto& it) { return !it.id.empty(); })) {
    for (const auto& it : given) out << Vcard(it, version);
    return;
  }
  // Items without an id (a query's, say) get theirs here, among themselves.
  std::vector<ExportedItem> items = given;
  AddIds(items);
  for (const auto& it : items) out << Vcard(it, version);
}

}  // namespace vol::edition

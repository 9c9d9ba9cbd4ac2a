#include "edition/vcard.h"

#include <algorithm>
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
  if (!before.ends_with(' ')) return false;
  // "MONTREAL QC H2X 1Y4, CANADA": the comma belongs to the country.
  while (before.ends_with(' ') || before.ends_with(',')) before.remove_suffix(1);
  rest = std::string(before);
  return true;
}

std::string Values(const std::vector<std::string>& v, char sep) {
  std::string out;
  for (size_t i = 0; i < v.size(); ++i) {
    if (i) out += sep;
    out += VcardText(Glyphs(v[i]));
  }
  return out;
}

}  // namespace

bool IsTelephoneLine(std::string_view line) {
  const size_t blank = line.find(' ');
  const std::string_view number = line.substr(0, blank);
  if (blank != std::string_view::npos && blank + 1 >= line.size()) return false;
  int groups = 0, digits = 0, run = 0;
  for (size_t i = 0; i <= number.size(); ++i) {
    if (i == number.size() || number[i] == '-') {
      if (run == 0) return false;
      ++groups;
      if (i == number.size() && run != 4) return false;
      run = 0;
      continue;
    }
    if (!IsDigit(number[i])) return false;
    ++run;
    ++digits;
  }
  return groups >= 3 && groups <= 5 && digits >= 7 && digits <= 15;
}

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

std::string VcardText(std::string_view utf8) {
  std::string out;
  out.reserve(utf8.size());
  for (char c : utf8) {
    switch (c) {
      case '\\':
        out += "\\\\";
        break;
      case ',':
        out += "\\,";
        break;
      case ';':
        out += "\\;";
        break;
      case '\n':
        out += "\\n";
        break;
      case '\r':
        break;
      default:
        out += c;
    }
  }
  return out;
}

std::string FoldLine(std::string_view line) {
  constexpr size_t kOctets = 75;
  std::string out;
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
  return out;
}

std::string Vcard(const ExportedItem& it) { return Vcard(it, SplitCard(it)); }

std::string Vcard(const ExportedItem& it, const CardParts& p) {
  const std::string name = VcardText(Glyphs(it.name));
  std::string card = "BEGIN:VCARD\r\nVERSION:4.0\r\n";
  card += FoldLine("FN:" + name);
  card += FoldLine("ORG:" + name);
  if (p.has_address) {
    // ADR: post office box; extended address; street; locality; region;
    // postal code; country.
    std::string adr = "ADR:;;" + Values(p.street, ',') + ";" + VcardText(Glyphs(p.locality)) + ";";
    if (it.where.kind == Location::kUs) {
      adr += VcardText(Glyphs(it.where.state)) + ";" + VcardText(Glyphs(it.where.zip)) + ";";
    } else {
      adr += ";;" + VcardText(Glyphs(it.where.country));
    }
    card += FoldLine(adr);
  }
  for (const auto& tel : p.phones) card += FoldLine("TEL;VALUE=text:" + VcardText(Glyphs(tel)));
  if (!it.keywords.empty()) card += FoldLine("CATEGORIES:" + Values(it.keywords, ','));
  if (!p.notes.empty()) {
    std::string note;
    for (size_t i = 0; i < p.notes.size(); ++i) {
      if (i) note += '\n';
      note += Glyphs(p.notes[i]);
    }
    card += FoldLine("NOTE:" + VcardText(note));
  }
  const Uid uid = CardUid(it.id);
  card += FoldLine((uid.uri ? "UID:" : "UID;VALUE=text:") + VcardText(uid.value));
  card += "END:VCARD\r\n";
  return card;
}

void WriteVcards(const std::vector<ExportedItem>& given, std::ostream& out) {
  if (std::all_of(given.begin(), given.end(), [](const auto& it) { return !it.id.empty(); })) {
    for (const auto& it : given) out << Vcard(it);
    return;
  }
  // Items without an id (a query's, say) get theirs here, among themselves.
  std::vector<ExportedItem> items = given;
  AddIds(items);
  for (const auto& it : items) out << Vcard(it);
}

}  // namespace vol::edition

// The parts of a contact card: which lines are telephones, street and
// locality, and the folding of long lines. The cards as a whole are read
// back by an independent parser in tests/publish/vcard_test.py.
#include "edition/vcard.h"

#include <gtest/gtest.h>

#include <memory>

#include "edition/record.h"

namespace vol::edition {
namespace {

TEST(Vcard, TelephoneLines) {
  const std::pair<const char*, bool> cases[] = {
      {"413-555-0137", true},
      {"207-555-0145 (CS)", true},
      {"1-800-555-0100", true},
      {"66-2-555-0148", true},
      {"800-555-0185 EVENINGS", true},
      {"555-0137", false},
      {"413-555-013", false},
      {"413-555-0137 ", false},
      {"413--555-0137", false},
      {"-413-555-0137", false},
      {"1992-1993", false},
      {"14 KELLOGG AVE", false},
      {"1-2-3-4-5-6-7-8-9-0-1234", false},
      {"", false},
  };
  for (const auto& [line, phone] : cases) EXPECT_EQ(IsTelephoneLine(line), phone) << line;
}

ExportedItem Us(std::vector<std::string> lines) {
  ExportedItem it;
  it.name = lines[0];
  it.lines = std::move(lines);
  it.where.kind = Location::kUs;
  it.where.state = "MA";
  it.where.zip = "01002";
  return it;
}

TEST(Vcard, StreetAndLocalityFromTheDisplayLines) {
  auto p = SplitCard(
      Us({"ACME", "1 MAIN ST", "SUITE 2", "AMHERST MA 01002", "413-555-0137", "", "OPEN DAILY"}));
  EXPECT_EQ(p.street, (std::vector<std::string>{"1 MAIN ST", "SUITE 2"}));
  EXPECT_EQ(p.locality, "AMHERST");
  EXPECT_EQ(p.phones, (std::vector<std::string>{"413-555-0137"}));
  EXPECT_EQ(p.notes, (std::vector<std::string>{"OPEN DAILY"}));
  // A telephone before the address: the lines cannot be split, all stay.
  p = SplitCard(Us({"ACME", "413-555-0137", "AMHERST MA 01002", "NOTE"}));
  EXPECT_TRUE(p.has_address);
  EXPECT_TRUE(p.street.empty());
  EXPECT_EQ(p.locality, "");
  EXPECT_EQ(p.phones, (std::vector<std::string>{"413-555-0137"}));
  EXPECT_EQ(p.notes, (std::vector<std::string>{"AMHERST MA 01002", "NOTE"}));
  // No line with the stored state and ZIP: everything is a note.
  p = SplitCard(Us({"ACME", "1 MAIN ST", "AMHERST MA 01003"}));
  EXPECT_EQ(p.notes, (std::vector<std::string>{"1 MAIN ST", "AMHERST MA 01003"}));
  // A country on a line of its own: the line before is the locality.
  ExportedItem abroad;
  abroad.name = "SCHOOL";
  abroad.lines = {"SCHOOL", "40 SOI 11", "BANGKOK 10110", "THAILAND", "66-2-555-0148"};
  abroad.where.kind = Location::kCountry;
  abroad.where.country = "THAILAND";
  p = SplitCard(abroad);
  EXPECT_EQ(p.street, (std::vector<std::string>{"40 SOI 11"}));
  EXPECT_EQ(p.locality, "BANGKOK 10110");
  abroad.lines = {"SCHOOL", "2 RUE X", "MONTREAL QC, THAILAND"};
  EXPECT_EQ(SplitCard(abroad).locality, "MONTREAL QC");
}

TEST(Vcard, FoldsAt75OctetsBetweenCharacters) {
  EXPECT_EQ(FoldLine("FN:A"), "FN:A\r\n");
  const std::string ascii(160, 'x');
  EXPECT_EQ(FoldLine(ascii), ascii.substr(0, 75) + "\r\n " + ascii.substr(75, 74) + "\r\n " +
                                 ascii.substr(149) + "\r\n");
  // Two-octet characters from an odd start: no piece ends inside one.
  const std::string text = "N:" + std::string(1, 'x') + [] {
    std::string s;
    for (int i = 0; i < 60; ++i) s += "\u00e9";
    return s;
  }();
  const std::string folded = FoldLine(text);
  size_t start = 0;
  std::string joined;
  for (size_t end; (end = folded.find("\r\n", start)) != std::string::npos; start = end + 2) {
    std::string piece = folded.substr(start, end - start);
    EXPECT_LE(piece.size(), 75u);
    EXPECT_NE(static_cast<unsigned char>(piece.back()), 0xC3) << piece;
    joined += start == 0 ? piece : piece.substr(1);
  }
  EXPECT_EQ(joined, text);
  EXPECT_EQ(VcardText("A,B;C\\D\nE"), "A\\,B\\;C\\\\D\\nE");
}

// Whole cards, both versions: every value escaped, the notes one value
// with escaped line breaks between them, a web address without its scheme
// given one, the item's bytes as their glyphs.
TEST(Vcard, WholeCardsOfARecordAndOfText) {
  ExportedItem person;
  person.id = "M-7";
  person.name = "COTE/RENEE";
  person.keywords = {"CLUBS", "A;B"};
  Record r;
  r.person = true;
  r.name = "Ren\u00e9e C\u00f4t\u00e9";
  r.given = "Ren\u00e9e";
  r.family = "C\u00f4t\u00e9";
  r.street = {"1 Rue A, app. 2", "B\u00e2timent C"};
  r.city = "Qu\u00e9bec";
  r.region = "QC";
  r.postcode = "G1R 4P5";
  r.country = "Canada";
  r.phones = {"418-555-0101", "418-555-0102 fax"};
  r.emails = {"renee@example.org"};
  r.webs = {"example.org/renee", "http://example.net"};
  r.notes = {"First; note", "Second\\note"};
  person.record = std::make_shared<const Record>(r);
  EXPECT_EQ(Vcard(person, VcardVersion::k4),
            "BEGIN:VCARD\r\nVERSION:4.0\r\n"
            "N:C\u00f4t\u00e9;Ren\u00e9e;;;\r\n"
            "FN:Ren\u00e9e C\u00f4t\u00e9\r\n"
            "ADR:;;1 Rue A\\, app. 2,B\u00e2timent C;Qu\u00e9bec;QC;G1R 4P5;Canada\r\n"
            "TEL:418-555-0101\r\n"
            "TEL;TYPE=fax:418-555-0102 fax\r\n"
            "EMAIL:renee@example.org\r\n"
            "URL:https://example.org/renee\r\n"
            "URL:http://example.net\r\n"
            "CATEGORIES:CLUBS,A\\;B\r\n"
            "NOTE:First\\; note\\nSecond\\\\note\r\n"
            "UID;VALUE=text:M-7\r\n"
            "END:VCARD\r\n");

  ExportedItem text;
  text.id = "T-1";
  text.name = "ACME\x82";  // a byte beyond ASCII: its glyph
  text.lines = {"ACME\x82", "1 MAIN ST", "AMHERST MA 01002", "413-555-0137", "OPEN", "DAILY, 9-5"};
  text.where.kind = Location::kUs;
  text.where.state = "MA";
  text.where.zip = "01002";
  EXPECT_EQ(Vcard(text, VcardVersion::k3),
            "BEGIN:VCARD\r\nVERSION:3.0\r\n"
            "N:;;;;\r\n"
            "FN:ACME\u00e9\r\n"
            "ORG:ACME\u00e9\r\n"
            "ADR:;;1 MAIN ST;AMHERST;MA;01002;\r\n"
            "TEL:413-555-0137\r\n"
            "NOTE:OPEN\\nDAILY\\, 9-5\r\n"
            "UID:T-1\r\n"
            "END:VCARD\r\n");
}

}  // namespace
}  // namespace vol::edition

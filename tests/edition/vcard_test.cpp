// The parts of a contact card: which lines are telephones, street and
// locality, and the folding of long lines. The cards as a whole are read
// back by an independent parser in tests/publish/vcard_test.py.
#include "edition/vcard.h"

#include <gtest/gtest.h>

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

}  // namespace
}  // namespace vol::edition

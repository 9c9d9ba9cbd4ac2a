/*
 * Matches text against fixed tables of country names held in capitals. Free-form cells are first
 * folded to capitals and single blanks, then compared whole, either with the spellings of the
 * United States or with the country list and its other names. The country name that comes out is
 * the key for choosing the form of an address line. Address lines take another path: they are
 * searched at their end for a listed name, without folding. The tables are constant and no
 * function keeps state, so calls may come in any order, but a raw cell has to become a listed name
 * before its address form is asked for.
 */
#include "edition/countries.h"

#include <array>

namespace vol::edition {
namespace {

// The United States are left out: a US address gives its state and ZIP code.
constexpr std::array<std::string_view, 202> kCountries = {"AFGHANISTAN",
                                                          "ALBANIA",
                                                          "ALGERIA",
                                                          "ANDORRA",
                                                          "ANGOLA",
                                                          "ANTIGUA AND BARBUDA",
                                                          "ARGENTINA",
                                                          "ARMENIA",
                                                          "AUSTRALIA",
                                                          "AUSTRIA",
                                                          "AZERBAIJAN",
                                                          "BAHAMAS",
                                                          "BAHRAIN",
                                                          "BANGLADESH",
                                                          "BARBADOS",
                                                          "BELARUS",
                                                          "BELGIUM",
                                                          "BELIZE",
                                                          "BENIN",
                                                          "BHUTAN",
                                                          "BOLIVIA",
                                                          "BOSNIA AND HERZEGOVINA",
                                                          "BOTSWANA",
                                                          "BRAZIL",
                                                          "BRUNEI",
                                                          "BULGARIA",
                                                          "BURKINA FASO",
                                                          "BURUNDI",
                                                          "CABO VERDE",
                                                          "CAMBODIA",
                                                          "CAMEROON",
                                                          "CANADA",
                                                          "CENTRAL AFRICAN REPUBLIC",
                                                          "CHAD",
                                                          "CHILE",
                                                          "CHINA",
                                                          "COLOMBIA",
                                                          "COMOROS",
                                                          "CONGO",
                                                          "COSTA RICA",
                                                          "COTE D'IVOIRE",
                                                          "CROATIA",
                                                          "CUBA",
                                                          "CYPRUS",
                                                          "CZECHIA",
                                                          "CZECH REPUBLIC",
                                                          "DENMARK",
                                                          "DJIBOUTI",
                                                          "DOMINICA",
                                                          "DOMINICAN REPUBLIC",
                                                          "ECUADOR",
                                                          "EGYPT",
                                                          "EL SALVADOR",
                                                          "ENGLAND",
                                                          "EQUATORIAL GUINEA",
                                                          "ERITREA",
                                                          "ESTONIA",
                                                          "ESWATINI",
                                                          "ETHIOPIA",
                                                          "FIJI",
                                                          "FINLAND",
                                                          "FRANCE",
                                                          "GABON",
                                                          "GAMBIA",
                                                          "GEORGIA",
                                                          "GERMANY",
                                                          "GHANA",
                                                          "GREECE",
                                                          "GRENADA",
                                                          "GUATEMALA",
                                                          "GUINEA",
                                                          "GUINEA-BISSAU",
                                                          "GUYANA",
                                                          "HAITI",
                                                          "HONDURAS",
                                                          "HONG KONG",
                                                          "HUNGARY",
                                                          "ICELAND",
                                                          "INDIA",
                                                          "INDONESIA",
                                                          "IRAN",
                                                          "IRAQ",
                                                          "IRELAND",
                                                          "ISRAEL",
                                                          "ITALY",
                                                          "JAMAICA",
                                                          "JAPAN",
                                                          "JORDAN",
                                                          "KAZAKHSTAN",
                                                          "KENYA",
                                                          "KIRIBATI",
                                                          "KOREA",
                                                          "KOSOVO",
                                                          "KUWAIT",
                                                          "KYRGYZSTAN",
                                                          "LAOS",
                                                          "LATVIA",
                                                          "LEBANON",
                                                          "LESOTHO",
                                                          "LIBERIA",
                                                          "LIBYA",
                                                          "LIECHTENSTEIN",
                                                          "LITHUANIA",
                                                          "LUXEMBOURG",
                                                          "MADAGASCAR",
                                                          "MALAWI",
                                                          "MALAYSIA",
                                                          "MALDIVES",
                                                          "MALI",
                                                          "MALTA",
                                                          "MARSHALL ISLANDS",
                                                          "MAURITANIA",
                                                          "MAURITIUS",
                                                          "MEXICO",
                                                          "MICRONESIA",
                                                          "MOLDOVA",
                                                          "MONACO",
                                                          "MONGOLIA",
                                                          "MONTENEGRO",
                                                          "MOROCCO",
                                                          "MOZAMBIQUE",
                                                          "MYANMAR",
                                                          "NAMIBIA",
                                                          "NAURU",
                                                          "NEPAL",
                                                          "NETHERLANDS",
                                                          "NEW ZEALAND",
                                                          "NICARAGUA",
                                                          "NIGER",
                                                          "NIGERIA",
                                                          "NORTH KOREA",
                                                          "NORTH MACEDONIA",
                                                          "NORTHERN IRELAND",
                                                          "NORWAY",
                                                          "OMAN",
                                                          "PAKISTAN",
                                                          "PALAU",
                                                          "PALESTINE",
                                                          "PANAMA",
                                                          "PAPUA NEW GUINEA",
                                                          "PARAGUAY",
                                                          "PERU",
                                                          "PHILIPPINES",
                                                          "POLAND",
                                                          "PORTUGAL",
                                                          "QATAR",
                                                          "ROMANIA",
                                                          "RUSSIA",
                                                          "RWANDA",
                                                          "SAINT KITTS AND NEVIS",
                                                          "SAINT LUCIA",
                                                          "SAINT VINCENT AND THE GRENADINES",
                                                          "SAMOA",
                                                          "SAN MARINO",
                                                          "SAO TOME AND PRINCIPE",
                                                          "SAUDI ARABIA",
                                                          "SCOTLAND",
                                                          "SENEGAL",
                                                          "SERBIA",
                                                          "SEYCHELLES",
                                                          "SIERRA LEONE",
                                                          "SINGAPORE",
                                                          "SLOVAKIA",
                                                          "SLOVENIA",
                                                          "SOLOMON ISLANDS",
                                                          "SOMALIA",
                                                          "SOUTH AFRICA",
                                                          "SOUTH KOREA",
                                                          "SOUTH SUDAN",
                                                          "SPAIN",
                                                          "SRI LANKA",
                                                          "SUDAN",
                                                          "SURINAME",
                                                          "SWEDEN",
                                                          "SWITZERLAND",
                                                          "SYRIA",
                                                          "TAIWAN",
                                                          "TAJIKISTAN",
                                                          "TANZANIA",
                                                          "THAILAND",
                                                          "TIMOR-LESTE",
                                                          "TOGO",
                                                          "TONGA",
                                                          "TRINIDAD AND TOBAGO",
                                                          "TUNISIA",
                                                          "TURKEY",
                                                          "TURKMENISTAN",
                                                          "TUVALU",
                                                          "UGANDA",
                                                          "UKRAINE",
                                                          "UNITED ARAB EMIRATES",
                                                          "UNITED KINGDOM",
                                                          "URUGUAY",
                                                          "UZBEKISTAN",
                                                          "VANUATU",
                                                          "VATICAN CITY",
                                                          "VENEZUELA",
                                                          "VIETNAM",
                                                          "WALES",
                                                          "YEMEN",
                                                          "ZAMBIA",
                                                          "ZIMBABWE"};

// Brings a cell to the spelling the tables use: ASCII letters in capitals, tabs as blanks, each
// run of blanks as one, none at either end. For example "  new \t zealand " becomes "NEW ZEALAND".
// Bytes outside ASCII, line breaks and punctuation pass through unchanged, so an accented name
// equals a table entry only if the entry has the same bytes. An empty or all-blank cell gives an
// empty string.
std::string Folded(std::string_view s) {
  std::string out;
  for (char c : s) {
    // The explicit range keeps the result independent of the locale, and bytes of multi-byte UTF-8
    // characters, negative where char is signed, fall outside it. `c` is a copy, so the caller's
    // text is untouched.
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    // Has to come before the blank test below, so that a tab next to a blank counts as part of the
    // same run.
    if (c == '\t') c = ' ';
    // Drops a blank at the start or after another blank. The empty test must stand first, because
    // back() on an empty string is undefined. At most one blank can therefore be left at the end,
    // for the trimming after the loop.
    if (c == ' ' && (out.empty() || out.back() == ' ')) continue;
    out.push_back(c);
  }
  while (!out.empty() && out.back() == ' ') out.pop_back();
  return out;
}

// One row maps a spelling people use to the name the country list has for it. Both are views of
// string literals, which live as long as the program.
struct OtherName {
  std::string_view written, country;
};
// The left side is compared with folded text, so it must be in capitals with single blanks; a
// lower-case entry would never match. Dots count here, which is why "UK" and "U.K." each have a
// row. The right side should be spelled exactly as in the country list, because it is returned as
// it stands and the address form is looked up by that spelling.
constexpr OtherName kOtherNames[] = {
    {"UK", "UNITED KINGDOM"},
    {"U.K.", "UNITED KINGDOM"},
    {"GB", "UNITED KINGDOM"},
    {"G.B.", "UNITED KINGDOM"},
    {"GREAT BRITAIN", "UNITED KINGDOM"},
    {"BRITAIN", "UNITED KINGDOM"},
    {"HOLLAND", "NETHERLANDS"},
    {"THE NETHERLANDS", "NETHERLANDS"},
    {"DEUTSCHLAND", "GERMANY"},
    {"UAE", "UNITED ARAB EMIRATES"},
    {"SCHWEIZ", "SWITZERLAND"},
    {"SUISSE", "SWITZERLAND"},
    {"ESPANA", "SPAIN"},
    {"ITALIA", "ITALY"},
    {"OSTERREICH", "AUSTRIA"},
};

// Countries whose locality line puts the code before the city. Entries are compared byte for byte
// with a country's name, so each has to match the spelling in the country list; that is why both
// CZECHIA and CZECH REPUBLIC appear.
constexpr std::string_view kCodeFirst[] = {
    "AUSTRIA",       "BELGIUM",    "CROATIA",     "CZECHIA", "CZECH REPUBLIC", "DENMARK",
    "FINLAND",       "FRANCE",     "GERMANY",     "GREECE",  "ICELAND",        "ITALY",
    "LIECHTENSTEIN", "LUXEMBOURG", "NETHERLANDS", "NORWAY",  "POLAND",         "PORTUGAL",
    "SLOVAKIA",      "SLOVENIA",   "SPAIN",       "SWEDEN",  "SWITZERLAND"};
// Countries whose postcode stands apart from the city. The parts of the United Kingdom are listed
// beside it because the country list holds them as names of their own, and nothing turns "ENGLAND"
// into "UNITED KINGDOM" before the lookup.
constexpr std::string_view kCodeApart[] = {"UNITED KINGDOM", "ENGLAND",          "SCOTLAND",
                                           "WALES",          "NORTHERN IRELAND", "IRELAND"};

}  // namespace

// Folds the cell, strips dots and blanks, and compares what is left as a whole. "U. S. A." folds
// to "U. S. A." and is reduced to "USA", which matches; "U.S. of America" becomes "USOFAMERICA",
// which does not. Text around the name, such as a ZIP code, also makes the answer false.
bool IsUnitedStates(std::string_view written) {
  std::string letters;
  for (char c : Folded(written)) {
    // Only these two characters are dropped. A hyphen or comma stays and prevents a match.
    if (c != '.' && c != ' ') letters.push_back(c);
  }
  // A further spelling must be added here in capitals and without dots or blanks, since `letters`
  // can hold neither.
  return letters == "US" || letters == "USA" || letters == "UNITEDSTATES" ||
         letters == "UNITEDSTATESOFAMERICA";
}

// Looks the folded cell up among the countries first and among the other names second. " south
// korea" gives "SOUTH KOREA" from the first table and "Holland" gives "NETHERLANDS" from the
// second. The United States are in neither table, so "USA" gives an empty string here; a caller
// has to ask IsUnitedStates to tell that cell from an unknown name.
std::string CountryNamed(std::string_view written) {
  const std::string name = Folded(written);
  for (std::string_view c : kCountries) {
    // The whole name must be equal, so "NIGERIA" is not taken for "NIGER". The folded text is then
    // the table's own spelling and can be returned directly.
    if (name == c) return name;
  }
  for (const auto& o : kOtherNames) {
    // Returns the listed country, not the spelling found, so that "UK" and "Great Britain" both
    // end as "UNITED KINGDOM".
    if (name == o.written) return std::string(o.country);
  }
  // Reached for an empty cell as well as for an unknown name; the result doesn't tell the two
  // apart.
  return "";
}

// Expects a name as CountryNamed or CountryAtEnd returns it. Nothing is folded here: "GERMANY"
// gives kCodeCity, while "Germany" or "Deutschland" would fall through to the default. The two
// tables share no name, so the order of the loops doesn't affect the result.
AddressForm AddressFormOf(std::string_view country) {
  for (std::string_view c : kCodeFirst) {
    if (c == country) return AddressForm::kCodeCity;
  }
  for (std::string_view c : kCodeApart) {
    if (c == country) return AddressForm::kCityThenCode;
  }
  // The default also covers an empty country, so a caller with no country still gets a usable
  // form.
  return AddressForm::kCityRegionCode;
}

// Tests every country as a suffix of the line and keeps the longest that fits. The line must
// already be in capitals with the name's words one blank apart, and only blanks are trimmed from
// its end. The other names aren't tried: "LONDON UK" gives an empty string, "LONDON ENGLAND" gives
// "ENGLAND".
std::string CountryAtEnd(std::string_view line) {
  while (!line.empty() && line.back() == ' ') line.remove_suffix(1);
  // Starts empty, with length 0, so the first name that fits replaces it. Later it views a literal
  // of the table, not the line.
  std::string_view best;
  for (std::string_view c : kCountries) {
    // Either the line is the name itself, or a blank stands just before the name: "ROMAN" ends
    // with "OMAN" but doesn't fit. The size test comes first because the index is unsigned and
    // would wrap for a line no longer than the name. In "10110 BANGKOK THAILAND", 22 characters,
    // the index is 22 - 8 - 1 = 13, the blank after BANGKOK.
    const bool fits = line == c || (line.size() > c.size() && line.ends_with(c) &&
                                    line[line.size() - c.size() - 1] == ' ');
    // A shorter name can be the tail of a longer one: "BELFAST NORTHERN IRELAND" fits both IRELAND
    // and NORTHERN IRELAND, and the length decides for the second wherever they stand in the
    // table. Stopping at the first fit would return IRELAND.
    if (fits && c.size() > best.size()) best = c;
  }
  return std::string(best);
}

}  // namespace vol::edition

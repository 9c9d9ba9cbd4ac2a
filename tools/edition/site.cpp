#include "edition/site.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <map>
#include <sstream>
#include <unordered_map>

#include "base/cp437.h"
#include "base/find_text.h"
#include "base/utf8.h"
#include "edition/chars.h"
#include "edition/edition_tables.h"
#include "edition/file_io.h"
#include "edition/item_id.h"
#include "edition/outdir.h"
#include "edition/query.h"
#include "edition/site_assets.h"
#include "edition/source.h"
#include "edition/states.h"
#include "edition/text.h"
#include "edition/vcard.h"
#include "edition/web_text.h"
#include "tables/locations.h"

namespace vol::edition {
namespace {

// What an index piece holds before it is cut (a find loads only the pieces
// it needs), and a list page: well below the limit, so that one more entry
// never takes it over.
constexpr size_t kBudget = 192 * 1024;
constexpr size_t kListBudget = 384 * 1024;
// A place is cut into parts by its entries' ids, so that a part's size is
// only known about: the estimate of the cards it holds stays below this.
constexpr size_t kPlaceBudget = 320 * 1024;

std::string Num(long n) { return std::to_string(n); }

// Strips blanks (0x20) and no other white space. A line of blanks alone comes back empty, which is
// how the title, the front page and the publisher's pages recognise a row with nothing in it.
std::string Trimmed(std::string_view s) {
  while (s.starts_with(' ')) s.remove_prefix(1);
  while (s.ends_with(' ')) s.remove_suffix(1);
  return std::string(s);
}

// A file name of ASCII letters and digits for a country ("NEW ZEALAND"
// gives "new-zealand").
std::string Slug(std::string_view bytes) {
  std::string out;
  for (char c : bytes) {
    const auto b = static_cast<unsigned char>(c);
    if ((b >= 'a' && b <= 'z') || (b >= '0' && b <= '9')) {
      out += c;
    } else if (b >= 'A' && b <= 'Z') {
      out += static_cast<char>(b - 'A' + 'a');
    } else if (!out.empty() && out.back() != '-') {
      out += '-';
    }
  }
  while (!out.empty() && out.back() == '-') out.pop_back();
  return out.empty() ? "x" : out;
}

// The name of an entry as its record writes it ("Renée Côté"): its name,
// or a person's given and family names; empty where the record has none.
std::string RecordName(const Record& r) {
  if (!r.name.empty()) return r.name;
  std::string n = r.given;
  if (!r.family.empty()) n += (n.empty() ? "" : " ") + r.family;
  return n;
}

// Text with its ASCII letters in capitals.
std::string Capitals(std::string s) {
  for (char& c : s) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return s;
}

// UTF-8 text in capitals of ASCII, each character as the tool writes it
// into the item text ("Montréal" gives "MONTREAL"); empty when one of them
// has no ASCII spelling.
std::string AsciiCapitals(std::string_view utf8) {
  std::string out;
  for (size_t pos = 0; pos < utf8.size();) {
    char32_t cp = 0;
    if (!NextUtf8(utf8, pos, cp)) return {};
    const std::string a = AsciiFor(cp);
    if (a.empty()) return {};
    out += a;
  }
  return Capitals(std::move(out));
}

// A web address of a record as the target of a link: as written when it
// begins with http:// or https://, with https:// before it when it names no
// scheme; empty otherwise (no other scheme is followed).
std::string WebHref(std::string_view web) {
  std::string low(web);
  for (char& c : low) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  if (low.starts_with("https://") || low.starts_with("http://")) return std::string(web);
  if (web.empty() || web.find(':') != std::string_view::npos) return {};
  return "https://" + std::string(web);
}

const Template& PageTemplate() {
  static const Template t(assets::kPageHtml);
  return t;
}
const Template& EntryTemplate() {
  static const Template t(assets::kEntryHtml);
  return t;
}

// The words the site calls its entries by: the edition's own (its words'
// "entries"), else these.
struct Noun {
  std::string one = "entry", many = "entries";
  std::string Count(long n) const { return Num(n) + " " + (n == 1 ? one : many); }
};

// What every list shows of an entry: its name, town and first phone, and
// where its card is.
struct Brief {
  std::string town, phone;  // the edition's bytes; empty where it has none
  // Where the entry has a record: its name and town as the record writes
  // them (UTF-8), each empty where the record has none.
  std::string written_name, written_town;
  int place = -1, part = 0;  // where its card is
  int twin = 0;              // an entry whose id an earlier one has too: which of them (2, 3...)
};

// A place with entries of its own (a ZIP area, a country, or no address):
// its page, cut into parts by the entries' identities when it would pass
// the budget, so that an entry stays on its part when others come and go.
struct Place {
  int geo = -1;  // the geography row; -1: the entries without an address
  std::string stem, heading;
  std::vector<int> items;
  int parts = 1;
};

// A list cut into pages by the budget: the page of every row.
struct Cut {
  int pages = 1;
  std::vector<int> row_page;
  std::vector<int> section_page;
};

class SiteWriter {
 public:
  SiteWriter(std::vector<ExportedItem>& items, const TablesView& tables, const EditionWords& words,
             FileSetWriter& out)
      : items_(items),
        tables_(tables),
        words_(words),
        out_(out),
        count_(static_cast<int>(items.size())) {
    for (const auto& l : TitleOf(words_)) {
      const std::string t = Trimmed(l);
      if (t.empty()) continue;
      if (!title_.empty()) title_ += ' ';
      title_ += t;
    }
    if (title_.empty()) title_ = "Directory";
    if (words_.entries) noun_ = {(*words_.entries)[0], (*words_.entries)[1]};
    credit_ = words_.credit ? Glyphs(Trimmed(*words_.credit))
                            : "Published by " + std::string(kStockPublisher);
    name_item_.assign(items_.size() + 1, 1);
    for (const auto& it : items_) {
      if (it.name_number >= 1 && it.name_number <= count_) name_item_[it.name_number] = it.item;
    }
    std::unordered_map<std::string, size_t> index;
    for (size_t j = 0; j < tables_.keywords.size(); ++j) {
      index.emplace(tables_.keywords[j].keyword, j);
    }
    keyword_items_.resize(tables_.keywords.size());
    item_keywords_.resize(items_.size() + 1);
    for (const auto& it : items_) {
      for (const auto& k : it.keywords) {
        if (auto f = index.find(k); f != index.end()) {
          keyword_items_[f->second].push_back(it.item);
          item_keywords_[it.item].push_back(static_cast<int>(f->second));
        }
      }
    }
    GeoRanges();
    Letters();
    Identities();
    Places();
    Rows();
  }

  bool Write() {
    // The lists first, and their rows let go before the cards are made.
    const Cut keyword_cut = KeywordCut();
    keyword_page_ = keyword_cut.section_page;
    NamePages();
    KeywordPages(keyword_cut);
    for (const Place& p : places_) {
      if (ok_) PlacePages(p);
    }
    std::string().swap(place_main_);
    Cards();
    LetGoOfKeywords();
    KeywordIndex();
    GeoIndex();
    Profile();
    Publisher();
    Front();
    FindIndex();
    Add("site.css", assets::kSiteCss);
    Add("find.js", assets::kFindJs);
    return ok_;
  }

 private:
  bool Add(const std::string& name, std::string_view bytes) {
    if (ok_) ok_ = out_.Add(name, bytes);
    return ok_;
  }

  // ------------------------------------------------------------ the model

  // The geography rows: the entries of each, and each entry's place.
  void GeoRanges() {
    const size_t rows = LocationRows(tables_.geo);
    geo_rows_ = rows;
    first_none_ = std::clamp(FirstWithoutAddress(tables_.geo, count_), 1, count_ + 1);
    item_geo_.assign(items_.size() + 1, -1);
    item_state_.assign(items_.size() + 1, -1);
    geo_items_.assign(rows, {});
    geo_state_.assign(rows, -1);
    int state = -1;
    for (size_t i = 0; i < rows; ++i) {
      const auto& row = tables_.geo[i];
      const int g = static_cast<int>(i);
      if (row.code.size() == 2) {
        state = g;
        continue;
      }
      if (row.code.size() != 3) state = -1;
      geo_state_[i] = state;
      const RowItems under = ItemsOfRow(tables_.geo, i, count_);
      for (int m = under.first; m < under.end; ++m) {
        item_geo_[m] = g;
        item_state_[m] = state;
        geo_items_[i].push_back(m);
        if (state >= 0) geo_items_[state].push_back(m);
      }
    }
    for (int m = first_none_; m <= count_; ++m) none_items_.push_back(m);
  }

  // The letters of the name alphabet, each from its first row's first name.
  void Letters() {
    // No byte has the value -1, so the first row with a prefix is taken as a new letter.
    int last = -1;
    for (const auto& row : tables_.alphabet) {
      if (row.prefix.empty()) continue;
      const int c = static_cast<unsigned char>(row.prefix[0]);
      if (c == last) continue;
      last = c;
      // The inner max keeps the upper bound from falling below the lower one when there are no
      // items, which std::clamp does not allow.
      const int from = std::clamp(row.first_name, 1, std::max(count_, 1));
      // A letter that begins no later than the one before is dropped, so the starts rise strictly.
      // NameSections takes each range's end from the next start and would otherwise repeat names.
      if (!letters_.empty() && from <= letters_.back().second) continue;
      letters_.push_back({row.prefix.substr(0, 1), from});
    }
    if (letters_.empty() || letters_.front().second > 1) {
      // An entry without a letter takes the names before the first letter, or all of them when the
      // alphabet gives no letter. It keeps name 1 inside a section, which the row numbering in
      // Write depends on; LetterName shows it as "Other names".
      letters_.insert(letters_.begin(), {std::string(), 1});
    }
  }

  // Each entry's identity, anchor, town and first phone.
  void Identities() {
    spread_.resize(items_.size());
    shown_.resize(items_.size() + 1);
    briefs_.resize(items_.size() + 1);
    std::unordered_map<std::string_view, int> taken;
    for (size_t i = 0; i < items_.size(); ++i) {
      spread_[i] = Spread(items_[i].id);
      Brief& b = briefs_[items_[i].item];
      // Two entries of one id (a source that gives the same id twice): the
      // later one in storage order gets a mark of its own.
      if (const int n = ++taken[items_[i].id]; n > 1) b.twin = n;
      std::vector<std::string> kw = items_[i].keywords;
      const size_t kept = WrittenLineCount(items_[i].lines, kw);
      const std::span<const std::string> written(items_[i].lines.data(), kept);
      shown_[items_[i].item] = kept;
      const CardParts p = SplitCard(items_[i], written);
      b.town = p.locality;
      if (const auto& r = items_[i].record) {
        b.written_name = RecordName(*r);
        b.written_town = r->city;
      }
      if (!p.phones.empty()) b.phone = p.phones[0].substr(0, p.phones[0].find(' '));
    }
  }

  // The places with entries of their own, in storage order, and the page
  // of every entry.
  void Places() {
    auto add = [&](int g, std::string stem, std::string heading, const std::vector<int>& items) {
      Place p;
      p.geo = g;
      p.stem = std::move(stem);
      p.heading = std::move(heading);
      p.items = items;
      // About what a card takes: its markup, its lines and its contact card.
      size_t size = 0;
      for (int m : p.items) {
        size += 1400;
        for (const auto& l : items_[m - 1].lines) size += 4 * l.size();
      }
      while (size / static_cast<size_t>(p.parts) > kPlaceBudget) p.parts *= 2;
      for (int m : p.items) {
        briefs_[m].place = static_cast<int>(places_.size());
        briefs_[m].part = PartOf(p, m);
      }
      place_of_geo_[g] = static_cast<int>(places_.size());
      places_.push_back(std::move(p));
    };
    std::map<std::string, int> slugs;
    for (size_t i = 0; i < geo_rows_; ++i) {
      const int g = static_cast<int>(i);
      const std::string& code = tables_.geo[i].code;
      if (code.size() == 2) continue;
      if (code.size() == 3) {
        add(g, "zip-" + Slug(code), "ZIP area " + Glyphs(code), geo_items_[i]);
      } else {
        std::string stem = "country-" + Slug(code);
        if (const int n = ++slugs[stem]; n > 1) stem += "-" + Num(n);
        add(g, stem, Glyphs(code), geo_items_[i]);
      }
    }
    if (!none_items_.empty()) add(-1, "no-address", "Without an address", none_items_);
  }

  // The part of a place an entry is on: the top bits of a hash of its id.
  static uint64_t Spread(std::string_view id) {
    uint64_t z = 0xcbf29ce484222325ULL;
    for (unsigned char c : id) z = (z ^ c) * 0x100000001b3ULL;
    z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ULL;
    z = (z ^ (z >> 27)) * 0x94d049bb133111ebULL;
    return z ^ (z >> 31);
  }
  int PartOf(const Place& p, int m) const {
    if (p.parts == 1) return 0;
    return static_cast<int>(spread_[m - 1] >> 40) & (p.parts - 1);
  }
  static std::string PlacePage(const Place& p, int part) {
    return p.parts == 1 ? p.stem + ".html" : p.stem + "-" + Num(part + 1) + ".html";
  }
  std::string Anchor(int m) const {
    const std::string a = AnchorOf(items_[m - 1].id);
    return briefs_[m].twin ? a + "-" + Num(briefs_[m].twin) : a;
  }
  // Href, escaped for an attribute and appended (the page names are the
  // site's own).
  void AppendHref(std::string& out, int m) const {
    const Brief& b = briefs_[m];
    if (b.place < 0) {
      out += "geo.html";
    } else {
      const Place& p = places_[b.place];
      out += p.stem;
      if (p.parts > 1) {
        out += '-';
        out += Num(b.part + 1);
      }
      out += ".html";
    }
    out += '#';
    out += kAnchorStart;
    AppendHtmlText(out, items_[m - 1].id);
    if (b.twin) {
      out += '-';
      out += Num(b.twin);
    }
  }
  std::string Href(int m) const {
    const Brief& b = briefs_[m];
    return (b.place < 0 ? std::string("geo.html") : PlacePage(places_[b.place], b.part)) + "#" +
           Anchor(m);
  }
  std::string PlaceHref(int g) const {
    const auto f = place_of_geo_.find(g);
    return f == place_of_geo_.end() ? "geo.html" : PlacePage(places_[f->second], 0);
  }
  std::string StateHref(int g) const { return "geo.html#st-" + Slug(tables_.geo[g].code); }
  // "Massachusetts (MA)", or the code alone where it has no name.
  std::string StateWords(int g) const {
    const std::string& code = tables_.geo[g].code;
    const std::string name = TitleCase(StateName(code));
    return name.empty() ? Glyphs(code) : name + " (" + Glyphs(code) + ")";
  }
  // "DISTRICT OF COLUMBIA" as "District of Columbia".
  static std::string TitleCase(std::string_view capitals) {
    std::string out;
    bool start = true;
    for (size_t i = 0; i < capitals.size(); ++i) {
      char c = capitals[i];
      const bool small_word =
          !out.empty() && start &&
          (capitals.substr(i).starts_with("OF ") || capitals.substr(i).starts_with("THE "));
      if (c >= 'A' && c <= 'Z' && (!start || small_word)) c = static_cast<char>(c - 'A' + 'a');
      out += c;
      start = c == ' ' || c == '.';
      if (small_word) start = false;
    }
    return out;
  }
  std::string KeywordHref(size_t j) const {
    return "kw-" + Num(keyword_page_[j]) + ".html#k" + Num(static_cast<long>(j) + 1);
  }

  // ------------------------------------------------------------ markup

  std::string Page(std::string_view kind, std::string_view title, const std::string& main) const {
    static constexpr std::pair<const char*, const char*> kWays[] = {{"index.html", "Front page"},
                                                                    {"names-1.html", "Names"},
                                                                    {"keywords.html", "Keywords"},
                                                                    {"geo.html", "Places"},
                                                                    {"profile.html", "Profile"}};
    std::string ways;
    for (const auto& [href, label] : kWays) {
      ways += "<li><a href=\"" + std::string(href) + "\"";
      if (kind == std::string_view(href).substr(0, std::string_view(href).find_first_of(".-"))) {
        ways += " aria-current=\"page\"";
      }
      ways += ">" + std::string(label) + "</a></li>";
    }
    std::string out;
    out.reserve(main.size() + 4096);
    PageTemplate().Render(
        out,
        {Template::Text("title", title), Template::Text("site", Glyphs(title_)),
         Template::Text("kind", kind), Template::Text("credit", credit_),
         Template::Html("ways", {ways}), Template::Html("main", {main}),
         Template::Text("count", noun_.Count(count_)),
         Template::Text("date", Glyphs(tables_.creation_date)), Template::Text("one", noun_.one)});
    return out;
  }

  // Writes a page around `main` without copying it: the shell before it,
  // `main`, the shell after it.
  bool WritePage(const std::string& name, std::string_view kind, std::string_view title,
                 const std::string& main) {
    static constexpr std::string_view kMark = "\x01main\x01";  // no markup holds a control byte
    const std::string shell = Page(kind, title, std::string(kMark));
    const size_t at = shell.find(kMark);
    return Append(name, std::string_view(shell).substr(0, at)) && Append(name, main) &&
           Append(name, std::string_view(shell).substr(at + kMark.size())) && End(name);
  }
  bool End(const std::string& name) {
    if (ok_) ok_ = out_.End(name);
    return ok_;
  }

  // A list row: the name linked to the card, the town, the first phone.
  // An entry's row is the same in every list, so it is made once.
  void Rows() {
    row_size_.resize(items_.size() + 1);
    std::string row;
    for (int m = 1; m <= count_; ++m) {
      row.clear();
      RowBody(row, m);
      row_size_[m] = row.size();
    }
  }
  // An entry's row in a list, after its "<li>": the name linked to its
  // card, the town, the first phone. The same in every list, so that its
  // size is known once.
  void RowBody(std::string& out, int m) const {
    const Brief& b = briefs_[m];
    out += "<a href=\"";
    AppendHref(out, m);
    out += "\">";
    if (!b.written_name.empty()) {
      out += HtmlUtf8(b.written_name);
    } else {
      AppendHtmlText(out, items_[m - 1].name);
    }
    out += "</a><span class=\"town\">";
    if (!b.written_town.empty()) {
      out += HtmlUtf8(b.written_town);
    } else {
      AppendHtmlText(out, b.town);
    }
    out += "</span><span class=\"tel\">";
    const size_t link = out.size();
    out += "<a href=\"";
    if (AppendTelHref(out, b.phone)) {
      out += "\">";
      AppendHtmlText(out, b.phone);
      out += "</a>";
    } else {
      out.resize(link);
    }
    out += "</span></li>\n";
  }
  static constexpr size_t kRowStart = 16;  // "<li id="n32767">" at most
  void Row(std::string& out, int m, int name_number = 0) const {
    if (name_number) {
      out += "<li id=\"n";
      out += Num(name_number);
      out += "\">";
    } else {
      out += "<li>";
    }
    RowBody(out, m);
  }

  // The lines of a record that a display line may stand for, each with its
  // item-text spelling: the street lines, the locality in the forms the
  // countries write it, the postcode, the city and the country.
  static std::vector<std::pair<std::string, std::string>> RecordLines(const Record& r) {
    std::vector<std::pair<std::string, std::string>> out;
    auto add = [&](std::initializer_list<std::string_view> parts) {
      std::string line;
      for (std::string_view part : parts) {
        if (!part.empty()) line += (line.empty() ? "" : " ") + std::string(part);
      }
      if (line.empty()) return;
      if (std::string a = AsciiCapitals(line); !a.empty()) out.push_back({std::move(a), line});
    };
    for (const auto& s : r.street) add({s});
    add({r.city, r.region, r.postcode});
    add({r.postcode, r.city, r.region});
    add({r.city, r.region});
    add({r.postcode});
    add({r.city});
    add({r.country});
    return out;
  }

  // The address's parts that its lines do not show, for schema.org.
  static void AppendLocality(std::string& out, const ExportedItem& it, const Record* r,
                             const CardParts& p) {
    out += "<meta itemprop=\"addressLocality\" content=\"" +
           (r && !r->city.empty() ? HtmlUtf8(r->city) : HtmlText(p.locality)) + "\">";
    if (it.where.kind == Location::kUs) {
      out += "<meta itemprop=\"addressRegion\" content=\"" + HtmlText(it.where.state) +
             "\"><meta itemprop=\"postalCode\" content=\"" + HtmlText(it.where.zip) +
             "\"><meta itemprop=\"addressCountry\" content=\"US\">";
    } else {
      out += "<meta itemprop=\"addressCountry\" content=\"" + HtmlText(it.where.country) + "\">";
    }
  }

  // A telephone line, its number a link; false (and nothing appended) for
  // any other line.
  static bool AppendTelephone(std::string& out, std::string_view l) {
    const size_t link = out.size();
    out += "<span class=\"tel\"><a href=\"";
    if (!AppendTelHref(out, l)) {
      out.resize(link);
      return false;
    }
    const std::string_view number = l.substr(0, l.find(' '));
    out += "\" itemprop=\"telephone\">";
    AppendHtmlText(out, number);
    out += "</a>";
    AppendHtmlText(out, l.substr(number.size()));
    out += "</span>";
    return true;
  }

  // A line that is one of the record's e-mail or web addresses, as a link;
  // false (and nothing appended) for any other line.
  static bool AppendRecordLink(std::string& out, const Record& r, const std::string& l) {
    for (const auto& e : r.emails) {
      if (Capitals(e) != Capitals(l)) continue;
      out += "<span class=\"email\"><a href=\"mailto:" + HtmlUtf8(e) + "\" itemprop=\"email\">" +
             HtmlUtf8(e) + "</a></span>";
      return true;
    }
    for (const auto& w : r.webs) {
      const std::string href = WebHref(w);
      if (href.empty() || !WebShown(w, l)) continue;
      out += "<span class=\"web\"><a href=\"" + HtmlUtf8(href) + "\" itemprop=\"url\">" +
             HtmlText(l) + "</a></span>";
      return true;
    }
    return false;
  }

  // The display lines of a card below the name: the address (with its
  // parts for schema.org), telephone numbers as links, the rest as text.
  // With a record, a line that is the item-text spelling of one of its
  // address lines shows that line as written, and its e-mail and web
  // addresses are links.
  std::string CardLines(const ExportedItem& it, std::span<const std::string> lines,
                        const CardParts& p) const {
    std::string out;
    const Record* r = it.record ? &*it.record : nullptr;
    std::vector<std::pair<std::string, std::string>> written;
    if (r) written = RecordLines(*r);
    // The line as the record writes it, or empty.
    auto as_written = [&](const std::string& l) -> std::string {
      if (!r) return {};
      const std::string up = Capitals(l);
      for (const auto& [ascii, utf8] : written) {
        if (ascii == up) return utf8;
      }
      return {};
    };
    // Appends the line as shown: as written, or its glyphs.
    auto shown = [&](const std::string& l) {
      if (const std::string w = as_written(l); !w.empty()) {
        out += HtmlUtf8(w);
      } else {
        AppendHtmlText(out, l);
      }
    };
    size_t address_end = 1;
    const bool address = p.has_address && (!p.street.empty() || !p.locality.empty());
    if (address) address_end = 1 + p.street.size() + 1;
    for (size_t i = 1; i < lines.size(); ++i) {
      if (address && i == 1) {
        out +=
            "<span class=\"adr\" itemprop=\"address\" itemscope "
            "itemtype=\"https://schema.org/PostalAddress\">";
      }
      const std::string& l = lines[i];
      if (address && i < address_end) {
        out += i + 1 < address_end ? "<span itemprop=\"streetAddress\">" : "<span>";
        shown(l);
        out += "</span>";
        if (i + 1 == address_end || i + 1 == lines.size()) {
          AppendLocality(out, it, r, p);
          out += "</span>";
        }
        continue;
      }
      if (AppendTelephone(out, l) || (r && AppendRecordLink(out, *r, l))) continue;
      out += "<span>";
      shown(l);
      out += "</span>";
    }
    return out;
  }

  // True when `line` is web address `web` as the item text holds it: without
  // its scheme, and without a slash that only ends it.
  static bool WebShown(std::string_view web, std::string_view line) {
    for (std::string_view scheme : {"https://", "http://", "HTTPS://", "HTTP://"}) {
      if (web.starts_with(scheme)) web.remove_prefix(scheme.size());
    }
    if (web.ends_with('/') && web.find('/') == web.size() - 1) web.remove_suffix(1);
    return web == line;
  }

  // Appends the card of entry m to `out`; returns its contact card.
  std::string Card(std::string& out, int m) const {
    const ExportedItem& it = items_[m - 1];
    // Its lines less the keyword lines, which the card shows as links.
    const std::span<const std::string> lines(it.lines.data(), shown_[m]);
    const CardParts p = SplitCard(it, lines);
    std::string vcard = Vcard(it, p);
    std::string keywords;
    if (!item_keywords_[m].empty()) {
      keywords = "<p class=\"keywords\">Keywords: ";
      bool first = true;
      for (int j : item_keywords_[m]) {
        if (!first) keywords += ", ";
        first = false;
        keywords += "<a href=\"";
        keywords += KeywordHref(j);
        keywords += "\">";
        AppendHtmlText(keywords, tables_.keywords[j].keyword);
        keywords += "</a>";
      }
      keywords += "</p>\n";
    }
    std::string place;
    const int g = item_geo_[m];
    if (g < 0) {
      place = "<a href=\"" + PlaceHref(-1) + "\">No address</a>";
    } else if (tables_.geo[g].code.size() == 3) {
      if (const int st = item_state_[m]; st >= 0) {
        place = "<a href=\"" + StateHref(st) + "\">" + HtmlUtf8(StateWords(st)) + "</a>, ";
      }
      place +=
          "<a href=\"" + PlaceHref(g) + "\">ZIP area " + HtmlText(tables_.geo[g].code) + "</a>";
    } else {
      place = "<a href=\"" + PlaceHref(g) + "\">" + HtmlText(tables_.geo[g].code) + "</a>";
    }
    const std::string& written = briefs_[m].written_name;
    const std::string name = written.empty() ? Glyphs(it.name) : written;
    const std::string anchor = Anchor(m);
    EntryTemplate().Render(
        out,
        {Template::Text("anchor", anchor),
         Template::Text("type", it.name.find('/') != std::string::npos ? "Person" : "Organization"),
         Template::Text("name", name), Template::Html("lines", {CardLines(it, lines, p)}),
         Template::Html("keywords", {keywords}), Template::Html("place", {place}),
         Template::Html("card", {CardUri(vcard)}), Template::Text("one", noun_.one)});
    return vcard;
  }

  // ------------------------------------------------------------ pages

  // The pages of one place: its cards, a pager between its parts.
  bool PlacePages(const Place& p) {
    std::vector<std::vector<int>> parts(static_cast<size_t>(p.parts));
    for (int m : p.items) parts[static_cast<size_t>(PartOf(p, m))].push_back(m);
    std::string up;
    if (p.geo >= 0 && geo_state_[p.geo] >= 0) {
      up = "<p class=\"up\">In <a href=\"" + StateHref(geo_state_[p.geo]) + "\">" +
           HtmlUtf8(StateWords(geo_state_[p.geo])) + "</a></p>\n";
    }
    for (int part = 0; part < p.parts; ++part) {
      const auto& items = parts[static_cast<size_t>(part)];
      std::string title = p.heading;
      if (p.parts > 1) title += ", part " + Num(part + 1) + " of " + Num(p.parts);
      // One buffer for every place's page, let go after the last.
      std::string& main = place_main_;
      main.assign("<h1>");
      main += HtmlUtf8(title);
      main += "</h1>\n";
      main += up;
      main += "<p>" + HtmlUtf8(noun_.Count(static_cast<long>(p.items.size())));
      if (p.parts > 1) main += ", " + Num(static_cast<long>(items.size())) + " of them here";
      main += ".</p>\n";
      if (p.parts > 1) {
        main += "<nav class=\"pages\" aria-label=\"Parts of " + HtmlUtf8(p.heading) + "\"><ul>";
        for (int q = 0; q < p.parts; ++q) {
          main += "<li><a href=\"" + PlacePage(p, q) + "\"" +
                  (q == part ? " aria-current=\"page\"" : "") + ">" + Num(q + 1) + "</a></li>";
        }
        main += "</ul></nav>\n";
      }
      main += "<div class=\"cards\">\n";
      // Its entries' contact cards go on to cards.vcf as they are made.
      for (int m : items) Append("cards.vcf", Card(main, m));
      main += "</div>\n";
      if (!WritePage(PlacePage(p, part), "place", title, main)) return false;
    }
    return ok_;
  }

  bool Append(const std::string& name, std::string_view bytes) {
    if (ok_) ok_ = out_.Append(name, bytes);
    return ok_;
  }

  // Cuts a list of sections (a heading of `head[i]` bytes and the rows of
  // `rows[i]`) into pages of the budget.
  static Cut CutList(const std::vector<size_t>& head,
                     const std::vector<std::vector<size_t>>& rows) {
    Cut c;
    size_t used = 0;
    for (size_t s = 0; s < head.size(); ++s) {
      if (used > 0 && used + head[s] > kListBudget) ++c.pages, used = 0;
      c.section_page.push_back(c.pages);
      used += head[s];
      for (size_t r : rows[s]) {
        if (used + r > kListBudget && used > head[s]) ++c.pages, used = head[s];
        c.row_page.push_back(c.pages);
        used += r;
      }
    }
    return c;
  }

  std::string Pager(const char* stem, int pages, int page, const char* what) const {
    if (pages < 2) return {};
    std::string out = "<nav class=\"pages\" aria-label=\"Pages of " + std::string(what) + "\"><ul>";
    for (int q = 1; q <= pages; ++q) {
      out += "<li><a href=\"" + std::string(stem) + "-" + Num(q) + ".html\"" +
             (q == page ? " aria-current=\"page\"" : "") + ">" + Num(q) + "</a></li>";
    }
    return out + "</ul></nav>\n";
  }

  std::string LetterName(size_t i) const {
    return letters_[i].first.empty() ? std::string("Other names") : HtmlText(letters_[i].first);
  }

  // Writes a list cut into pages (`stem`-N.html): on each page `top`, then
  // the sections and rows that the cut puts there; a section cut by a page
  // goes on under its heading again.
  struct ListSection {
    std::string head, cont;  // its heading (with the anchor), and on a new page
    const std::vector<int>* items;
    int first_name = 0;  // for names: the name number of its first row
  };
  void WriteList(const char* stem, const char* kind, const char* title, const char* what,
                 const std::string& intro, const Cut& c, const std::vector<ListSection>& sections) {
    int page = 1;
    std::string main;
    auto top = [&] {
      main = "<h1>" + std::string(title) +
             (c.pages > 1 ? ", page " + Num(page) + " of " + Num(c.pages) : "") + "</h1>\n" +
             intro + Pager(stem, c.pages, page, what);
    };
    auto flush = [&] {
      return WritePage(std::string(stem) + "-" + Num(page) + ".html", kind, title, main);
    };
    top();
    size_t row = 0;
    for (size_t si = 0; si < sections.size(); ++si) {
      const ListSection& sec = sections[si];
      if (c.section_page[si] > page) {
        if (!flush()) return;
        ++page;
        top();
      }
      main += sec.head;
      const auto& list = *sec.items;
      if (list.empty()) continue;
      main += "<ul class=\"entries\">\n";
      for (size_t r = 0; r < list.size(); ++r, ++row) {
        if (c.row_page[row] > page) {
          main += "</ul>\n";
          if (!flush()) return;
          ++page;
          top();
          main += sec.cont + "<ul class=\"entries\">\n";
        }
        Row(main, list[r], sec.first_name ? sec.first_name + static_cast<int>(r) : 0);
      }
      main += "</ul>\n";
    }
    flush();
  }

  void NamePages() {
    std::vector<std::vector<int>> lists(letters_.size());
    std::vector<ListSection> sections;
    std::vector<size_t> head;
    std::vector<std::vector<size_t>> rows(letters_.size());
    for (size_t i = 0; i < letters_.size(); ++i) {
      const int end = i + 1 < letters_.size() ? letters_[i + 1].second - 1 : count_;
      for (int k = letters_[i].second; k <= end; ++k) {
        lists[i].push_back(name_item_[k]);
        rows[i].push_back(kRowStart + row_size_[name_item_[k]]);
      }
      ListSection sec;
      sec.head = "<h2 id=\"l" + Num(static_cast<long>(i) + 1) + "\">" + LetterName(i) + "</h2>\n";
      sec.cont = "<h2>" + LetterName(i) + " (continued)</h2>\n";
      sec.items = &lists[i];
      sec.first_name = letters_[i].second;
      head.push_back(sec.head.size() + 40);
      sections.push_back(std::move(sec));
    }
    const Cut c = CutList(head, rows);
    std::string intro = "<p>" + HtmlUtf8(noun_.Count(count_)) +
                        " by name, each with its town and telephone.</p>\n"
                        "<nav class=\"letters\" aria-label=\"Names by their first letter\"><ul>";
    for (size_t i = 0; i < letters_.size(); ++i) {
      intro += "<li><a href=\"names-" + Num(c.section_page[i]) + ".html#l" +
               Num(static_cast<long>(i) + 1) + "\">" + LetterName(i) + "</a></li>";
    }
    intro += "</ul></nav>\n";
    WriteList("names", "names", "Names", "the names", intro, c, sections);
  }

  std::vector<ListSection> KeywordSections() const {
    std::vector<ListSection> out;
    for (size_t j = 0; j < tables_.keywords.size(); ++j) {
      const std::string kw = HtmlText(tables_.keywords[j].keyword);
      ListSection sec;
      sec.head = "<h2 id=\"k" + Num(static_cast<long>(j) + 1) + "\">" + kw + "</h2>\n<p>" +
                 HtmlUtf8(noun_.Count(static_cast<long>(keyword_items_[j].size()))) + "</p>\n";
      sec.cont = "<h2>" + kw + " (continued)</h2>\n";
      sec.items = &keyword_items_[j];
      out.push_back(std::move(sec));
    }
    return out;
  }

  Cut KeywordCut() const {
    std::vector<size_t> head;
    std::vector<std::vector<size_t>> rows(tables_.keywords.size());
    // The rows link to the places, whose pages are known already.
    for (const ListSection& sec : KeywordSections()) head.push_back(sec.head.size() + 40);
    for (size_t j = 0; j < tables_.keywords.size(); ++j) {
      for (int m : keyword_items_[j]) {
        rows[j].push_back(kRowStart + row_size_[m]);
      }
    }
    return CutList(head, rows);
  }

  void KeywordPages(const Cut& c) {
    const std::string intro = "<p><a href=\"keywords.html\">Every keyword</a> with the " +
                              HtmlUtf8(noun_.many) + " filed under it.</p>\n";
    WriteList("kw", "kw", "Keywords", "the keywords", intro, c, KeywordSections());
  }

  void KeywordIndex() {
    std::string t = "<h1>Keywords</h1>\n<p>" + Num(static_cast<long>(tables_.keywords.size())) +
                    (tables_.keywords.size() == 1 ? " keyword" : " keywords") +
                    ", each with the number of its " + HtmlUtf8(noun_.many) + ".</p>\n";
    t += "<table><thead><tr><th scope=\"col\">Keyword</th><th scope=\"col\" class=\"n\">" +
         HtmlUtf8(Capital(noun_.many)) + "</th></tr></thead><tbody>\n";
    for (size_t j = 0; j < tables_.keywords.size(); ++j) {
      t += "<tr><td><a href=\"" + KeywordHref(j) + "\">" + HtmlText(tables_.keywords[j].keyword) +
           "</a></td><td class=\"n\">" + Num(static_cast<long>(keyword_items_[j].size())) +
           "</td></tr>\n";
    }
    t += "</tbody></table>\n";
    Add("keywords.html", Page("keywords", "Keywords", t));
  }

  static std::string Capital(std::string s) {
    if (!s.empty() && s[0] >= 'a' && s[0] <= 'z') s[0] = static_cast<char>(s[0] - 'a' + 'A');
    return s;
  }

  void GeoIndex() {
    const std::string many = HtmlUtf8(Capital(noun_.many));
    std::string states =
        "<h2>States</h2>\n<table><thead><tr><th scope=\"col\">State</th>"
        "<th scope=\"col\" class=\"n\">" +
        many + "</th><th scope=\"col\">ZIP areas</th></tr></thead><tbody>\n";
    std::string countries =
        "<h2>Countries</h2>\n<table><thead><tr><th scope=\"col\">Country</th>"
        "<th scope=\"col\" class=\"n\">" +
        many + "</th></tr></thead><tbody>\n";
    int current = -1;
    std::string areas;
    auto close_state = [&] {
      if (current < 0) return;
      states += "<tr id=\"st-" + Slug(tables_.geo[current].code) + "\"><th scope=\"row\">" +
                HtmlUtf8(StateWords(current)) + "</th><td class=\"n\">" +
                Num(static_cast<long>(geo_items_[current].size())) + "</td><td class=\"areas\">" +
                areas + "</td></tr>\n";
      areas.clear();
      current = -1;
    };
    bool any_state = false, any_country = false;
    for (size_t i = 0; i < geo_rows_; ++i) {
      const int g = static_cast<int>(i);
      const std::string& code = tables_.geo[i].code;
      if (code.size() == 2) {
        close_state();
        current = g;
        any_state = true;
      } else if (code.size() == 3) {
        if (!areas.empty()) areas += ", ";
        areas += "<a href=\"" + PlaceHref(g) + "\">ZIP area " + HtmlText(code) + "</a> (" +
                 Num(static_cast<long>(geo_items_[i].size())) + ")";
        if (current < 0) {
          states += "<tr><th scope=\"row\">No state</th><td class=\"n\"></td><td class=\"areas\">" +
                    areas + "</td></tr>\n";
          areas.clear();
          any_state = true;
        }
      } else {
        close_state();
        any_country = true;
        countries += "<tr><th scope=\"row\"><a href=\"" + PlaceHref(g) + "\">" + HtmlText(code) +
                     "</a></th><td class=\"n\">" + Num(static_cast<long>(geo_items_[i].size())) +
                     "</td></tr>\n";
      }
    }
    close_state();
    states += "</tbody></table>\n";
    countries += "</tbody></table>\n";
    std::string main = "<h1>Places</h1>\n<p>The " + HtmlUtf8(noun_.many) +
                       " by state and ZIP area (the first three digits of the ZIP code), and "
                       "by country.</p>\n";
    if (any_state) main += states;
    if (any_country) main += countries;
    if (!none_items_.empty()) {
      main += "<h2>Without an address</h2>\n<p><a href=\"" + PlaceHref(-1) + "\">" +
              HtmlUtf8(noun_.Count(static_cast<long>(none_items_.size()))) +
              " without an address</a></p>\n";
    }
    Add("geo.html", Page("geo", "Places", main));
  }

  void Profile() {
    int scf = 0, states = 0, countries = 0;
    for (size_t i = 0; i < geo_rows_; ++i) {
      const size_t len = tables_.geo[i].code.size();
      scf += len == 3, states += len == 2, countries += len > 3;
    }
    const bool none = tables_.geo.empty() || tables_.geo.back().code != ".";
    const long with = none ? count_ : first_none_ - 1;
    const std::string many = Capital(noun_.many);
    const std::pair<std::string, std::string> figures[] = {
        {"Date of this edition", Glyphs(tables_.creation_date)},
        {many, Num(count_)},
        {"Keywords", Num(static_cast<long>(tables_.keywords.size()))},
        {"Places", Num(static_cast<long>(geo_rows_))},
        {"ZIP areas", Num(scf)},
        {"States", Num(states)},
        {"Countries", Num(countries)},
        {many + " with an address", Num(with)},
        {many + " without an address", Num(count_ - with)},
    };
    std::string main = "<h1>Profile</h1>\n<table class=\"profile\"><tbody>\n";
    for (const auto& [label, value] : figures) {
      main += "<tr><th scope=\"row\">" + HtmlUtf8(label) + "</th><td class=\"n\">" +
              HtmlUtf8(value) + "</td></tr>\n";
    }
    main += "</tbody></table>\n<h2 id=\"chart-h\">" + HtmlUtf8(many) + " per state</h2>\n";
    // A bar per state, as long as its share of the largest: HTML, so that
    // its labels keep the page's text size on a small screen.
    std::vector<int> rows;
    size_t most = 1;
    for (size_t i = 0; i < geo_rows_; ++i) {
      if (tables_.geo[i].code.size() != 2) continue;
      rows.push_back(static_cast<int>(i));
      most = std::max(most, geo_items_[i].size());
    }
    main += "<ul class=\"chart\" aria-labelledby=\"chart-h\">\n";
    for (int g : rows) {
      const size_t n = geo_items_[g].size();
      const double share = 100.0 * static_cast<double>(n) / static_cast<double>(most);
      char width[32];
      std::snprintf(width, sizeof width, "%.2f%%", share);
      const std::string code = HtmlText(tables_.geo[g].code);
      main += "<li><span class=\"label\"><abbr title=\"" + HtmlUtf8(StateWords(g)) + "\">" + code +
              "</abbr></span><span class=\"track\"><span class=\"bar\" style=\"width:" + width +
              "\" data-state=\"" + code + "\" data-count=\"" + Num(static_cast<long>(n)) +
              "\"></span></span><span class=\"count\">" + Num(static_cast<long>(n)) +
              "<span class=\"hide\"> " + HtmlUtf8(n == 1 ? noun_.one : noun_.many) +
              "</span></span></li>\n";
    }
    main += "</ul>\n<p><a href=\"geo.html\">The places, with their numbers of " +
            HtmlUtf8(noun_.many) + "</a></p>\n";
    Add("profile.html", Page("profile", "Profile", main));
  }

  void Publisher() {
    static constexpr const char* kFiles[kPublisherPages] = {"your-database.html", "ordering.html",
                                                            "other-databases.html"};
    for (int p = 0; p < kPublisherPages; ++p) {
      const auto rows = PageOf(words_, static_cast<PublisherPage>(p), "VDB", tables_.creation_date);
      // Rows side by side make a paragraph; an empty row ends it.
      std::string main = "<h1>" + std::string(kPageTitles[p]) + "</h1>\n<div class=\"page\">\n";
      std::string para;
      auto end = [&] {
        if (!para.empty()) main += "<p>" + para + "</p>\n";
        para.clear();
      };
      for (const auto& r : rows) {
        const std::string t = Trimmed(r);
        if (t.empty()) {
          end();
          continue;
        }
        if (!para.empty()) para += "<br>\n";
        para += HtmlText(t);
      }
      end();
      main += "</div>\n";
      Add(kFiles[p], Page("publisher", kPageTitles[p], main));
    }
  }

  void Front() {
    std::string main = "<h1 class=\"title\">";
    bool first = true;
    for (const auto& l : TitleOf(words_)) {
      if (Trimmed(l).empty()) continue;
      if (!first) main += " ";
      first = false;
      main += "<span>" + HtmlText(Trimmed(l)) + "</span>";
    }
    main += "</h1>\n<p class=\"lead\">" + HtmlUtf8(noun_.Count(count_)) + ", as of " +
            HtmlText(tables_.creation_date) + ". Type into the find above, or browse:</p>\n";
    main += "<ul class=\"ways-list\">\n";
    auto way = [&](const char* href, const char* what, const std::string& how) {
      main += "<li><a href=\"" + std::string(href) + "\"><strong>" + what + "</strong><span>" +
              HtmlUtf8(how) + "</span></a></li>\n";
    };
    way("names-1.html", "Names", "Every " + noun_.one + " by name, with its town and telephone");
    way("keywords.html", "Keywords", "Every keyword with its " + noun_.many);
    way("geo.html", "Places", "By state and ZIP area, and by country");
    way("profile.html", "Profile", "The edition in figures, with a chart per state");
    main += "</ul>\n";
    Add("index.html", Page("index", "Front page", main));
  }

  // ------------------------------------------------------------ the find

  // Writes rows (each a JavaScript value) as pieces "find-KIND-N.js" of at
  // most the budget, each as soon as it is full. The manifest: the first
  // row (from 1) of each piece, or with keys the first and last key of each.
  class Pieces {
   public:
    Pieces(SiteWriter& site, const char* kind, bool keyed)
        : site_(site), kind_(kind), keyed_(keyed) {}
    void Add(std::string_view row, std::string_view key = {}) {
      if (!data_.empty() && data_.size() + row.size() > kBudget) Flush();
      if (data_.empty()) first_key_ = key, first_row_ = rows_ + 1;
      if (!data_.empty()) data_ += ",\n";
      data_ += row;
      last_key_ = key;
      ++rows_;
    }
    std::string Finish() {
      if (!data_.empty()) Flush();
      return manifest_ + "]";
    }

   private:
    void Flush() {
      ++piece_;
      const std::string key = kind_ + "-" + Num(piece_);
      site_.Add("find-" + key + ".js", "VOLANTIS_PIECE(\"" + key + "\", [\n" + data_ + "\n]);\n");
      data_.clear();
      manifest_ += piece_ > 1 ? "," : "";
      manifest_ += keyed_ ? "\n[" + JsBytes(first_key_) + "," + JsBytes(last_key_) + "]"
                          : Num(static_cast<long>(first_row_));
    }
    SiteWriter& site_;
    const std::string kind_;
    const bool keyed_;
    std::string data_, manifest_ = "[", first_key_, last_key_;
    size_t rows_ = 0, first_row_ = 1;
    int piece_ = 0;
  };

  void FindIndex() {
    std::string index = "window.VOLANTIS_FIND = {\n" + FindByteTables();
    index += "\"noun\": [" + JsBytes(noun_.one) + "," + JsBytes(noun_.many) + "],\n";
    index += "\"count\": " + Num(count_) + ",\n";
    index += "\"names\": " + FindNames() + ",\n";
    index += "\"keywords\": " + FindKeywords() + ",\n";
    std::unordered_map<std::string, std::vector<int>> words;
    index += "\"lines\": " + FindLines(words) + ",\n";
    index += "\"tokens\": " + FindTokens(words) + ",\n";
    index += "\"entries\": " + FindEntries() + "\n};\n";
    Add("find-index.js", index);
  }

  // What the page needs of the byte set: each byte's glyph, its upper case,
  // its folded form, and whether it is part of a word.
  static std::string FindByteTables() {
    std::string tables = "\"glyphs\": [";
    for (int b = 0; b < 256; ++b) {
      if (b) tables += ',';
      tables +=
          Num(static_cast<long>(b == 0 ? kNulGlyph : Cp437ToUnicode(static_cast<uint8_t>(b))));
    }
    tables += "],\n\"upper\": [";
    for (int b = 0; b < 256; ++b) {
      if (b) tables += ',';
      const std::string up = UpperCase(std::string(1, static_cast<char>(b)));
      tables += Num(static_cast<unsigned char>(up[0]));
    }
    tables += "],\n\"fold\": [";
    for (int b = 0; b < 256; ++b) {
      if (b) tables += ',';
      tables += Num(FoldForText(static_cast<unsigned char>(b)));
    }
    tables += "],\n\"word\": \"";
    for (int b = 0; b < 256; ++b) tables += TextWordByte(static_cast<unsigned char>(b)) ? '1' : '0';
    return tables + "\",\n";
  }

  // The names in byte order, for "begins with".
  std::string FindNames() {
    std::vector<int> order(static_cast<size_t>(count_));
    for (int k = 1; k <= count_; ++k) order[static_cast<size_t>(k - 1)] = k;
    std::stable_sort(order.begin(), order.end(), [&](int a, int b) {
      return items_[name_item_[a] - 1].name < items_[name_item_[b] - 1].name;
    });
    Pieces names(*this, "n", true);
    for (int k : order) {
      const std::string& name = items_[name_item_[k] - 1].name;
      names.Add("[" + JsBytes(name) + "," + Num(name_item_[k]) + "]", name);
    }
    return names.Finish();
  }

  // The keywords in byte order, each with its count of entries and its page.
  std::string FindKeywords() {
    std::vector<size_t> order(tables_.keywords.size());
    for (size_t j = 0; j < order.size(); ++j) order[j] = j;
    std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) {
      return tables_.keywords[a].keyword < tables_.keywords[b].keyword;
    });
    Pieces keywords(*this, "k", true);
    for (size_t j : order) {
      keywords.Add("[" + JsBytes(tables_.keywords[j].keyword) + "," +
                       Num(static_cast<long>(keyword_items_[j].size())) + ",\"" + KeywordHref(j) +
                       "\"]",
                   tables_.keywords[j].keyword);
    }
    return keywords.Finish();
  }

  // Each entry's folded lines; and into `words`, every run of letters and
  // digits of them, with the entries that hold it.
  std::string FindLines(std::unordered_map<std::string, std::vector<int>>& words) {
    Pieces lines(*this, "l", false);
    std::string e, f, word;
    // FoldForText and TextWordByte of every byte, looked up.
    std::array<unsigned char, 256> fold{};
    std::array<bool, 256> word_byte{};
    for (int b = 0; b < 256; ++b) {
      fold[b] = FoldForText(static_cast<unsigned char>(b));
      word_byte[b] = TextWordByte(static_cast<unsigned char>(b));
    }
    for (const auto& it : items_) {
      e = "[";
      for (size_t i = 0; i < it.lines.size(); ++i) {
        f = it.lines[i];
        for (char& c : f) c = static_cast<char>(fold[static_cast<unsigned char>(c)]);
        for (size_t p = 0; p < f.size();) {
          if (!word_byte[static_cast<unsigned char>(f[p])]) {
            ++p;
            continue;
          }
          size_t q = p;
          while (q < f.size() && word_byte[static_cast<unsigned char>(f[q])]) ++q;
          word.assign(f, p, q - p);
          auto& list = words.try_emplace(word).first->second;
          if (list.empty() || list.back() != it.item) list.push_back(it.item);
          p = q;
        }
        if (i) e += ',';
        AppendJsBytes(e, f);
      }
      e += "]";
      lines.Add(e);
    }
    return lines.Finish();
  }

  // The words of FindLines in byte order, each with its entries.
  std::string FindTokens(const std::unordered_map<std::string, std::vector<int>>& words) {
    std::vector<const std::pair<const std::string, std::vector<int>>*> sorted;
    sorted.reserve(words.size());
    for (const auto& w : words) sorted.push_back(&w);
    std::sort(sorted.begin(), sorted.end(), [](auto* a, auto* b) { return a->first < b->first; });
    Pieces tokens(*this, "t", true);
    std::string r;
    for (const auto* w : sorted) {
      r = "[";
      AppendJsBytes(r, w->first);
      r += ",[";
      for (size_t i = 0; i < w->second.size(); ++i) {
        if (i) r += ',';
        char digits[16];
        const auto end = std::to_chars(digits, digits + sizeof digits, w->second[i]).ptr;
        r.append(digits, end);
      }
      r += "]]";
      tokens.Add(r, w->first);
    }
    return tokens.Finish();
  }

  // Each entry's number, name, town, phone and page, in entry order.
  std::string FindEntries() {
    Pieces entries(*this, "e", false);
    std::string row;
    for (const auto& it : items_) {
      const Brief& b = briefs_[it.item];
      row = "[" + Num(it.name_number) + ",";
      AppendJsBytes(row, it.name);
      row += ',';
      AppendJsBytes(row, b.town);
      row += ',';
      AppendJsBytes(row, b.phone);
      row += ',';
      AppendJsBytes(row, Href(it.item));
      // An entry with a record: its name and town as shown, as written.
      if (it.record) {
        row += "," + JsUtf8(b.written_name.empty() ? Glyphs(it.name) : b.written_name) + "," +
               JsUtf8(b.written_town.empty() ? Glyphs(b.town) : b.written_town);
      }
      row += ']';
      entries.Add(row);
    }
    return entries.Finish();
  }

  // The cards hold the last of each entry's keywords: the pages after
  // them need the keywords' counts only, and the largest edition's keyword
  // lists are some megabytes the find index, which comes last, can use.
  void LetGoOfKeywords() {
    for (auto& it : items_) std::vector<std::string>().swap(it.keywords);
    std::vector<std::vector<int>>().swap(item_keywords_);
  }

  // cards.vcf: the contact cards of the places' entries, as their pages
  // made them; then those of any entry that no place holds.
  void Cards() {
    std::vector<bool> placed(items_.size() + 1);
    for (const Place& p : places_) {
      for (int m : p.items) placed[static_cast<size_t>(m)] = true;
    }
    for (int m = 1; m <= count_; ++m) {
      if (!placed[static_cast<size_t>(m)]) Append("cards.vcf", Vcard(items_[m - 1]));
    }
    if (count_ == 0) Append("cards.vcf", "");
  }

  std::vector<ExportedItem>& items_;  // const but for LetGoOfKeywords
  const TablesView& tables_;
  const EditionWords& words_;
  FileSetWriter& out_;
  const int count_;
  bool ok_ = true;
  Noun noun_;
  std::string title_, credit_;
  std::vector<int> name_item_;
  std::vector<std::vector<int>> keyword_items_, item_keywords_;
  size_t geo_rows_ = 0;
  int first_none_ = 1;
  std::vector<int> item_geo_, item_state_, geo_state_, none_items_;
  std::vector<std::vector<int>> geo_items_;
  std::vector<std::pair<std::string, int>> letters_;
  std::vector<uint64_t> spread_;  // a hash of each entry's id
  std::vector<size_t> shown_;     // how many of its lines a card shows
  std::vector<Brief> briefs_;
  std::vector<size_t> row_size_;  // the size of each entry's row in a list
  std::vector<Place> places_;
  std::map<int, int> place_of_geo_;
  std::vector<int> keyword_page_;
  std::string place_main_;  // PlacePages' buffer
};

}  // namespace

bool WriteSite(std::vector<ExportedItem>& items, const TablesView& tables,
               const EditionWords& words, FileSetWriter& out) {
  return SiteWriter(items, tables, words, out).Write();
}

int SiteHandler(const Invocation& in) {
  const std::string& dir = in.operands[0];
  const std::string& outdir = in.operands[1];
  EditionTables tables;
  std::vector<ExportedItem> items;
  if (!ReadAllItems(in, dir, tables, items)) return 1;
  if (SameFile(dir.empty() ? "." : dir, outdir)) {
    in.err << "volantis-edition: " << EscapeBytes(outdir)
           << " is the edition being read; write the web edition to another directory\n";
    return 1;
  }
  const bool existed = Exists(outdir);
  const EditionWords words = WordsOf(tables.view.words);
  // The pages go to the new directory as they are made.
  FileSetWriter out(outdir);
  WriteResult w;
  if (WriteSite(items, tables.view, words, out)) {
    w = out.Commit();
  } else {
    w.error = out.error();
  }
  if (!w.ok) {
    in.err << "volantis-edition: " << w.error;
    if (!w.changed) {
      in.err << (existed ? "; " + EscapeBytes(outdir) + " is unchanged" : "; nothing was created");
    }
    in.err << "\n";
    return 1;
  }
  if (!w.note.empty()) {
    in.err << "volantis-edition: " << EscapeBytes(outdir) << " is written; " << w.note << "\n";
  }
  return 0;
}

}  // namespace vol::edition

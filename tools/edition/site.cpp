#include "edition/site.h"

#include <algorithm>
#include <map>
#include <sstream>

#include "base/cp437.h"
#include "edition/chars.h"
#include "edition/edition_tables.h"
#include "edition/file_io.h"
#include "edition/outdir.h"
#include "edition/text.h"
#include "edition/vcard.h"
#include "tables/locations.h"

namespace vol::edition {
namespace {

// What a page or a data file holds before it is split: well below the
// limit, so that one more entry never takes it over.
constexpr size_t kBudget = 192 * 1024;

std::string Num(long n) { return std::to_string(n); }

// Text for the site's own script: the bytes as the code units of a
// JavaScript string (byte b is U+00bb), in double quotes; everything but
// letters, digits, blanks and the harmless punctuation is a \u escape, so
// that no quote, backslash, "<", ">" or "&" of an edition reaches a script.
std::string JsBytes(std::string_view bytes) {
  static constexpr char kHex[] = "0123456789abcdef";
  std::string out = "\"";
  for (char c : bytes) {
    const auto b = static_cast<unsigned char>(c);
    const bool plain =
        (b >= 'A' && b <= 'Z') || (b >= 'a' && b <= 'z') || (b >= '0' && b <= '9') ||
        std::string_view(" -.,;:!#()/'?=+_*@$%^[]").find(c) != std::string_view::npos;
    if (plain && b != 0) {
      out += c;
    } else {
      out += "\\u00";
      out += kHex[b >> 4];
      out += kHex[b & 15];
    }
  }
  return out + "\"";
}

// A vCard as the target of a link: a data URI of its percent-encoded bytes
// (letters, digits and - . _ ~ stand for themselves).
std::string CardUri(const std::string& card) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out = "data:text/vcard;charset=utf-8,";
  for (char c : card) {
    const auto b = static_cast<unsigned char>(c);
    if ((b >= 'A' && b <= 'Z') || (b >= 'a' && b <= 'z') || (b >= '0' && b <= '9') || b == '-' ||
        b == '.' || b == '_' || b == '~') {
      out += c;
    } else {
      out += '%';
      out += kHex[b >> 4];
      out += kHex[b & 15];
    }
  }
  return out;
}

std::string Trimmed(std::string_view s) {
  while (s.starts_with(' ')) s.remove_prefix(1);
  while (s.ends_with(' ')) s.remove_suffix(1);
  return std::string(s);
}

std::string Plural(long n, const char* one, const char* many) {
  return Num(n) + " " + (n == 1 ? one : many);
}

// A list split over pages: sections (a heading and rows) laid one after
// the other, a new page begun where the page would pass the budget; a
// section cut there goes on under its heading again.
struct Section {
  std::string head;       // its first heading, with the anchor
  std::string cont_head;  // the heading it goes on under on a new page
  std::vector<std::string> rows;
  std::string open = "<ul>", close = "</ul>";
};

struct Paged {
  std::vector<std::string> bodies;
  std::vector<int> row_page;      // the page (from 1) of every row, all sections in order
  std::vector<int> section_page;  // the page where each section begins
};

// Lays the sections out by the budget, or, with `plan`, on the pages the
// plan gives each row and section (the same lists with links of their
// final length).
Paged Paginate(const std::vector<Section>& sections, const Paged* plan = nullptr) {
  Paged p;
  std::string body;
  size_t row = 0;
  auto flush = [&] {
    p.bodies.push_back(std::move(body));
    body.clear();
  };
  auto page = [&] { return static_cast<int>(p.bodies.size()) + 1; };
  for (size_t si = 0; si < sections.size(); ++si) {
    const auto& s = sections[si];
    const bool next = plan ? plan->section_page[si] > page()
                           : !body.empty() && body.size() + s.head.size() > kBudget;
    if (next) flush();
    p.section_page.push_back(page());
    body += s.head;
    bool open = false;
    for (const auto& r : s.rows) {
      const bool cut = plan ? plan->row_page[row] > page()
                            : body.size() + r.size() + s.close.size() > kBudget && open;
      if (cut) {
        if (open) body += s.close;
        flush();
        body += s.cont_head;
        open = false;
      }
      if (!open) body += s.open, open = true;
      body += r;
      p.row_page.push_back(page());
      ++row;
    }
    if (open) body += s.close;
  }
  if (!body.empty() || p.bodies.empty()) flush();
  return p;
}

std::string PageName(const char* stem, int page) {
  return std::string(stem) + "-" + Num(page) + ".html";
}

constexpr const char* kCss = R"(:root{color-scheme:light}
*{box-sizing:border-box}
body{margin:0;font:1rem/1.5 system-ui,sans-serif;color:#111;background:#fff}
a{color:#0b4f9c}
a:visited{color:#5b2a86}
a:focus{outline:3px solid #b35c00;outline-offset:2px}
.skip{position:absolute;left:-10000px}
.skip:focus{left:1rem;top:1rem;background:#fff;padding:.5rem;z-index:1}
header,main,footer{max-width:60rem;margin:0 auto;padding:0 1rem}
header{border-bottom:1px solid #767676}
header .site{font-weight:bold;margin:.5rem 0}
nav ul{list-style:none;margin:0;padding:0;display:flex;flex-wrap:wrap;gap:.25rem 1rem}
nav li{margin:0}
nav.pages,nav.letters{margin:1rem 0}
footer{border-top:1px solid #767676;margin-top:2rem;padding-bottom:1rem;font-size:.9rem}
h1.title span{display:block}
.lines{font-family:ui-monospace,monospace;white-space:pre-wrap;overflow-wrap:anywhere;margin:.25rem 0}
.lines span{display:block;min-height:1.5em}
article{border-top:1px solid #ccc;padding:.5rem 0}
article h2{font-size:1.1rem;margin:.5rem 0 .25rem;overflow-wrap:anywhere}
li,td,th,dd,p,h1,h2,h3{overflow-wrap:anywhere}
table{border-collapse:collapse}
th,td{text-align:left;padding:.2rem .6rem .2rem 0;vertical-align:top}
td.n,th.n{text-align:right}
form.find{display:flex;flex-wrap:wrap;gap:.5rem;align-items:center;margin:.5rem 0}
form.find label{flex-basis:100%}
form.find input{font:inherit;padding:.3rem;min-width:0;flex:1 1 12rem;max-width:30rem;border:1px solid #555}
form.find button{font:inherit;padding:.3rem .8rem}
#found{margin:1rem 0}
.chart{width:100%;max-width:40rem;height:auto}
.chart text{font:12px system-ui,sans-serif;fill:#111}
.chart rect{fill:#0b4f9c}
.page p{margin:0 0 1rem}
@media print{
 nav,.find,.skip,#found{display:none}
 body{font-size:11pt}
 a{color:#000;text-decoration:none}
 article{break-inside:avoid}
 header,main,footer{max-width:none}
}
)";

// The site's script: the browser's NAME and KEYWORD finds over the index.
constexpr const char* kFindScript = R"js("use strict";
(function () {
  var I = window.VOLANTIS_INDEX;
  if (!I) return;
  var chunks = {};
  window.VOLANTIS_CHUNK = function (key, data) { chunks[key] = data; };
  var byGlyph = new Map();
  for (var b = 0; b < 256; b++) byGlyph.set(String.fromCodePoint(I.glyphs[b]), b);
  // Typed text as the edition's bytes (code units 0-255); a character the
  // code page has not stays as it is and sorts after every byte.
  function bytesOf(text) {
    var out = "";
    for (var ch of text) {
      var c = ch.codePointAt(0);
      if (c >= 32 && c < 127) out += ch;
      else if (byGlyph.has(ch)) out += String.fromCharCode(byGlyph.get(ch));
      else out += ch;
    }
    return out;
  }
  var pairs = [[132, 142], [148, 153], [129, 154], [130, 144], [164, 165], [134, 143], [135, 128]];
  function upper(bytes) {
    var out = "";
    for (var i = 0; i < bytes.length; i++) {
      var c = bytes.charCodeAt(i);
      if (c >= 97 && c <= 122) c -= 32;
      for (var p of pairs) if (c === p[0]) c = p[1];
      out += String.fromCharCode(c);
    }
    return out;
  }
  function trimBlanks(s) { return s.replace(/^ +/, "").replace(/ +$/, ""); }
  function shown(bytes) {
    var out = "";
    for (var i = 0; i < bytes.length; i++) {
      var c = bytes.charCodeAt(i);
      out += c < 256 ? String.fromCodePoint(I.glyphs[c]) : bytes[i];
    }
    return out;
  }
  function load(kind, n) {
    var key = kind + "-" + n;
    if (chunks[key]) return Promise.resolve(chunks[key]);
    return new Promise(function (resolve, reject) {
      var s = document.createElement("script");
      s.src = "find-" + key + ".js";
      s.onload = function () { chunks[key] ? resolve(chunks[key]) : reject(new Error(key)); };
      s.onerror = function () { reject(new Error("cannot load " + s.src)); };
      document.head.appendChild(s);
    });
  }
  // Entry k (from 1) of a list split into chunks that begin at starts[].
  async function entry(kind, starts, k) {
    var c = 0;
    while (c + 1 < starts.length && starts[c + 1] <= k) c++;
    var data = await load(kind, c + 1);
    return data[k - starts[c] + 1];
  }
  function nameAt(k) { return entry("names", I.nameChunks, k); }
  function itemAt(m) { return entry("items", I.itemChunks, m); }
  function beginsWith(t, f) { return t.length >= f.length && t.substring(0, f.length) === f; }

  async function narrowName(text, lower, upperBound) {
    var L = lower, U = upperBound;
    while (U - L > 1) {
      var M = L + Math.floor((U - L) / 2);
      var T = (await nameAt(M))[0];
      if (text === T) return M;
      if (text < T) U = M; else L = M;
    }
    var js = U === L ? [U] : [U, L];
    for (var j of js) {
      var t = (await nameAt(j))[0];
      if (beginsWith(t, text) || t < text) return j;
    }
    return Math.max(L - 1, 1);
  }
  async function findName(text) {
    var rows = I.alphabet, R = rows.length;
    if (R < 1) return 0;
    if (text < rows[0][0]) return rows[0][1];
    if (rows[R - 1][0] < text) return rows[R - 1][1];
    for (var i = 0; i < R; i++) if (text === rows[i][0]) return rows[i][1];
    for (i = 1; i < R; i++) {
      if (rows[i - 1][0] < text && text < rows[i][0]) return narrowName(text, rows[i - 1][1], rows[i][1]);
    }
    return 0;
  }
  function findKeyword(text) {
    var K = I.keywords;
    for (var j = 0; j < K.length; j++) {
      if (beginsWith(K[j][0], text)) return j;
      if (text < K[j][0]) return Math.max(j - 1, 0);
    }
    return K.length - 1;
  }

  var found = document.getElementById("found");
  function el(tag, text, cls) {
    var e = document.createElement(tag);
    if (text !== undefined) e.textContent = text;
    if (cls) e.className = cls;
    return e;
  }
  function link(href, text) { var a = el("a", text); a.href = href; return a; }
  async function showItem(m, heading, what) {
    var it = await itemAt(m);
    var box = el("section");
    box.setAttribute("aria-labelledby", "found-h");
    var h = el("h2", heading);
    h.id = "found-h";
    box.appendChild(h);
    var entryP = el("p", "", "entry");
    entryP.appendChild(el("strong", what));
    box.appendChild(entryP);
    var lines = el("div", undefined, "lines");
    for (var l of it[1]) lines.appendChild(el("span", shown(l)));
    box.appendChild(lines);
    var p = el("p");
    p.appendChild(link(it[0] + "#i" + m, "The item on its page"));
    box.appendChild(p);
    found.replaceChildren(box);
  }
  function problem(e) { found.replaceChildren(el("p", "The find cannot run: " + e.message)); }
  function typed(id) { return trimBlanks(upper(bytesOf(document.getElementById(id).value))); }
  document.getElementById("name-form").addEventListener("submit", function (ev) {
    ev.preventDefault();
    var text = typed("name-find");
    if (!text) { found.replaceChildren(); return; }
    findName(text).then(async function (k) {
      if (k < 1) { found.replaceChildren(el("p", "No name is found.")); return; }
      var n = await nameAt(k);
      await showItem(n[1], "Name found", shown(n[0]));
      found.querySelector("section").dataset.name = String(k);
    }).catch(problem);
  });
  document.getElementById("keyword-form").addEventListener("submit", function (ev) {
    ev.preventDefault();
    var text = typed("keyword-find");
    if (!text || I.keywords.length === 0) { found.replaceChildren(); return; }
    var j = findKeyword(text), k = I.keywords[j];
    showItem(k[2], "Keyword found", shown(k[0]) + "  " + k[1]).then(function () {
      var s = found.querySelector("section");
      s.dataset.keyword = String(j + 1);
      var p = el("p");
      p.appendChild(link(k[3], "All items of the keyword"));
      s.appendChild(p);
    }).catch(problem);
  });
})();
)js";

// Where every list entry ended up: the page of each item, keyword,
// geography row and name.
struct Layout {
  std::vector<int> item, keyword, geo, name;
  int none = 1;
};

class SiteWriter {
 public:
  SiteWriter(const std::vector<ExportedItem>& items, const TablesView& tables,
             const EditionWords& words)
      : items_(items), tables_(tables), words_(words), count_(static_cast<int>(items.size())) {
    for (const auto& l : TitleOf(words_)) {
      const std::string t = Trimmed(l);
      if (t.empty()) continue;
      if (!title_.empty()) title_ += ' ';
      title_ += t;
    }
    if (title_.empty()) title_ = "Directory";
    name_item_.assign(items_.size() + 1, 1);
    for (const auto& it : items_) {
      if (it.name_number >= 1 && it.name_number <= count_) name_item_[it.name_number] = it.item;
    }
    std::map<std::string, size_t> index;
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
  }

  std::vector<SiteFile> Write() {
    // The lists laid out once with links of the greatest length, then
    // written with the real links on the pages found.
    Layout wide;
    wide.item.assign(items_.size() + 1, 99999);
    wide.keyword.assign(tables_.keywords.size(), 99999);
    wide.geo.assign(geo_rows_, 99999);
    wide.name.assign(items_.size() + 1, 99999);
    wide.none = 99999;
    const Paged item_plan = Paginate({ItemSection(wide)});
    const Paged keyword_plan = Paginate(KeywordSections(wide));
    const Paged geo_plan = Paginate(GeoSections(wide));
    const Paged name_plan = Paginate(NameSections(wide));
    Layout L;
    L.item.assign(items_.size() + 1, 1);
    for (int m = 1; m <= count_; ++m) L.item[m] = item_plan.row_page[m - 1];
    L.keyword = keyword_plan.section_page;
    L.geo.assign(geo_rows_, 1);
    for (size_t g = 0; g < geo_rows_; ++g) L.geo[g] = geo_plan.section_page[geo_section_[g]];
    L.none = geo_plan.section_page.back();
    L.name.assign(items_.size() + 1, 1);
    for (int k = 1; k <= count_; ++k) L.name[k] = name_plan.row_page[k - 1];

    ListPages("items", "All items", Paginate({ItemSection(L)}, &item_plan), L, "the items");
    ListPages("kw", "Keywords", Paginate(KeywordSections(L), &keyword_plan), L, "the keywords");
    ListPages("geo", "By place", Paginate(GeoSections(L), &geo_plan), L, "the places");
    ListPages("names", "By name", Paginate(NameSections(L), &name_plan), L, "the names");
    KeywordIndex(L);
    GeoIndex(L);
    Profile();
    Publisher();
    FindData(L);
    Front();
    Add("site.css", kCss);
    Add("find.js", kFindScript);
    std::ostringstream cards;
    WriteVcards(items_, cards);
    Add("cards.vcf", cards.str());
    return std::move(files_);
  }

 private:
  void Add(std::string name, std::string bytes) {
    files_.push_back({std::move(name), std::move(bytes)});
  }

  std::string Shell(const std::string& title, const std::string& main,
                    const std::string& scripts = {}) const {
    std::string out =
        "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n"
        "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\n<title>";
    out += title + " - " + HtmlText(title_);
    out += "</title>\n<link rel=\"stylesheet\" href=\"site.css\">\n</head>\n<body>\n";
    out += "<a class=\"skip\" href=\"#main\">Skip to the content</a>\n<header>\n";
    out += "<p class=\"site\"><a href=\"index.html\">" + HtmlText(title_) + "</a></p>\n";
    out += "<nav aria-label=\"The ways through the directory\"><ul>";
    out += "<li><a href=\"index.html\">Front page</a></li>";
    out += "<li><a href=\"names-1.html\">By name</a></li>";
    out += "<li><a href=\"keywords.html\">By keyword</a></li>";
    out += "<li><a href=\"geo.html\">By place</a></li>";
    out += "<li><a href=\"items-1.html\">All items</a></li>";
    out += "<li><a href=\"profile.html\">Profile</a></li>";
    out += "</ul></nav>\n</header>\n<main id=\"main\">\n";
    out += main;
    out += "</main>\n<footer>\n<p>" + HtmlText(Trimmed(CreditOf(words_))) + "</p>\n";
    out += "<nav aria-label=\"The publisher\"><ul>";
    out += "<li><a href=\"your-database.html\">Your database</a></li>";
    out += "<li><a href=\"ordering.html\">Ordering this database</a></li>";
    out += "<li><a href=\"other-databases.html\">Other databases</a></li>";
    out += "</ul></nav>\n</footer>\n";
    out += scripts;
    out += "</body>\n</html>\n";
    return out;
  }

  std::string ItemHref(const Layout& L, int m) const {
    return PageName("items", L.item[m]) + "#i" + Num(m);
  }
  std::string ItemLink(const Layout& L, int m) const {
    return "<a href=\"" + ItemHref(L, m) + "\">" + HtmlText(items_[m - 1].name) + "</a>";
  }
  std::string KeywordHref(const Layout& L, size_t j) const {
    return PageName("kw", L.keyword[j]) + "#k" + Num(static_cast<long>(j) + 1);
  }
  std::string GeoHref(const Layout& L, int g) const {
    if (g < 0) return PageName("geo", L.none) + "#gnone";
    return PageName("geo", L.geo[g]) + "#g" + Num(g + 1);
  }
  std::string Code(int g) const { return HtmlText(tables_.geo[g].code); }

  // The geography rows: the items of each, and each item's place.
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

  // The letters of the name alphabet as F9 of the NAME mode walks them:
  // each first character of the rows, from its first row's first name.
  void Letters() {
    int last = -1;
    for (const auto& row : tables_.alphabet) {
      if (row.prefix.empty()) continue;
      const int c = static_cast<unsigned char>(row.prefix[0]);
      if (c == last) continue;
      last = c;
      const int from = std::clamp(row.first_name, 1, std::max(count_, 1));
      if (!letters_.empty() && from <= letters_.back().second) continue;
      letters_.push_back({row.prefix.substr(0, 1), from});
    }
    if (letters_.empty() || letters_.front().second > 1) {
      letters_.insert(letters_.begin(), {std::string(), 1});
    }
  }

  Section ItemSection(const Layout& L) const {
    Section all;
    all.open = all.close = "";
    for (const auto& it : items_) {
      std::vector<std::string> kw = it.keywords;
      const std::vector<std::string> lines = WrittenLines(it.lines, kw);
      const std::string id = Num(it.item);
      std::string a = "<article id=\"i" + id + "\" aria-labelledby=\"h" + id + "\">\n<h2 id=\"h" +
                      id + "\">" + HtmlText(it.name) + "</h2>\n<div class=\"lines\">";
      for (size_t i = 1; i < lines.size(); ++i) a += "<span>" + HtmlText(lines[i]) + "</span>";
      a += "</div>\n";
      if (!item_keywords_[it.item].empty()) {
        a += "<p>Keywords: ";
        bool first = true;
        for (int j : item_keywords_[it.item]) {
          if (!first) a += ", ";
          first = false;
          a += "<a href=\"" + KeywordHref(L, j) + "\">" + HtmlText(tables_.keywords[j].keyword) +
               "</a>";
        }
        a += "</p>\n";
      }
      const int g = item_geo_[it.item];
      a += "<p>Place: ";
      if (g < 0) {
        a += "<a href=\"" + GeoHref(L, -1) + "\">no address</a>";
      } else {
        if (const int st = item_state_[it.item]; st >= 0) {
          a += "<a href=\"" + GeoHref(L, st) + "\">" + Code(st) + "</a>, SCF ";
        }
        a += "<a href=\"" + GeoHref(L, g) + "\">" + Code(g) + "</a>";
        if (it.where.kind == Location::kUs && !it.where.zip.empty()) {
          a += ", ZIP " + HtmlText(it.where.zip);
        }
      }
      a += "</p>\n";
      std::ostringstream card;
      WriteVcards({it}, card);
      a += "<p><a class=\"card\" download=\"item-" + id + ".vcf\" href=\"" + CardUri(card.str()) +
           "\">Contact card</a></p>\n</article>\n";
      all.rows.push_back(std::move(a));
    }
    return all;
  }

  std::vector<Section> KeywordSections(const Layout& L) const {
    std::vector<Section> out;
    for (size_t j = 0; j < tables_.keywords.size(); ++j) {
      const std::string kw = HtmlText(tables_.keywords[j].keyword);
      Section s;
      s.head = "<h2 id=\"k" + Num(static_cast<long>(j) + 1) + "\">" + kw + "</h2>\n<p>" +
               Plural(static_cast<long>(keyword_items_[j].size()), "item", "items") + "</p>\n";
      s.cont_head = "<h2>" + kw + " (continued)</h2>\n";
      s.open = "<ol>";
      s.close = "</ol>\n";
      for (int m : keyword_items_[j]) s.rows.push_back("<li>" + ItemLink(L, m) + "</li>");
      out.push_back(std::move(s));
    }
    return out;
  }

  // A section for every row with items of its own (SCFs and countries; a
  // state's anchor stands at its first SCF), and one for the items without
  // an address.
  std::vector<Section> GeoSections(const Layout& L) {
    std::vector<Section> out;
    geo_section_.assign(geo_rows_, 0);
    std::string pending;  // anchors of states still without a section
    std::vector<int> waiting;
    for (size_t i = 0; i < geo_rows_; ++i) {
      const int g = static_cast<int>(i);
      if (tables_.geo[i].code.size() == 2) {
        pending += "<span id=\"g" + Num(g + 1) + "\"></span>";
        waiting.push_back(g);
        continue;
      }
      std::string name = Code(g);
      if (tables_.geo[i].code.size() == 3) {
        name = (geo_state_[i] >= 0 ? Code(geo_state_[i]) + ", " : std::string()) + "SCF " + name;
      }
      Section s;
      s.head = pending + "<h2 id=\"g" + Num(g + 1) + "\">" + name + "</h2>\n<p>" +
               Plural(static_cast<long>(geo_items_[i].size()), "item", "items") + "</p>\n";
      pending.clear();
      s.cont_head = "<h2>" + name + " (continued)</h2>\n";
      s.open = "<ol>";
      s.close = "</ol>\n";
      for (int m : geo_items_[i]) s.rows.push_back("<li>" + ItemLink(L, m) + "</li>");
      for (int w : waiting) geo_section_[w] = out.size();
      waiting.clear();
      geo_section_[i] = out.size();
      out.push_back(std::move(s));
    }
    Section none;
    none.head = pending + "<h2 id=\"gnone\">Without an address</h2>\n<p>" +
                Plural(static_cast<long>(none_items_.size()), "item", "items") + "</p>\n";
    for (int w : waiting) geo_section_[w] = out.size();
    none.cont_head = "<h2>Without an address (continued)</h2>\n";
    none.open = "<ol>";
    none.close = "</ol>\n";
    for (int m : none_items_) none.rows.push_back("<li>" + ItemLink(L, m) + "</li>");
    out.push_back(std::move(none));
    return out;
  }

  std::string LetterName(size_t i) const {
    return letters_[i].first.empty() ? std::string("Other names") : HtmlText(letters_[i].first);
  }

  std::vector<Section> NameSections(const Layout& L) const {
    std::vector<Section> out;
    for (size_t i = 0; i < letters_.size(); ++i) {
      const int from = letters_[i].second;
      const int to = i + 1 < letters_.size() ? letters_[i + 1].second - 1 : count_;
      Section s;
      s.head = "<h2 id=\"l" + Num(static_cast<long>(i) + 1) + "\">" + LetterName(i) + "</h2>\n";
      s.cont_head = "<h2>" + LetterName(i) + " (continued)</h2>\n";
      s.open = "<ul class=\"names\">";
      s.close = "</ul>\n";
      for (int k = from; k <= to; ++k) {
        s.rows.push_back("<li id=\"n" + Num(k) + "\">" + ItemLink(L, name_item_[k]) + "</li>");
      }
      out.push_back(std::move(s));
    }
    return out;
  }

  void ListPages(const char* stem, const char* heading, const Paged& p, const Layout& L,
                 const char* what) {
    std::vector<std::string> labels;
    for (size_t i = 0; i < p.bodies.size(); ++i) labels.push_back(Num(static_cast<long>(i) + 1));
    std::string letters;
    if (std::string_view(stem) == "names") {
      letters = "<nav class=\"letters\" aria-label=\"Letters\"><ul>";
      for (size_t i = 0; i < letters_.size(); ++i) {
        letters += "<li><a href=\"" + PageName("names", L.name[letters_[i].second]) + "#l" +
                   Num(static_cast<long>(i) + 1) + "\">" + LetterName(i) + "</a></li>";
      }
      letters += "</ul></nav>\n";
    }
    for (size_t i = 0; i < p.bodies.size(); ++i) {
      const int page = static_cast<int>(i) + 1;
      std::string pager;
      if (p.bodies.size() > 1) {
        pager = "<nav class=\"pages\" aria-label=\"Pages of " + std::string(what) + "\"><ul>";
        for (size_t j = 0; j < labels.size(); ++j) {
          pager += "<li><a href=\"" + PageName(stem, static_cast<int>(j) + 1) + "\"";
          if (j == i) pager += " aria-current=\"page\"";
          pager += ">" + labels[j] + "</a></li>";
        }
        pager += "</ul></nav>\n";
      }
      std::string title = heading;
      if (p.bodies.size() > 1)
        title += ", page " + Num(page) + " of " + Num(static_cast<long>(p.bodies.size()));
      const std::string main = "<h1>" + title + "</h1>\n" + letters + pager + p.bodies[i];
      Add(PageName(stem, page), Shell(title, main));
    }
  }

  void KeywordIndex(const Layout& L) {
    std::string t = "<h1>By keyword</h1>\n<p>" +
                    Plural(static_cast<long>(tables_.keywords.size()), "keyword", "keywords") +
                    ", each with the number of its items.</p>\n";
    t += "<table><thead><tr><th scope=\"col\">Keyword</th><th scope=\"col\" class=\"n\">Items</th>"
         "</tr></thead><tbody>\n";
    for (size_t j = 0; j < tables_.keywords.size(); ++j) {
      t += "<tr><td><a href=\"" + KeywordHref(L, j) + "\">" +
           HtmlText(tables_.keywords[j].keyword) + "</a></td><td class=\"n\">" +
           Num(static_cast<long>(keyword_items_[j].size())) + "</td></tr>\n";
    }
    t += "</tbody></table>\n";
    Add("keywords.html", Shell("By keyword", t));
  }

  void GeoIndex(const Layout& L) {
    std::string states =
        "<h2>States</h2>\n<table><thead><tr><th scope=\"col\">State</th><th scope=\"col\" "
        "class=\"n\">Items</th><th scope=\"col\">SCFs (three-digit ZIP prefixes)</th></tr></thead>"
        "<tbody>\n";
    std::string countries =
        "<h2>Countries</h2>\n<table><thead><tr><th scope=\"col\">Country</th><th scope=\"col\" "
        "class=\"n\">Items</th></tr></thead><tbody>\n";
    int current = -1;
    std::string scfs;
    auto close_state = [&] {
      if (current < 0) return;
      states += "<tr><td><a href=\"" + GeoHref(L, current) + "\">" + Code(current) +
                "</a></td><td class=\"n\">" + Num(static_cast<long>(geo_items_[current].size())) +
                "</td><td>" + scfs + "</td></tr>\n";
      scfs.clear();
      current = -1;
    };
    bool any_country = false;
    for (size_t i = 0; i < geo_rows_; ++i) {
      const int g = static_cast<int>(i);
      const size_t len = tables_.geo[i].code.size();
      if (len == 2) {
        close_state();
        current = g;
      } else if (len == 3) {
        if (!scfs.empty()) scfs += ", ";
        scfs += "<a href=\"" + GeoHref(L, g) + "\">" + Code(g) + "</a> (" +
                Num(static_cast<long>(geo_items_[i].size())) + ")";
        if (current < 0) {
          states += "<tr><td>(none)</td><td class=\"n\"></td><td>" + scfs + "</td></tr>\n";
          scfs.clear();
        }
      } else {
        close_state();
        any_country = true;
        countries += "<tr><td><a href=\"" + GeoHref(L, g) + "\">" + Code(g) +
                     "</a></td><td class=\"n\">" + Num(static_cast<long>(geo_items_[i].size())) +
                     "</td></tr>\n";
      }
    }
    close_state();
    states += "</tbody></table>\n";
    countries += "</tbody></table>\n";
    std::string main = "<h1>By place</h1>\n" + states;
    if (any_country) main += countries;
    main += "<h2>Without an address</h2>\n<p><a href=\"" + GeoHref(L, -1) + "\">" +
            Plural(static_cast<long>(none_items_.size()), "item", "items") +
            " without an address</a></p>\n";
    Add("geo.html", Shell("By place", main));
  }

  void Profile() {
    int scf = 0, states = 0, countries = 0;
    for (size_t i = 0; i < geo_rows_; ++i) {
      const size_t len = tables_.geo[i].code.size();
      scf += len == 3, states += len == 2, countries += len > 3;
    }
    const bool none = tables_.geo.empty() || tables_.geo.back().code != ".";
    const long with = none ? count_ : first_none_ - 1;
    const std::pair<const char*, std::string> figures[] = {
        {"Name of database", "VDB"},
        {"Date created", HtmlText(tables_.creation_date)},
        {"Number of records", Num(count_)},
        {"Number of keywords", Num(static_cast<long>(tables_.keywords.size()))},
        {"Number of GEO's", Num(static_cast<long>(geo_rows_))},
        {"Number of SCF's", Num(scf)},
        {"Number of states", Num(states)},
        {"Number of countries", Num(countries)},
        {"Records with an address", Num(with)},
        {"Records with no address", Num(count_ - with)},
    };
    std::string main = "<h1>Profile of the database</h1>\n<table class=\"profile\"><tbody>\n";
    for (const auto& [label, value] : figures) {
      main += "<tr><th scope=\"row\">" + std::string(label) + "</th><td class=\"n\">" + value +
              "</td></tr>\n";
    }
    main += "</tbody></table>\n<h2 id=\"chart-h\">Items per state</h2>\n";
    // A horizontal bar per state, as long as its share of the largest.
    std::vector<int> rows;
    size_t most = 1;
    for (size_t i = 0; i < geo_rows_; ++i) {
      if (tables_.geo[i].code.size() != 2) continue;
      rows.push_back(static_cast<int>(i));
      most = std::max(most, geo_items_[i].size());
    }
    constexpr int kBar = 18, kLeft = 40, kWidth = 600, kRoom = kWidth - kLeft - 50;
    const int height = static_cast<int>(rows.size()) * kBar + 4;
    main += "<svg class=\"chart\" role=\"img\" aria-labelledby=\"chart-h chart-d\" viewBox=\"0 0 " +
            Num(kWidth) + " " + Num(height) + "\" width=\"" + Num(kWidth) + "\" height=\"" +
            Num(height) + "\" xmlns=\"http://www.w3.org/2000/svg\">\n<desc id=\"chart-d\">";
    main +=
        "One bar for each state, as long as its number of items; the table of places "
        "lists the same numbers.</desc>\n";
    for (size_t r = 0; r < rows.size(); ++r) {
      const int g = rows[r];
      const size_t n = geo_items_[g].size();
      const int y = static_cast<int>(r) * kBar + 2;
      const long w = static_cast<long>(n * kRoom / most);
      main += "<g><text x=\"0\" y=\"" + Num(y + 13) + "\">" + Code(g) + "</text>";
      main += "<rect class=\"bar\" x=\"" + Num(kLeft) + "\" y=\"" + Num(y) + "\" width=\"" +
              Num(std::max(w, 1L)) + "\" height=\"" + Num(kBar - 4) + "\" data-state=\"" + Code(g) +
              "\" data-count=\"" + Num(static_cast<long>(n)) + "\"><title>" + Code(g) + ": " +
              Plural(static_cast<long>(n), "item", "items") + "</title></rect>";
      main += "<text x=\"" + Num(kLeft + std::max(w, 1L) + 6) + "\" y=\"" + Num(y + 13) + "\">" +
              Num(static_cast<long>(n)) + "</text></g>\n";
    }
    main += "</svg>\n<p><a href=\"geo.html\">The places, with their numbers of items</a></p>\n";
    Add("profile.html", Shell("Profile", main));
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
      Add(kFiles[p], Shell(std::string(kPageTitles[p]), main));
    }
  }

  // The find's index and its data, split into files of the budget's size.
  void FindData(const Layout& L) {
    std::string index = "window.VOLANTIS_INDEX = {\n\"glyphs\": [";
    for (int b = 0; b < 256; ++b) {
      if (b) index += ',';
      index += Num(static_cast<long>(b == 0 ? kNulGlyph : Cp437ToUnicode(static_cast<uint8_t>(b))));
    }
    index += "],\n\"alphabet\": [";
    bool first = true;
    for (const auto& row : tables_.alphabet) {
      index += std::string(first ? "" : ",") + "\n[" + JsBytes(row.prefix) + "," +
               Num(row.first_name) + "]";
      first = false;
    }
    if (count_ > 0) {
      // The end row: the last name, as the browser adds it.
      index += std::string(first ? "" : ",") + "\n[" +
               JsBytes(items_[name_item_[count_] - 1].name) + "," + Num(count_) + "]";
    }
    index += "],\n\"keywords\": [";
    for (size_t j = 0; j < tables_.keywords.size(); ++j) {
      const auto& row = tables_.keywords[j];
      index += std::string(j ? "," : "") + "\n[" + JsBytes(row.keyword) + "," +
               Num(static_cast<long>(keyword_items_[j].size())) + "," +
               Num(std::clamp(row.first_item, 1, std::max(count_, 1))) + ",\"" + KeywordHref(L, j) +
               "\"]";
    }
    std::vector<std::string> names, items;
    for (int k = 1; k <= count_; ++k) {
      names.push_back("[" + JsBytes(items_[name_item_[k] - 1].name) + "," + Num(name_item_[k]) +
                      "]");
    }
    for (const auto& it : items_) {
      std::string e = "[\"" + PageName("items", L.item[it.item]) + "\",[";
      for (size_t i = 0; i < it.lines.size(); ++i) e += (i ? "," : "") + JsBytes(it.lines[i]);
      items.push_back(e + "]]");
    }
    index += "],\n\"nameChunks\": " + Chunks("names", names);
    index += ",\n\"itemChunks\": " + Chunks("items", items) + "\n};\n";
    Add("find-index.js", index);
  }

  // Writes the entries as data files of at most the budget and returns the
  // first entry number (from 1) of each, as a JavaScript array.
  std::string Chunks(const char* kind, const std::vector<std::string>& entries) {
    std::string starts = "[1", data;
    int chunk = 1;
    auto flush = [&] {
      Add(std::string("find-") + kind + "-" + Num(chunk) + ".js",
          "VOLANTIS_CHUNK(\"" + std::string(kind) + "-" + Num(chunk) + "\", [null" + data +
              "]);\n");
      data.clear();
    };
    for (size_t i = 0; i < entries.size(); ++i) {
      if (!data.empty() && data.size() + entries[i].size() > kBudget) {
        flush();
        ++chunk;
        starts += "," + Num(static_cast<long>(i) + 1);
      }
      data += ",\n" + entries[i];
    }
    flush();
    return starts + "]";
  }

  void Front() {
    std::string main = "<h1 class=\"title\">";
    for (const auto& l : TitleOf(words_)) {
      if (!Trimmed(l).empty()) main += "<span>" + HtmlText(Trimmed(l)) + "</span>";
    }
    main += "</h1>\n<p>" + Plural(count_, "item", "items") + ", created " +
            HtmlText(tables_.creation_date) + ".</p>\n";
    main += "<section aria-labelledby=\"find-h\">\n<h2 id=\"find-h\">Find</h2>\n";
    main +=
        "<form id=\"name-form\" class=\"find\" action=\"names-1.html\" role=\"search\" "
        "aria-label=\"Find a name\">\n<label for=\"name-find\">A name, or its first "
        "characters</label>\n<input type=\"search\" id=\"name-find\" name=\"name\" "
        "autocomplete=\"off\" spellcheck=\"false\">\n<button type=\"submit\">Find the "
        "name</button>\n</form>\n";
    main +=
        "<form id=\"keyword-form\" class=\"find\" action=\"keywords.html\" role=\"search\" "
        "aria-label=\"Find a keyword\">\n<label for=\"keyword-find\">A keyword, or its first "
        "characters</label>\n<input type=\"search\" id=\"keyword-find\" name=\"keyword\" "
        "autocomplete=\"off\" spellcheck=\"false\">\n<button type=\"submit\">Find the "
        "keyword</button>\n</form>\n<div id=\"found\" aria-live=\"polite\"></div>\n</section>\n";
    main += "<h2>Browse</h2>\n<ul>\n";
    main += "<li><a href=\"names-1.html\">By name</a>, in alphabetical order</li>\n";
    main += "<li><a href=\"keywords.html\">By keyword</a>, every keyword with its items</li>\n";
    main +=
        "<li><a href=\"geo.html\">By place</a>: states, their SCFs, countries, and the "
        "items without an address</li>\n";
    main += "<li><a href=\"items-1.html\">All items</a>, in the order they are stored</li>\n";
    main +=
        "<li><a href=\"profile.html\">Profile of the database</a>, with a chart of the "
        "items per state</li>\n";
    main +=
        "<li><a href=\"cards.vcf\" download=\"cards.vcf\">Every item as a contact "
        "card</a> (vCard)</li>\n</ul>\n";
    Add("index.html", Shell("Front page", main,
                            "<script src=\"find-index.js\"></script>\n"
                            "<script src=\"find.js\"></script>\n"));
  }

  const std::vector<ExportedItem>& items_;
  const TablesView& tables_;
  const EditionWords& words_;
  const int count_;
  std::string title_;
  std::vector<int> name_item_;
  std::vector<std::vector<int>> keyword_items_, item_keywords_;
  size_t geo_rows_ = 0;
  int first_none_ = 1;
  std::vector<int> item_geo_, item_state_, geo_state_, none_items_;
  std::vector<std::vector<int>> geo_items_;
  std::vector<size_t> geo_section_;
  std::vector<std::pair<std::string, int>> letters_;
  std::vector<SiteFile> files_;
};

}  // namespace

std::string HtmlText(std::string_view bytes) {
  std::string out;
  for (char c : Glyphs(bytes)) {
    switch (c) {
      case '&':
        out += "&amp;";
        break;
      case '<':
        out += "&lt;";
        break;
      case '>':
        out += "&gt;";
        break;
      case '"':
        out += "&quot;";
        break;
      case '\'':
        out += "&#39;";
        break;
      default:
        out += c;
    }
  }
  return out;
}

std::vector<SiteFile> SiteFiles(const std::vector<ExportedItem>& items, const TablesView& tables,
                                const EditionWords& words) {
  return SiteWriter(items, tables, words).Write();
}

int SiteHandler(const Invocation& in) {
  const std::string& dir = in.operands[0];
  const std::string& outdir = in.operands[1];
  EditionFiles files;
  EditionTables tables;
  if (!OpenEdition(dir, in.tables, files, tables, in.err)) return 1;
  if (!tables.disagreements.empty()) {
    in.err << "volantis-edition: " << tables.disagreements[0]
           << "; 'check' lists what does not agree\n";
    return 1;
  }
  std::vector<ExportedItem> items;
  std::string error;
  if (!ExportItems(files, tables.view, items, error)) {
    in.err << "volantis-edition: " << EscapeBytes(dir) << ": " << error << " (read against "
           << tables.source << ")\n";
    return 1;
  }
  if (SameFile(dir.empty() ? "." : dir, outdir)) {
    in.err << "volantis-edition: " << EscapeBytes(outdir)
           << " is the edition being read; write the web edition to another directory\n";
    return 1;
  }
  const bool existed = Exists(outdir);
  const EditionWords words = WordsOf(tables.view.words);
  const std::vector<SiteFile> site = SiteFiles(items, tables.view, words);
  std::vector<OutputFile> outputs;
  for (const auto& f : site) outputs.push_back({f.name, &f.bytes});
  const WriteResult w = WriteFileSet(outdir, outputs);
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

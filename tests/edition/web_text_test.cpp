// The web edition's escapers, each over a table of hostile texts, checked
// by what a browser would make of the result: text that reads back as the
// edition's characters and never ends its element or attribute, script
// data that decodes to the bytes and holds nothing a script tag ends at,
// card links of unreserved characters alone, tel: links of digits. And the
// page templates: text fields escaped, markup fields as they are.
#include "edition/web_text.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

#include "edition/text.h"
#include "edition/vcard.h"

namespace vol::edition {
namespace {

std::string All256() {
  std::string s;
  for (int b = 0; b < 256; ++b) s.push_back(static_cast<char>(b));
  return s;
}

const std::string kHostile[] = {
    "PLAIN TEXT",
    "<script>alert(1)</script>",
    "\" onmouseover=\"alert(1)",
    "' onfocus='alert(1)",
    "a&b &amp; &lt; &#60;",
    "</script><!-- <script",
    "back\\slash \\u0041 \\x41",
    std::string("nul\0byte", 8),
    "\x1b[31mred\x07",
    "\x81\x82\x9b\xe1\xff",
    "javascript:alert(1)",
    All256(),
};

// The five references the escaper writes, decoded; anything else that
// begins with "&" is a fault.
bool Unescape(const std::string& html, std::string& out) {
  static const std::pair<std::string, char> kRefs[] = {
      {"&amp;", '&'}, {"&lt;", '<'}, {"&gt;", '>'}, {"&quot;", '"'}, {"&#39;", '\''}};
  out.clear();
  for (size_t i = 0; i < html.size();) {
    if (html[i] != '&') {
      out += html[i++];
      continue;
    }
    bool known = false;
    for (const auto& [ref, c] : kRefs) {
      if (html.compare(i, ref.size(), ref) == 0) {
        out += c;
        i += ref.size();
        known = true;
        break;
      }
    }
    if (!known) return false;
  }
  return true;
}

TEST(WebText, HtmlTextReadsBackAndNeverEndsAnElementOrAttribute) {
  for (const std::string& s : kHostile) {
    const std::string t = HtmlText(s);
    EXPECT_EQ(t.find_first_of("<>\"'"), std::string::npos) << t;
    std::string back;
    ASSERT_TRUE(Unescape(t, back)) << t;
    EXPECT_EQ(back, Glyphs(s));
    // As an attribute: the value ends where the quote put after it is.
    const std::string tag = "<a title=\"" + t + "\">";
    EXPECT_EQ(tag.find('"', 10), tag.size() - 2) << tag;
    // The site's own words go the same way.
    const std::string u = HtmlUtf8(Glyphs(s));
    EXPECT_EQ(u, t);
  }
}

// The code units of a JavaScript string literal as written by JsBytes.
bool DecodeJs(const std::string& js, std::string& out) {
  if (js.size() < 2 || js.front() != '"' || js.back() != '"') return false;
  out.clear();
  for (size_t i = 1; i + 1 < js.size();) {
    if (js[i] != '\\') {
      out += js[i++];
      continue;
    }
    if (js.compare(i, 4, "\\u00") != 0 || i + 6 > js.size() - 1) return false;
    out += static_cast<char>(std::stoi(js.substr(i + 4, 2), nullptr, 16));
    i += 6;
  }
  return true;
}

TEST(WebText, ScriptDataDecodesToTheBytesAndCannotEndTheScript) {
  for (const std::string& s : kHostile) {
    const std::string js = JsBytes(s);
    std::string back;
    ASSERT_TRUE(DecodeJs(js, back)) << js;
    EXPECT_EQ(back, s);
    const std::string inner = js.substr(1, js.size() - 2);
    EXPECT_EQ(inner.find_first_of("<>&\"'`\n\r"), std::string::npos) << js;
    for (size_t i = inner.find('\\'); i != std::string::npos; i = inner.find('\\', i + 1)) {
      EXPECT_EQ(inner.compare(i, 4, "\\u00"), 0) << js;
    }
    for (unsigned char c : inner) EXPECT_TRUE(c >= 0x20 && c < 0x7f) << js;
  }
}

TEST(WebText, CardLinksHoldUnreservedCharactersAndReadBack) {
  const std::string prefix = "data:text/vcard;charset=utf-8,";
  for (const std::string& s : kHostile) {
    const std::string uri = CardUri(s);
    ASSERT_EQ(uri.compare(0, prefix.size(), prefix), 0) << uri;
    std::string back;
    for (size_t i = prefix.size(); i < uri.size(); ++i) {
      const char c = uri[i];
      if (c == '%') {
        ASSERT_LE(i + 3, uri.size());
        back += static_cast<char>(std::stoi(uri.substr(i + 1, 2), nullptr, 16));
        i += 2;
        continue;
      }
      EXPECT_TRUE(std::isalnum(static_cast<unsigned char>(c)) || c == '-' || c == '.' || c == '_' ||
                  c == '~')
          << uri;
      back += c;
    }
    EXPECT_EQ(back, s);
  }
}

TEST(WebText, TelLinksDialTheDigitsShown) {
  const std::pair<const char*, const char*> cases[] = {
      {"413-555-0137", "tel:413-555-0137"},
      {"207-555-0145 (CS)", "tel:207-555-0145"},
      {"1-800-555-0100", "tel:1-800-555-0100"},
      {"800-555-0185 EVENINGS", "tel:800-555-0185"},
      {"+1 514-555-0104", "tel:+1-514-555-0104"},
      {"+44 20 7946 0105", "tel:+44-20-7946-0105"},
      {"(413) 555-0101", "tel:413-555-0101"},
      {"413.555.0137 (FAX)", "tel:413-555-0137"},
      {"413-555-0137\"><script>", ""},
      {"413-555-0137 ", ""},
      {"555-0137", ""},
      {"14 KELLOGG AVE", ""},
      {"javascript:alert(1)", ""},
      {"", ""},
  };
  for (const auto& [line, href] : cases) {
    const std::string got = TelHref(line);
    EXPECT_EQ(got, href) << line;
    if (got.empty()) continue;
    // Every digit of the number shown, in order, and nothing else dialled.
    auto digits = [](std::string_view s) {
      std::string d;
      for (char c : s) {
        if (c == '+' || (c >= '0' && c <= '9')) d += c;
      }
      return d;
    };
    const std::string_view shown = std::string_view(line).substr(0, NumberLength(line));
    EXPECT_EQ(digits(got.substr(4)), digits(shown)) << line;
    EXPECT_EQ(got.find_first_not_of("+0123456789-", 4), std::string::npos) << got;
  }
}

TEST(WebText, TemplatesEscapeTextFieldsAndKeepMarkup) {
  const Template t("<p title=\"{{t}}\">{{t}} {{{m}}}</p>");
  std::string out;
  t.Render(out, {Template::Text("t", "<\"&'>"), Template::Html("m", {"<b>x</b>"})});
  EXPECT_EQ(out, "<p title=\"&lt;&quot;&amp;&#39;&gt;\">&lt;&quot;&amp;&#39;&gt; <b>x</b></p>");
  // A field without a value, or a value of the other kind, is the
  // program's fault and never a page with a hole in it.
  std::string o;
  EXPECT_THROW(t.Render(o, {Template::Text("t", "x")}), std::logic_error);
  EXPECT_THROW(t.Render(o, {Template::Text("t", "x"), Template::Text("m", "<b>")}),
               std::logic_error);
  EXPECT_THROW(Template("{{open"), std::logic_error);
}

}  // namespace
}  // namespace vol::edition

// Text for the web edition: what an edition's bytes become in a page, an
// attribute, the data of a script and a link, and the page templates that
// put them together. Nothing of an edition reaches a page but through one of
// these.
#pragma once
#include <initializer_list>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace vol::edition {

// Markup that is safe to put into a page as it is: made only by the
// escapers below and by templates.
struct Markup {
  std::string html;
};

// The export characters of `bytes` (see Glyphs) with & < > " ' written as
// character references: text for an element or for a quoted attribute.
std::string HtmlText(std::string_view bytes);
// The same, appended to `out`.
void AppendHtmlText(std::string& out, std::string_view bytes);
// The same for text that is already UTF-8 (the site's own words).
std::string HtmlUtf8(std::string_view utf8);

// The bytes as a JavaScript string in double quotes whose code units are
// the bytes (byte b is U+00bb): letters, digits, blanks and harmless
// punctuation stand for themselves, every other byte is a \u escape, so no
// quote, backslash, "<", ">" or "&" of an edition reaches a script, and
// "</script" or "<!--" cannot appear.
std::string JsBytes(std::string_view bytes);
// JsBytes(bytes), appended to `out`.
void AppendJsBytes(std::string& out, std::string_view bytes);

// UTF-8 text (a record's) as a JavaScript string in double quotes whose
// characters are the text's: those that JsBytes lets stand for themselves
// do, every other one is a \u escape (two past U+FFFF), and bytes that are
// no character become U+FFFD.
std::string JsUtf8(std::string_view utf8);

// A contact card as the target of a link: a data URI of its
// percent-encoded bytes (letters, digits and - . _ ~ stand for
// themselves).
std::string CardUri(std::string_view card);

// The tel: link that dials the number at the start of a telephone line
// ("617-555-0185 (CS)" gives "tel:617-555-0185"): the digits and the
// hyphens between them; empty when the line is no telephone number.
std::string TelHref(std::string_view line);
// TelHref's link appended to `out`; false (and `out` as it was) when the
// line is no telephone number.
bool AppendTelHref(std::string& out, std::string_view line);

// A page template: text with fields. "{{name}}" is replaced by a text
// value escaped as HtmlUtf8 does; "{{{name}}}" by markup as it is. A field
// the values do not give, or a value no field takes, is a fault of the
// program, reported by Render as an exception.
class Template {
 public:
  explicit Template(std::string_view text);
  struct Value {
    std::string_view name;
    std::string_view text;
    bool markup = false;
  };
  static Value Text(std::string_view name, std::string_view utf8) { return {name, utf8, false}; }
  static Value Html(std::string_view name, const Markup& m) { return {name, m.html, true}; }
  // Appends the filled template to `out`.
  void Render(std::string& out, std::initializer_list<Value> values) const;

 private:
  struct Piece {
    std::string literal;  // written before the field
    std::string field;    // empty after the last literal
    bool markup = false;
  };
  std::vector<Piece> pieces_;
};

}  // namespace vol::edition

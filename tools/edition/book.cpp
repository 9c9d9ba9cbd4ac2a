#include "edition/book.h"

#include <cairo-pdf.h>
#include <cairo.h>
#include <pango/pangocairo.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <fstream>
#include <map>
#include <memory>
#include <new>
#include <ostream>
#include <utility>

#include "edition/chars.h"
#include "edition/edition_tables.h"
#include "edition/file_io.h"
#include "edition/states.h"
#include "edition/text.h"
#include "tables/words.h"

namespace vol::edition {
namespace {

// ---------------------------------------------------------------------------
// The page: sizes in points (1/72 inch), cairo's PDF units.

struct Geometry {
  const char* name;
  double width, height;
  int columns;
  double side, top, bottom;  // margins of the text block
  double gap;                // between columns
  double entry_size;         // the entries' type size
  double TextWidth() const { return width - 2 * side; }
  double ColumnWidth() const { return (TextWidth() - (columns - 1) * gap) / columns; }
  double BodyHeight() const { return height - top - bottom; }
};

// A4 and letter: two columns of about 45 capitals at 8.5 points, the width
// of the browser's item box (kLineWidth); A5: one column.
Geometry GeometryOf(Paper p) {
  switch (p) {
    case Paper::kLetter:
      return {"letter", 612, 792, 2, 50, 60, 54, 20, 8.5};
    case Paper::kA5:
      return {"A5", 419.53, 595.28, 1, 42, 54, 48, 0, 8.5};
    case Paper::kA4:
      break;
  }
  return {"A4", 595.28, 841.89, 2, 48, 62, 56, 20, 8.5};
}

constexpr const char* kSans = "DejaVu Sans";
constexpr const char* kMono = "DejaVu Sans Mono";
// DejaVu Sans Mono's advance: 1233 of 2048 units to the em.
constexpr double kMonoAdvance = 1233.0 / 2048.0;
// What the book says where a font is missing.
constexpr const char* kFontPackage = "fonts-dejavu-core";

// ---------------------------------------------------------------------------
// Blocks: the pieces the pages are filled with, each a text of paragraphs
// ("\n" between them) set in one size, with spans in another face.

enum class Face { kRegular, kBold, kItalic, kMono };

struct Span {
  unsigned start, end;  // bytes of the block's text
  Face face;
  double size = 0;  // points; 0: the block's
};

struct Block {
  std::string text;
  std::vector<Span> spans;
  Face face = Face::kRegular;
  double size = 8.5;
  PangoAlignment align = PANGO_ALIGN_LEFT;
  double hang = 0;          // lines after a paragraph's first are indented by this
  double indent = 0;        // the whole block stands this far in
  double space_before = 0;  // left out at the top of a column
  double space_after = 0;
  bool keep_with_next = false;  // a heading: in the column of what follows it
  int entry = -1;               // the entry it sets (its place in book order)
  std::string key;              // what the running head names it by
  std::string place;            // in place order: its state or country
  double height = 0;            // as measured
};

// A part of the book: it begins on a new page, under its title set across
// the columns, and is set in `columns` columns.
struct BookPart {
  std::string title;  // "" for none
  std::string head;   // its name in the running heads ("" for no head)
  int columns = 1;
  std::vector<Block> blocks;
  bool folio = true;        // page numbers on its pages
  bool balance = true;      // the columns of its last page evened out
  std::string foot;         // a line set at the foot of its first page
  double title_height = 0;  // as measured
};

// A block, or a part of one, where it stands on a page.
struct Placed {
  const Block* block;
  double x, y;              // top left of what shows
  double width;             // the column's
  double from = 0, to = 0;  // the part of the block shown (its own y)
};

struct PageOut {
  const BookPart* part = nullptr;
  bool first_of_part = false;
  std::vector<Placed> placed;
};

// Text for a page: an edition's bytes as the browser draws them (its code
// page 437 glyph, byte 0 as the blank the browser shows).
std::string Shown(std::string_view bytes) {
  std::string out;
  for (char c : bytes) {
    if (c == '\0') {
      out += ' ';
    } else {
      out += Glyphs(std::string_view(&c, 1));
    }
  }
  return out;
}

// ---------------------------------------------------------------------------
// The typesetter: Pango layouts over one cairo PDF surface.

struct CairoDeleter {
  void operator()(cairo_t* c) const { cairo_destroy(c); }
  void operator()(cairo_surface_t* s) const { cairo_surface_destroy(s); }
};
struct GDeleter {
  void operator()(void* p) const { g_object_unref(p); }
};
struct FontDeleter {
  void operator()(PangoFontDescription* d) const { pango_font_description_free(d); }
};

cairo_status_t AppendBytes(void* closure, const unsigned char* data, unsigned int length) {
  try {
    static_cast<std::string*>(closure)->append(reinterpret_cast<const char*>(data), length);
  } catch (const std::bad_alloc&) {
    return CAIRO_STATUS_NO_MEMORY;
  }
  return CAIRO_STATUS_SUCCESS;
}

class Typesetter {
 public:
  Typesetter(const Geometry& g, std::string& pdf) : g_(g) {
    surface_.reset(cairo_pdf_surface_create_for_stream(AppendBytes, &pdf, g.width, g.height));
    cairo_pdf_surface_restrict_to_version(surface_.get(), CAIRO_PDF_VERSION_1_5);
    cr_.reset(cairo_create(surface_.get()));
    context_.reset(pango_cairo_create_context(cr_.get()));
    // Outlines as they are, unhinted: the widths measured are the widths
    // set, at every size.
    cairo_font_options_t* fo = cairo_font_options_create();
    cairo_font_options_set_hint_metrics(fo, CAIRO_HINT_METRICS_OFF);
    cairo_font_options_set_hint_style(fo, CAIRO_HINT_STYLE_NONE);
    pango_cairo_context_set_font_options(context_.get(), fo);
    cairo_font_options_destroy(fo);
    pango_cairo_context_set_resolution(context_.get(), 72);
    layout_.reset(pango_layout_new(context_.get()));
  }

  // "" when the book's fonts are there, else what is missing.
  std::string MissingFont() {
    for (const char* family : {kSans, kMono}) {
      std::unique_ptr<PangoFontDescription, FontDeleter> d(
          pango_font_description_from_string(family));
      PangoFont* font = pango_context_load_font(context_.get(), d.get());
      if (font == nullptr) {
        return std::string("no font is installed at all (the book is set in ") + kSans +
               ", Debian package " + kFontPackage + ")";
      }
      std::unique_ptr<PangoFontDescription, FontDeleter> got(pango_font_describe(font));
      g_object_unref(font);
      const char* name = pango_font_description_get_family(got.get());
      if (name == nullptr || std::string(name) != family) {
        return std::string("the typeface ") + family + " is not installed (Debian package " +
               kFontPackage + ")";
      }
    }
    return "";
  }

  void SetMetadata(const std::string& title) {
    if (!title.empty()) {
      cairo_pdf_surface_set_metadata(surface_.get(), CAIRO_PDF_METADATA_TITLE, title.c_str());
    }
    cairo_pdf_surface_set_metadata(surface_.get(), CAIRO_PDF_METADATA_CREATOR,
                                   "volantis-edition " VOLANTIS_VERSION);
  }

  // The layout of `b` set `width` wide (its hang and indent taken off).
  PangoLayout* Layout(const Block& b, double width) {
    PangoLayout* l = layout_.get();
    std::unique_ptr<PangoFontDescription, FontDeleter> d(Font(b.face, b.size));
    pango_layout_set_font_description(l, d.get());
    pango_layout_set_width(l, Units(std::max(1.0, width - b.indent)));
    pango_layout_set_wrap(l, PANGO_WRAP_WORD_CHAR);
    pango_layout_set_indent(l, -Units(b.hang));
    pango_layout_set_alignment(l, b.align);
    pango_layout_set_text(l, b.text.data(), static_cast<int>(b.text.size()));
    PangoAttrList* attrs = pango_attr_list_new();
    // A line broken inside a word gets no hyphen: the hyphen would stand in
    // an address or a number as if the edition held it.
    pango_attr_list_insert(attrs, pango_attr_insert_hyphens_new(FALSE));
    for (const Span& s : b.spans) {
      std::unique_ptr<PangoFontDescription, FontDeleter> f(
          Font(s.face, s.size > 0 ? s.size : b.size));
      PangoAttribute* a = pango_attr_font_desc_new(f.get());
      a->start_index = s.start;
      a->end_index = s.end;
      pango_attr_list_insert(attrs, a);
    }
    pango_layout_set_attributes(l, attrs);
    pango_attr_list_unref(attrs);
    return l;
  }

  double Height(const Block& b, double width) {
    PangoLayout* l = Layout(b, width);
    PangoRectangle logical;
    pango_layout_get_extents(l, nullptr, &logical);
    return Points(logical.height);
  }

  // Where the block may be cut: the tops of its lines after the first, in
  // its own y (for a block taller than a column).
  std::vector<double> LineTops(const Block& b, double width) {
    std::vector<double> tops;
    PangoLayoutIter* it = pango_layout_get_iter(Layout(b, width));
    while (pango_layout_iter_next_line(it)) {
      int y0, y1;
      pango_layout_iter_get_line_yrange(it, &y0, &y1);
      tops.push_back(Points(y0));
    }
    pango_layout_iter_free(it);
    return tops;
  }

  void Draw(const Placed& p) {
    cairo_t* c = cr_.get();
    cairo_save(c);
    cairo_rectangle(c, p.x - 1, p.y - 0.5, p.width + 2, p.to - p.from + 1);
    cairo_clip(c);
    cairo_move_to(c, p.x + p.block->indent, p.y - p.from);
    pango_cairo_show_layout(c, Layout(*p.block, p.width));
    cairo_restore(c);
  }

  // One line of text at (x, y), cut with an ellipsis to `width`.
  void Line(const std::string& text, Face face, double size, double x, double y, double width,
            PangoAlignment align) {
    Block b;
    b.text = text;
    b.face = face;
    b.size = size;
    b.align = align;
    PangoLayout* l = Layout(b, width);
    pango_layout_set_ellipsize(l, PANGO_ELLIPSIZE_END);
    pango_layout_set_single_paragraph_mode(l, TRUE);
    cairo_move_to(cr_.get(), x, y);
    pango_cairo_show_layout(cr_.get(), l);
    pango_layout_set_ellipsize(l, PANGO_ELLIPSIZE_NONE);
    pango_layout_set_single_paragraph_mode(l, FALSE);
  }

  double TextWidth(const std::string& text, Face face, double size) {
    Block b;
    b.text = text;
    b.face = face;
    b.size = size;
    PangoLayout* l = Layout(b, 1e6);
    pango_layout_set_width(l, -1);
    PangoRectangle logical;
    pango_layout_get_extents(l, nullptr, &logical);
    return Points(logical.width);
  }

  void Rule(double x, double y, double width) {
    cairo_t* c = cr_.get();
    cairo_save(c);
    cairo_set_line_width(c, 0.5);
    cairo_move_to(c, x, y);
    cairo_line_to(c, x + width, y);
    cairo_stroke(c);
    cairo_restore(c);
  }

  void Outline(const std::string& name, int page) {
    const std::string link = "page=" + std::to_string(page);
    cairo_pdf_surface_add_outline(surface_.get(), CAIRO_PDF_OUTLINE_ROOT, name.c_str(),
                                  link.c_str(), CAIRO_PDF_OUTLINE_FLAG_OPEN);
  }

  void ShowPage() { cairo_show_page(cr_.get()); }

  // Finishes the file; "" or what went wrong.
  std::string Finish() {
    layout_.reset();
    context_.reset();
    cr_.reset();
    cairo_surface_finish(surface_.get());
    const cairo_status_t s = cairo_surface_status(surface_.get());
    surface_.reset();
    return s == CAIRO_STATUS_SUCCESS ? "" : cairo_status_to_string(s);
  }

  const Geometry& geometry() const { return g_; }

 private:
  static int Units(double points) { return static_cast<int>(points * PANGO_SCALE); }
  static double Points(int units) { return static_cast<double>(units) / PANGO_SCALE; }

  PangoFontDescription* Font(Face face, double size) {
    PangoFontDescription* d = pango_font_description_new();
    pango_font_description_set_family(d, face == Face::kMono ? kMono : kSans);
    pango_font_description_set_weight(
        d, face == Face::kBold ? PANGO_WEIGHT_BOLD : PANGO_WEIGHT_NORMAL);
    pango_font_description_set_style(
        d, face == Face::kItalic ? PANGO_STYLE_OBLIQUE : PANGO_STYLE_NORMAL);
    pango_font_description_set_absolute_size(d, size * PANGO_SCALE);
    return d;
  }

  Geometry g_;
  std::unique_ptr<cairo_surface_t, CairoDeleter> surface_;
  std::unique_ptr<cairo_t, CairoDeleter> cr_;
  std::unique_ptr<PangoContext, GDeleter> context_;
  std::unique_ptr<PangoLayout, GDeleter> layout_;
};

// ---------------------------------------------------------------------------
// Filling the pages.

constexpr double kTitleSize = 13;
constexpr double kTitleSpace = 10;  // below a part's title
constexpr double kHeadSize = 7.5;   // running heads and page numbers

// The height of every block of `part` not yet measured.
void Measure(Typesetter& ts, BookPart& part) {
  const Geometry& g = ts.geometry();
  const double col_w = (g.TextWidth() - (part.columns - 1) * g.gap) / part.columns;
  for (auto& b : part.blocks) {
    if (b.height <= 0) b.height = ts.Height(b, col_w);
  }
}

// Where the next block of a part goes while it is laid out: the page, the
// column and the height reached in it.
struct Flow {
  const Geometry& g;
  BookPart& part;
  std::vector<PageOut>& pages;
  size_t first_page;
  double col_w;
  double foot;
  int column = 0;
  double y = 0;

  // The part's title, above the columns of its first page only.
  double TitleSpace() const { return pages.size() == first_page + 1 ? part.title_height : 0; }
  double Top() const { return g.top + TitleSpace(); }
  double X() const { return g.side + column * (col_w + g.gap); }
  bool AtTop() const { return y <= Top() + 0.01; }

  void NewPage() {
    pages.push_back(PageOut{&part, pages.size() == first_page, {}});
    column = 0;
    y = Top();
  }

  void NextColumn() {
    if (++column >= part.columns) {
      NewPage();
    } else {
      y = Top();
    }
  }
};

// Block `b`, taller than the room left in an empty column, cut between its
// lines down as many columns as it takes.
void PlaceCut(Typesetter& ts, Flow& f, const Block& b) {
  const std::vector<double> tops = ts.LineTops(b, f.col_w);
  double from = 0;
  while (from < b.height - 0.01) {
    double to = b.height;
    if (f.y + (to - from) > f.foot + 0.01) {
      to = from;
      for (double t : tops) {
        if (t > from + 0.01 && f.y + (t - from) <= f.foot + 0.01) to = t;
      }
      if (to <= from + 0.01) {
        // Not even one line fits below what stands here.
        f.NextColumn();
        continue;
      }
    }
    f.pages.back().placed.push_back({&b, f.X(), f.y, f.col_w, from, to});
    f.y += to - from;
    from = to;
    if (from < b.height - 0.01) f.NextColumn();
  }
  f.y += b.space_after;
}

// Places block `i` of the part, in this column or at the top of the next.
void PlaceBlock(Typesetter& ts, Flow& f, size_t i) {
  const auto& blocks = f.part.blocks;
  const Block& b = blocks[i];
  // What must stand in this column with it: the headings that follow it
  // and the first block after them.
  double need = b.height;
  for (size_t j = i; j < blocks.size() && blocks[j].keep_with_next; ++j) {
    if (j + 1 < blocks.size()) need += blocks[j + 1].space_before + blocks[j + 1].height;
  }
  // No gap at a column's top, nor between a heading and what it heads.
  const bool headed = i > 0 && blocks[i - 1].keep_with_next;
  double before = f.AtTop() || headed ? 0 : b.space_before;
  const double room = f.foot - f.g.top - f.TitleSpace();
  if (f.y + before + need > f.foot + 0.01 && !(f.AtTop() && need > room)) {
    f.NextColumn();
    before = 0;
  }
  f.y += before;
  if (f.y + b.height <= f.foot + 0.01) {
    f.pages.back().placed.push_back({&b, f.X(), f.y, f.col_w, 0, b.height});
    f.y += b.height + b.space_after;
    return;
  }
  PlaceCut(ts, f, b);
}

// Whether every block of `v` from `from` on stands whole, uncut.
bool Whole(const std::vector<Placed>& v, size_t from) {
  for (size_t i = from; i < v.size(); ++i) {
    if (v[i].from != 0 || v[i].to != v[i].block->height) return false;
  }
  return true;
}

// An entry alone on the last page: the one before it, with its headings,
// joins it from the page before. What moved, none when nothing could.
std::vector<Placed> JoinLoneEntry(const Flow& f) {
  PageOut& last = f.pages.back();
  std::vector<Placed> moved;
  if (last.placed.size() == 1 && f.pages.size() - f.first_page >= 2) {
    std::vector<Placed>& before = f.pages[f.pages.size() - 2].placed;
    size_t k = before.empty() ? 0 : before.size() - 1;
    while (k > 0 && before[k - 1].block->keep_with_next) --k;
    if (k > 0 && Whole(before, k)) {
      moved.assign(before.begin() + static_cast<long>(k), before.end());
      before.resize(k);
      last.placed.insert(last.placed.begin(), moved.begin(), moved.end());
    }
  }
  return moved;
}

// The height of blocks [from, to) of `placed` stacked in one column.
double StackHeight(const std::vector<Placed>& placed, size_t from, size_t to) {
  double h = 0;
  for (size_t i = from; i < to; ++i) {
    const Block& b = *placed[i].block;
    if (i > from) {
      const Block& prev = *placed[i - 1].block;
      h += prev.space_after + (prev.keep_with_next ? 0 : b.space_before);
    }
    h += b.height;
  }
  return h;
}

// The first k blocks in the first column, the rest in the second: the
// arrangement whose longer column is the shortest, headings kept with
// what follows them; as laid out when none is shorter. The k and the
// longer column's height, over 1e8 when nothing fits.
std::pair<size_t, double> BestSplit(const Flow& f, const std::vector<Placed>& placed, bool moved,
                                    double top) {
  const size_t n = placed.size();
  auto fits = [&](double h) { return top + h <= f.foot + 0.01; };
  size_t best = n;
  double best_height = 1e9;
  if (!moved) {
    best = 0;
    while (best < n && placed[best].x == placed[0].x) ++best;
    best_height = std::max(StackHeight(placed, 0, best), StackHeight(placed, best, n));
  } else if (fits(StackHeight(placed, 0, n))) {
    best_height = StackHeight(placed, 0, n);
  }
  for (size_t k = 1; f.part.columns == 2 && k < n; ++k) {
    if (placed[k - 1].block->keep_with_next) continue;
    const double a = StackHeight(placed, 0, k), c = StackHeight(placed, k, n);
    if (!fits(a) || !fits(c)) continue;
    if (std::max(a, c) < best_height - 0.01) best = k, best_height = std::max(a, c);
  }
  return {best, best_height};
}

// Sets the blocks of `placed` anew from `top`: the first `best` in the
// first column, the rest in the second.
void Restack(const Flow& f, std::vector<Placed>& placed, size_t best, double top) {
  double yy = top;
  for (size_t i = 0; i < placed.size(); ++i) {
    Placed& p = placed[i];
    if (i == best) {
      yy = top;
    } else if (i > 0) {
      const Block& prev = *placed[i - 1].block;
      yy += prev.space_after + (prev.keep_with_next ? 0 : p.block->space_before);
    }
    p.x = f.g.side + (i < best ? 0 : f.col_w + f.g.gap);
    p.y = yy;
    yy += p.block->height;
  }
}

// The last page: no entry alone on it, and its columns evened out; only
// where nothing on either page was cut.
void BalanceLastPage(const Flow& f) {
  PageOut& last = f.pages.back();
  if (!f.part.balance || last.placed.empty()) return;
  if (!Whole(last.placed, 0)) return;
  const double top = f.Top();
  const std::vector<Placed> moved = JoinLoneEntry(f);
  if (f.part.columns != 2 && moved.empty()) return;
  const auto [best, best_height] = BestSplit(f, last.placed, !moved.empty(), top);
  if (best_height > 1e8) {
    // Nothing fits with the entry moved: the pages stay as they were.
    last.placed.erase(last.placed.begin(), last.placed.begin() + static_cast<long>(moved.size()));
    std::vector<Placed>& before = f.pages[f.pages.size() - 2].placed;
    before.insert(before.end(), moved.begin(), moved.end());
    return;
  }
  Restack(f, last.placed, best, top);
}

// Lays `part` out on new pages after those in `pages`. Blocks go down a
// column until the next would pass its foot; a heading goes with what
// follows it; a block taller than a whole column (which no entry of the
// format's widths is) is cut between its lines.
void Fill(Typesetter& ts, BookPart& part, std::vector<PageOut>& pages) {
  const Geometry& g = ts.geometry();
  const double col_w = (g.TextWidth() - (part.columns - 1) * g.gap) / part.columns;
  Measure(ts, part);
  if (!part.title.empty()) {
    Block t;
    t.text = part.title;
    t.face = Face::kBold;
    t.size = kTitleSize;
    part.title_height = ts.Height(t, g.TextWidth()) + kTitleSpace;
  }
  Flow f{g, part, pages, pages.size(), col_w, g.top + g.BodyHeight()};
  f.NewPage();
  for (size_t i = 0; i < part.blocks.size(); ++i) PlaceBlock(ts, f, i);
  BalanceLastPage(f);
}

Block Paragraph(std::string text, double size, Face face = Face::kRegular);

// The running head of a page: the first and last names on it and the
// part's name; page numbers at the foot.
void DrawPage(Typesetter& ts, const PageOut& page, int number, bool folio) {
  const Geometry& g = ts.geometry();
  const BookPart& part = *page.part;
  if (!part.title.empty() && page.first_of_part) {
    ts.Line(part.title, Face::kBold, kTitleSize, g.side, g.top, g.TextWidth(), PANGO_ALIGN_LEFT);
  }
  if (!part.head.empty()) {
    std::string first, last;
    for (const auto& p : page.placed) {
      if (p.block->key.empty()) continue;
      if (first.empty()) first = p.block->key;
      last = p.block->key;
    }
    // In place order the middle names the place the page begins in (a
    // place that begins on it has its heading there).
    std::string middle = part.head;
    for (const auto& p : page.placed) {
      if (p.block->place.empty()) continue;
      middle = p.block->place;
      break;
    }
    const double base = g.top - 26;
    const double mid =
        std::min(ts.TextWidth(middle, Face::kItalic, kHeadSize) + 2, g.TextWidth() * 0.4);
    const double side_w = std::max(20.0, (g.TextWidth() - mid) / 2 - 12);
    ts.Line(first, Face::kBold, kHeadSize, g.side, base, side_w, PANGO_ALIGN_LEFT);
    ts.Line(middle, Face::kItalic, kHeadSize, g.side + (g.TextWidth() - mid) / 2, base, mid,
            PANGO_ALIGN_CENTER);
    if (last != first) {
      ts.Line(last, Face::kBold, kHeadSize, g.side + g.TextWidth() - side_w, base, side_w,
              PANGO_ALIGN_RIGHT);
    }
    ts.Rule(g.side, base + 12, g.TextWidth());
  }
  for (const auto& p : page.placed) ts.Draw(p);
  if (!part.foot.empty() && page.first_of_part) {
    Block foot = Paragraph(part.foot, 10);
    foot.align = PANGO_ALIGN_CENTER;
    foot.height = ts.Height(foot, g.TextWidth());
    ts.Draw({&foot, g.side, g.height - g.bottom - foot.height, g.TextWidth(), 0, foot.height});
  }
  if (folio) {
    ts.Line(std::to_string(number), Face::kRegular, kHeadSize + 1, g.side, g.height - g.bottom + 22,
            g.TextWidth(), PANGO_ALIGN_CENTER);
  }
}

// ---------------------------------------------------------------------------
// The book's contents.

Block Paragraph(std::string text, double size, Face face) {
  Block b;
  b.text = std::move(text);
  b.size = size;
  b.face = face;
  b.space_after = size * 0.6;
  return b;
}

Block Heading(std::string text, double size, double before) {
  Block b;
  b.text = std::move(text);
  b.size = size;
  b.face = Face::kBold;
  b.keep_with_next = true;
  b.space_before = before;
  b.space_after = size * 0.35;
  return b;
}

// A text with a span in bold: `bold` then `rest`.
Block Pair(const std::string& bold, const std::string& rest, double size) {
  Block b;
  b.text = bold + rest;
  b.spans.push_back({0, static_cast<unsigned>(bold.size()), Face::kBold});
  b.size = size;
  return b;
}

// ---------------------------------------------------------------------------
// An entry as its record writes it.

// A text as lines are compared with a record's: blanks around it dropped,
// each character outside ASCII as its nearest letters, capitals as small
// letters ("Côté" and "COTE" alike).
std::string Folded(std::string_view utf8) {
  const auto b = utf8.find_first_not_of(' ');
  if (b == std::string_view::npos) return "";
  utf8 = utf8.substr(b, utf8.find_last_not_of(' ') - b + 1);
  std::string out;
  for (size_t pos = 0; pos < utf8.size();) {
    const size_t start = pos;
    char32_t cp = 0;
    const bool ok = NextUtf8(utf8, pos, cp);
    if (pos <= start) pos = start + 1;
    std::string to = ok && cp >= 0x80 ? AsciiFor(cp) : "";
    if (to.empty()) to = std::string(utf8.substr(start, pos - start));
    for (char& c : to) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    out += to;
  }
  return out;
}

// A record's text beside the line of the item text it stands for.
struct Written {
  std::string folded;  // the item line's form, Folded
  std::string text;    // as the record writes it
};

// What a record writes of a name line: a person's SURNAME/GIVEN as
// "Family, Given", the form a printed directory files persons by (and the
// order the entries are sorted in); any other name as the record's name.
std::vector<Written> NameForms(const Record& r) {
  std::vector<Written> forms;
  if (r.person && !r.given.empty() && !r.family.empty()) {
    forms.push_back({Folded(r.family + "/" + r.given), r.family + ", " + r.given});
  }
  if (!r.name.empty()) forms.push_back({Folded(r.name), r.name});
  return forms;
}

// What a record writes of the lines after the name: its street lines, its
// locality as an address line joins city, region and postal code (in the
// orders the countries write them), its country, phones, e-mail and web
// addresses (the item text writes a web address without its "https://"),
// and the lines of its notes.
std::vector<Written> LineForms(const Record& r) {
  std::vector<Written> forms;
  auto add = [&](const std::string& text, std::string_view as) {
    if (!text.empty()) forms.push_back({Folded(as), text});
  };
  auto joined = [](std::initializer_list<const std::string*> parts) {
    std::string line;
    for (const std::string* part : parts) {
      if (!part->empty()) line += (line.empty() ? "" : " ") + *part;
    }
    return line;
  };
  for (const auto& s : r.street) add(s, s);
  for (const std::string& l :
       {joined({&r.city, &r.region, &r.postcode}), joined({&r.city, &r.region}),
        joined({&r.postcode, &r.city, &r.region}), r.city, r.postcode, r.country}) {
    add(l, l);
  }
  for (const auto& p : r.phones) add(p, p);
  for (const auto& e : r.emails) add(e, e);
  for (const auto& w : r.webs) {
    std::string_view bare = w;
    for (std::string_view scheme : {"https://", "http://", "HTTPS://", "HTTP://"}) {
      if (bare.starts_with(scheme)) bare.remove_prefix(scheme.size());
    }
    if (bare.ends_with('/') && bare.find('/') == bare.size() - 1) bare.remove_suffix(1);
    add(w, bare);
  }
  for (const auto& n : r.notes) add(n, n);
  return forms;
}

// The text of `line` (shown) as `forms` write it, or the line itself; a
// form taken is not taken again.
std::string AsWritten(const std::string& line, std::vector<Written>& forms) {
  const std::string folded = Folded(line);
  if (folded.empty()) return line;
  for (auto& f : forms) {
    if (!f.text.empty() && f.folded == folded) return std::exchange(f.text, "");
  }
  return line;
}

// An entry's name as the book sets it: as its record writes it where it
// has one that holds the name, else as the item text shows it.
std::string PrintedName(const ExportedItem& it) {
  const std::string shown = Shown(it.name);
  if (!it.record) return shown;
  std::vector<Written> forms = NameForms(*it.record);
  return AsWritten(shown, forms);
}

// The display lines as the book sets them (UTF-8): each line that the
// item's record holds too, the same but for accents and capitals, as the
// record writes it; the others as the item box shows them.
std::vector<std::string> PrintedLines(const ExportedItem& it, std::vector<std::string> lines) {
  std::vector<Written> names, rest;
  if (it.record) names = NameForms(*it.record), rest = LineForms(*it.record);
  for (size_t i = 0; i < lines.size(); ++i) {
    lines[i] = Shown(lines[i]);
    if (it.record) lines[i] = AsWritten(lines[i], i == 0 ? names : rest);
  }
  return lines;
}

// The display lines as the item box shows them (as the record writes
// them, PrintedLines), the empty ones at the end left out; the first in
// bold (the name). An empty line inside stands as a gap of less than a
// line, so that the gap between entries stays the wider one.
Block EntryBlock(const ExportedItem& it, const Geometry& g, int entry) {
  std::vector<std::string> lines = it.lines;
  while (!lines.empty() && lines.back().find_first_not_of(' ') == std::string::npos) {
    lines.pop_back();
  }
  if (lines.empty()) lines.push_back(it.name);
  lines = PrintedLines(it, std::move(lines));
  Block b;
  b.size = g.entry_size;
  b.hang = g.entry_size * 1.2;
  b.space_before = g.entry_size * 0.9;
  b.entry = entry;
  b.key = PrintedName(it);
  for (size_t i = 0; i < lines.size(); ++i) {
    if (i) b.text += '\n';
    const std::string& line = lines[i];
    const auto at = static_cast<unsigned>(b.text.size());
    if (line.find_first_not_of(' ') == std::string::npos && i > 0) {
      b.text += ' ';
      b.spans.push_back({at, at + 1, Face::kRegular, g.entry_size * 0.4});
      continue;
    }
    if (i == 0) b.spans.push_back({at, at + static_cast<unsigned>(line.size()), Face::kBold});
    b.text += line;
  }
  return b;
}

// The letter a name is filed under in name order: A to Z, "0–9", or ""
// for a name that begins otherwise (it stays under the heading before it).
std::string Letter(std::string_view name) {
  if (name.empty()) return "";
  const char c = name[0];
  if (c >= 'A' && c <= 'Z') return std::string(1, c);
  if (c >= 'a' && c <= 'z') return std::string(1, static_cast<char>(c - 'a' + 'A'));
  if (c >= '0' && c <= '9') return "0\u20139";
  return "";
}

std::string StateTitle(const std::string& code) {
  const std::string_view full = StateName(code);
  return full.empty() ? Shown(code) : std::string(full) + " (" + Shown(code) + ")";
}

// Where an item stands in the geography table: the row of its SCF or its
// country; items without an address after every row.
std::map<std::pair<std::string, std::string>, size_t> GeoRanks(const TablesView& tables) {
  std::map<std::pair<std::string, std::string>, size_t> rank;
  std::string state;
  for (size_t i = 0; i < tables.geo.size(); ++i) {
    const std::string code(tables.geo[i].code);
    if (code.size() == 2) {
      state = code;
    } else if (code.size() == 3) {
      rank.emplace(std::make_pair(state, code), i);
    } else if (code != ".") {
      rank.emplace(std::make_pair(std::string(), code), i);
    }
  }
  return rank;
}

std::pair<std::string, std::string> GeoKey(const ExportedItem& it) {
  if (it.where.kind == Location::kUs) return {it.where.state, it.scf};
  if (it.where.kind == Location::kCountry) return {"", it.where.country};
  return {"", "."};
}

struct Book {
  std::vector<const ExportedItem*> order;  // the entries in book order
  std::vector<std::vector<int>> pages;     // of each entry (book order)
};

std::string Count(size_t n, const char* one, const char* many) {
  return std::to_string(n) + " " + (n == 1 ? one : many);
}

}  // namespace

std::string PageList(std::vector<int> pages) {
  std::sort(pages.begin(), pages.end());
  pages.erase(std::unique(pages.begin(), pages.end()), pages.end());
  std::string out;
  for (size_t i = 0; i < pages.size();) {
    size_t j = i;
    while (j + 1 < pages.size() && pages[j + 1] == pages[j] + 1) ++j;
    if (!out.empty()) out += ", ";
    out += std::to_string(pages[i]);
    // No line ends inside a range: word joiners around its dash.
    if (j > i) out += "\u2060\u2013\u2060" + std::to_string(pages[j]);
    i = j + 1;
  }
  return out;
}

Paper DefaultPaper() {
  std::ifstream in("/etc/papersize");
  std::string line;
  while (std::getline(in, line)) {
    const auto b = line.find_first_not_of(" \t");
    if (b == std::string::npos || line[b] == '#') continue;
    std::string word = line.substr(b, line.find_first_of(" \t\r", b) - b);
    for (char& c : word) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (word == "letter") return Paper::kLetter;
    if (word == "a5") return Paper::kA5;
    break;
  }
  return Paper::kA4;
}

namespace {

// The title page: the start screen's title, the edition's date and size,
// and its credit line at the foot.
BookPart TitlePage(const TablesView& tables, const EditionWords& words, size_t entries) {
  BookPart title;
  title.folio = false;
  title.balance = false;
  // The start screen's title lines, each as one line of the title.
  Block space;
  space.text = " ";
  space.size = 80;
  title.blocks.push_back(space);
  for (const auto& l : TitleOf(words)) {
    if (l.find_first_not_of(' ') == std::string::npos) continue;
    std::string t = Shown(l);
    t.erase(0, t.find_first_not_of(' '));
    Block b = Paragraph(t, 22, Face::kBold);
    b.align = PANGO_ALIGN_CENTER;
    b.space_after = 6;
    title.blocks.push_back(b);
  }
  Block date = Paragraph("Edition of " + Shown(tables.creation_date), 12, Face::kItalic);
  date.align = PANGO_ALIGN_CENTER;
  date.space_before = 30;
  date.space_after = 6;
  title.blocks.push_back(date);
  Block count = Paragraph(Count(entries, "entry", "entries"), 11);
  count.align = PANGO_ALIGN_CENTER;
  title.blocks.push_back(count);
  // The edition's own credit line at the foot. The stock one is the
  // start screen's, advice on a terminal's keys: no line of a book.
  if (words.credit) {
    std::string credit = Shown(*words.credit);
    credit.erase(0, credit.find_first_not_of(' '));
    while (!credit.empty() && credit.back() == ' ') credit.pop_back();
    title.foot = credit;
  }
  return title;
}

// The publisher's pages as the help menu shows them: their rows and
// columns kept, in a fixed-width face of a size that fits 79 columns.
BookPart PublisherPart(const TablesView& tables, const EditionWords& words) {
  BookPart pub;
  pub.title = "About this directory";
  pub.balance = false;
  for (int p = 0; p < kPublisherPages; ++p) {
    std::vector<std::string> rows =
        PageOf(words, static_cast<PublisherPage>(p), "VDB", tables.creation_date);
    while (!rows.empty() && rows.back().find_first_not_of(' ') == std::string::npos) {
      rows.pop_back();
    }
    while (!rows.empty() && rows.front().find_first_not_of(' ') == std::string::npos) {
      rows.erase(rows.begin());
    }
    if (rows.empty()) continue;
    pub.blocks.push_back(Heading(std::string(kPageTitles[p]), 11, 14));
    Block b;
    b.face = Face::kMono;
    b.size = 0;  // set by the caller from the width
    b.space_after = 6;
    for (size_t r = 0; r < rows.size(); ++r) {
      if (r) b.text += '\n';
      b.text += Shown(rows[r]);
    }
    pub.blocks.push_back(b);
  }
  return pub;
}

// How to use the book, with the pages its parts begin on.
BookPart HowToUsePart(const TablesView& tables, const BookOptions& options, const BookFacts& at,
                      size_t entries) {
  BookPart how;
  how.title = "How to use this directory";
  how.balance = false;
  const double s = 10;
  const bool by_place = options.order == BookOrder::kPlace;
  how.blocks.push_back(Paragraph(
      std::string("The ") + Count(entries, "entry", "entries") + " of this edition " +
          (entries == 1 ? "begins" : "begin") + " on page " + std::to_string(at.entries_page) +
          (by_place ? ", ordered by place: by state, by ZIP area (SCF, the first three digits of "
                      "the ZIP code) and by name; then the entries of other countries, then "
                      "those without an address."
                    : ", in alphabetical order of their names.") +
          " The head of each page gives the first and the last name on it.",
      s));
  how.blocks.push_back(Paragraph(
      "Each entry shows the lines the directory holds for it: the name in bold, then its "
      "address, telephone numbers and whatever else it gives, line for line as the "
      "directory's own screen shows them. A line too long for the column goes on indented "
      "below.",
      s));
  if (at.subject_page) {
    how.blocks.push_back(
        Pair("Subject index, page " + std::to_string(at.subject_page) + ". ",
             "Every subject keyword of the directory in alphabetical order, with the pages of "
             "the entries filed under it: \u201cFOOD 3, 7, 12\u201313\u201d means pages 3, 7, "
             "12 and 13.",
             s));
    how.blocks.back().space_after = 6;
  }
  if (at.place_page) {
    how.blocks.push_back(Pair("Place index, page " + std::to_string(at.place_page) + ". ",
                              "Each state with the pages of its entries, and below it its ZIP "
                              "areas (SCFs); then the other countries, and the entries without "
                              "an address.",
                              s));
    how.blocks.back().space_after = 6;
  }
  if (at.name_index_page) {
    how.blocks.push_back(Pair("Name index, page " + std::to_string(at.name_index_page) + ". ",
                              "Every name in alphabetical order with the page of its entry.", s));
    how.blocks.back().space_after = 6;
  }
  how.blocks.push_back(Paragraph(
      "This edition was created " + Shown(tables.creation_date) +
          ". On a screen, the same "
          "directory is walked by name, by keyword and by place with the volantis program.",
      s));
  return how;
}

// The front matter: the title page, the publisher's pages, and how to use
// the book with the pages its parts begin on.
std::vector<BookPart> FrontMatter(const TablesView& tables, const EditionWords& words,
                                  const BookOptions& options, const BookFacts& at, size_t entries) {
  std::vector<BookPart> parts;
  parts.push_back(TitlePage(tables, words, entries));
  parts.push_back(PublisherPart(tables, words));
  parts.push_back(HowToUsePart(tables, options, at, entries));
  return parts;
}

// The entries part, and the book order of the items.
BookPart EntriesPart(const std::vector<ExportedItem>& items, const TablesView& tables,
                     const BookOptions& options, const Geometry& g, Book& book) {
  book.order.clear();
  for (const auto& it : items) book.order.push_back(&it);
  auto by_name = [](const ExportedItem* a, const ExportedItem* b) {
    return a->name_number < b->name_number;
  };
  if (options.order == BookOrder::kPlace) {
    const auto rank = GeoRanks(tables);
    auto rank_of = [&](const ExportedItem* it) {
      const auto r = rank.find(GeoKey(*it));
      return r == rank.end() ? tables.geo.size() : r->second;
    };
    std::stable_sort(book.order.begin(), book.order.end(), [&](auto* a, auto* b) {
      const size_t ra = rank_of(a), rb = rank_of(b);
      return ra != rb ? ra < rb : by_name(a, b);
    });
  } else {
    std::stable_sort(book.order.begin(), book.order.end(), by_name);
  }
  BookPart part;
  part.title = options.order == BookOrder::kPlace ? "Entries by place" : "Entries";
  part.head = options.order == BookOrder::kPlace ? "Entries by place" : "Entries";
  part.columns = g.columns;
  std::string letter, state, scf, country;
  bool none = false;
  for (size_t e = 0; e < book.order.size(); ++e) {
    const ExportedItem& it = *book.order[e];
    if (options.order == BookOrder::kName) {
      const std::string l = Letter(it.name);
      if (!l.empty() && l != letter) {
        letter = l;
        part.blocks.push_back(Heading(l, 12, 10));
      }
    } else if (it.where.kind == Location::kUs) {
      if (it.where.state != state) {
        state = it.where.state;
        scf.clear();
        part.blocks.push_back(Heading(StateTitle(state), 11, 12));
      }
      if (it.scf != scf) {
        scf = it.scf;
        part.blocks.push_back(Heading("SCF " + Shown(scf), 9, 6));
      }
    } else if (it.where.kind == Location::kCountry) {
      if (it.where.country != country) {
        country = it.where.country;
        state.clear();
        part.blocks.push_back(Heading(Shown(country), 11, 12));
      }
    } else if (!none) {
      none = true;
      part.blocks.push_back(Heading("Without an address", 11, 12));
    }
    part.blocks.push_back(EntryBlock(it, g, static_cast<int>(e)));
    if (options.order == BookOrder::kPlace) {
      part.blocks.back().place = it.where.kind == Location::kUs        ? StateTitle(state)
                                 : it.where.kind == Location::kCountry ? Shown(country)
                                                                       : "Without an address";
    }
  }
  return part;
}

Block IndexEntry(const std::string& what, const std::vector<int>& pages, double size, double indent,
                 bool bold) {
  Block b;
  b.text = what + "\u2003" + PageList(pages);
  if (bold) b.spans.push_back({0, static_cast<unsigned>(what.size()), Face::kBold});
  b.size = size;
  b.hang = size * 1.5;
  b.indent = indent;
  b.space_after = size * 0.2;
  b.key = what;
  return b;
}

// The pages of each item (by its item number).
using ItemPages = std::map<int, std::vector<int>>;

// The pages of `items` one after the other.
std::vector<int> PagesOf(const ItemPages& of_item, const std::vector<const ExportedItem*>& items) {
  std::vector<int> p;
  for (const auto* it : items) {
    const auto& q = of_item.at(it->item);
    p.insert(p.end(), q.begin(), q.end());
  }
  return p;
}

// An index, empty: its title, heading and columns.
BookPart IndexPart(const char* title, const Geometry& g) {
  BookPart part;
  part.title = title;
  part.head = title;
  part.columns = g.columns;
  return part;
}

// Every keyword of the directory with the pages of its entries, under
// the letters they begin with.
BookPart SubjectIndex(const TablesView& tables, const Geometry& g, const Book& book,
                      const ItemPages& of_item) {
  const double size = g.entry_size;
  BookPart subjects = IndexPart("Subject index", g);
  std::map<std::string, std::vector<const ExportedItem*>> by_keyword;
  for (const auto* it : book.order) {
    for (const auto& k : it->keywords) by_keyword[k].push_back(it);
  }
  std::string letter;
  for (const auto& row : tables.keywords) {
    const auto found = by_keyword.find(std::string(row.keyword));
    if (found == by_keyword.end()) continue;
    const std::string l = Letter(row.keyword);
    if (!l.empty() && l != letter) {
      letter = l;
      subjects.blocks.push_back(Heading(l, 11, 8));
    }
    subjects.blocks.push_back(
        IndexEntry(Shown(row.keyword), PagesOf(of_item, found->second), size, 0, false));
    by_keyword.erase(found);
  }
  return subjects;
}

// Each state with its pages and its SCFs', then the other countries and
// the entries without an address.
BookPart PlaceIndex(const TablesView& tables, const Geometry& g, const Book& book,
                    const ItemPages& of_item) {
  const double size = g.entry_size;
  BookPart places = IndexPart("Place index", g);
  std::map<std::pair<std::string, std::string>, std::vector<const ExportedItem*>> at;
  std::map<std::string, std::vector<const ExportedItem*>> in_state;
  for (const auto* it : book.order) {
    at[GeoKey(*it)].push_back(it);
    if (it->where.kind == Location::kUs) in_state[it->where.state].push_back(it);
  }
  std::string state;
  bool countries = false;
  for (const auto& row : tables.geo) {
    const std::string code(row.code);
    if (code.size() == 2) {
      state = code;
      const auto s = in_state.find(code);
      if (s == in_state.end()) continue;
      Block b = IndexEntry(StateTitle(code), PagesOf(of_item, s->second), size, 0, true);
      b.space_before = size * 0.5;
      b.keep_with_next = true;  // with its first SCF
      places.blocks.push_back(b);
    } else if (code.size() == 3) {
      const auto s = at.find({state, code});
      if (s == at.end()) continue;
      places.blocks.push_back(
          IndexEntry("SCF " + Shown(code), PagesOf(of_item, s->second), size, size * 1.5, false));
      places.blocks.back().key.clear();  // the running heads name states, not SCFs
    } else if (code != ".") {
      const auto s = at.find({"", code});
      if (s == at.end()) continue;
      if (!countries) {
        countries = true;
        places.blocks.push_back(Heading("Other countries", size + 1.5, size));
      }
      places.blocks.push_back(IndexEntry(Shown(code), PagesOf(of_item, s->second), size, 0, true));
    }
  }
  if (const auto s = at.find({"", "."}); s != at.end()) {
    Block b = IndexEntry("Without an address", PagesOf(of_item, s->second), size, 0, true);
    b.space_before = size;
    places.blocks.push_back(b);
  }
  return places;
}

// Every name in alphabetical order with the page of its entry.
BookPart NameIndex(const Geometry& g, const Book& book, const ItemPages& of_item) {
  const double size = g.entry_size;
  BookPart names = IndexPart("Name index", g);
  std::vector<const ExportedItem*> sorted = book.order;
  std::stable_sort(sorted.begin(), sorted.end(),
                   [](auto* a, auto* b) { return a->name_number < b->name_number; });
  for (const auto* it : sorted) {
    names.blocks.push_back(IndexEntry(PrintedName(*it), of_item.at(it->item), size, 0, false));
  }
  return names;
}

std::vector<BookPart> Indexes(const TablesView& tables, const BookOptions& options,
                              const Geometry& g, const Book& book) {
  std::vector<BookPart> parts;
  ItemPages of_item;
  for (size_t e = 0; e < book.order.size(); ++e) of_item[book.order[e]->item] = book.pages[e];
  BookPart subjects = SubjectIndex(tables, g, book, of_item);
  if (!subjects.blocks.empty()) parts.push_back(std::move(subjects));
  BookPart places = PlaceIndex(tables, g, book, of_item);
  if (!places.blocks.empty()) parts.push_back(std::move(places));
  if (options.order == BookOrder::kPlace) {
    BookPart names = NameIndex(g, book, of_item);
    if (!names.blocks.empty()) parts.push_back(std::move(names));
  }
  return parts;
}

// Every part laid out from the first page on; the pages where entries and
// the indexes begin in `facts`.
std::vector<PageOut> LayOut(Typesetter& ts, std::vector<BookPart>& parts) {
  std::vector<PageOut> pages;
  for (auto& p : parts) Fill(ts, p, pages);
  return pages;
}

int FirstPageOf(const std::vector<PageOut>& pages, const std::string& title) {
  for (size_t i = 0; i < pages.size(); ++i) {
    if (pages[i].first_of_part && pages[i].part->title == title) return static_cast<int>(i) + 1;
  }
  return 0;
}

// The book's title for its metadata: the start screen's title lines on one
// line.
std::string BookTitle(const EditionWords& words) {
  std::string title;
  for (const auto& l : TitleOf(words)) {
    std::string t = Shown(l);
    t.erase(0, t.find_first_not_of(' '));
    while (!t.empty() && t.back() == ' ') t.pop_back();
    if (!t.empty()) title += (title.empty() ? "" : " ") + t;
  }
  return title;
}

// The pages (from 1) each of the `count` entries stands on in `pages`.
std::vector<std::vector<int>> EntryPages(const std::vector<PageOut>& pages, size_t count) {
  std::vector<std::vector<int>> placed(count);
  for (size_t i = 0; i < pages.size(); ++i) {
    for (const auto& p : pages[i].placed) {
      if (p.block->entry < 0) continue;
      auto& list = placed[static_cast<size_t>(p.block->entry)];
      if (list.empty() || list.back() != static_cast<int>(i) + 1) {
        list.push_back(static_cast<int>(i) + 1);
      }
    }
  }
  return placed;
}

// The pages the entries and the indexes begin on, after `front_count`
// pages of front matter.
BookFacts PartPages(const std::vector<PageOut>& pages, int front_count) {
  BookFacts now;
  now.entries_page = front_count + 1;
  now.subject_page = FirstPageOf(pages, "Subject index");
  now.place_page = FirstPageOf(pages, "Place index");
  now.name_index_page = FirstPageOf(pages, "Name index");
  return now;
}

// The front matter, the publisher's pages in the fixed-width size that
// fits their 79 columns across the page.
std::vector<BookPart> FrontMatterFor(const Geometry& g, const TablesView& tables,
                                     const EditionWords& words, const BookOptions& options,
                                     const BookFacts& at, size_t entries) {
  std::vector<BookPart> front = FrontMatter(tables, words, options, at, entries);
  const double mono = std::min(9.5, g.TextWidth() / (kPageWidth * kMonoAdvance) - 0.05);
  for (auto& b : front[1].blocks) {
    if (b.face == Face::kMono) b.size = mono;
  }
  return front;
}

// Every page drawn, and the outline of where the parts begin.
void DrawBook(Typesetter& ts, const std::vector<PageOut>& pages, const BookFacts& at) {
  for (size_t i = 0; i < pages.size(); ++i) {
    DrawPage(ts, pages[i], static_cast<int>(i) + 1, pages[i].part->folio);
    ts.ShowPage();
  }
  const std::pair<const char*, int> outline[] = {
      {"Title page", 1},
      {"How to use this directory", FirstPageOf(pages, "How to use this directory")},
      {"Entries", at.entries_page},
      {"Subject index", at.subject_page},
      {"Place index", at.place_page},
      {"Name index", at.name_index_page}};
  for (const auto& [name, page] : outline) {
    if (page > 0) ts.Outline(name, page);
  }
}

}  // namespace

bool MakeBook(const std::vector<ExportedItem>& items, const TablesView& tables,
              const BookOptions& options, std::string& pdf, BookFacts& facts, std::string& error) {
  const Geometry g = GeometryOf(options.paper);
  const EditionWords words = WordsOf(tables.words);
  pdf.clear();
  Typesetter ts(g, pdf);
  if (std::string why = ts.MissingFont(); !why.empty()) {
    error = "cannot set the book: " + why;
    return false;
  }
  ts.SetMetadata(BookTitle(words));

  // The front matter comes first, but it names the pages where the parts
  // after it begin: laid out once with every part there to count its
  // pages, then with those numbers (their digits can take it onto one more
  // page; then once more).
  Book book;
  BookPart entries = EntriesPart(items, tables, options, g, book);
  Measure(ts, entries);
  BookFacts at;
  at.subject_page = at.place_page = 99999;
  at.name_index_page = options.order == BookOrder::kPlace ? 99999 : 0;
  std::vector<BookPart> parts;
  std::vector<PageOut> pages;
  for (int round = 0; round < 3; ++round) {
    std::vector<BookPart> front = FrontMatterFor(g, tables, words, options, at, items.size());
    std::vector<PageOut> front_pages;
    for (auto& p : front) Fill(ts, p, front_pages);
    const int front_count = static_cast<int>(front_pages.size());
    // The entries after the front matter.
    parts = std::move(front);
    parts.push_back(entries);
    pages = LayOut(ts, parts);
    book.pages = EntryPages(pages, book.order.size());
    for (auto& p : Indexes(tables, options, g, book)) parts.push_back(std::move(p));
    // Laid out again whole: the parts hold their blocks by value, and the
    // pages point into them.
    pages = LayOut(ts, parts);
    const BookFacts now = PartPages(pages, front_count);
    const bool same = now.subject_page == at.subject_page && now.place_page == at.place_page &&
                      now.name_index_page == at.name_index_page &&
                      now.entries_page == at.entries_page;
    at = now;
    if (same) break;
  }
  // Every entry's pages as the last layout set them (the index was made
  // from the layout before it; they agree when the front matter kept its
  // length, which the rounds above make sure of).
  if (EntryPages(pages, book.order.size()) != book.pages) {
    error = "cannot set the book: its front matter does not keep one length";
    return false;
  }
  DrawBook(ts, pages, at);
  if (std::string why = ts.Finish(); !why.empty()) {
    error = "cannot set the book: " + why;
    return false;
  }
  facts = at;
  facts.pages = static_cast<int>(pages.size());
  facts.entries = static_cast<int>(items.size());
  return true;
}

namespace {

// Why the book may not be written to `path`, or "": it writes only a
// regular file it may take the place of (a PDF, or nothing yet), never a
// device, a FIFO, a symbolic link (OutputFileFault) or a file of the
// edition, and never replaces a file of another kind.
std::string OutputFault(const std::string& path, const std::string& dir) {
  if (std::string why = OutputFileFault(path); !why.empty()) {
    return why.ends_with("nothing was written to it") ? why : why + "; nothing was written";
  }
  struct stat st {};
  if (::lstat(path.c_str(), &st) != 0) return "";
  const std::string shown = EscapeBytes(path);
  for (const char* ext : {".CDB", ".RP", ".KP", ".NP", ".TBL"}) {
    if (SameFile(path, InDir(dir, "VDB" + std::string(ext)))) {
      return shown + " is a file of the edition; name a new file for the book; nothing was written";
    }
  }
  std::ifstream in(path, std::ios::binary);
  char head[5] = {};
  in.read(head, 5);
  if (st.st_size > 0 && std::string_view(head, static_cast<size_t>(in.gcount())) != "%PDF-") {
    return shown +
           " exists and is not a PDF; the book replaces only a PDF: remove it or name "
           "another file; nothing was written";
  }
  return "";
}

}  // namespace

int BookHandler(const Invocation& in) {
  const std::string& dir = in.operands[0];
  const std::string& out = in.operands[1];
  BookOptions options;
  options.paper = DefaultPaper();
  if (in.Has(kOptPaper)) {
    const std::string p = in.Value(kOptPaper);
    options.paper = p == "letter" ? Paper::kLetter : p == "a5" ? Paper::kA5 : Paper::kA4;
  }
  const std::string order = in.Value(kOptOrder, "name");
  if (order != "name" && order != "place") {
    in.err << "volantis-edition: 'book' sets its entries in name or place order, not '"
           << EscapeBytes(order) << "'\nTry 'volantis-edition --help' for more information.\n";
    return 2;
  }
  options.order = order == "place" ? BookOrder::kPlace : BookOrder::kName;
  const bool to_stdout = out == "-";
  if (to_stdout && ::isatty(STDOUT_FILENO)) {
    in.err << "volantis-edition: the standard output is a terminal, and a PDF is no text for "
              "it; name a file, or send it on: 'volantis-edition book DIR - | lp'\n";
    return 1;
  }
  if (!to_stdout) {
    if (std::string why = OutputFault(out, dir); !why.empty()) {
      in.err << "volantis-edition: " << why << "\n";
      return 1;
    }
  }
  EditionTables tables;
  std::vector<ExportedItem> items;
  if (!ReadAllItems(in, dir, tables, items)) return 1;
  std::string pdf, error;
  BookFacts facts;
  if (!MakeBook(items, tables.view, options, pdf, facts, error)) {
    in.err << "volantis-edition: " << error << "; nothing was written\n";
    return 1;
  }
  if (to_stdout) {
    in.out.write(pdf.data(), static_cast<std::streamsize>(pdf.size()));
    return 0;
  }
  if (!ReplaceFile(out, pdf, error)) {
    in.err << "volantis-edition: " << error << "\n";
    return 1;
  }
  const Geometry g = GeometryOf(options.paper);
  in.out << EscapeBytes(out) << ": " << Count(facts.entries, "entry", "entries") << " on "
         << Count(facts.pages, "page", "pages") << " (" << g.name << ", "
         << (options.order == BookOrder::kPlace ? "place" : "name") << " order): entries from page "
         << facts.entries_page;
  if (facts.subject_page) in.out << ", subject index page " << facts.subject_page;
  if (facts.place_page) in.out << ", place index page " << facts.place_page;
  if (facts.name_index_page) in.out << ", name index page " << facts.name_index_page;
  in.out << "\n";
  return 0;
}

}  // namespace vol::edition

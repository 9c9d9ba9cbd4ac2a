// The plain line mode: the second presenter of what the painters paint.
// It takes the same values (a menu, the item's lines, a box's text and
// count, a page's lines, a find's prompt and typed text) and writes them as
// plain lines, in the order a reader wants them, to a LineOut: no frame, no
// box drawing, no cursor addressing; the terminal's own scrolling keeps
// what went before.
//
// What a key paints is collected and written when the next key is waited
// for: the menu (once on entering a mode, again when it is painted again),
// then the item's lines, then the NAME, KEYWORD and GEO boxes that were
// painted ("Name: ...", "Keyword: ALCOHOL, 12 items", "Geo: MA, 19 items").
// When the whole screen is painted again (after a page) a box is written
// only where it shows something other than what was last written for it.
// Last comes the status line's: the position where it is not the one last
// written, and what the key did where it says something ("Item 8 of 316",
// "Names: 120 of 316   No name begins with LOBSTER; the nearest is shown").
#pragma once
#include <array>
#include <optional>
#include <string>
#include <vector>

#include "base/view.h"

namespace vol {

class PlainView final : public View {
 public:
  explicit PlainView(LineOut& out) : out_(out) {}

  void Frame() override { redraw_ = true; }
  void Menu(std::string_view title, std::span<const std::string> lines) override;
  void ItemLines(std::span<const std::string> lines) override;
  void Box(BoxKind box, std::string_view text, std::optional<int> count) override;
  void Page() override;
  void PageLine(int row, std::string_view text) override;
  void Prompt(std::string_view text) override;
  void FindPrompt(std::string_view text) override;
  void Typed(std::string_view text) override;
  void LineDone() override;
  void Status(std::string_view position, std::string_view note) override;
  void Flush() override;

 private:
  void Line(std::string_view text);

  LineOut& out_;
  bool redraw_ = false;
  std::optional<std::vector<std::string>> menu_;  // title, then the lines
  std::optional<std::vector<std::string>> item_;
  std::array<std::optional<std::string>, 3> box_;  // by BoxKind, as written
  // What was last written for the item and each box.
  std::vector<std::string> last_item_;
  std::array<std::string, 3> last_box_;
  std::string status_;         // the status line to write, or ""
  std::string last_position_;  // the position last written
  int page_row_ = 0;           // the row of the page's last line written; 0: no page
  size_t typed_ = 0;           // characters of the find's text written
};

}  // namespace vol

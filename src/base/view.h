// What the screens show, as the values the painters take, for a presenter
// that is not the console's grid: the plain line mode, which writes lines
// in the terminal's own scrolling for screen readers and braille displays.
// The painters (src/screen) paint the grid and hand the same values to the
// console's view when it has one; the modes are the same code either way.
#pragma once
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace vol {

// The boxes below the ITEM box.
enum class BoxKind { kName, kKeyword, kGeo };

class View {
 public:
  virtual ~View() = default;
  // The whole screen is painted again (its frame, then every box).
  virtual void Frame() {}
  // A menu: what it is the menu of, then its lines (F1 first).
  virtual void Menu(std::string_view title, std::span<const std::string> lines) = 0;
  // The item box's lines, whole (the box shows what fits).
  virtual void ItemLines(std::span<const std::string> lines) = 0;
  // A box's text and, where it shows one, its count.
  virtual void Box(BoxKind box, std::string_view text, std::optional<int> count) = 0;
  // A page begins (the screen is cleared for it), then its lines in order.
  virtual void Page() = 0;
  virtual void PageLine(int row, std::string_view text) = 0;
  // A line that asks for a key ("Press any key to continue...").
  virtual void Prompt(std::string_view text) = 0;
  // A find asks for its text; then the text as it stands after each key
  // typed, and the end of the line.
  virtual void FindPrompt(std::string_view text) = 0;
  virtual void Typed(std::string_view text) = 0;
  virtual void LineDone() = 0;
  // The status line of a mode after a key: where the reader is, and what
  // the key did there ("" when it did nothing to say).
  virtual void Status(std::string_view /*position*/, std::string_view /*note*/) {}
  // Everything so far goes out: a key is about to be waited for.
  virtual void Flush() = 0;
};

// Where a view's lines go: text in the edition's code page, made into the
// terminal's characters by the terminal layer.
class LineOut {
 public:
  virtual ~LineOut() = default;
  // Text without an end of line.
  virtual void Text(std::string_view cp437) = 0;
  // Ends the line.
  virtual void EndLine() = 0;
  // Takes back the last n characters of the line (a key that removes typed text).
  virtual void TakeBack(int n) = 0;
};

}  // namespace vol

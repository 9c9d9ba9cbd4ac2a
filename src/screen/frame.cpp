/*
 * Draws double-line boxes from code page 437 characters and builds the main screen from them:
 * DrawFrame clears the screen, tells the view and then calls DrawBox for the outer box and the
 * four inner ones.
 */
#include "screen/frame.h"

#include <string>

namespace vol {
namespace {
constexpr char kTopLeft = static_cast<char>(201);
constexpr char kTopRight = static_cast<char>(187);
constexpr char kBottomLeft = static_cast<char>(200);
constexpr char kBottomRight = static_cast<char>(188);
constexpr char kHorizontal = static_cast<char>(205);
constexpr char kVertical = static_cast<char>(186);
}  // namespace

void DrawBox(Console& c, int top, int left, int bottom, int right) {
  // Besides keeping the box on the 80 by 25 screen, this makes right - left - 1 at least 0, so the
  // casts to size_t below can't wrap to a huge length.
  if (top < 1 || top > 25 || left < 1 || left > 80 || bottom <= top || bottom > 25 ||
      right <= left || right > 80) {
    return;
  }
  const std::string edge(static_cast<size_t>(right - left - 1), kHorizontal);
  c.MoveCursor(top, left);
  c.WriteText(std::string(1, kTopLeft) + edge + kTopRight);
  const std::string inner(static_cast<size_t>(right - left - 1), ' ');
  for (int r = top + 1; r <= bottom - 1; ++r) {
    c.MoveCursor(r, left);
    c.WriteText(std::string(1, kVertical) + inner);
    c.MoveCursor(r, right);
    c.WriteText(std::string(1, kVertical));
  }
  c.MoveCursor(bottom, left);
  c.WriteText(std::string(1, kBottomLeft) + edge + kBottomRight);
}

void DrawFrame(Console& con) {
  con.ClearScreen();
  if (View* v = con.view()) v->Frame();
  // The outer box goes first: DrawBox blanks the interior, so drawn later it would wipe the inner
  // boxes.
  DrawBox(con, 1, 1, 25, 80);
  DrawBox(con, 2, 31, 14, 78);
  DrawBox(con, 15, 31, 17, 78);
  DrawBox(con, 18, 31, 20, 78);
  DrawBox(con, 21, 31, 23, 78);
}

}  // namespace vol

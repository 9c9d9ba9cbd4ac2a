// The palette: every colour the screen is painted in, by the PC's colour
// numbers. A cell's foreground is 0-15 (8 and up the bright colours), plus
// kBlink for blinking; its background 0-7. The terminal layer maps these
// numbers to the terminal's own (term/output.h).
#pragma once

namespace vol {

enum PcColour : int {
  kBlack = 0,
  kBlue = 1,
  kGreen = 2,
  kCyan = 3,
  kRed = 4,
  kMagenta = 5,
  kBrown = 6,
  kLightGrey = 7,
};
constexpr int kBright = 8;
constexpr int kBlink = 16;

// The screen's text and what stands out on it: blinking bright green.
constexpr int kNormalFg = kGreen;
constexpr int kNormalBg = kBlack;
constexpr int kHighlightFg = kBlink + kBright + kGreen;
// A cell before anything is painted on it, as the PC's screen starts.
constexpr int kInitialFg = kLightGrey;
constexpr int kInitialBg = kBlack;

}  // namespace vol

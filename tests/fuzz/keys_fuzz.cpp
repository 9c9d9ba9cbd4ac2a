// Fuzz target: the key decoder over raw terminal bytes.
//
// Input: one byte of settings (bit 0: rxvt family, bit 1: not UTF-8, bit 2:
// the high bytes read as Latin-1 when not UTF-8, bit 3: a line is being read,
// where Esc is a key of its own, bit 4: mouse reports in the older form are
// read), one byte giving the size of
// the pieces the bytes arrive in (0: all at once), then the bytes.
//
// Findings: a sanitizer report; a key code that is not one character (NUL
// excepted) or NUL and a scan code; a mouse report with a key code or a
// negative position; bytes still pending after Flush(); and a
// different result when the same bytes arrive in pieces instead of all at
// once.
//
// Not compared in pieces: input holding an escape sequence whose parameters
// run past the decoder's 32-byte limit. Arriving in pieces, such a sequence
// is dropped at the limit and its tail decodes as typed keys; all at once it
// is one sequence. (Reported; the decoder is not this target's to change.)
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "term/keys.h"

namespace {

using vol::term::KeyDecoder;
using vol::term::KeyEvent;

[[noreturn]] void Finding(const std::string& what) {
  std::fprintf(stderr, "keys_fuzz: %s\n", what.c_str());
  std::abort();
}

std::vector<KeyEvent> Decode(std::string_view bytes, size_t piece, uint8_t settings) {
  KeyDecoder d(settings & 1 ? vol::term::KeyFamily::kRxvt : vol::term::KeyFamily::kXterm,
               !(settings & 2));
  if (settings & 4) {
    std::array<char32_t, 128> high{};
    for (int i = 0; i < 128; ++i) high[i] = static_cast<char32_t>(0x80 + i);
    d.SetHighBytes(high);
  }
  d.SetLineMode(settings & 8);
  d.SetMouse(settings & 16);
  std::vector<KeyEvent> out;
  if (piece == 0) piece = bytes.size() + 1;
  for (size_t i = 0; i < bytes.size(); i += piece) d.Feed(bytes.substr(i, piece), out);
  d.Flush(out);
  if (d.Pending()) Finding("bytes pending after Flush()");
  return out;
}

// An Esc, "[" or "O", and 30 or more parameter or intermediate bytes.
bool HasOverlongSequence(std::string_view b) {
  for (size_t i = 0; i + 1 < b.size(); ++i) {
    if (b[i] != '\x1b' || (b[i + 1] != '[' && b[i + 1] != 'O')) continue;
    size_t n = 0;
    for (size_t j = i + 2; j < b.size() && b[j] >= 0x20 && b[j] <= 0x3F; ++j) ++n;
    if (n >= 30) return true;
  }
  return false;
}

void CheckEvent(const KeyEvent& e) {
  if (e.kind == KeyEvent::kRepaint) {
    if (!e.code.empty()) Finding("a repaint event with a key code");
    return;
  }
  if (e.kind == KeyEvent::kMouse) {
    if (!e.code.empty()) Finding("a mouse report with a key code");
    if (e.x < 0 || e.y < 0 || e.button < 0) Finding("a mouse report at a negative place");
    return;
  }
  if (e.kind != KeyEvent::kKey) Finding("an event of no kind");
  if (e.code.size() == 2 && e.code[0] == '\0') return;  // NUL and a scan code
  if (e.code.size() != 1) Finding("a key code of " + std::to_string(e.code.size()) + " bytes");
  if (e.code[0] == '\0') Finding("a lone NUL key code");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2) return 0;
  const uint8_t settings = data[0];
  const size_t piece = data[1];
  const std::string_view bytes(reinterpret_cast<const char*>(data + 2), size - 2);
  const auto whole = Decode(bytes, 0, settings);
  for (const auto& e : whole) CheckEvent(e);
  if (piece != 0 && !HasOverlongSequence(bytes)) {
    const auto pieces = Decode(bytes, piece, settings);
    if (pieces != whole) {
      Finding("the bytes decode differently in pieces of " + std::to_string(piece) +
              " than all at once (" + std::to_string(pieces.size()) + " keys against " +
              std::to_string(whole.size()) + ")");
    }
  }
  return 0;
}

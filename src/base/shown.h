// Quoting in messages, so that nothing quoted acts on the terminal the
// message is read on. Two escapers, by what is quoted:
//   EscapeBytes  (here) bytes of no known encoding: a command line, a path,
//                a key list, an environment variable, an edition's code
//                page 437 bytes;
//   EscapeUtf8   (tools/edition/chars.h) text that is UTF-8 by its format:
//                the lines and cells of an edition source or a spreadsheet.
//
// EscapeBytes: printable ASCII (32-126) stays; where
// the locale's characters are UTF-8, a valid character that the locale
// counts printable stays too. Every other byte becomes \xNN: controls, C1
// controls, the marks, embeddings, overrides and isolates that reorder
// bidirectional text, and the bytes of a broken or overlong sequence.
#pragma once
#include <string>
#include <string_view>

namespace vol {

std::string EscapeBytes(std::string_view bytes);

}  // namespace vol

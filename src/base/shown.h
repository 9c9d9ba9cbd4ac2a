// Bytes from outside (a command line, a path, a key list, an environment
// variable) as they may be shown in a message, so that nothing in a message
// acts on the terminal it is read on. Printable ASCII (32-126) stays; where
// the locale's characters are UTF-8, a valid character that the locale
// counts printable stays too. Every other byte becomes \xNN: controls, C1
// controls, the marks, embeddings, overrides and isolates that reorder
// bidirectional text, and the bytes of a broken or overlong sequence.
#pragma once
#include <string>
#include <string_view>

namespace vol {

std::string Shown(std::string_view s);

}  // namespace vol

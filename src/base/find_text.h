// The text of a find as the find entry cleans what is typed: letters to
// capitals, blanks trimmed. The browser's finds and the edition tool's
// query fold their texts with these.
#pragma once
#include <string>

namespace vol {

// Upper-cases a-z and the seven code page 437 letters with capitals.
std::string UpperCase(std::string text);
// Removes leading and trailing blanks (code 32 only).
std::string TrimBlanks(const std::string& text);
// Both: what a find searches for when `text` is typed.
inline std::string FindText(const std::string& text) { return TrimBlanks(UpperCase(text)); }

}  // namespace vol

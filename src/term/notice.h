// The notice shown instead of the screen on a terminal too small for it.
#pragma once
#include <string>
#include <vector>

namespace vol::term {

// The notice for a terminal of rows x cols, as at most `rows` lines of at
// most `cols` characters: the words wrapped into lines of even length, none
// beginning or ending with a blank, and never one word alone on the last
// line. Where the full text does not fit, a shorter one that does; on a
// terminal too narrow for any (under 5 columns) nothing.
std::vector<std::string> NoticeLines(int rows, int cols);
// The texts of the notice for a terminal of rows x cols, the full one
// first, then each shorter one.
std::vector<std::string> NoticeTexts(int rows, int cols);

}  // namespace vol::term

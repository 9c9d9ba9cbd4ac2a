// The bootstrap builder: volantis-edition without compiled-in tables. The
// build runs it to generate those tables from the sample edition.
#include <iostream>

#include "edition/cli.h"

int main(int argc, char** argv) {
  return vol::edition::RunTool(argc, argv, nullptr, std::cout, std::cerr);
}

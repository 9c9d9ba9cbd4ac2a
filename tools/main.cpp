// volantis-edition: builds, checks and exports editions; checks and exports
// against the tables compiled into it.
#include <iostream>

#include "edition/cli.h"

int main(int argc, char** argv) {
  auto tables = vol::edition::CompiledTables();
  return vol::edition::RunTool(argc, argv, &tables, std::cout, std::cerr);
}

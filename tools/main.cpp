// volantis-edition: builds, checks and exports editions; checks and exports
// against the tables compiled into it.
#include <iostream>

#include "edition/cli.h"
#include "tables/compiled.h"

int main(int argc, char** argv) {
  const vol::TablesView tables = vol::CompiledEdition();
  return vol::edition::RunTool(argc, argv, &tables, std::cout, std::cerr);
}

// volantis-edition: builds, checks and exports editions; checks and exports
// against the tables compiled into it.
#include <clocale>
#include <iostream>

#include "edition/cli.h"
#include "tables/compiled.h"

int main(int argc, char** argv) {
  // The locale's character set decides what a message may quote as it is
  // (base/shown.h), as in the browser; nothing else here reads the locale.
  std::setlocale(LC_CTYPE, "");
  const vol::TablesView tables = vol::CompiledEdition();
  return vol::edition::RunTool(argc, argv, &tables, std::cout, std::cerr);
}

// Makes the bash completion of volantis-edition from its template, the
// words filled in from the tool's tables: completion_main TEMPLATE OUT.
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>

#include "edition/cli.h"

int main(int argc, char** argv) {
  if (argc != 3) {
    std::cerr << "usage: " << argv[0] << " TEMPLATE OUT\n";
    return 2;
  }
  std::ifstream in(argv[1], std::ios::binary);
  std::stringstream tmpl;
  tmpl << in.rdbuf();
  if (!in) {
    std::cerr << argv[0] << ": cannot read " << argv[1] << "\n";
    return 1;
  }
  std::string out, error;
  if (!vol::edition::FillCompletion(tmpl.str(), out, error)) {
    std::cerr << argv[0] << ": " << argv[1] << ": " << error << "\n";
    return 1;
  }
  std::ofstream file(argv[2], std::ios::binary | std::ios::trunc);
  file << out;
  file.close();
  if (!file) {
    std::cerr << argv[0] << ": cannot write " << argv[2] << "\n";
    return 1;
  }
  return 0;
}

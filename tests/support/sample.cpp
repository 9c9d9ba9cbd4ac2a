/*
 * Hands tests two facts fixed at compile time by macros, and refuses to compile when the build
 * leaves either one undefined.
 */
#include "support/sample.h"

#ifndef VOLANTIS_EDITION_DIR
#error "VOLANTIS_EDITION_DIR must name the build's edition directory"
#endif
#ifndef VOLANTIS_EDITION_IS_SAMPLE
#error "VOLANTIS_EDITION_IS_SAMPLE must say whether the build's edition is the sample"
#endif

namespace vol::test {

std::string EditionDir() { return VOLANTIS_EDITION_DIR; }

bool SampleBuiltIn() { return VOLANTIS_EDITION_IS_SAMPLE != 0; }

}  // namespace vol::test

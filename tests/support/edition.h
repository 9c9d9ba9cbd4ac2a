// Small editions written by tests: the four database files as bytes, made
// from item texts, written into a directory, or read back from one.
//
//   vol::test::TempDir dir;
//   auto f = vol::test::MakeEdition({"ACME*1 MAIN ST", "BETA*2 HIGH RD"});
//   f.kp = vol::test::Int16Le({2, -1});       // postings of the test's tables
//   vol::test::WriteEdition(dir.path(), f);
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "support/bytes.h"
#include "support/files.h"

namespace vol::test {

// The raw contents of the four files.
struct EditionFiles {
  std::string cdb, rp, kp, np;
};

// Stores item texts uncompressed (they must hold only bytes up to 122),
// offsets from 1, and a name order that sorts the names in text order.
EditionFiles MakeEdition(const std::vector<std::string>& texts,
                         const std::vector<int16_t>& postings = {});
// Writes VDB.CDB, .RP, .KP, .NP into dir.
void WriteEdition(const std::string& dir, const EditionFiles& files);
// Writes dir/VDB.TBL: the tables of the build's edition (its VDB.TBL) made
// to describe the files in dir (a missing one as empty), as a publisher who
// made those files with those tables would ship them. For editions a test
// makes or damages on purpose to see what the reading of them does; the
// browser refuses files its tables were not made for.
void SealWithEditionTables(const std::string& dir);
// Reads dir/VDB.CDB, .RP, .KP, .NP; throws std::runtime_error naming the
// first that cannot be read.
EditionFiles ReadEdition(const std::string& dir);

}  // namespace vol::test

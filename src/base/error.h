// Every error of the running program is raised as a FatalError and ends in
// the fatal-error stop; nothing handles an error where it arises.
#pragma once
#include <string>

namespace vol {

// Error codes, shown by the fatal-error stop and documented in the README.
enum ErrorCode : int {
  kErrOpen = 10,            // a database file cannot be opened for reading
  kErrRead = 11,            // a read of a database file failed
  kErrDamaged = 12,         // a database file is not the one its tables were made for
  kErrOffsetBelowOne = 20,  // an item offset below 1
  kErrOffsetFalls = 21,     // an item offset below the one before it
  kErrItemTooLong = 22,     // a stored item text longer than 32767 bytes
  kErrLineTable = 30,       // an item text of more than 99 lines
  kErrKeywordList = 40,     // a keyword item list past 4250 entries
};

// Error locations: where the error arose. For file errors the location is
// the file (1 .CDB, 2 .RP, 3 .KP, 4 .NP); otherwise the item number or the
// keyword number concerned, as the README lists.
struct FatalError {
  int code;
  int location;
  std::string words;  // what failed, in words, for stderr
};

[[noreturn]] inline void Fail(int code, int location, std::string words) {
  throw FatalError{code, location, std::move(words)};
}

}  // namespace vol

// One run of the whole program, headless, over outside input: the four
// database files, a key script and the tables file, packed into one byte string so that a
// fuzzer can mutate all of it at once.
//
// Packed form: the bytes of VDB.CDB, VDB.RP, VDB.KP and VDB.NP, the key
// script and the bytes of VDB.TBL, separated by kSeparator. A file whose
// section is missing (fewer than four separators; no fifth for VDB.TBL)
// does not exist. The key script is read byte by byte:
//   0x00 b   the two-character key code NUL, b (function and cursor keys)
//   0x01     the next key arrives together with the one before it
//   other    the one-character key code of that byte
// Every key arrives on its own unless joined by 0x01.
#pragma once
#include <array>
#include <deque>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vol::fuzz {

inline constexpr std::string_view kSeparator = "\n~~\n";

struct ProgramInput {
  // VDB.CDB, .RP, .KP, .NP; nullopt: the file does not exist.
  std::array<std::optional<std::string>, 4> files;
  // VDB.TBL; nullopt: there is none (the compiled-in tables are used).
  std::optional<std::string> tables_file;
  // The key codes in order, and where each arrival ends: arrival i is
  // keys[arrival_ends[i - 1] .. arrival_ends[i]).
  std::vector<std::string> keys;
  std::vector<size_t> arrival_ends;

  size_t arrival_count() const { return arrival_ends.size(); }
  // Keeps the first n arrivals.
  void KeepArrivals(size_t n);
  // The keys of each arrival, as ScriptDevice::PushTogether takes them.
  std::vector<std::deque<std::string>> Arrivals() const;
};

ProgramInput ParseProgramInput(std::string_view data);
// The packed form of four existing files, a key script and, when given, VDB.TBL.
std::string PackProgramInput(const std::array<std::string, 4>& files, std::string_view keys,
                             const std::optional<std::string>& tables_file = std::nullopt);

// A key script in the packed notation from readable names: "F1".."F10",
// "Enter", "Esc", "Bksp", "Left", "Up", "Down", "Home", "End", or 'text'.
std::string KeyScript(const std::vector<std::string>& keys);

struct RunOutcome {
  bool keys_ran_out = false;  // stopped waiting for a key after the script
  int status = 0;             // RunProgram's result: 0 after F10, 1 after the fatal stop
  int code = 0;               // the fatal-error code when status is 1
  int location = 0;           // and its location
  std::string report;         // the fatal stop's lines and words
  size_t keys_left = 0;       // keys of the script not taken
  int beeps = 0;
  // Not empty when VDB.TBL was refused before the program started: the one
  // line the browser would print (status is then 1, code 0).
  std::string refused;
};

// Writes the files into `dir` (removing those that do not exist), takes the
// tables as the browser does (VDB.TBL or the compiled-in ones), runs the
// whole program there with a script device and restores the working
// directory. Only FatalError (inside RunProgram) and KeysExhausted end a run
// normally; anything else propagates to the caller.
RunOutcome RunProgramInput(const ProgramInput& in, const std::string& dir);

// The error codes that the fatal-error stop may show.
bool IsDocumentedCode(int code);

}  // namespace vol::fuzz

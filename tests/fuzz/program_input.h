// One run of the whole program, headless, over outside input: the four
// database files and a key script, packed into one byte string so that a
// fuzzer can mutate all of it at once.
//
// Packed form: the bytes of VDB.CDB, VDB.RP, VDB.KP and VDB.NP and then the
// key script, separated by kSeparator. A file whose section is missing (fewer
// than four separators) does not exist. The key script is read byte by byte:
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
// The packed form of four existing files and a key script.
std::string PackProgramInput(const std::array<std::string, 4>& files, std::string_view keys);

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
};

// Writes the files into `dir` (removing those that do not exist), runs the
// whole program there with a script device and restores the working
// directory. Only FatalError (inside RunProgram) and KeysExhausted end a run
// normally; anything else propagates to the caller.
RunOutcome RunProgramInput(const ProgramInput& in, const std::string& dir);

// The error codes that the fatal-error stop may show.
bool IsDocumentedCode(int code);

}  // namespace vol::fuzz

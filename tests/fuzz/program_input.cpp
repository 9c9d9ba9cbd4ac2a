/*
 * Turns fuzz input bytes into database files, key presses and an optional tables file, and runs
 * the whole program on them in a given directory. ParseProgramInput cuts the bytes at separators
 * and groups the keys into arrivals; PackProgramInput, with keys from KeyScript, writes that
 * layout. RunProgramInput first makes the directory match the input, then chooses the tables, then
 * runs with a Device that plays the keys. That device throws when the program waits and no arrival
 * is left, which ends a run that does not stop by itself.
 */
#include "program_input.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <stdexcept>

#include "app/mainloop.h"
#include "base/console.h"
#include "base/device.h"
#include "base/error.h"
#include "base/key_codes.h"
#include "base/keyscript.h"
#include "base/state.h"
#include "support/files.h"
#include "tables/compiled.h"
#include "tables/tables_file.h"

namespace vol::fuzz {
namespace {

constexpr std::array<const char*, 4> kFileNames = {"VDB.CDB", "VDB.RP", "VDB.KP", "VDB.NP"};

// Plays the keys of a ProgramInput exactly as ScriptDevice plays its
// arrivals (only the current arrival's keys are waiting; the next arrives
// when the program waits), without a container per arrival.
class InputDevice : public Device {
 public:
  // Keeps a reference, so the input must outlive the device.
  explicit InputDevice(const ProgramInput& in) : in_(in) {}
  bool KeyWaiting() override { return next_ < available_; }
  std::string TakeKey() override { return next_ < available_ ? in_.keys[next_++] : std::string(); }
  void WaitForKey(const Console&) override {
    // Loops so that an arrival that adds no keys is passed over instead of ending the wait with
    // nothing to take.
    while (next_ >= available_) {
      if (arrival_ == in_.arrival_ends.size()) throw KeysExhausted();
      available_ = in_.arrival_ends[arrival_++];
    }
  }
  void Beep(const Console&) override { ++beeps_; }
  void Pause(const Console&, double) override {}
  std::string TimeText() override { return "12:34:56"; }
  size_t pending() const { return in_.keys.size() - next_; }
  int beeps() const { return beeps_; }

 private:
  const ProgramInput& in_;
  // Keys from next_ up to available_ are waiting; arrival_ indexes the next end to release.
  size_t next_ = 0, available_ = 0, arrival_ = 0;
  int beeps_ = 0;
};

}  // namespace

// An empty section gives an empty file, while a section never reached leaves its file unset, which
// RunProgramInput treats as absent.
ProgramInput ParseProgramInput(std::string_view data) {
  ProgramInput in;
  size_t section = 0;
  for (; section < 4; ++section) {
    size_t p = data.find(kSeparator);
    if (p == std::string_view::npos) break;
    in.files[section] = std::string(data.substr(0, p));
    data.remove_prefix(p + kSeparator.size());
  }
  // With fewer than four separators the rest is no file and no key.
  if (section < 4) return in;
  // Only the first separator after the key script counts; later ones are bytes of the tables file.
  if (size_t p = data.find(kSeparator); p != std::string_view::npos) {
    in.tables_file = std::string(data.substr(p + kSeparator.size()));
    data = data.substr(0, p);
  }
  bool join = false;
  for (size_t i = 0; i < data.size(); ++i) {
    auto b = static_cast<uint8_t>(data[i]);
    // Byte 0x01 joins the next key to the arrival before it: "a", 0x01, "b", "c" gives three keys
    // and the ends 2 and 3. With no arrival yet, the next key opens one as usual.
    if (b == 0x01) {
      join = true;
      continue;
    }
    // The byte after 0x00 is taken as a scan code whatever its value, even 0x01; a 0x00 at the
    // very end is dropped.
    if (b == 0x00) {
      if (i + 1 == data.size()) break;
      in.keys.push_back(ScanKeyCode(static_cast<uint8_t>(data[++i])));
    } else {
      in.keys.emplace_back(1, data[i]);
    }
    if (join && !in.arrival_ends.empty()) {
      in.arrival_ends.back() = in.keys.size();
    } else {
      in.arrival_ends.push_back(in.keys.size());
    }
    join = false;
  }
  return in;
}

// Ends are running key counts, so the last end kept is also the number of keys to keep: ends 2 and
// 3 cut to one arrival leave two keys.
void ProgramInput::KeepArrivals(size_t n) {
  if (n >= arrival_ends.size()) return;
  arrival_ends.resize(n);
  keys.resize(n == 0 ? 0 : arrival_ends.back());
}

std::vector<std::deque<std::string>> ProgramInput::Arrivals() const {
  std::vector<std::deque<std::string>> out;
  size_t from = 0;
  for (size_t end : arrival_ends) {
    out.emplace_back(keys.begin() + static_cast<long>(from), keys.begin() + static_cast<long>(end));
    from = end;
  }
  return out;
}

std::string PackProgramInput(const std::array<std::string, 4>& files, std::string_view keys,
                             const std::optional<std::string>& tables_file) {
  std::string out;
  for (const auto& f : files) {
    if (f.find(kSeparator) != std::string::npos) {
      throw std::invalid_argument("a file holds the separator of the packed form");
    }
    out += f;
    out += kSeparator;
  }
  out += keys;
  if (tables_file) {
    if (keys.find(kSeparator) != std::string_view::npos) {
      throw std::invalid_argument("the key script holds the separator of the packed form");
    }
    out += kSeparator;
    out += *tables_file;
  }
  return out;
}

std::string KeyScript(const std::vector<std::string>& keys) {
  std::string out;
  for (const auto& k : keys) {
    // Quoted text is typed as it stands; the length test sends a lone quote to the name lookup
    // instead.
    if (k.size() >= 2 && k.front() == '\'' && k.back() == '\'') {
      out += k.substr(1, k.size() - 2);
      continue;
    }
    const std::string code = KeyCodeForName(k);
    if (code.empty()) throw std::invalid_argument("unknown key " + k);
    out += code;
  }
  return out;
}

bool IsDocumentedCode(int code) {
  switch (code) {
    case kErrOpen:
    case kErrRead:
    case kErrDamaged:
    case kErrOffsetBelowOne:
    case kErrOffsetFalls:
    case kErrItemTooLong:
    case kErrLineTable:
    case kErrKeywordList:
      return true;
    default:
      return false;
  }
}

RunOutcome RunProgramInput(const ProgramInput& in, const std::string& dir) {
  // Files left by an earlier run are removed when this input lacks them; one already absent is no
  // error.
  for (size_t i = 0; i < 4; ++i) {
    const std::string path = dir + "/" + kFileNames[i];
    if (in.files[i]) {
      vol::test::WriteFile(path, *in.files[i]);
    } else if (::unlink(path.c_str()) != 0 && errno != ENOENT) {
      throw std::runtime_error("cannot remove " + path);
    }
  }
  const std::string tbl = dir + "/VDB.TBL";
  if (in.tables_file) {
    vol::test::WriteFile(tbl, *in.tables_file);
  } else if (::unlink(tbl.c_str()) != 0 && errno != ENOENT) {
    throw std::runtime_error("cannot remove " + tbl);
  }
  RunOutcome out;
  // The tables are chosen by the relative name "VDB", so the directory must be entered first.
  const vol::test::InDirectory here(dir);
  TablesFile file;
  TablesView tables;
  if (!ChooseTables("VDB", CompiledTables, &file, &tables, &out.refused)) {
    // A fatal stop also has status 1; a filled refused text tells the two apart.
    out.status = 1;
    return out;
  }
  InputDevice device(in);
  Console con(&device);
  State s(con, tables);
  try {
    out.status = RunProgram(s, &out.report);
  } catch (const KeysExhausted&) {
    out.keys_ran_out = true;
  }
  out.keys_left = device.pending();
  out.beeps = device.beeps();
  // The exception left status unassigned, so it must not be read here.
  if (out.keys_ran_out) return out;
  if (out.status == 1) {
    // The report's second line: the code, then the location in the next zone.
    size_t nl = out.report.find('\n');
    out.code = -1;
    if (nl == std::string::npos ||
        std::sscanf(out.report.c_str() + nl + 1, "%d %d", &out.code, &out.location) != 2) {
      // A failed scan may already have stored the first number, so the code is set back to -1.
      out.code = -1;
    }
  }
  return out;
}

}  // namespace vol::fuzz

/*
 * Plays a fixed list of keys through the program and measures what they cost. HeadlessFrames runs
 * the program in this process on a recording device that keeps the screen at each wait for a key,
 * so frames[i] is the screen before tour[i]. RunTour and InstructionsPerStep then start the
 * program in a terminal session, send the same keys and wait for the recorded dump of the next
 * frame before they measure: bytes and writes in one, callgrind's counts in the other. Both refuse
 * to start unless there are as many frames as keys. The other functions export frames, read /proc
 * and format output.
 */
#include "tour.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <sstream>

#include "app/mainloop.h"
#include "base/cp437.h"
#include "base/device.h"
#include "base/key_codes.h"
#include "base/state.h"
#include "curses_frames.h"
#include "harness.h"
#include "screen_cost.h"
#include "tables/compiled.h"

namespace vol::bench {

// The order matters: a key acts on the screen that the keys before it left, so F2 enters a screen
// from the main menu but goes to the first item inside it. A key added or removed here must leave
// the later ones on the screens their labels name.
std::vector<TourKey> MakeTour() {
  std::vector<TourKey> t;
  auto add = [&](const std::string& label, std::initializer_list<const char*> keys) {
    for (const char* k : keys) t.push_back({k, label});
  };
  // Typed text becomes one key per character, so "be" gives two steps, "b" and "be"[1], both under
  // the same label.
  auto type = [&](const std::string& label, const std::string& text) {
    for (char c : text) t.push_back({std::string(1, c), label});
  };
  add("item.enter", {"F2"});
  add("item.next", {"F3", "F3", "F3", "F3"});
  add("item.previous", {"F4", "F4"});
  add("item.skip", {"F7", "F8"});
  add("item.last", {"F5"});
  add("item.first", {"F2"});
  add("item.leave", {"F10"});

  add("name.enter", {"F3"});
  add("name.next", {"F3", "F3", "F3"});
  add("name.previous", {"F4"});
  add("name.skip", {"F7", "F8"});
  add("name.last", {"F5"});
  add("name.first", {"F2"});
  add("name.letter", {"F9", "F9", "F9"});
  add("name.find.open", {"F6"});
  type("name.find.type", "be");
  add("name.find", {"Enter"});
  add("name.find.open", {"F6"});
  type("name.find.type", "mo");
  add("name.find", {"Enter"});
  add("name.find.open", {"F6"});
  add("name.find.empty", {"Enter"});
  add("name.help", {"F1"});
  add("name.help.close", {"Enter"});
  add("name.leave", {"F10"});

  add("keyword.enter", {"F4"});
  add("keyword.next", {"F3", "F3", "F3"});
  add("keyword.previous", {"F4"});
  add("keyword.items", {"F9", "F9", "F9", "F9"});
  add("keyword.skip", {"F7", "F8"});
  add("keyword.find.open", {"F6"});
  type("keyword.find.type", "co");
  add("keyword.find", {"Enter"});
  add("keyword.items", {"F9", "F9"});
  add("keyword.last", {"F5"});
  add("keyword.first", {"F2"});
  add("keyword.leave", {"F10"});

  add("geo.enter", {"F5"});
  add("geo.next", {"F3", "F3", "F3"});
  add("geo.previous", {"F4"});
  add("geo.state", {"F7"});
  add("geo.country", {"F8"});
  add("geo.non-address", {"F9"});
  add("geo.find.open", {"F6"});
  type("geo.find.type", "ma");
  add("geo.find", {"Enter"});
  add("geo.find.open", {"F6"});
  type("geo.find.type", "ny");
  add("geo.find", {"Enter"});
  add("geo.leave", {"F10"});

  add("help.menu", {"F1"});
  add("help.page", {"F2"});
  add("help.close", {"Enter"});
  add("help.page", {"F5"});
  add("help.close", {"F10"});
  add("help.leave", {"F10"});

  add("profile", {"F9"});
  add("profile.close", {"Enter"});
  add("main.unused", {"F6", "F7", "F8"});
  // This key has to stay last and has to end the program: RunTour expects exit status 0 after it,
  // and a program that waited once more would record one frame more than there are keys.
  add("exit", {"F10"});
  return t;
}

// The size test keeps a typed single "F" as text, while "F10" becomes function key 10. Any other
// name beginning with F must have digits next, or std::stoi throws.
std::string KeyCode(const std::string& name) {
  if (name == "Enter") return "\r";
  if (name.size() >= 2 && name[0] == 'F') {
    int n = std::stoi(name.substr(1));
    return FunctionKeyCode(n);
  }
  return name;
}

namespace {

// Plays the tour's keys and keeps the screen each time the program waits.
class RecordingDevice : public Device {
 public:
  explicit RecordingDevice(const std::vector<TourKey>& tour) : tour_(tour) {}
  bool KeyWaiting() override { return waiting_; }
  // Hands out one key per wait. WaitForKey has already moved next_ on, so the key due is at next_
  // - 1; a second call before the next wait gets an empty string.
  std::string TakeKey() override {
    if (!waiting_) return "";
    waiting_ = false;
    return KeyCode(tour_[next_ - 1].name);
  }
  void SetReading(Reading r) override { line_ = r == Reading::kLine; }
  void Show(const Console& con) override {
    if (shown.empty()) shown.push_back(Take(con));
  }
  // The frame is kept before the check for more keys, so the screen after the last key is recorded
  // too if the program still waits. With 3 keys that gives 4 frames; if the third key ends the
  // program, 3. The exception is the way out of a program that would otherwise wait forever.
  void WaitForKey(const Console& con) override {
    frames.push_back(Take(con));
    if (next_ >= tour_.size()) throw KeysExhausted();
    ++next_;
    waiting_ = true;
  }
  void Beep(const Console&) override {}
  void Pause(const Console&, double) override {}
  std::string TimeText() override { return "12:34:56"; }

  std::vector<Frame> frames;
  std::vector<Frame> shown;  // the first frame shown without waiting for a key

 private:
  Frame Take(const Console& con) const {
    Frame f;
    f.grid = con.grid();
    f.row = con.focus_row();
    f.col = con.focus_col();
    f.cursor_shown = line_;
    f.dump = con.Dump();
    return f;
  }

  // A reference, so the tour must outlive the device.
  const std::vector<TourKey>& tour_;
  size_t next_ = 0;
  bool waiting_ = false;
  bool line_ = false;
};

// Takes the same names as KeyCode but sends them through the terminal session; a new kind of key
// name has to be added to both, or the headless and the real run part ways.
void Send(e2e::Session& s, const std::string& name) {
  if (name == "Enter") {
    s.SendKey(VTERM_KEY_ENTER);
  } else if (name.size() >= 2 && name[0] == 'F') {
    s.SendFKey(std::stoi(name.substr(1)));
  } else {
    s.SendText(name);
  }
}

// Compares looks, not stored values, so a cell holding 0 and one holding a space are equal if
// their colours match. The cursor is not compared: a step that just moves it counts as unchanged.
bool Differs(const Grid& a, const Grid& b) {
  for (int r = 0; r < kRows; ++r)
    for (int c = 0; c < kCols; ++c)
      if (!LooksSame(a[r][c], b[r][c])) return true;
  return false;
}

}  // namespace

// start_screen may be null, and is left untouched if the program showed nothing before its first
// wait. KeysExhausted is caught as a normal end; the surplus frame it leaves is for the callers to
// notice.
std::vector<Frame> HeadlessFrames(const std::string& edition_dir, const std::vector<TourKey>& tour,
                                  Frame* start_screen) {
  RecordingDevice device(tour);
  Console con(&device);
  State s(con, CompiledTables());
  // The program opens VDB.* of the current directory.
  auto cwd = std::filesystem::current_path();
  std::filesystem::current_path(edition_dir);
  try {
    RunProgram(s, nullptr);
  } catch (const KeysExhausted&) {
  }
  // Later relative paths in this process depend on the old directory being back.
  std::filesystem::current_path(cwd);
  if (start_screen && !device.shown.empty()) *start_screen = device.shown[0];
  return device.frames;
}

// Builds a comma-separated key for a step: position, foreground and background of the cells that
// look different, then the cursor. A cell at row 1, column 5 (from 0) has position 1 * 80 + 5 =
// 85. Characters are left out, so steps that recolour the same cells alike but write different
// text give equal strings.
std::string Change(const Frame& before, const Frame& after) {
  std::string out;
  auto put = [&](int v) { out += std::to_string(v) + ","; };
  for (int r = 0; r < kRows; ++r)
    for (int c = 0; c < kCols; ++c) {
      const Cell& now = after.grid[r][c];
      if (LooksSame(before.grid[r][c], now)) continue;
      put(r * kCols + c);
      put(now.fg);
      put(now.bg);
    }
  put(after.row);
  put(after.col);
  put(after.cursor_shown);
  return out;
}

// The export loop below indexes CursesFrame's cells with the console's sizes, so the two must
// agree.
static_assert(kFrameRows == kRows && kFrameCols == kCols);

bool WriteCursesFrames(const std::string& path, const std::vector<Frame>& frames) {
  // PC colour numbers (blue = 1, red = 4) to curses' (blue = 4, red = 1),
  // as the terminal layer maps them; a bright colour is its curses colour + 8.
  static constexpr uint8_t kPcToCurses[8] = {0, 4, 2, 6, 1, 5, 3, 7};
  std::ofstream f(path, std::ios::binary);
  // One buffer serves all frames; the loop sets the cursor fields and all cells again for each, so
  // nothing carries over.
  auto out = std::make_unique<CursesFrame>();
  for (const Frame& fr : frames) {
    out->row = fr.row;
    out->col = fr.col;
    out->cursor_shown = fr.cursor_shown;
    for (int r = 0; r < kRows; ++r) {
      for (int c = 0; c < kCols; ++c) {
        const Cell& cell = fr.grid[r][c];
        CursesCell& cc = out->cells[r][c];
        cc.glyph = cell.ch == 0 ? U' ' : Cp437ToUnicode(cell.ch);
        const int fg = cell.fg & 15;
        // Bit 3 is brightness and bit 4 blinking. A foreground of 28 is 16 + 12: 12 & 7 = 4 maps
        // to 1, plus 8 gives 9, and blink becomes 1.
        cc.fg = static_cast<uint8_t>(kPcToCurses[fg & 7] + (fg >= 8 ? 8 : 0));
        cc.bg = kPcToCurses[cell.bg & 7];
        cc.blink = (cell.fg & 16) ? 1 : 0;
      }
    }
    // The struct's bytes are written as they lie in memory, so a reader must be built with the
    // same layout of CursesFrame.
    f.write(reinterpret_cast<const char*>(out.get()), sizeof *out);
  }
  return static_cast<bool>(f);
}

// The field is given without its colon. Testing for the colon right after the name stops a shorter
// name from matching a longer one; for "VmHWM:  5120 kB" strtol skips the blanks, stops at the
// unit and gives 5120. The result is -1 if the process or the field is not there.
long ProcStatus(int pid, const char* field) {
  std::ifstream f("/proc/" + std::to_string(pid) + "/status");
  std::string line;
  const size_t n = std::strlen(field);
  while (std::getline(f, line)) {
    if (line.compare(0, n, field) == 0 && line.size() > n && line[n] == ':') {
      return std::strtol(line.c_str() + n + 1, nullptr, 10);
    }
  }
  return -1;
}

// The first number in schedstat is the time spent on the CPU; the rest of the line is not read.
long long CpuNanoseconds(int pid) {
  std::ifstream f("/proc/" + std::to_string(pid) + "/schedstat");
  long long ns = -1;
  if (!(f >> ns)) return -1;
  return ns;
}

long CpuTicks(int pid) {
  std::ifstream f("/proc/" + std::to_string(pid) + "/stat");
  std::string all((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
  // Fields after the command's closing parenthesis: state is field 3,
  // utime field 14 and stime field 15.
  size_t close = all.rfind(')');
  if (close == std::string::npos) return -1;
  std::istringstream rest(all.substr(close + 2));
  std::string field;
  long utime = -1, stime = -1;
  for (int i = 3; i <= 15 && rest >> field; ++i) {
    if (i == 14) utime = std::strtol(field.c_str(), nullptr, 10);
    if (i == 15) stime = std::strtol(field.c_str(), nullptr, 10);
  }
  // User and system time together, in clock ticks; -1 if the line ended before both were read.
  return utime < 0 || stime < 0 ? -1 : utime + stime;
}

// Counts the sequences that set the window title, from ESC to the closing BEL inclusive: a title
// "ab" takes 4 + 2 + 1 = 7 bytes. A title whose BEL has not arrived ends the count and is not
// included.
size_t TitleBytes(const std::string& output, int* titles) {
  size_t bytes = 0;
  *titles = 0;
  for (size_t at = output.find("\x1b]0;"); at != std::string::npos;
       at = output.find("\x1b]0;", at + 1)) {
    const size_t end = output.find('\x07', at);
    if (end == std::string::npos) break;
    bytes += end + 1 - at;
    ++*titles;
  }
  return bytes;
}

// The limit applies to the escaped text and is tested before a byte is added, so a four-character
// escape can run up to three past max before the dots. Bytes from 128 up pass unchanged, which
// keeps UTF-8 glyphs readable.
std::string Escaped(const std::string& bytes, size_t max) {
  std::string out;
  for (size_t i = 0; i < bytes.size() && out.size() < max; ++i) {
    auto b = static_cast<unsigned char>(bytes[i]);
    if (b == 0x1b) {
      out += "\\e";
    } else if (b < 32 || b == 127) {
      char buf[8];
      std::snprintf(buf, sizeof buf, "\\x%02x", b);
      out += buf;
    } else {
      out.push_back(static_cast<char>(b));
    }
  }
  if (out.size() >= max) out += "...";
  return out;
}

namespace {

// The write() calls the preloaded library has noted so far.
class WriteLog {
 public:
  // An empty path_ means that logging is off, either because no library was given or because the
  // temporary file could not be made; on() and the other methods go by that.
  explicit WriteLog(const std::string& library) {
    if (library.empty()) return;
    char name[] = "/tmp/volantis-writes-XXXXXX";
    int fd = mkstemp(name);
    if (fd < 0) return;
    close(fd);
    path_ = name;
    library_ = library;
  }
  ~WriteLog() {
    if (!path_.empty()) std::remove(path_.c_str());
  }
  bool on() const { return !path_.empty(); }
  void AddTo(e2e::Options& o) const {
    if (!on()) return;
    o.env.push_back({"LD_PRELOAD", library_});
    o.env.push_back({"VOLANTIS_WRITE_LOG", path_});
  }
  // Counts the lines in the log from its start, so the result is a running total and callers
  // subtract the previous one.
  int Count() const {
    if (!on()) return -1;
    std::ifstream f(path_);
    std::string line;
    int n = 0;
    while (std::getline(f, line)) ++n;
    return n;
  }

 private:
  std::string path_, library_;
};

}  // namespace

TourResult RunTour(const Program& program, const std::string& edition_dir,
                   const std::vector<TourKey>& tour, const std::vector<Frame>& frames,
                   const std::string& write_log) {
  TourResult res;
  if (frames.size() != tour.size()) {
    res.error = "the headless run gave " + std::to_string(frames.size()) + " frames for " +
                std::to_string(tour.size()) + " keys";
    return res;
  }
  e2e::Options o;
  o.program = program.path;
  o.args = program.args;
  o.dir = edition_dir;
  // Declared before the session, so it is destroyed after it and the log file outlives the
  // program's session.
  WriteLog writes(write_log);
  writes.AddTo(o);
  e2e::Session s(o);
  if (!s.WaitForScreen(frames[0].dump)) {
    res.error = "the first main screen did not appear; the terminal shows\n" + s.Dump();
    return res;
  }
  // Lets trailing output arrive first, so that it counts as start-up and not as part of the first
  // step.
  s.WaitQuiet(0.05);
  res.startup_sent = s.BytesReceived();
  res.startup_output = s.OutputSince(0);
  res.startup_full = FullRepaintBytes(frames[0].grid);
  res.startup_writes = writes.Count();
  int writes_before = res.startup_writes;

  TermModel model;  // nothing is known of the terminal after start-up
  // Stops one short: the last key ends the program and has no frame after it to wait for.
  for (size_t i = 0; i + 1 < tour.size(); ++i) {
    Step st;
    st.key = tour[i].name;
    st.label = tour[i].label;
    const Frame& before = frames[i];
    const Frame& after = frames[i + 1];
    // If nothing looks different, the wait for the next screen may succeed before the program has
    // reacted to the key; the longer pause below then gives its output time to arrive.
    st.changed = Differs(before.grid, after.grid);
    // Has to be taken before the key is sent, or the first bytes of the answer could be missed.
    size_t mark = s.BytesReceived();
    Send(s, tour[i].name);
    if (!s.WaitForScreen(after.dump)) {
      res.error = "step " + std::to_string(i + 1) + " (" + st.label + ", " + st.key +
                  "): the terminal shows\n" + s.Dump() + "--- instead of\n" + after.dump;
      return res;
    }
    // A frame is written at once; what follows within this pause belongs to it.
    s.WaitQuiet(st.changed ? 0.03 : 0.1);
    st.output = s.OutputSince(mark);
    if (writes.on()) {
      int now = writes.Count();
      st.writes = now - writes_before;
      writes_before = now;
    }
    st.sent = st.output.size();
    // The model comes back as the state that the cheapest output would leave, and goes into the
    // next step. The least figures thus form one continuous session of their own, apart from what
    // the program really sent.
    st.least = LeastBytes(before.grid, after.grid, model, after.row, after.col);
    st.full = FullRepaintBytes(after.grid);
    res.steps.push_back(std::move(st));
  }
  // Read before the last key, because the status entry's memory figures go when the process ends.
  res.peak_kb = ProcStatus(s.pid(), "VmHWM");
  Send(s, tour.back().name);
  e2e::ExitStatus ex = s.WaitExit();
  if (!ex.Exited(0)) {
    res.error = "the last key did not end the program: " + ex.Describe();
    return res;
  }
  res.ok = true;
  return res;
}

namespace {

// The "totals:" (or "summary:") figure of a callgrind dump; -1 if none.
long long DumpTotal(const std::string& path) {
  std::ifstream f(path);
  std::string line;
  long long total = -1;
  while (std::getline(f, line)) {
    // A later match replaces an earlier one, and strtoll takes the first number after the colon,
    // so further event counts on the line are ignored.
    if (line.rfind("totals:", 0) == 0 || line.rfind("summary:", 0) == 0)
      total = std::strtoll(line.c_str() + line.find(':') + 1, nullptr, 10);
  }
  return total;
}

}  // namespace

// On success the result has as many entries as the tour has keys: entry 0 is start-up and entry i
// + 1 is the step of tour[i]; the last key is not measured. *error must come in empty, since any
// text in it at the end discards the counts.
std::vector<long long> InstructionsPerStep(const std::string& valgrind, const Program& program,
                                           const std::string& edition_dir,
                                           const std::vector<TourKey>& tour,
                                           const std::vector<Frame>& frames, std::string* error) {
  std::vector<long long> out;
  if (frames.size() != tour.size()) {
    *error = "the headless run does not match the tour";
    return {};
  }
  char dir[] = "/tmp/volantis-callgrind-XXXXXX";
  if (!mkdtemp(dir)) {
    *error = "cannot make a directory for callgrind's files";
    return {};
  }
  const std::string prefix = std::string(dir) + "/cg";
  e2e::Options o;
  o.program = valgrind;
  o.args = {"--tool=callgrind", "--callgrind-out-file=" + prefix + ".%p", program.path};
  o.args.insert(o.args.end(), program.args.begin(), program.args.end());
  o.dir = edition_dir;
  e2e::Session s(o);
  constexpr double kSlow = 120;  // seconds: the program runs some 50 times slower
  // Must keep pace with callgrind's own numbering of its dumps, as the name of the next file is
  // worked out from it.
  int dumps = 0;
  auto take = [&]() -> bool {
    // callgrind_control asks the running program to write what it counted
    // since the last dump; the file appears when that is done.
    const std::string cmd = "callgrind_control -d " + std::to_string(s.pid()) + " >/dev/null 2>&1";
    if (std::system(cmd.c_str()) != 0) return false;
    ++dumps;
    const std::string path = prefix + "." + std::to_string(s.pid()) + "." + std::to_string(dumps);
    for (int i = 0; i < 6000; ++i) {
      if (std::filesystem::exists(path)) {
        // Written in one go at the end; wait until its totals are there.
        long long t = DumpTotal(path);
        // A negative total means that the file exists but has no totals line yet, so the loop
        // tries again.
        if (t >= 0) {
          out.push_back(t);
          return true;
        }
      }
      s.WaitQuiet(0.02, false, 0.05);
    }
    return false;
  };
  // The first dump also takes the start-up instructions out of the count, so the first key's
  // figure does not include them.
  if (!s.WaitForScreen(frames[0].dump, 1, 1, kSlow) || !take()) {
    *error = "the first main screen did not appear under callgrind";
  } else {
    for (size_t i = 0; i + 1 < tour.size(); ++i) {
      Send(s, tour[i].name);
      if (!s.WaitForScreen(frames[i + 1].dump, 1, 1, kSlow)) {
        *error =
            "step " + std::to_string(i + 1) + " (" + tour[i].label + ") did not show its screen";
        break;
      }
      s.WaitQuiet(0.05, false, 1);
      if (!take()) {
        *error = "callgrind did not dump after step " + std::to_string(i + 1);
        break;
      }
    }
    // Sent after a failed step too, to give the program a chance to end by itself; waiting for
    // that lets callgrind write its closing dump before the directory is removed.
    Send(s, tour.back().name);
    s.WaitExit(kSlow);
  }
  std::filesystem::remove_all(dir);
  if (!error->empty()) return {};
  return out;
}

}  // namespace vol::bench

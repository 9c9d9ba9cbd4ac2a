// The whole-process figures, for several programs in the same run: the time
// from starting the program in a pseudo-terminal (80x25, xterm-256color) to
// its first complete screen, its CPU time and peak memory at that moment,
// and what it costs while it waits for a key.
//
//   volantis_pty_bench [--reps=N] [--wait=SECONDS] TARGETS.json
//
// TARGETS.json is a list of programs: {"name", "argv": [program, args...],
// "dir", and either "screen" (a file holding the complete first screen in
// the expected-screen format) or "text" (what the screen shows once the
// program is drawn, for programs whose screen is not known cell by cell:
// the figures are then taken when the output has also been quiet for
// 0.2 s), and "quit": the keys that end it ("F10" or text)}. Start-ups are
// measured round-robin, N times per target, so that a disturbance of the
// machine falls on all of them alike. The wait is measured for all targets
// at once: each shows its screen, then nothing is sent for SECONDS, and the
// CPU ticks, CPU time and context switches of each are read before and
// after. Prints one JSON object.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <thread>
#include <vector>

#include "harness.h"
#include "tour.h"

namespace {

struct Target {
  std::string name, dir, screen, text, quit;
  std::vector<std::string> argv;
};

e2e::Options OptionsFor(const Target& t) {
  e2e::Options o;
  o.program = t.argv[0];
  o.args.assign(t.argv.begin() + 1, t.argv.end());
  o.dir = t.dir;
  return o;
}

// Waits until the target's first screen is complete.
bool FirstScreenShown(e2e::Session& s, const Target& t) {
  if (!t.screen.empty()) return s.WaitForScreen(t.screen, 1, 1, 30);
  return s.WaitForText(t.text, 30) && s.WaitQuiet(0.2);
}

void Quit(e2e::Session& s, const Target& t) {
  if (t.quit == "F10")
    s.SendFKey(10);
  else
    s.SendBytes(t.quit);
}

struct Sample {
  long ticks = -1, voluntary = -1, involuntary = -1;
  long long cpu_ns = -1;
};

Sample Take(int pid) {
  Sample s;
  s.ticks = vol::bench::CpuTicks(pid);
  s.voluntary = vol::bench::ProcStatus(pid, "voluntary_ctxt_switches");
  s.involuntary = vol::bench::ProcStatus(pid, "nonvoluntary_ctxt_switches");
  s.cpu_ns = vol::bench::CpuNanoseconds(pid);
  return s;
}

// The targets of TARGETS.json; false (and said) when one lacks a program
// or a screen.
bool ReadTargets(const char* targets_file, std::vector<Target>* targets) {
  for (const auto& j : nlohmann::json::parse(e2e::ReadFile(targets_file))) {
    Target t;
    t.name = j.at("name");
    t.argv = j.at("argv").get<std::vector<std::string>>();
    t.dir = j.value("dir", ".");
    t.text = j.value("text", "");
    t.quit = j.value("quit", "F10");
    if (j.contains("screen")) {
      t.screen = e2e::ReadFile(j["screen"].get<std::string>());
      if (t.screen.empty()) {
        std::fprintf(stderr, "volantis_pty_bench: %s: cannot read its screen\n", t.name.c_str());
        return false;
      }
    }
    if (t.argv.empty() || (t.screen.empty() && t.text.empty())) {
      std::fprintf(stderr, "volantis_pty_bench: %s: no program or no screen\n", t.name.c_str());
      return false;
    }
    targets->push_back(std::move(t));
  }
  return true;
}

// One start-up of the target, its figures added to *o; false (and said)
// when the first screen does not appear or the quit keys do not end it.
bool MeasureStartUp(const Target& t, nlohmann::json* o) {
  auto t0 = std::chrono::steady_clock::now();
  e2e::Session s(OptionsFor(t));
  if (!FirstScreenShown(s, t)) {
    std::fprintf(stderr, "volantis_pty_bench: %s: the first screen did not appear:\n%s\n",
                 t.name.c_str(), s.Dump().c_str());
    return false;
  }
  // A screen known only by its text is complete 0.2 s before it was
  // found quiet.
  auto t1 = std::chrono::steady_clock::now() -
            (t.screen.empty() ? std::chrono::milliseconds(200) : std::chrono::milliseconds(0));
  (*o)["startup_s"].push_back(std::chrono::duration<double>(t1 - t0).count());
  (*o)["startup_cpu_ns"].push_back(vol::bench::CpuNanoseconds(s.pid()));
  (*o)["hwm_kb"].push_back(vol::bench::ProcStatus(s.pid(), "VmHWM"));
  Quit(s, t);
  e2e::ExitStatus ex = s.WaitExit(30);
  if (!ex.Exited(0)) {
    std::fprintf(stderr, "volantis_pty_bench: %s: its quit keys did not end it: %s\n",
                 t.name.c_str(), ex.Describe().c_str());
    return false;
  }
  return true;
}

// All the targets showing their screens at once, and what each costs over
// wait_s seconds without a key, added to *out; false (and said) when one
// shows no first screen.
bool MeasureWait(const std::vector<Target>& targets, double wait_s, nlohmann::json* out) {
  std::vector<std::unique_ptr<e2e::Session>> sessions;
  std::vector<Sample> before;
  for (const Target& t : targets) {
    sessions.push_back(std::make_unique<e2e::Session>(OptionsFor(t)));
    if (!FirstScreenShown(*sessions.back(), t) || !sessions.back()->WaitQuiet(0.5)) {
      std::fprintf(stderr, "volantis_pty_bench: %s: no first screen\n", t.name.c_str());
      return false;
    }
  }
  for (auto& s : sessions) before.push_back(Take(s->pid()));
  std::this_thread::sleep_for(std::chrono::duration<double>(wait_s));
  for (size_t i = 0; i < targets.size(); ++i) {
    Sample a = before[i], b = Take(sessions[i]->pid());
    (*out)[targets[i].name]["wait"] = {{"seconds", wait_s},
                                       {"ticks", b.ticks - a.ticks},
                                       {"voluntary_switches", b.voluntary - a.voluntary},
                                       {"involuntary_switches", b.involuntary - a.involuntary},
                                       {"cpu_ns", b.cpu_ns - a.cpu_ns}};
    Quit(*sessions[i], targets[i]);
    sessions[i]->WaitExit(30);
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  int reps = 15;
  double wait_s = 10;
  std::vector<Target> targets;
  const char* targets_file = nullptr;
  for (int i = 1; i < argc; ++i) {
    if (std::strncmp(argv[i], "--reps=", 7) == 0) {
      reps = std::atoi(argv[i] + 7);
    } else if (std::strncmp(argv[i], "--wait=", 7) == 0) {
      wait_s = std::atof(argv[i] + 7);
    } else if (!targets_file && argv[i][0] != '-') {
      targets_file = argv[i];
    } else {
      targets_file = nullptr;
      break;
    }
  }
  if (!targets_file || reps < 1) {
    std::fprintf(stderr, "usage: %s [--reps=N] [--wait=SECONDS] TARGETS.json\n", argv[0]);
    return 2;
  }
  if (!ReadTargets(targets_file, &targets)) return 2;
  if (targets.empty()) return 2;

  nlohmann::json out;
  for (const Target& t : targets) out[t.name] = {{"program", t.argv[0]}};

  for (int rep = 0; rep < reps; ++rep) {
    for (const Target& t : targets) {
      if (!MeasureStartUp(t, &out[t.name])) return 1;
    }
  }

  if (wait_s > 0 && !MeasureWait(targets, wait_s, &out)) return 1;
  std::cout << out.dump() << "\n";
  return 0;
}

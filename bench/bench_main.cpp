// The in-process cost of a key in each mode: each scenario's batch once
// under callgrind, with collection switched on around the batch only; one
// line per scenario names it and counts its keys and units (moves or finds).
//
//   valgrind --tool=callgrind --collect-atstart=no volantis_bench [--edition=DIR]
//
// Every scenario is checked first: a cycle that does not come back to its
// start, or a key that changes nothing, would measure the wrong thing.
#include <valgrind/callgrind.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "base/error.h"
#include "scenarios.h"

#ifndef VOLANTIS_BENCH_EDITION_DIR
#error "VOLANTIS_BENCH_EDITION_DIR must name the edition the benchmarks open"
#endif

namespace {

using vol::bench::Program;
using vol::bench::Scenario;

// Keys in one measured batch: large enough that the mode's entry and F10
// weigh little, small enough for callgrind.
constexpr int kBatchKeys = 2000;

int RunInstructions(Program& p, const std::vector<Scenario>& scenarios) {
  for (const Scenario& sc : scenarios) {
    int cycles = vol::bench::CyclesFor(sc, kBatchKeys);
    sc.start(p.s);
    p.device.SetKeys(vol::bench::BatchKeys(sc, cycles));
    vol::bench::PlayBatch(p, sc);  // warm: the same batch once unmeasured
    CALLGRIND_ZERO_STATS;
    CALLGRIND_TOGGLE_COLLECT;
    size_t keys = vol::bench::PlayBatch(p, sc);
    CALLGRIND_TOGGLE_COLLECT;
    CALLGRIND_DUMP_STATS_AT(sc.name.c_str());
    std::printf("%s keys=%zu units=%d\n", sc.name.c_str(), keys, cycles * sc.units_per_cycle);
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  std::string dir = VOLANTIS_BENCH_EDITION_DIR;
  for (int i = 1; i < argc; ++i) {
    if (std::strncmp(argv[i], "--edition=", 10) == 0) {
      dir = argv[i] + 10;
    } else {
      std::fprintf(stderr, "usage: %s [--edition=DIR]\n", argv[0]);
      return 2;
    }
  }
  try {
    Program p(dir);
    std::vector<Scenario> scenarios = vol::bench::MakeScenarios(p);
    for (const Scenario& sc : scenarios) {
      std::string fault = vol::bench::CheckScenario(p, sc);
      if (!fault.empty()) {
        std::fprintf(stderr, "scenario %s: %s\n", sc.name.c_str(), fault.c_str());
        return 1;
      }
    }
    return RunInstructions(p, scenarios);
  } catch (const vol::FatalError& e) {
    std::fprintf(stderr, "volantis_bench: %s: %s\n", dir.c_str(), e.words.c_str());
    return 1;
  }
}

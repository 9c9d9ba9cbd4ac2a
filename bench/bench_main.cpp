// The in-process cost of a key in each mode: Google Benchmark over the key
// scenarios (CPU time per key), or with --instructions, each scenario once
// under callgrind with collection switched on around its batch only.
//
//   volantis_bench [--edition=DIR] [benchmark flags]
//   valgrind --tool=callgrind --collect-atstart=no volantis_bench --instructions
//
// Every scenario is checked first: a cycle that does not come back to its
// start, or a key that changes nothing, would measure the wrong thing.
#include <benchmark/benchmark.h>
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
  bool instructions = false;
  std::vector<char*> rest{argv[0]};
  for (int i = 1; i < argc; ++i) {
    if (std::strncmp(argv[i], "--edition=", 10) == 0) {
      dir = argv[i] + 10;
    } else if (std::strcmp(argv[i], "--instructions") == 0) {
      instructions = true;
    } else {
      rest.push_back(argv[i]);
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
    if (instructions) return RunInstructions(p, scenarios);

    for (const Scenario& sc : scenarios) {
      benchmark::RegisterBenchmark(sc.name.c_str(), [&p, sc](benchmark::State& st) {
        int cycles = vol::bench::CyclesFor(sc, kBatchKeys);
        sc.start(p.s);
        p.device.SetKeys(vol::bench::BatchKeys(sc, cycles));
        vol::bench::PlayBatch(p, sc);
        double keys = 0, units = 0;
        for (auto _ : st) {
          keys += static_cast<double>(vol::bench::PlayBatch(p, sc));
          units += cycles * sc.units_per_cycle;
        }
        using C = benchmark::Counter;
        st.counters["s_per_key"] = C(keys, C::kIsRate | C::kInvert);
        st.counters["s_per_unit"] = C(units, C::kIsRate | C::kInvert);
        st.counters["keys_per_unit"] = keys / units;
      });
    }
    int bargc = static_cast<int>(rest.size());
    benchmark::Initialize(&bargc, rest.data());
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
  } catch (const vol::FatalError& e) {
    std::fprintf(stderr, "volantis_bench: %s: %s\n", dir.c_str(), e.words.c_str());
    return 1;
  }
  return 0;
}

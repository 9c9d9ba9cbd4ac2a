// The bytes per key of the tour, for the table: the program in a
// pseudo-terminal, each step against the least and a full repaint, and
// beside it the ncurses reference (curses_floor.cpp) showing the same
// screens, measured the same way.
//
//   volantis_tour_bench [--first-screen=FILE] [--startup-bytes=FILE] [--startup-frames=FILE]
//                       [--valgrind=PROGRAM]
//
// Prints one JSON object: the steps (with what each changes on the screen,
// to tell the steps where two editions make the same change), the start-up's
// bytes and the peak memory after the tour. For the start-up timing,
// --first-screen writes the first main screen in the expected-screen
// format, --startup-bytes the bytes the browser sent up to it, and
// --startup-frames its two frames (the start screen, the main screen) for
// the ncurses reference's --start-up. With --valgrind, the instructions of
// every step, the program's and the reference's.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <nlohmann/json.hpp>
#include <string>

#include "tour.h"

#ifndef VOLANTIS_BENCH_EDITION_DIR
#error "VOLANTIS_BENCH_EDITION_DIR must name the edition"
#endif
#if !defined(VOLANTIS_BENCH_PROGRAM) || !defined(VOLANTIS_BENCH_SHARED_PROGRAM)
#error \
    "VOLANTIS_BENCH_PROGRAM and VOLANTIS_BENCH_SHARED_PROGRAM must name the browser built for the edition"
#endif
#ifndef VOLANTIS_BENCH_CURSES_FLOOR
#error "VOLANTIS_BENCH_CURSES_FLOOR must name the ncurses reference program"
#endif

namespace {

// The command line's options; Parse answers false on an unknown one.
struct Options {
  std::string first_screen, valgrind, startup_bytes, startup_frames, unchecked;

  bool Parse(int argc, char** argv) {
    for (int i = 1; i < argc; ++i) {
      if (std::strncmp(argv[i], "--first-screen=", 15) == 0) {
        first_screen = argv[i] + 15;
      } else if (std::strncmp(argv[i], "--startup-bytes=", 16) == 0) {
        startup_bytes = argv[i] + 16;
      } else if (std::strncmp(argv[i], "--startup-frames=", 17) == 0) {
        startup_frames = argv[i] + 17;
      } else if (std::strncmp(argv[i], "--valgrind=", 11) == 0) {
        valgrind = argv[i] + 11;
      } else if (std::strncmp(argv[i], "--unchecked-edition=", 20) == 0) {
        unchecked = argv[i] + 20;
      } else {
        std::fprintf(stderr,
                     "usage: %s [--first-screen=FILE] [--startup-bytes=FILE] "
                     "[--startup-frames=FILE] "
                     "[--valgrind=PROGRAM] [--unchecked-edition=DIR]\n",
                     argv[0]);
        return false;
      }
    }
    return true;
  }
};

// The figures are the browser's own (VOLANTIS_BENCH_PROGRAM). Its writes
// are counted by a small library preloaded into the same browser linked
// against the shared libraries (a static program loads nothing), whose
// bytes must be the same, step by step. False (and said) when either run
// fails or the two links differ.
bool RunBrowser(const vol::bench::Program& browser, const std::vector<vol::bench::TourKey>& tour,
                const std::vector<vol::bench::Frame>& frames, vol::bench::TourResult* out) {
  auto& res = *out;
  res = vol::bench::RunTour(browser, VOLANTIS_BENCH_EDITION_DIR, tour, frames);
  if (!res.ok) {
    std::fprintf(stderr, "volantis_tour_bench: %s\n", res.error.c_str());
    return false;
  }
  auto counted =
      vol::bench::RunTour({VOLANTIS_BENCH_SHARED_PROGRAM, {}}, VOLANTIS_BENCH_EDITION_DIR, tour,
                          frames, VOLANTIS_BENCH_WRITE_LOG);
  if (!counted.ok) {
    std::fprintf(stderr, "volantis_tour_bench: with the writes counted: %s\n",
                 counted.error.c_str());
    return false;
  }
  if (counted.startup_output != res.startup_output) {
    std::fprintf(stderr, "volantis_tour_bench: the two links of the browser start differently\n");
    return false;
  }
  for (size_t i = 0; i < res.steps.size(); ++i) {
    if (counted.steps[i].output != res.steps[i].output) {
      std::fprintf(
          stderr,
          "volantis_tour_bench: step %zu (%s): the two links of the browser send different bytes\n",
          i + 1, res.steps[i].label.c_str());
      return false;
    }
    res.steps[i].writes = counted.steps[i].writes;
  }
  res.startup_writes = counted.startup_writes;
  return true;
}

// The ncurses reference showing the same screens, and the same reference
// leaving the hidden cursor where each update ends: what placing it on the
// focus costs. False (and said) when either run fails.
bool RunReferences(const vol::bench::Program& reference,
                   const std::vector<vol::bench::TourKey>& tour,
                   const std::vector<vol::bench::Frame>& frames, const std::string& frames_file,
                   vol::bench::TourResult* curses, vol::bench::TourResult* left) {
  *curses = vol::bench::RunTour(reference, VOLANTIS_BENCH_EDITION_DIR, tour, frames);
  if (!curses->ok) {
    std::fprintf(stderr, "volantis_tour_bench: the ncurses reference: %s\n", curses->error.c_str());
    return false;
  }
  const vol::bench::Program left_reference{VOLANTIS_BENCH_CURSES_FLOOR,
                                           {frames_file, "--cursor-left"}};
  *left = vol::bench::RunTour(left_reference, VOLANTIS_BENCH_EDITION_DIR, tour, frames);
  if (!left->ok) {
    std::fprintf(stderr, "volantis_tour_bench: the ncurses reference, cursor left: %s\n",
                 left->error.c_str());
    return false;
  }
  return true;
}

// The instructions of every step under valgrind.
struct Instructions {
  std::vector<long long> browser, curses, unchecked;
};

// With --unchecked-edition (the same four files under a tables file that
// has no block checksums: they are checked whole at start-up, and no
// block after), the tour is counted there too, so that the cost of
// checking each block the first time it is read is told apart from the
// rest of a key's work. False (and said) when a count fails.
bool CountInstructions(const Options& opt, const vol::bench::Program& browser,
                       const vol::bench::Program& reference,
                       const std::vector<vol::bench::TourKey>& tour,
                       const std::vector<vol::bench::Frame>& frames, Instructions* out) {
  if (opt.valgrind.empty()) return true;
  std::string error;
  out->browser = vol::bench::InstructionsPerStep(opt.valgrind, browser, VOLANTIS_BENCH_EDITION_DIR,
                                                 tour, frames, &error);
  if (!out->browser.empty())
    out->curses = vol::bench::InstructionsPerStep(opt.valgrind, reference,
                                                  VOLANTIS_BENCH_EDITION_DIR, tour, frames, &error);
  if (!out->curses.empty() && !opt.unchecked.empty())
    out->unchecked =
        vol::bench::InstructionsPerStep(opt.valgrind, browser, opt.unchecked, tour, frames, &error);
  if (out->browser.empty() || out->curses.empty() ||
      (!opt.unchecked.empty() && out->unchecked.empty())) {
    std::fprintf(stderr, "volantis_tour_bench: instructions: %s\n", error.c_str());
    return false;
  }
  return true;
}

// The JSON object printed: the start-up's figures and one row a step.
nlohmann::json Report(const vol::bench::TourResult& res, const vol::bench::TourResult& curses,
                      const vol::bench::TourResult& left, const Instructions& counts,
                      const std::vector<vol::bench::Frame>& frames) {
  const auto& instr = counts.browser;
  const auto& curses_instr = counts.curses;
  const auto& unchecked_instr = counts.unchecked;
  nlohmann::json j;
  if (!instr.empty()) j["startup_instructions"] = instr[0];
  if (!curses_instr.empty()) j["curses_startup_instructions"] = curses_instr[0];
  if (!unchecked_instr.empty()) j["unchecked_startup_instructions"] = unchecked_instr[0];
  j["curses_floor"] = VOLANTIS_BENCH_CURSES_FLOOR;
  j["program"] = VOLANTIS_BENCH_PROGRAM;
  j["edition"] = VOLANTIS_BENCH_EDITION_DIR;
  j["startup_sent"] = res.startup_sent;
  j["startup_full"] = res.startup_full;
  j["startup_writes"] = res.startup_writes;
  j["peak_kb"] = res.peak_kb;
  for (const auto& st : res.steps) {
    const size_t i = &st - &res.steps[0];
    const auto& cu = curses.steps[i];
    // The title (the status line's words) is counted apart from the screen.
    int titles = 0;
    const size_t title = vol::bench::TitleBytes(st.output, &titles);
    j["steps"].push_back(
        {{"key", st.key},
         {"label", st.label},
         {"sent", st.sent - title},
         {"title", title},
         {"least", st.least},
         {"full", st.full},
         {"changed", st.changed},
         {"change",
          std::to_string(std::hash<std::string>{}(vol::bench::Change(frames[i], frames[i + 1])))},
         {"writes", st.writes},
         {"instructions", instr.empty() ? -1 : instr[i + 1]},
         {"output", vol::bench::Escaped(st.output, 100000)},
         {"curses_sent", cu.sent},
         {"curses_left_sent", left.steps[i].sent},
         {"curses_instructions", curses_instr.empty() ? -1 : curses_instr[i + 1]},
         {"unchecked_instructions", unchecked_instr.empty() ? -1 : unchecked_instr[i + 1]},
         {"curses_output", vol::bench::Escaped(cu.output, 100000)}});
  }
  return j;
}

}  // namespace

int main(int argc, char** argv) {
  Options opt;
  if (!opt.Parse(argc, argv)) return 2;
  const auto tour = vol::bench::MakeTour();
  vol::bench::Frame start_screen;
  const auto frames = vol::bench::HeadlessFrames(VOLANTIS_BENCH_EDITION_DIR, tour, &start_screen);
  if (!opt.first_screen.empty() && !frames.empty()) {
    std::ofstream(opt.first_screen, std::ios::binary) << frames[0].dump;
  }
  if (!opt.startup_frames.empty() && !frames.empty() &&
      !vol::bench::WriteCursesFrames(opt.startup_frames, {start_screen, frames[0]})) {
    std::fprintf(stderr, "volantis_tour_bench: cannot write %s\n", opt.startup_frames.c_str());
    return 1;
  }
  const vol::bench::Program browser{VOLANTIS_BENCH_PROGRAM, {}};
  vol::bench::TourResult res;
  if (!RunBrowser(browser, tour, frames, &res)) return 1;
  if (!opt.startup_bytes.empty())
    std::ofstream(opt.startup_bytes, std::ios::binary) << res.startup_output;
  // The ncurses reference shows the same screens.
  char frames_dir[] = "/tmp/volantis-frames-XXXXXX";
  if (!mkdtemp(frames_dir)) {
    std::fprintf(stderr, "volantis_tour_bench: cannot make a directory for the frames\n");
    return 1;
  }
  const std::string frames_file = std::string(frames_dir) + "/tour.frames";
  if (!vol::bench::WriteCursesFrames(frames_file, frames)) {
    std::fprintf(stderr, "volantis_tour_bench: cannot write %s\n", frames_file.c_str());
    return 1;
  }
  const vol::bench::Program reference{VOLANTIS_BENCH_CURSES_FLOOR, {frames_file}};
  vol::bench::TourResult curses, left;
  Instructions counts;
  if (!RunReferences(reference, tour, frames, frames_file, &curses, &left) ||
      !CountInstructions(opt, browser, reference, tour, frames, &counts)) {
    std::filesystem::remove_all(frames_dir);
    return 1;
  }
  std::filesystem::remove_all(frames_dir);
  std::cout << Report(res, curses, left, counts, frames).dump() << "\n";
  return 0;
}

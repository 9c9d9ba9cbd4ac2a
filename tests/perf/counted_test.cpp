// The budgets that can be counted: names read per NAME find, records read
// at start-up, and the bytes sent per key on the tour. Each runs on the
// edition this binary has its tables for (PERF_EDITION: the sample edition,
// or the scale edition of 32767 items).
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <iostream>
#include <map>
#include <string>
#include <vector>

#include "app/mainloop.h"
#include "base/device.h"
#include "base/text_order.h"
#include "db/database.h"
#include "db/names.h"
#include "db/postings.h"
#include "modes/name_mode.h"
#include "modes/reads.h"
#include "support/files.h"
#include "support/headless.h"
#include "tables/compiled.h"
#include "tour.h"

namespace vol {
namespace {

// A NAME find reads at most 17 names while halving, and the two of its
// closing step.
constexpr uint64_t kFindNameBudget = 17 + 2;

struct Opened : test::Headless {
  Opened() { Open(PERF_EDITION_DIR); }
};

// The texts a find may get: each group's prefix alone and with a third
// character below, inside and above the letters, each name's first three
// characters and the whole name, for names spread over the edition.
std::vector<std::string> FindTexts(State& s) {
  std::vector<std::string> texts;
  for (int i = 1; i <= s.db.alphabet_count; ++i) {
    const std::string& p = s.db.alphabet[i].prefix;
    texts.push_back(p);
    for (const char* third : {"!", "A", "K", "Z", "~"}) texts.push_back(p + third);
  }
  const int step = std::max(1, s.db.number_of_names / 400);
  for (int k = 1; k <= s.db.number_of_names; k += step) {
    s.current_name = k;
    ReadName(s);
    if (s.current_name_text.empty()) continue;
    texts.push_back(s.current_name_text.substr(0, 3));
    texts.push_back(s.current_name_text);
  }
  return texts;
}

TEST(CountedBudget, NameFindReadsAtMostSeventeenNamesAndTheTwoOfTheClosingStep) {
  Opened o;
  State& s = o.s;
  ASSERT_GE(s.db.alphabet_count, 2);
  uint64_t most = 0;
  std::string worst;
  std::map<uint64_t, int> histogram;
  for (const std::string& text : FindTexts(s)) {
    // The group FindName halves: between the rows around the text.
    int lower = 0, upper = 0;
    for (int i = 2; i <= s.db.alphabet_count; ++i) {
      if (SortsBefore(s.db.alphabet[i - 1].prefix, text) &&
          SortsBefore(text, s.db.alphabet[i].prefix)) {
        lower = s.db.alphabet[i - 1].first_name;
        upper = s.db.alphabet[i].first_name;
        break;
      }
    }
    // One read per halving of the group, the closing step's two, and one
    // more when neither candidate qualifies and the name before is shown.
    const uint64_t halvings =
        upper - lower > 1 ? static_cast<uint64_t>(std::ceil(std::log2(upper - lower))) : 0;
    const uint64_t bound = lower == 0 ? 1 : halvings + 3;
    s.db.files.ResetCounters();
    FindName(s, text);
    const uint64_t reads = s.db.files.reads(kNameFile);
    EXPECT_LE(reads, bound) << "\"" << text << "\" in the group of names " << lower << " to "
                            << upper;
    EXPECT_LE(reads, kFindNameBudget) << "\"" << text << "\"";
    EXPECT_EQ(s.current_item, s.fetched.item) << "\"" << text << "\": the result is shown";
    ++histogram[reads];
    if (reads > most) {
      most = reads;
      worst = text;
    }
  }
  std::cout << PERF_EDITION << " edition: " << s.db.number_of_names << " names, "
            << s.db.alphabet_count << " alphabet rows; most names read by one find: " << most
            << " (\"" << worst << "\"); finds by names read:";
  for (const auto& [n, count] : histogram) std::cout << " " << n << ":" << count;
  std::cout << "\n";
}

TEST(CountedBudget, StartUpReadsAFixedNumberOfRecords) {
  test::Headless h;  // no keys: the run stops at the main loop's first key
  State& s = h.s;
  EXPECT_THROW(test::RunIn(PERF_EDITION_DIR, s, nullptr), KeysExhausted);
  ASSERT_GE(s.db.number_of_items, 1);

  // The last name for the alphabet's end row (one name record, at most two
  // offsets, one text), then item 1, name 1 and keyword 1 for the screen.
  EXPECT_EQ(s.db.files.reads(kNameFile), 2u);
  EXPECT_LE(s.db.files.reads(kOffsetFile), 6u);
  EXPECT_EQ(s.db.files.reads(kTextFile), 3u);
  // Keyword 1's count is shown, so its posting run is read, record by
  // record: the records of that run and no more, whatever the edition's size.
  Opened o;
  o.s.current_keyword = 1;
  o.s.db.files.ResetCounters();
  LoadKeywordItems(o.s);
  const uint64_t run = o.s.db.files.reads(kPostingFile);
  EXPECT_EQ(run,
            o.s.keyword_list.count > 2 ? static_cast<uint64_t>(o.s.keyword_list.count - 1) : 0u);
  EXPECT_EQ(s.db.files.reads(kPostingFile), run);
  std::cout << PERF_EDITION << " edition, " << s.db.number_of_items << " items: start-up reads "
            << s.db.files.reads(kNameFile) << " name records, " << s.db.files.reads(kOffsetFile)
            << " offset records, " << s.db.files.reads(kTextFile) << " item texts and " << run
            << " posting records (keyword 1 has " << o.s.keyword_list.count << " items)\n";
}

// The tour in a pseudo-terminal, played once for the tests below: through
// the browser itself, through the same browser linked against the shared
// libraries with its write() calls counted by a preloaded library (a static
// program loads nothing), and the same screens shown by the ncurses
// reference (bench/curses_floor.cpp: the least work a program can do
// through ncurses, with the terminal taken as the browser takes it).
const std::vector<bench::Frame>& Frames() {
  static const std::vector<bench::Frame> frames =
      bench::HeadlessFrames(PERF_EDITION_DIR, bench::MakeTour());
  return frames;
}
bench::TourResult PlayTour(const bench::Program& program, const std::string& write_log) {
  return bench::RunTour(program, PERF_EDITION_DIR, bench::MakeTour(), Frames(), write_log);
}
const bench::TourResult& Tour() {
  static const bench::TourResult res = PlayTour({PERF_PROGRAM, {}}, "");
  return res;
}
const bench::TourResult& CountedTour() {
  static const bench::TourResult res = PlayTour({PERF_SHARED_PROGRAM, {}}, PERF_WRITE_LOG);
  return res;
}
const bench::TourResult& CursesAlone() {
  static const bench::TourResult res = [] {
    test::TempDir dir;
    const std::string file = dir.path() + "/tour.frames";
    if (!bench::WriteCursesFrames(file, Frames())) {
      bench::TourResult failed;
      failed.error = "cannot write " + file;
      return failed;
    }
    return PlayTour({PERF_CURSES_FLOOR, {file}}, "");
  }();
  return res;
}

// The least is what the terminal needs (a search over every way of making
// the change, screen_cost.h). ncurses' own choices on this entry (blanks
// written as blanks, full cursor addresses, blinking set through a full
// reset) stay above it; the bounds below hold what ncurses sends here with
// a little room, so that a way of handing cells over that costs bytes fails
// in every test run. make bench judges the same tour against its budgets.
bool WithinBudget(size_t sent, size_t least) {
  return least == 0 ? sent == 0 : sent * 100 <= least * 136;
}

TEST(CountedBudget, BytesPerKeyOnTheTourHeldToWhatCursesSends) {
  const bench::TourResult& res = Tour();
  ASSERT_TRUE(res.ok) << res.error;
  const bench::TourResult& curses = CursesAlone();
  ASSERT_TRUE(curses.ok) << "the ncurses reference: " << curses.error;
  ASSERT_EQ(curses.steps.size(), res.steps.size());
  size_t sent = 0, least = 0, full = 0, reference = 0;
  for (size_t i = 0; i < res.steps.size(); ++i) {
    bench::Step st = res.steps[i];
    const bench::Step& ref = curses.steps[i];
    int titles = 0;
    const size_t title = bench::TitleBytes(st.output, &titles);
    EXPECT_LE(titles, 1) << st.label << ": " << bench::Escaped(st.output);
    EXPECT_LE(title, 5u + 3 * 80 + 1) << st.label;
    st.sent -= title;
    sent += st.sent;
    least += st.least;
    full += st.full;
    reference += ref.sent;
    EXPECT_TRUE(WithinBudget(st.sent, st.least))
        << st.label << " (" << st.key << "): " << st.sent << " bytes sent, least " << st.least
        << ", full repaint " << st.full << ": " << bench::Escaped(st.output);
    // No more than ncurses sends when handed just the cells that change.
    EXPECT_LE(st.sent, ref.sent) << st.label << " (" << st.key << "): " << st.sent
                                 << " bytes sent: " << bench::Escaped(st.output)
                                 << "\nncurses alone " << ref.sent << ": "
                                 << bench::Escaped(ref.output);
  }
  std::cout << PERF_EDITION << " edition, tour of " << res.steps.size() << " keys: " << sent
            << " bytes sent, ncurses alone " << reference << ", least " << least
            << ", full repaints " << full << "; start-up " << res.startup_sent
            << " bytes (a full repaint: " << res.startup_full << ")\n";
  EXPECT_LE(sent * 100, least * 113)
      << "the whole tour: " << sent << " bytes sent, least " << least;
}

// A frame torn over several writes reaches a remote terminal in several
// packets and may be shown half drawn: each frame, the first ones too (the
// start screen, then the main screen), goes out in one write, and a key
// that changes nothing writes nothing.
TEST(CountedBudget, EveryFrameGoesOutInOneWrite) {
  const bench::TourResult& res = CountedTour();
  ASSERT_TRUE(res.ok) << res.error;
  EXPECT_EQ(res.startup_writes, 2) << "writes up to the first main screen";
  for (const bench::Step& st : res.steps) {
    EXPECT_EQ(st.writes, st.sent > 0 ? 1 : 0)
        << st.label << " (" << st.key << "): " << st.sent << " bytes in " << st.writes << " writes";
  }
  // What was counted is what the browser itself sends.
  const bench::TourResult& own = Tour();
  ASSERT_TRUE(own.ok) << own.error;
  EXPECT_EQ(res.startup_output, own.startup_output);
  ASSERT_EQ(res.steps.size(), own.steps.size());
  for (size_t i = 0; i < res.steps.size(); ++i)
    EXPECT_EQ(res.steps[i].output, own.steps[i].output) << res.steps[i].label;
}

}  // namespace
}  // namespace vol

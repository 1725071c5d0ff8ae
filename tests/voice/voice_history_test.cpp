#include "voice/voice_history.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <climits>
#include <thread>
#include <utility>
#include <vector>

#include "voice/running_median.hpp"

namespace lirko {
namespace {

using namespace voice_history;

class Voice_history_test : public ::testing::Test {
 protected:
  void SetUp() override { Initialise(); }
  void TearDown() override { Initialise(); }
};

// Times of the first and last sample of a run; (-1, -1) for the empty run.
std::pair<int, int> Times(Run<Pitch_sample> run) {
  if (run.Empty()) return {-1, -1};
  return {At<Pitch_sample>(run.first).time, At<Pitch_sample>(run.last).time};
}

template <typename Record>
std::vector<int> Starts(Run<Record> run) {
  std::vector<int> starts;
  For_each(run, [&](const Record& r) { starts.push_back(r.start); });
  return starts;
}

// Stored pitches go through the running median: filling its window first makes
// them predictable.
void Fill_median(std::int16_t value) {
  for (int i = 0; i < 13; ++i) running_median::Median_of_13(value);
}

TEST_F(Voice_history_test, Pitch_range_picks_the_samples_that_show_between_from_and_to) {
  Fill_median(6000);
  for (int t = 100; t <= 250; t += 15) Add_pitch(t, 6000, 0);
  struct Case {
    int from, to;
    std::pair<int, int> times;
  } const cases[] = {
      {0, 50, {-1, -1}},         // every sample newer than to
      {1000, 2000, {250, 250}},  // every sample older than from: just the newest
      {0, 120, {100, 130}},      // from before the oldest; one sample past 115
      {130, 190, {130, 205}},    // the curve goes on to the sample after 190
      {100, 300, {100, 250}},    // the newest is inside
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Times(Pitch_range(c.from, c.to)), c.times) << c.from << ".." << c.to;
  }
}

TEST_F(Voice_history_test, Pitch_range_ends_on_a_sample_without_pitch) {
  Fill_median(0);
  for (int i = 0; i <= 12; ++i) Add_pitch(i * 15, 6000, 0);
  // Stored as 0 up to 75 ms (the median needs seven 6000), as 6000 from 90 ms.
  EXPECT_EQ(At<Pitch_sample>(Pitch_range(75, 75).first).pitch, 0);
  EXPECT_EQ(At<Pitch_sample>(Pitch_range(90, 90).first).pitch, 6000);
  EXPECT_EQ(Times(Pitch_range(0, 80)), std::make_pair(0, 75));
  EXPECT_EQ(Times(Pitch_range(0, 95)), std::make_pair(0, 105));
}

TEST_F(Voice_history_test, Note_and_bar_ranges_start_at_the_last_one_ended_before_from) {
  const std::pair<int, int> spans[] = {{0, 100}, {100, 200}, {250, 300}, {400, 500}};
  for (auto [start, end] : spans) {
    Add_played_note(start, end, 6000);
    Add_bar(start, end, start, 1);
  }
  struct Case {
    int from, to;
    std::vector<int> starts;
  } const cases[] = {
      {150, 260, {0, 100, 250}},  // nothing older ended before 150: from the oldest
      {210, 260, {100, 250}},     // the note that ended at 200 opens the run
      {310, 350, {250}},          // the note starting at 400 comes after to
      {600, 700, {400}},          // all over: the newest
      {-100, -50, {}},            // all after to
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Starts(Note_range(c.from, c.to)), c.starts) << c.from << ".." << c.to;
    EXPECT_EQ(Starts(Bar_range(c.from, c.to)), c.starts) << c.from << ".." << c.to;
  }
}

TEST_F(Voice_history_test, A_ring_of_k_records_keeps_the_last_k_minus_1) {
  for (int i = 0; i < bar_capacity; ++i) Add_bar(i, i, i, static_cast<std::int16_t>(i));
  const auto run = Bar_range(INT_MIN, INT_MAX);
  EXPECT_EQ(At<Passed_bar>(run.first).number, 1);  // the first one written is gone
  EXPECT_EQ(At<Passed_bar>(run.last).number, bar_capacity - 1);
  EXPECT_EQ(Starts(run).size(), static_cast<std::size_t>(bar_capacity - 1));

  for (int i = 0; i < pitch_capacity; ++i) Add_pitch(i, 0, 0);
  EXPECT_EQ(Oldest_pitch_time(), 1);
  EXPECT_EQ(Newest_pitch_time(), pitch_capacity - 1);
}

TEST_F(Voice_history_test, Bar_at_time_finds_the_newest_bar_around_t) {
  EXPECT_FALSE(Bar_at_time(0).has_value());
  Add_bar(0, 100, 0, 1);
  Add_bar(100, 200, 2000, 2);
  struct Case {
    int t;
    int number;  // -1: none
  } const cases[] = {{-1, -1}, {0, 1}, {99, 1}, {100, 2}, {200, 2}, {201, -1}};
  for (const auto& c : cases) {
    const auto bar = Bar_at_time(c.t);
    EXPECT_EQ(bar ? bar->number : -1, c.number) << c.t;
  }
  EXPECT_EQ(Bar_at_time(150)->position, 2000);
}

TEST_F(Voice_history_test, Cut_ends_shortens_only_what_ends_after_t) {
  Add_played_note(0, 100, 6000);
  Add_played_note(50, 300, 6200);
  Add_bar(0, 150, 7, 3);
  Add_bar(150, 400, 9, 4);
  Cut_ends(150);
  std::vector<std::pair<int, int>> notes, bars;
  For_each(Note_range(INT_MIN, INT_MAX), [&](const Played_note& n) { notes.push_back({n.start, n.end}); });
  For_each(Bar_range(INT_MIN, INT_MAX), [&](const Passed_bar& b) { bars.push_back({b.start, b.end}); });
  EXPECT_EQ(notes, (std::vector<std::pair<int, int>>{{0, 100}, {50, 150}}));
  EXPECT_EQ(bars, (std::vector<std::pair<int, int>>{{0, 150}, {150, 150}}));
  const auto bar = Bar_at_time(150);
  EXPECT_EQ(bar->position, 9);
  EXPECT_EQ(bar->number, 4);
}

TEST_F(Voice_history_test, Clearing_empties_the_rings) {
  Add_pitch(500, 6900, 100);
  Add_played_note(500, 600, 6900);
  Add_bar(500, 600, 0, 1);
  Clear_bars();
  EXPECT_TRUE(Bar_range(INT_MIN, INT_MAX).Empty());
  EXPECT_FALSE(Note_range(INT_MIN, INT_MAX).Empty());
  Clear_history();
  EXPECT_TRUE(Pitch_range(INT_MIN, INT_MAX).Empty());
  EXPECT_TRUE(Note_range(INT_MIN, INT_MAX).Empty());
  EXPECT_EQ(Oldest_pitch_time(), 0);
  EXPECT_EQ(Newest_pitch_time(), 0);
}

// The tick writes while the note view reads: every record read is whole (its
// fields belong together), whatever the writer is doing at that moment.
TEST_F(Voice_history_test, A_reader_never_sees_a_half_written_note) {
  constexpr int writes = 3 * note_capacity;
  std::atomic<bool> done{false};
  std::thread tick([&] {
    for (int i = 1; i <= writes; ++i) {
      Add_played_note(i, 2 * i, static_cast<std::int16_t>(i % 30000));
      if (i % 97 == 0) Cut_ends(INT_MAX);  // changes nothing, but writes like a cut
    }
    done = true;
  });
  int reads = 0;
  while (!done || reads == 0) {
    For_each(Note_range(INT_MIN, INT_MAX), [&](const Played_note& n) {
      ASSERT_EQ(n.end, 2 * n.start);
      ASSERT_EQ(n.pitch, n.start % 30000);
    });
    ++reads;
  }
  tick.join();
}

}  // namespace
}  // namespace lirko

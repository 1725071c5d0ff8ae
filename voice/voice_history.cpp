#include "voice/voice_history.hpp"

#include <array>
#include <atomic>
#include <mutex>
#include <thread>

#include "support/common_types.hpp"
#include "support/debug_switches.hpp"
#include "support/log.hpp"
#include "voice/running_median.hpp"

namespace lirko::voice_history {
namespace {

// Every record is kept as four whole numbers: time or start, then end or pitch, ...
using Fields = std::array<std::int32_t, 4>;
constexpr int start_field = 0;  // time of a sung sample, start of a note or bar
constexpr int end_field = 1;    // end of a note or bar
constexpr int pitch_field = 1;  // pitch of a sung sample

Fields To_fields(const Pitch_sample& r) { return {r.time, r.pitch, r.amplitude, 0}; }
Fields To_fields(const Played_note& r) { return {r.start, r.end, r.pitch, 0}; }
Fields To_fields(const Passed_bar& r) { return {r.start, r.end, r.position, r.number}; }

template <typename Record>
Record From_fields(const Fields& f);
template <>
Pitch_sample From_fields(const Fields& f) {
  return {f[0], static_cast<std::int16_t>(f[1]), static_cast<std::int16_t>(f[2])};
}
template <>
Played_note From_fields(const Fields& f) {
  return {f[0], f[1], static_cast<std::int16_t>(f[2])};
}
template <>
Passed_bar From_fields(const Fields& f) {
  return {f[0], f[1], f[2], static_cast<std::int16_t>(f[3])};
}

// A circle of Capacity records with a write cursor and an oldest cursor; it is empty
// when both are the same and holds at most Capacity - 1 records.
//
// Writers take the writer lock, make the sequence odd, change fields and cursors,
// and make it even again. Readers never lock: they read and then check that the
// sequence was even and has not moved, or read again. So the tick that adds a
// note never waits for the note view that draws. Fields and cursors are stored
// with release and loaded with acquire instead of fences (which ThreadSanitizer
// cannot follow): a reader that sees any changed field also sees the odd
// sequence that came before it, and so reads again.
template <typename Record, std::int32_t Capacity>
class Ring {
 public:
  // What a reader or a writer sees of the ring while it holds it.
  class View {
   public:
    explicit View(Ring& ring)
        : ring_(ring),
          write_(ring.write_.load(std::memory_order_acquire)),
          oldest_(ring.oldest_.load(std::memory_order_acquire)) {}
    bool Empty() const { return write_ == oldest_; }
    std::int32_t Write() const { return write_; }
    std::int32_t Oldest() const { return oldest_; }
    std::int32_t Newest() const { return Older(write_); }
    static std::int32_t Older(std::int32_t i) { return i == 0 ? Capacity - 1 : i - 1; }
    static std::int32_t Newer(std::int32_t i) { return i == Capacity - 1 ? 0 : i + 1; }
    std::int32_t Field(std::int32_t i, int field) const {
      return ring_.slots_[i][field].load(std::memory_order_acquire);
    }
    void Set_field(std::int32_t i, int field, std::int32_t value) {
      ring_.slots_[i][field].store(value, std::memory_order_release);
    }
    Record At(std::int32_t i) const {
      Fields f;
      for (int k = 0; k < 4; ++k) f[k] = Field(i, k);
      return From_fields<Record>(f);
    }

   private:
    Ring& ring_;
    std::int32_t write_;
    std::int32_t oldest_;
  };

  template <typename Query>
  auto Read(Query query) {
    for (;;) {
      const std::uint32_t before = sequence_.load(std::memory_order_acquire);
      if (before % 2 == 0) {
        const auto result = query(View(*this));
        if (sequence_.load(std::memory_order_relaxed) == before) return result;
      }
      std::this_thread::yield();
    }
  }

  template <typename Change>
  void Modify(Change change) {
    std::lock_guard<std::mutex> hold(writer_);
    const std::uint32_t before = sequence_.load(std::memory_order_relaxed);
    sequence_.store(before + 1, std::memory_order_relaxed);
    change(View(*this));
    sequence_.store(before + 2, std::memory_order_release);
  }

  void Add(const Record& record) {
    Modify([&](View v) {
      const Fields f = To_fields(record);
      for (int k = 0; k < 4; ++k) v.Set_field(v.Write(), k, f[k]);
      const std::int32_t next = View::Newer(v.Write());
      if (next == v.Oldest()) oldest_.store(View::Newer(next), std::memory_order_release);
      write_.store(next, std::memory_order_release);
    });
  }

  void Clear() {
    Modify([&](View v) {
      for (std::int32_t i = 0; i < Capacity; ++i) {
        for (int k = 0; k < 4; ++k) v.Set_field(i, k, 0);
      }
      oldest_.store(v.Write(), std::memory_order_release);
    });
  }

  // From the newest record back to the oldest: an end later than t becomes t.
  void Cut_ends(std::int32_t t) {
    Modify([&](View v) {
      if (v.Empty()) return;
      for (std::int32_t i = v.Newest();; i = View::Older(i)) {
        if (v.Field(i, end_field) > t) v.Set_field(i, end_field, t);
        if (i == v.Oldest()) return;
      }
    });
  }

  Record At(std::int32_t index) {
    const std::int32_t i = static_cast<std::int32_t>(checked::Index(index, Capacity));
    return Read([i](View v) { return v.At(i); });
  }

 private:
  std::array<std::array<std::atomic<std::int32_t>, 4>, Capacity> slots_{};
  std::atomic<std::int32_t> write_{0};
  std::atomic<std::int32_t> oldest_{0};
  std::atomic<std::uint32_t> sequence_{0};
  std::mutex writer_;
};

Ring<Pitch_sample, pitch_capacity> pitches;
Ring<Played_note, note_capacity> notes;
Ring<Passed_bar, bar_capacity> bars;

// The newest record other than the oldest whose `field` <= from, searching from
// the newest towards older records; the oldest record when there is none.
template <typename View>
std::int32_t First_from(const View& v, int field, std::int32_t from) {
  for (std::int32_t i = v.Newest(); i != v.Oldest(); i = View::Older(i)) {
    if (v.Field(i, field) <= from) return i;
  }
  return v.Oldest();
}

// From the newest towards older records, the first whose start <= to, or `first`
// when that is reached before.
template <typename View>
std::int32_t Last_to(const View& v, std::int32_t first, std::int32_t to) {
  std::int32_t i = v.Newest();
  while (i != first && v.Field(i, start_field) > to) i = View::Older(i);
  return i;
}

// The run of notes or bars that may show between from and to.
template <typename Record, typename View>
Run<Record> Span_range(const View& v, std::int32_t from, std::int32_t to) {
  if (v.Empty()) return {};
  const std::int32_t first = First_from(v, end_field, from);
  if (first == v.Oldest() && v.Field(first, start_field) > to) return {};
  return {first, Last_to(v, first, to)};
}

}  // namespace

void Initialise() {
  pitches.Clear();
  notes.Clear();
  bars.Clear();
}

namespace {

// The "data" trace: every pitch as measured, before the history keeps it.
void Trace_pitch(std::int32_t time, std::int16_t pitch, std::int16_t amplitude) {
  if (!debug_switches::Is_On("data")) return;
  log::Put_integer(time);
  log::Put_integer(pitch);
  log::Put_integer(amplitude);
  log::New_Line();
}

}  // namespace

std::int16_t Add_pitch(std::int32_t time, std::int16_t pitch, std::int16_t amplitude) {
  Trace_pitch(time, pitch, amplitude);
  const std::int16_t smoothed = running_median::Median_of_13(pitch);
  pitches.Add({time, smoothed, amplitude});
  return smoothed;
}

void Store_pitch(std::int32_t time, std::int16_t pitch, std::int16_t amplitude) {
  Trace_pitch(time, pitch, amplitude);
  pitches.Add({time, pitch, amplitude});
}

void Add_played_note(std::int32_t start, std::int32_t end, std::int16_t pitch) {
  notes.Add({start, end, pitch});
}

void Add_bar(std::int32_t start, std::int32_t end, std::int32_t position, std::int16_t number) {
  bars.Add({start, end, position, number});
}

Run<Pitch_sample> Pitch_range(std::int32_t from, std::int32_t to) {
  using View = decltype(pitches)::View;
  return pitches.Read([from, to](const View& v) -> Run<Pitch_sample> {
    if (v.Empty()) return {};
    const std::int32_t first = First_from(v, start_field, from);
    if (first == v.Oldest() && v.Field(first, start_field) > to) return {};
    std::int32_t last = Last_to(v, first, to);
    // A curve that goes on past `to` is drawn up to the next sample.
    if (last != v.Newest() && v.Field(last, pitch_field) != 0) last = View::Newer(last);
    return {first, last};
  });
}

Run<Played_note> Note_range(std::int32_t from, std::int32_t to) {
  return notes.Read([from, to](const auto& v) { return Span_range<Played_note>(v, from, to); });
}

Run<Passed_bar> Bar_range(std::int32_t from, std::int32_t to) {
  return bars.Read([from, to](const auto& v) { return Span_range<Passed_bar>(v, from, to); });
}

std::optional<Passed_bar> Bar_at_time(std::int32_t t) {
  using View = decltype(bars)::View;
  return bars.Read([t](const View& v) -> std::optional<Passed_bar> {
    if (v.Empty()) return std::nullopt;
    for (std::int32_t i = v.Newest();; i = View::Older(i)) {
      if (v.Field(i, start_field) <= t && t <= v.Field(i, end_field)) return v.At(i);
      if (i == v.Oldest()) return std::nullopt;
    }
  });
}

std::int32_t Oldest_pitch_time() {
  return pitches.Read([](const auto& v) { return v.Field(v.Oldest(), start_field); });
}

std::int32_t Newest_pitch_time() {
  return pitches.Read([](const auto& v) { return v.Field(v.Empty() ? v.Write() : v.Newest(), start_field); });
}

void Cut_ends(std::int32_t t) {
  notes.Cut_ends(t);
  bars.Cut_ends(t);
}

void Clear_history() { Initialise(); }

void Clear_bars() { bars.Clear(); }

template <>
Pitch_sample At<Pitch_sample>(std::int32_t index) {
  return pitches.At(index);
}
template <>
Played_note At<Played_note>(std::int32_t index) {
  return notes.At(index);
}
template <>
Passed_bar At<Passed_bar>(std::int32_t index) {
  return bars.At(index);
}

template <>
std::int32_t Newer<Pitch_sample>(std::int32_t index) {
  return decltype(pitches)::View::Newer(index);
}
template <>
std::int32_t Newer<Played_note>(std::int32_t index) {
  return decltype(notes)::View::Newer(index);
}
template <>
std::int32_t Newer<Passed_bar>(std::int32_t index) {
  return decltype(bars)::View::Newer(index);
}

}  // namespace lirko::voice_history

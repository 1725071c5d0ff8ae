// Loading a song: reading a 1 MB, 16-track MIDI file and building the whole
// model (times, lyrics, melody choice, melody notes, bars); then the reader
// alone, on the file and on the same bytes in memory.
// "bytes_per_second" is the file's size over the (CPU) time. Then the player's
// 10 ms tick on the same 16-track song, sending to the first MIDI output (the
// built-in synthesizer when there is a SoundFont), with the allocations it makes.
// Memory_per_file_byte: the bytes a read song, and a whole loaded song, hold per
// byte of the file, and the most they held at once while being built.
// Judge_take: the judgement of a 5-minute take, its notes and bars.
#include <benchmark/benchmark.h>

#include <atomic>
#include <cmath>
#include <numbers>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <new>

#include "platform/audio/midi_out.hpp"
#include "song/song.hpp"
#include "song/player.hpp"
#include "song/midi_file.hpp"
#include "song/take_judge.hpp"
#include "tests/song/midi_writer.hpp"

// Every allocation of the process is counted, to show the tick makes none, with
// the bytes held: each block carries its size in a header of its own.
std::atomic<long> allocations{0};
std::atomic<long> bytes_held{0};
std::atomic<long> most_bytes_held{0};

namespace {
constexpr std::size_t header = alignof(std::max_align_t);
}

void* operator new(std::size_t size) {
  ++allocations;
  auto* block = static_cast<char*>(std::malloc(size + header));
  if (block == nullptr) throw std::bad_alloc();
  *reinterpret_cast<std::size_t*>(block) = size;
  const long held = bytes_held += static_cast<long>(size);
  long most = most_bytes_held;
  while (held > most && !most_bytes_held.compare_exchange_weak(most, held)) {
  }
  return block + header;
}
void operator delete(void* p) noexcept {
  if (p == nullptr) return;
  char* block = static_cast<char*>(p) - header;
  bytes_held -= static_cast<long>(*reinterpret_cast<std::size_t*>(block));
  std::free(block);
}
void operator delete(void* p, std::size_t) noexcept { operator delete(p); }

namespace {

using namespace lirko;
using testing::Track_writer;

// A melody with lyrics, a lyrics track, 13 tracks of three-note chords and drums,
// about 1 MB in all.
std::string Big_song() {
  constexpr int notes = 5360;
  Track_writer melody, words, drums;
  melody.Name("Melody");
  words.Name("Words");
  for (int i = 0; i < notes; ++i) {
    melody.Note_on(i == 0 ? 0 : 20, 0, 60 + i % 12).Note_off(220, 0, 60 + i % 12);
    words.Lyric(i == 0 ? 0 : 240, "la");
    drums.Note_on(i == 0 ? 0 : 120, 9, 36).Note_off(120, 9, 36);
  }
  std::vector<Track_writer> tracks = {melody.End(), words.End()};
  for (int t = 0; t < 13; ++t) {
    Track_writer chords;
    chords.Program(0, 1 + t % 8, t);
    for (int i = 0; i < notes / 2; ++i) {
      const int root = 48 + (i + t) % 12;
      chords.Note_on(0, 1 + t % 8, root).Note_on(0, 1 + t % 8, root + 4).Note_on(0, 1 + t % 8, root + 7);
      chords.Note_off(480, 1 + t % 8, root).Note_off(0, 1 + t % 8, root + 4).Note_off(0, 1 + t % 8, root + 7);
    }
    tracks.push_back(chords.End());
  }
  tracks.push_back(drums.End());
  return testing::Midi_file(tracks, 480);
}

void Count_bytes(benchmark::State& state, std::size_t size) {
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * size));
}

void Load_song(benchmark::State& state) {
  const auto path = std::filesystem::temp_directory_path() / "lirko_bench_song.mid";
  const std::string bytes = Big_song();
  std::ofstream(path, std::ios::binary) << bytes;
  song::Load_context context;
  context.ask_midi_file = [&] { return path.string(); };
  song::Loaded_song loaded;
  for (auto _ : state) {
    if (!loaded.Load(context)) state.SkipWithError("the song was refused");
  }
  Count_bytes(state, bytes.size());
  state.counters["file_MB"] = static_cast<double>(bytes.size()) / 1e6;
  state.counters["melody_notes"] = 0;
  for (auto* n = loaded.First_melody_note(); n != nullptr; n = n->next) state.counters["melody_notes"] += 1;
  std::filesystem::remove(path);
}
BENCHMARK(Load_song)->Unit(benchmark::kMillisecond);

void Read_song_file(benchmark::State& state) {
  const auto path = std::filesystem::temp_directory_path() / "lirko_bench_read.mid";
  const std::string bytes = Big_song();
  std::ofstream(path, std::ios::binary) << bytes;
  for (auto _ : state) benchmark::DoNotOptimize(midi_file::Read(path.string()));
  Count_bytes(state, bytes.size());
  std::filesystem::remove(path);
}
BENCHMARK(Read_song_file)->Unit(benchmark::kMillisecond);

void Read_song_bytes(benchmark::State& state) {
  const std::string bytes = Big_song();
  const std::span memory(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());
  for (auto _ : state) benchmark::DoNotOptimize(midi_file::Read_bytes(memory));
  Count_bytes(state, bytes.size());
}
BENCHMARK(Read_song_bytes)->Unit(benchmark::kMillisecond);

// What building `make` holds, kept and at its most, per byte of `file`.
template <typename Make>
void Held_per_byte(benchmark::State& state, const std::string& label, const std::string& file, Make make) {
  const long before = bytes_held;
  most_bytes_held = before;
  const auto kept = make();
  benchmark::DoNotOptimize(kept);
  const auto size = static_cast<double>(file.size());
  state.counters[label + "_kept_per_byte"] = static_cast<double>(bytes_held - before) / size;
  state.counters[label + "_most_per_byte"] = static_cast<double>(most_bytes_held - before) / size;
}

// The memory of the 1 MB song, read alone and loaded whole; timed as one load.
void Memory_per_file_byte(benchmark::State& state) {
  const std::string bytes = Big_song();
  const std::span memory(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());
  song::Load_context context;
  context.ask_midi_file = [] { return std::string("big.mid"); };
  context.read_song = [&](const std::string&) { return midi_file::Read_bytes(memory); };
  for (auto _ : state) {
    Held_per_byte(state, "read", bytes, [&] { return midi_file::Read_bytes(memory); });
    song::Loaded_song loaded;
    Held_per_byte(state, "load", bytes, [&] { return loaded.Load(context); });
  }
}
BENCHMARK(Memory_per_file_byte)->Unit(benchmark::kMillisecond)->Iterations(1);

std::int32_t clock = 0;  // the analysis clock, ms

// Ticks 10 ms apart through the whole song, from Play to its end, over and over.
void Tick(benchmark::State& state) {
  if (platform::midiOutGetNumDevs() == 0) setenv("LIRKO_VIRTUAL_MIDI", "/dev/null", 1);
  const std::string bytes = Big_song();
  song::Load_context context;
  context.ask_midi_file = [] { return std::string("big.mid"); };
  context.read_song = [&](const std::string&) {
    return midi_file::Read_bytes(std::span(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()));
  };
  song::Loaded_song loaded;
  player::Use_song(loaded);
  if (!loaded.Load(context)) return state.SkipWithError("the song was refused");
  player::Open_Midi_device(0);
  player::Set_Loop_End(loaded.Bar_Count());
  player::Connect({[] { return clock; }, nullptr, nullptr, nullptr});
  long ticks = 0;
  long allocated = 0;
  for (auto _ : state) {
    if (player::Player_State() != player::Play_state::PLAYING) {
      state.PauseTiming();
      player::Stop_player();
      player::Play();
      state.ResumeTiming();
    }
    const long before = allocations;
    player::Tick_notice notice;
    {
      const player::Player_guard guard;
      notice = player::Tick(clock += 10);
    }
    allocated += allocations - before;
    ++ticks;
    if (notice == player::Tick_notice::stop) {
      state.PauseTiming();
      player::Stop_player();
      state.ResumeTiming();
    }
  }
  state.counters["allocations_per_tick"] = static_cast<double>(allocated) / static_cast<double>(ticks);
  player::Connect({});
  player::Close_Midi_device();
  player::Reset_for_tests();
}
BENCHMARK(Tick)->Unit(benchmark::kMicrosecond);

// A 5-minute take: 375 notes of 700 ms (long enough to be looked at for
// vibrato) with rests of 100 ms, a hop every 15 ms sung 20 cents sharp with a
// 5.5 Hz vibrato, silent in the rests; judged whole with its bars, with the
// allocations each judgement makes.
void Judge_take(benchmark::State& state) {
  constexpr std::int32_t song_ms = 5 * 60 * 1000, note_ms = 700, rest_ms = 100, bar_ms = 2000;
  std::vector<take_judge::Note> notes;
  for (std::int32_t t = 0; t + note_ms <= song_ms; t += note_ms + rest_ms)
    notes.push_back({t, t + note_ms, 60 + t / (note_ms + rest_ms) % 12});
  std::vector<take_judge::Hop> hops;
  for (std::int32_t t = 0; t < song_ms; t += 15) {
    const bool singing = t % (note_ms + rest_ms) < note_ms;
    const double vibrato = 30 * std::sin(2 * std::numbers::pi * 5.5 * t / 1000.0);
    hops.push_back(
        {t, singing ? static_cast<std::int32_t>((60 + t / (note_ms + rest_ms) % 12) * 100 + 20 + vibrato) : 0});
  }
  std::vector<take_judge::Bar> bars;
  for (std::int32_t t = 0; t < song_ms; t += bar_ms) bars.push_back({t / bar_ms + 1, t, t + bar_ms});
  long allocated = 0;
  std::int32_t vibrato_notes = 0;
  for (auto _ : state) {
    const long before = allocations;
    const auto take = take_judge::Judge(notes, hops);
    benchmark::DoNotOptimize(take_judge::Judge_bars(take.notes, bars));
    allocated += allocations - before;
    vibrato_notes = take.vibrato_notes;
  }
  state.counters["vibrato_notes"] = vibrato_notes;
  state.counters["notes"] = static_cast<double>(notes.size());
  state.counters["hops"] = static_cast<double>(hops.size());
  state.counters["allocations"] = static_cast<double>(allocated) / static_cast<double>(state.iterations());
}
BENCHMARK(Judge_take)->Unit(benchmark::kMillisecond);

}  // namespace

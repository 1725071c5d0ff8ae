// The state of the unit song, shared by its files: the model (song.cpp,
// song_load.cpp), the player (player.cpp) and the timer to come. Nothing
// outside song/ includes it.
//
// Threads:
// - `current` is written only by the main thread, and only in Load's swap, with
//   the player lock held (player.hpp). The main thread reads it without the
//   lock; the tick reads it only with the lock held, so a song is released only
//   once no tick can still be walking it.
// - What the tick writes (the play cursors, the lyric cursor on a seek, `player`)
//   the main thread touches only with the player lock held.
// - `loaded` and `last_load_error` belong to the main thread.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/audio/midi_out.hpp"
#include "song/song.hpp"
#include "song/player.hpp"
#include "song/midi_file.hpp"

namespace lirko::song {

// A song with everything the model built from it. Loading builds a whole new
// value off to the side; it replaces the current one in one step.
struct Model {
  std::unique_ptr<midi_file::Song> song;
  std::int32_t length = 0;  // ms
  std::int32_t melody_track_number = 0;
  midi_file::Track* lyrics_track = nullptr;
  midi_file::Midi_Event* lyric_cursor = nullptr;
  std::vector<Melody_Note> notes;  // linked in order of start
  std::int32_t lowest = 88;
  std::int32_t highest = 38;
  std::vector<Bar> bars;  // linked in time order
  std::string song_name;
};

}  // namespace lirko::song

namespace lirko::player {

// No key remembered for a channel's note.
inline constexpr std::uint8_t no_key = 0xFF;

// An atomic that the tests' reset by assignment can replace.
template <typename T>
struct Shared {
  std::atomic<T> value;
  Shared(T v = T{}) : value(v) {}
  Shared(const Shared& other) : value(other.value.load()) {}
  Shared& operator=(const Shared& other) {
    value.store(other.value.load());
    return *this;
  }
  operator T() const { return value.load(); }
};

// What the player keeps between its operations and ticks. The main thread
// touches it only with the player lock held, which the tick takes too; the
// displays read `state`, `start_reference` and `position` without the lock.
struct Player_state {
  Shared<Play_state> state{Play_state::STOPPED};
  // Analysis-clock time of song time 0; the player sets it when it starts.
  Shared<std::int32_t> start_reference{0};
  Shared<std::int32_t> position{0};  // ms, song time at the last tick
  std::int32_t paused_at = 0;        // analysis clock
  const song::Bar* bar_cursor = nullptr;   // next bar to announce
  const song::Melody_Note* note_cursor = nullptr;  // next melody note to meet
  std::int32_t loop_start = 1;  // bar numbers
  std::int32_t loop_end = 0;
  bool loop = false;
  platform::HMIDIOUT output = nullptr;
  platform::UINT device_number = 0;  // of the open output, for the reopen
  std::int32_t melody_volume = 50;   // percent
  std::int32_t accompaniment_volume = 50;
  Velocity_table melody_velocities = Velocity_table_for(50);
  Velocity_table accompaniment_velocities = Velocity_table_for(50);
  std::int32_t transposition = 0;  // semitones
  bool melody_instrument_flag = false;
  std::uint8_t melody_instrument = 0;  // program
  bool test_note_sounding = false;
  midi_file::Midi_Event test_note_on = Preset(midi_file::Event_Kind::NOTE_ON, 100);
  midi_file::Midi_Event test_note_off = Preset(midi_file::Event_Kind::NOTE_OFF, 0);
  midi_file::Midi_Event program_change = Preset(midi_file::Event_Kind::PROGRAM_CHANGE, 0);
  // The key each sounding note went out on, by channel and note as read, so its
  // note-off ends it after a change of transposition; no_key when none sounds.
  std::array<std::array<std::uint8_t, 128>, 16> sent_keys = No_sent_keys();

  static midi_file::Midi_Event Preset(midi_file::Event_Kind kind, std::uint8_t data2) {
    midi_file::Midi_Event event;
    event.kind = kind;
    event.data2 = data2;
    return event;
  }
  static constexpr std::array<std::array<std::uint8_t, 128>, 16> No_sent_keys() {
    std::array<std::array<std::uint8_t, 128>, 16> keys{};
    for (auto& channel : keys) channel.fill(no_key);
    return keys;
  }
};

}  // namespace lirko::player

namespace lirko::song {

struct Unit_state {
  Model current;
  bool loaded = false;  // false after a failed read: nothing plays
  std::string last_load_error;
  player::Player_state player;
};

// The one state of the process.
Unit_state& State();

}  // namespace lirko::song

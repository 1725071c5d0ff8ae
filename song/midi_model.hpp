// The state of the unit midi_pkg, shared by its files: the model (midi_pkg.cpp,
// midi_load.cpp), the player (midi_player.cpp) and the timer to come. Nothing
// outside song/ includes it.
//
// Threads:
// - `current` is written only by the main thread, and only in Load's swap, with
//   the player lock held (midi_player.hpp). The main thread reads it without the
//   lock; the tick reads it only with the lock held, so a song is released only
//   once no tick can still be walking it.
// - What the tick writes (the play cursors, the lyric cursor on a seek, `player`)
//   the main thread touches only with the player lock held.
// - `loaded` and `last_load_error` belong to the main thread.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "song/midi_pkg.hpp"
#include "song/midifile_pkg.hpp"

namespace lirko::midi_pkg {

// A song with everything the model built from it. Loading builds a whole new
// value off to the side; it replaces the current one in one step.
struct Model {
  std::unique_ptr<midifile_pkg::Song> song;
  std::int32_t length = 0;  // ms
  std::int32_t melody_track_number = 0;
  midifile_pkg::Track* lyrics_track = nullptr;
  midifile_pkg::Midi_Event* lyric_cursor = nullptr;
  std::vector<Melody_Note> notes;  // linked in order of start
  std::int32_t lowest = 88;
  std::int32_t highest = 38;
  std::vector<Bar> bars;  // linked in time order
  std::string song_name;
};

// What the player keeps between its operations and ticks.
struct Player_state {
  // Analysis-clock time of song time 0; the player sets it when it starts.
  std::int32_t start_reference = 0;
};

struct Unit_state {
  Model current;
  bool loaded = false;  // false after a failed read: nothing plays
  std::string last_load_error;
  Player_state player;
};

// The one state of the process.
Unit_state& State();

}  // namespace lirko::midi_pkg

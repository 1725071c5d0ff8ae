// The model of a loaded song, shared by the unit's files: Loaded_song owns one
// (song.cpp), the loading pipeline builds the next (song_load.cpp) and the
// player plays the one it was given (player.cpp). Nothing outside song/
// includes it.
//
// Threads:
// - A Loaded_song's model is written only by the main thread, and only in
//   Load's swap, with the player lock held (player.hpp). The main thread reads
//   it without the lock; the tick reads it only with the lock held, so a song is
//   released only once no tick can still be walking it.
// - What the tick writes (the play cursors, the lyric cursor on a seek) the main
//   thread touches only with the player lock held.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "song/song.hpp"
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

// The loading pipeline of song: reads a file and builds the whole model of
// it (times in ms, the cleaned lyrics, the melody track, its notes and the bars)
// off to the side, without touching the current song.
//
// Threads: main thread.
#pragma once

#include <string>

#include "song/song_model.hpp"
#include "song/song.hpp"

namespace lirko::song {

enum class Choice { chosen, no_candidate, cancelled };

// Builds `next` from `file_name`; only a chosen melody makes it whole. Raises what
// the reader and the checks raise (INVALID_MIDI, FILE_NOT_FOUND, CONSTRAINT_ERROR),
// and whatever the questions of `context` raise.
Choice Prepare(const std::string& file_name, const Load_context& context, Model& next);

// The first text or lyric event from `e` on; null when there is none.
midi_file::Midi_Event* First_text_event(midi_file::Midi_Event* e);

}  // namespace lirko::song

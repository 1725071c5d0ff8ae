// The MIDI reader and the song model: an input is loaded as the Load button
// loads a file, read from memory, the first melody candidate is chosen, and the
// displays' questions are asked of the song that results.
#include <cstddef>
#include <cstdint>
#include <string>

#include "fuzz/common/work_folder.hpp"
#include "song/midi_pkg.hpp"

using namespace lirko;

namespace {

void Ask_the_song() {
  midi_pkg::Rewind();
  for (auto l = midi_pkg::Next_Lyric(false); l.text; l = midi_pkg::Next_Lyric(true)) {
  }
  const auto window = midi_pkg::Notes_In_Window(0, midi_pkg::Song_length());
  (void)window;
  (void)midi_pkg::Bar_Count();
  (void)midi_pkg::Song_Name();
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz::Enter_work_folder();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  midi_pkg::Load_context context;
  context.ask_midi_file = [] { return std::string("song.kar"); };
  context.read_song = [&](const std::string&) { return midifile_pkg::Read_bytes({data, size}); };
  context.select_track = [](const midifile_pkg::Song&, const midifile_pkg::Track*,
                            std::span<const midi_pkg::Candidate> candidates) {
    return candidates.front().track_number;
  };
  if (midi_pkg::Load(context)) Ask_the_song();
  midi_pkg::Reset_for_tests();
  fuzz::Reset_common_state();
  return 0;
}

// The MIDI reader and the song model: an input is loaded as the Load button
// loads a file, read from memory, the first melody candidate is chosen, and the
// displays' questions are asked of the song that results.
#include <cstddef>
#include <cstdint>
#include <string>

#include "fuzz/common/work_folder.hpp"
#include "song/player.hpp"
#include "song/song.hpp"

using namespace lirko;

namespace {

void Ask_the_song(song::Loaded_song& loaded) {
  player::Rewind();
  for (auto l = loaded.Next_Lyric(false); l.text; l = loaded.Next_Lyric(true)) {
  }
  const auto window = loaded.Notes_In_Window(0, loaded.Song_length());
  (void)window;
  (void)loaded.Bar_Count();
  (void)loaded.Song_Name();
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz::Enter_work_folder();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  song::Load_context context;
  context.ask_midi_file = [] { return std::string("song.kar"); };
  context.read_song = [&](const std::string&) { return midi_file::Read_bytes({data, size}); };
  context.select_track = [](const midi_file::Song&, const midi_file::Track*,
                            std::span<const song::Candidate> candidates) {
    return candidates.front().track_number;
  };
  {
    song::Loaded_song loaded;
    player::Use_song(loaded);
    if (loaded.Load(context)) Ask_the_song(loaded);
  }
  player::Reset_for_tests();
  fuzz::Reset_common_state();
  return 0;
}

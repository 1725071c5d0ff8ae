/*
 * Feeds 44100 Hz samples through the pitch analyser in 2048-sample buffers, collects the hops it
 * reports, then scores the melody notes of a loaded song against them. The hop callback is a
 * captureless lambda, so it reaches the result vector through the file-level pointer `collected`.
 * Notes_heard_in takes, for each long enough melody note, the median smoothed pitch of the hops
 * inside the note and checks it against the note's key.
 */
#include "tests/voice/sung_notes.hpp"

#include <algorithm>
#include <cstdlib>

#include "song/song.hpp"

namespace lirko::testing {
namespace {

constexpr std::size_t buffer_length = 2048;
// The analysis clock runs three capture buffers (139 ms) ahead of the recording.
constexpr int clock_lead = 139;

// Points at the local vector only while Analyse_44100 runs; null otherwise.
std::vector<pitch_analysis::Hop>* collected = nullptr;

// The median smoothed pitch (cents) of the hops between `from` and `to` ms of
// the recording; 0 when none of them has a pitch.
int Median_pitch(std::span<const pitch_analysis::Hop> hops, int from, int to) {
  std::vector<int> pitches;
  for (const auto& hop : hops) {
    const int t = hop.time - clock_lead;
    if (t >= from && t <= to && hop.smoothed_pitch > 0) pitches.push_back(hop.smoothed_pitch);
  }
  if (pitches.empty()) return 0;
  // With an even count this takes the upper middle value: for 4 pitches, index 2.
  std::nth_element(pitches.begin(), pitches.begin() + pitches.size() / 2, pitches.end());
  return pitches[pitches.size() / 2];
}

}  // namespace

std::vector<pitch_analysis::Hop> Analyse_44100(std::span<const std::int16_t> samples) {
  std::vector<pitch_analysis::Hop> hops;
  collected = &hops;
  pitch_analysis::Analyser analyser(44100, static_cast<std::int32_t>(2 * buffer_length),
                                    pitch_analysis::Method::classic,
                                    {.hop = [](const pitch_analysis::Hop& hop) { collected->push_back(hop); }});
  for (std::size_t at = 0; at + buffer_length <= samples.size(); at += buffer_length) {
    const auto buffer = samples.subspan(at, buffer_length);
    analyser.Advance_clock(static_cast<std::int32_t>(buffer_length));
    // The clock has already moved, so later hop times still count the skipped buffer.
    if (at == 0) continue;
    analyser.Analyse(buffer, pitch_analysis::Level(buffer));
  }
  collected = nullptr;
  return hops;
}

Notes_heard Notes_heard_in(const song::Loaded_song& loaded, std::span<const pitch_analysis::Hop> hops) {
  Notes_heard result;
  for (auto* note = loaded.First_melody_note(); note != nullptr; note = note->next) {
    if (note->end - note->start < 300) continue;
    ++result.notes;
    // A note from 1000 to 1400 ms looks at hops from 1150 to 1340 ms.
    const int pitch = Median_pitch(hops, note->start + 150, note->end - 60);
    // Key 60 is 6000 cents, so a median from 5950 to 6050 counts as heard.
    if (pitch > 0 && std::abs(pitch - note->note * 100) <= 50) ++result.heard;
  }
  return result;
}

}  // namespace lirko::testing

// The built-in synthesizer: FluidSynth with the system's General MIDI
// SoundFont, fed with short MIDI messages, heard through the desktop's default
// output or rendered to memory.
#pragma once

#include <cstdint>
#include <string>

namespace lirko::platform::synth {

// Any thread. The SoundFont to use: LIRKO_SOUNDFONT when set, else the first
// of the usual Debian General MIDI SoundFonts that is a SoundFont file; ""
// when there is none, or when FluidSynth is not installed.
std::string Soundfont_path();

class Synth {
 public:
  // Loads the SoundFont (can take a second); `ok()` is false when it fails, and
  // then nothing else may be called.
  Synth(const std::string& soundfont, int sample_rate);
  ~Synth();
  Synth(const Synth&) = delete;
  Synth& operator=(const Synth&) = delete;
  bool ok() const;
  int voices() const;

  // Any thread. A short message: status | data1 << 8 | data2 << 16. Messages
  // that are not channel messages are ignored.
  void Send(std::uint32_t message);
  // Every sounding note stops at once, controllers back to their defaults.
  void Reset();
  // Any thread. The loudness as a fraction of FluidSynth's default gain.
  void Set_level(double fraction);

  // Renders `frames` frames of the left channel into `out` (for tests and
  // benchmarks; not while an output plays).
  void Render(float* out, int frames);
  // Renders `frames` stereo frames as 16-bit samples, left then right (to make
  // a WAVE file; not while an output plays).
  void Render_stereo(std::int16_t* out, int frames);

  // Plays through the desktop's default output (PipeWire, PulseAudio or ALSA),
  // with small buffers; false when no output could be opened.
  bool Start_output();
  void Stop_output();

 private:
  struct Impl;
  Impl* impl_;
};

}  // namespace lirko::platform::synth

// ALSA capture devices and cards, as the wave-in and mixer services see them.
// Every call copes with a machine without any sound card (nothing is listed).
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace lirko::platform::alsa_audio {

struct Capture_device {
  std::string name;           // stable across runs: built from the card's and the device's names
  std::string pcm;            // the ALSA name to open
  int card = -1;              // -1 for the desktop's default source
  std::uint32_t formats = 0;  // WAVE_FORMAT_* bits of 16-bit mono at 11025, 22050, 44100 Hz
};

// Any thread. The capture devices: the default source first, then each card's.
std::vector<Capture_device> Capture_devices();

// Any thread. Silences ALSA's own error printing (we report errors ourselves).
void Quiet();

// An open capture stream, 16-bit mono.
class Capture {
 public:
  // Opens and starts nothing yet; `ok()` is false when the device refused.
  Capture(const std::string& pcm, int rate);
  ~Capture();
  Capture(const Capture&) = delete;
  Capture& operator=(const Capture&) = delete;
  bool ok() const { return pcm_ != nullptr; }
  // Why it refused: the device is in use by another program.
  bool busy() const { return busy_; }
  // Capture thread. Blocks for at most about one period (10 ms); returns the
  // samples read, 0 after an overrun that was recovered, -1 on a lost device.
  int Read(std::int16_t* out, int max);
  void Start();
  void Stop();  // drops what was captured and not read

 private:
  struct Pcm;
  Pcm* pcm_ = nullptr;
  bool busy_ = false;
};

}  // namespace lirko::platform::alsa_audio

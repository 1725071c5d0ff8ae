#include "platform/audio/backends/synth.hpp"

#include <fluidsynth.h>

#include <array>
#include <cstdlib>
#include <mutex>
#include <vector>

namespace lirko::platform::synth {
namespace {

constexpr std::array<const char*, 3> debian_soundfonts = {
    "/usr/share/sounds/sf2/FluidR3_GM.sf2",
    "/usr/share/sounds/sf2/default-GM.sf2",
    "/usr/share/sounds/sf3/default-GM.sf3",
};
constexpr std::array<const char*, 3> output_drivers = {"pipewire", "pulseaudio", "alsa"};
// 64 frames x 2 periods at 44100 Hz: about 3 ms of buffering.
constexpr int period_frames = 64;
constexpr int periods = 2;

void Quiet_log(int, const char*, void*) {}

void Quiet() {
  static std::once_flag once;
  std::call_once(once, [] {
    for (int level : {FLUID_PANIC, FLUID_ERR, FLUID_WARN, FLUID_INFO, FLUID_DBG})
      fluid_set_log_function(level, Quiet_log, nullptr);
  });
}

bool Is_soundfont(const char* path) { return path != nullptr && fluid_is_soundfont(path) != 0; }

}  // namespace

struct Synth::Impl {
  fluid_settings_t* settings = nullptr;
  fluid_synth_t* synth = nullptr;
  fluid_audio_driver_t* output = nullptr;
  bool loaded = false;
  std::vector<float> right;  // Render's discarded right channel
};

std::string Soundfont_path() {
  Quiet();
  if (const char* chosen = std::getenv("LIRKO_SOUNDFONT"); chosen != nullptr)
    return Is_soundfont(chosen) ? chosen : "";
  for (const char* path : debian_soundfonts)
    if (Is_soundfont(path)) return path;
  return "";
}

Synth::Synth(const std::string& soundfont, int sample_rate) : impl_(new Impl) {
  Quiet();
  impl_->settings = new_fluid_settings();
  fluid_settings_setnum(impl_->settings, "synth.sample-rate", sample_rate);
  fluid_settings_setint(impl_->settings, "audio.period-size", period_frames);
  fluid_settings_setint(impl_->settings, "audio.periods", periods);
  impl_->synth = new_fluid_synth(impl_->settings);
  impl_->loaded = impl_->synth != nullptr &&
                  fluid_synth_sfload(impl_->synth, soundfont.c_str(), 1) != FLUID_FAILED;
}

Synth::~Synth() {
  Stop_output();
  if (impl_->synth != nullptr) delete_fluid_synth(impl_->synth);
  delete_fluid_settings(impl_->settings);
  delete impl_;
}

bool Synth::ok() const { return impl_->loaded; }

int Synth::voices() const { return fluid_synth_get_polyphony(impl_->synth); }

void Synth::Send(std::uint32_t message) {
  const int status = static_cast<int>(message & 0xFF);
  const int data1 = static_cast<int>((message >> 8) & 0x7F);
  const int data2 = static_cast<int>((message >> 16) & 0x7F);
  const int channel = status & 0x0F;
  fluid_synth_t* s = impl_->synth;
  switch (status & 0xF0) {
    case 0x80: fluid_synth_noteoff(s, channel, data1); break;
    case 0x90: fluid_synth_noteon(s, channel, data1, data2); break;  // velocity 0 is a note-off
    case 0xA0: fluid_synth_key_pressure(s, channel, data1, data2); break;
    case 0xB0: fluid_synth_cc(s, channel, data1, data2); break;
    case 0xC0: fluid_synth_program_change(s, channel, data1); break;
    case 0xD0: fluid_synth_channel_pressure(s, channel, data1); break;
    case 0xE0: fluid_synth_pitch_bend(s, channel, data1 | data2 << 7); break;
    default: break;
  }
}

void Synth::Reset() { fluid_synth_system_reset(impl_->synth); }

void Synth::Set_level(double fraction) {
  double default_gain = 0.0;
  fluid_settings_getnum_default(impl_->settings, "synth.gain", &default_gain);
  fluid_synth_set_gain(impl_->synth, static_cast<float>(default_gain * fraction));
}

void Synth::Render(float* out, int frames) {
  if (impl_->right.size() < static_cast<std::size_t>(frames))
    impl_->right.resize(static_cast<std::size_t>(frames));
  fluid_synth_write_float(impl_->synth, frames, out, 0, 1, impl_->right.data(), 0, 1);
}

void Synth::Render_stereo(std::int16_t* out, int frames) {
  fluid_synth_write_s16(impl_->synth, frames, out, 0, 2, out, 1, 2);
}

bool Synth::Start_output() {
  if (impl_->output != nullptr) return true;
  for (const char* driver : output_drivers) {
    fluid_settings_setstr(impl_->settings, "audio.driver", driver);
    impl_->output = new_fluid_audio_driver(impl_->settings, impl_->synth);
    if (impl_->output != nullptr) return true;
  }
  return false;
}

void Synth::Stop_output() {
  if (impl_->output == nullptr) return;
  delete_fluid_audio_driver(impl_->output);
  impl_->output = nullptr;
}

}  // namespace lirko::platform::synth

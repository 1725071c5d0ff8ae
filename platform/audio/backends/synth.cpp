/*
 * Wraps FluidSynth, loaded at run time through dlopen, as a General MIDI synthesizer. Library
 * opens the library once per process and resolves every function named in LIRKO_FLUID_FUNCTIONS
 * into a Fluid table; every FluidSynth call goes through that table. Synth keeps the settings, the
 * synth and an optional live audio driver in Impl. The constructor builds the synth and loads the
 * SoundFont, Send maps short MIDI messages to FluidSynth calls, Render and Render_stereo pull
 * samples directly, and Start_output and Stop_output attach and detach a driver. The destructor
 * stops output before deleting the synth.
 */
#include "platform/audio/backends/synth.hpp"

#include <dlfcn.h>
#include <fluidsynth.h>

#include <array>
#include <cstdlib>
#include <vector>

namespace lirko::platform::synth {
namespace {

// FluidSynth and the sound servers it links are opened when a synthesizer is
// first wanted, not when a program starts: lirko-tool reading a song or a skin
// would otherwise spend most of its time in the dynamic loader.
static_assert(FLUIDSYNTH_VERSION_MAJOR == 2, "FluidSynth 2 is libfluidsynth.so.3");
// Opened when LIRKO_FLUIDSYNTH is unset.
constexpr const char* fluidsynth_library = "libfluidsynth.so.3";

// clang-format off
#define LIRKO_FLUID_FUNCTIONS(X)                                                              \
  X(fluid_set_log_function) X(fluid_is_soundfont) X(new_fluid_settings)                       \
  X(delete_fluid_settings) X(fluid_settings_setnum) X(fluid_settings_setint)                  \
  X(fluid_settings_setstr) X(fluid_settings_getnum_default) X(new_fluid_synth)                \
  X(delete_fluid_synth) X(fluid_synth_sfload) X(fluid_synth_get_polyphony)                    \
  X(fluid_synth_noteoff) X(fluid_synth_noteon) X(fluid_synth_key_pressure) X(fluid_synth_cc)  \
  X(fluid_synth_program_change) X(fluid_synth_channel_pressure) X(fluid_synth_pitch_bend)     \
  X(fluid_synth_system_reset) X(fluid_synth_set_gain) X(fluid_synth_write_float)              \
  X(fluid_synth_write_s16) X(new_fluid_audio_driver) X(delete_fluid_audio_driver)
// clang-format on

struct Fluid {
// One member per listed function, typed from the header's own declaration, so each resolved symbol
// is called with the header's signature.
#define LIRKO_FLUID_POINTER(name) decltype(&::name) name = nullptr;
  LIRKO_FLUID_FUNCTIONS(LIRKO_FLUID_POINTER)
#undef LIRKO_FLUID_POINTER
};

// Casts the dlsym result to the member's pointer type; false when the symbol is missing.
template <typename Function>
bool Resolve(void* library, const char* name, Function& function) {
  function = reinterpret_cast<Function>(dlsym(library, name));
  return function != nullptr;
}

void Quiet_log(int, const char*, void*) {}

// Never closed: the sound servers' threads may still run code from it at exit.
bool Open(const char* file, Fluid& fluid) {
  // RTLD_NOW binds all of the library's symbols during this call; RTLD_LOCAL keeps them out of the
  // global symbol namespace.
  void* library = dlopen(file, RTLD_NOW | RTLD_LOCAL);
  if (library == nullptr) return false;
  bool complete = true;
// Resolve comes before && complete, so every symbol is still looked up after one is missing.
#define LIRKO_FLUID_RESOLVE(name) complete = Resolve(library, #name, fluid.name) && complete;
  LIRKO_FLUID_FUNCTIONS(LIRKO_FLUID_RESOLVE)
#undef LIRKO_FLUID_RESOLVE
  if (!complete) return false;
  // FluidSynth's messages are dropped at all five levels.
  for (int level : {FLUID_PANIC, FLUID_ERR, FLUID_WARN, FLUID_INFO, FLUID_DBG})
    fluid.fluid_set_log_function(level, Quiet_log, nullptr);
  return true;
}

// Any thread; null when FluidSynth is not installed, the built-in synthesizer
// then missing as it is without a SoundFont. LIRKO_FLUIDSYNTH names another
// build of the library.
const Fluid* Library() {
  // The language runs this initializer once, even with concurrent callers; a failed open is
  // remembered too and never retried.
  static const Fluid* const opened = [] {
    static Fluid fluid;
    const char* chosen = std::getenv("LIRKO_FLUIDSYNTH");
    return Open(chosen != nullptr ? chosen : fluidsynth_library, fluid) ? &fluid : nullptr;
  }();
  return opened;
}

// Tried in this order when LIRKO_SOUNDFONT is unset.
constexpr std::array<const char*, 3> debian_soundfonts = {
    "/usr/share/sounds/sf2/FluidR3_GM.sf2",
    "/usr/share/sounds/sf2/default-GM.sf2",
    "/usr/share/sounds/sf3/default-GM.sf3",
};
// Tried in order by Start_output until one opens.
constexpr std::array<const char*, 3> output_drivers = {"pipewire", "pulseaudio", "alsa"};
// 64 frames x 2 periods at 44100 Hz: about 3 ms of buffering.
constexpr int period_frames = 64;
constexpr int periods = 2;

bool Is_soundfont(const Fluid& fluid, const char* path) {
  return path != nullptr && fluid.fluid_is_soundfont(path) != 0;
}

}  // namespace

// When Library gives null, the other members stay null and loaded stays false.
struct Synth::Impl {
  const Fluid* fluid = Library();
  fluid_settings_t* settings = nullptr;
  fluid_synth_t* synth = nullptr;
  fluid_audio_driver_t* output = nullptr;
  bool loaded = false;
  std::vector<float> right;  // Render's discarded right channel
};

std::string Soundfont_path() {
  const Fluid* fluid = Library();
  if (fluid == nullptr) return "";
  // A set LIRKO_SOUNDFONT that is not a SoundFont gives "" and does not fall back to the Debian
  // files.
  if (const char* chosen = std::getenv("LIRKO_SOUNDFONT"); chosen != nullptr)
    return Is_soundfont(*fluid, chosen) ? chosen : "";
  for (const char* path : debian_soundfonts)
    if (Is_soundfont(*fluid, path)) return path;
  return "";
}

// impl_ is created even without FluidSynth, so ok() and the destructor always have one.
Synth::Synth(const std::string& soundfont, int sample_rate) : impl_(new Impl) {
  const Fluid* f = impl_->fluid;
  if (f == nullptr) return;
  impl_->settings = f->new_fluid_settings();
  f->fluid_settings_setnum(impl_->settings, "synth.sample-rate", sample_rate);
  f->fluid_settings_setint(impl_->settings, "audio.period-size", period_frames);
  f->fluid_settings_setint(impl_->settings, "audio.periods", periods);
  impl_->synth = f->new_fluid_synth(impl_->settings);
  // The 1 asks sfload to reset the presets to the new font; loaded stays false when either the
  // synth or the load failed.
  impl_->loaded = impl_->synth != nullptr &&
                  f->fluid_synth_sfload(impl_->synth, soundfont.c_str(), 1) != FLUID_FAILED;
}

// The driver plays the synth from its own thread, so it goes first; the settings go last, after
// the synth made from them.
Synth::~Synth() {
  if (impl_->fluid != nullptr) {
    Stop_output();
    if (impl_->synth != nullptr) impl_->fluid->delete_fluid_synth(impl_->synth);
    impl_->fluid->delete_fluid_settings(impl_->settings);
  }
  delete impl_;
}

bool Synth::ok() const { return impl_->loaded; }

int Synth::voices() const { return impl_->fluid->fluid_synth_get_polyphony(impl_->synth); }

void Synth::Send(std::uint32_t message) {
  // The data bytes are masked to 7 bits: 0x7F4091 is status 0x91, a note-on on channel 1, with key
  // 0x40 and velocity 0x7F.
  const int status = static_cast<int>(message & 0xFF);
  const int data1 = static_cast<int>((message >> 8) & 0x7F);
  const int data2 = static_cast<int>((message >> 16) & 0x7F);
  const int channel = status & 0x0F;
  const Fluid& f = *impl_->fluid;
  fluid_synth_t* s = impl_->synth;
  switch (status & 0xF0) {
    case 0x80: f.fluid_synth_noteoff(s, channel, data1); break;
    case 0x90: f.fluid_synth_noteon(s, channel, data1, data2); break;  // velocity 0 is a note-off
    case 0xA0: f.fluid_synth_key_pressure(s, channel, data1, data2); break;
    case 0xB0: f.fluid_synth_cc(s, channel, data1, data2); break;
    case 0xC0: f.fluid_synth_program_change(s, channel, data1); break;
    case 0xD0: f.fluid_synth_channel_pressure(s, channel, data1); break;
    // The 7-bit halves are joined low half first: data1 0x00 with data2 0x40 gives 0x2000, the
    // centre.
    case 0xE0: f.fluid_synth_pitch_bend(s, channel, data1 | data2 << 7); break;
    // Statuses below 0x80 and system messages (0xF0) fall here and are ignored.
    default: break;
  }
}

void Synth::Reset() { impl_->fluid->fluid_synth_system_reset(impl_->synth); }

void Synth::Set_level(double fraction) {
  double default_gain = 0.0;
  // The fraction always applies to the default gain, not to the current one, so setting 0.5 twice
  // leaves the gain at half the default.
  impl_->fluid->fluid_settings_getnum_default(impl_->settings, "synth.gain", &default_gain);
  impl_->fluid->fluid_synth_set_gain(impl_->synth, static_cast<float>(default_gain * fraction));
}

void Synth::Render(float* out, int frames) {
  // The scratch buffer only grows, so later renders of the same length do not reallocate.
  if (impl_->right.size() < static_cast<std::size_t>(frames))
    impl_->right.resize(static_cast<std::size_t>(frames));
  // Left goes to out and right to the scratch buffer, each at offset 0 with stride 1.
  impl_->fluid->fluid_synth_write_float(impl_->synth, frames, out, 0, 1, impl_->right.data(), 0, 1);
}

void Synth::Render_stereo(std::int16_t* out, int frames) {
  // Left at offset 0 and right at offset 1, both with stride 2, which interleaves L R pairs in
  // out.
  impl_->fluid->fluid_synth_write_s16(impl_->synth, frames, out, 0, 2, out, 1, 2);
}

bool Synth::Start_output() {
  // If a driver is already running, it returns true without opening another.
  if (impl_->output != nullptr) return true;
  for (const char* driver : output_drivers) {
    // Each driver name is stored in the settings before its attempt; after a total failure the
    // last name tried stays set.
    impl_->fluid->fluid_settings_setstr(impl_->settings, "audio.driver", driver);
    impl_->output = impl_->fluid->new_fluid_audio_driver(impl_->settings, impl_->synth);
    if (impl_->output != nullptr) return true;
  }
  return false;
}

void Synth::Stop_output() {
  if (impl_->output == nullptr) return;
  impl_->fluid->delete_fluid_audio_driver(impl_->output);
  impl_->output = nullptr;
}

}  // namespace lirko::platform::synth

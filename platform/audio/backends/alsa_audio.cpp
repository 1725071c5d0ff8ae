/*
 * Lists ALSA capture devices and opens one as a 16-bit mono capture stream. Capture_devices probes
 * the "default" PCM first, then walks each card's control interface for devices with a capture
 * stream, and opens each one to test which rates in `rates` it accepts. Capture holds one
 * non-blocking PCM handle behind a heap-allocated Pcm. The constructor only configures the handle;
 * Start prepares and starts it, Read waits briefly and then reads, and Stop drops what is pending.
 * Listing and opening call Quiet first, so ALSA's own error printing is off before any ALSA call.
 */
#include "platform/audio/backends/alsa_audio.hpp"

#include <alsa/asoundlib.h>

#include <array>
#include <mutex>

namespace lirko::platform::alsa_audio {
namespace {

// Each rate the device accepts ORs its bit into Capture_device::formats, so a device that takes
// only 11025 and 44100 gets 0x404.
constexpr std::array<std::pair<unsigned, std::uint32_t>, 3> rates = {{
    {11025, 0x00000004u},  // WAVE_FORMAT_1M16
    {22050, 0x00000040u},  // WAVE_FORMAT_2M16
    {44100, 0x00000400u},  // WAVE_FORMAT_4M16
}};
// Read waits at most period_us / 1000 = 10 ms for data.
constexpr unsigned period_us = 10'000;
// Latency asked of snd_pcm_set_params: the reader can fall up to about this far behind before an
// overrun.
constexpr unsigned buffer_us = 200'000;
constexpr std::size_t max_name = 31;

// Installed as ALSA's error handler by Quiet; it drops every message.
void Silent(const char*, int, const char*, int, const char*, ...) {}

// The 16-bit mono rates the device accepts, as WAVE_FORMAT_* bits.
std::uint32_t Test_formats(const std::string& name) {
  snd_pcm_t* pcm = nullptr;
  // Opened non-blocking, so a device in use by another program fails at once and yields 0 instead
  // of waiting.
  if (snd_pcm_open(&pcm, name.c_str(), SND_PCM_STREAM_CAPTURE, SND_PCM_NONBLOCK) < 0) return 0;
  snd_pcm_hw_params_t* params = nullptr;
  snd_pcm_hw_params_alloca(&params);
  std::uint32_t formats = 0;
  // Rates are tested only when interleaved access, S16_LE and one channel all fit, so a device
  // without 16-bit mono reports no rates; test_rate returns 0 for a possible rate and leaves
  // params as they were.
  if (snd_pcm_hw_params_any(pcm, params) >= 0 &&
      snd_pcm_hw_params_set_access(pcm, params, SND_PCM_ACCESS_RW_INTERLEAVED) >= 0 &&
      snd_pcm_hw_params_set_format(pcm, params, SND_PCM_FORMAT_S16_LE) >= 0 &&
      snd_pcm_hw_params_set_channels(pcm, params, 1) >= 0) {
    for (const auto& [rate, bit] : rates)
      if (snd_pcm_hw_params_test_rate(pcm, params, rate, 0) == 0) formats |= bit;
  }
  // Closed on every path after a successful open, including when a constraint failed.
  snd_pcm_close(pcm);
  return formats;
}

// A 40-character name keeps its first 31 characters.
std::string Cut(std::string name) {
  if (name.size() > max_name) name.resize(max_name);
  return name;
}

// Appends one entry per PCM device of `card` that has a capture stream; a card whose control
// interface cannot be opened adds nothing.
void Add_card_devices(int card, std::vector<Capture_device>& devices) {
  snd_ctl_t* ctl = nullptr;
  const std::string hw = "hw:" + std::to_string(card);
  if (snd_ctl_open(&ctl, hw.c_str(), 0) < 0) return;
  snd_ctl_card_info_t* card_info = nullptr;
  snd_ctl_card_info_alloca(&card_info);
  snd_pcm_info_t* pcm_info = nullptr;
  snd_pcm_info_alloca(&pcm_info);
  if (snd_ctl_card_info(ctl, card_info) >= 0) {
    const std::string id = snd_ctl_card_info_get_id(card_info);
    const std::string card_name = snd_ctl_card_info_get_name(card_info);
    // The walk starts from -1 and ALSA sets device to -1 after the last one; an error also ends
    // the loop.
    for (int device = -1; snd_ctl_pcm_next_device(ctl, &device) >= 0 && device >= 0;) {
      snd_pcm_info_set_device(pcm_info, static_cast<unsigned>(device));
      snd_pcm_info_set_subdevice(pcm_info, 0);
      snd_pcm_info_set_stream(pcm_info, SND_PCM_STREAM_CAPTURE);
      // Devices without a capture stream fail this query and are skipped.
      if (snd_ctl_pcm_info(ctl, pcm_info) < 0) continue;
      Capture_device found;
      found.name = Cut(card_name + ": " + snd_pcm_info_get_name(pcm_info));
      // Addressed by card id rather than by number, through the plug layer, so ALSA converts to
      // the requested format and rate.
      found.pcm = "plughw:CARD=" + id + ",DEV=" + std::to_string(device);
      found.card = card;
      // A card device is listed even when its formats come back 0, unlike the default entry.
      found.formats = Test_formats(found.pcm);
      devices.push_back(found);
    }
  }
  snd_ctl_close(ctl);
}

}  // namespace

// However many threads call it, the handler is installed once; concurrent first calls wait until
// it is installed.
void Quiet() {
  static std::once_flag once;
  std::call_once(once, [] { snd_lib_error_set_handler(Silent); });
}

std::vector<Capture_device> Capture_devices() {
  Quiet();
  std::vector<Capture_device> devices;
  // The default source is listed only when it accepts at least one rate; card -1 marks it.
  if (const std::uint32_t formats = Test_formats("default"); formats != 0)
    devices.push_back({"Default microphone", "default", -1, formats});
  for (int card = -1; snd_card_next(&card) >= 0 && card >= 0;) Add_card_devices(card, devices);
  return devices;
}

struct Capture::Pcm {
  snd_pcm_t* handle = nullptr;
};

Capture::Capture(const std::string& pcm, int rate) {
  Quiet();
  snd_pcm_t* handle = nullptr;
  // Non-blocking, so that a read never holds the capture thread past a stop.
  if (const int error = snd_pcm_open(&handle, pcm.c_str(), SND_PCM_STREAM_CAPTURE, SND_PCM_NONBLOCK);
      error < 0) {
    // busy_ is set only for -EBUSY; other open errors and a parameter failure leave it false while
    // ok() is false.
    busy_ = error == -EBUSY;
    return;
  }
  // One channel, ALSA resampling allowed, and buffer_us as the latency; ALSA picks the period.
  if (snd_pcm_set_params(handle, SND_PCM_FORMAT_S16_LE, SND_PCM_ACCESS_RW_INTERLEAVED, 1,
                         static_cast<unsigned>(rate), 1, buffer_us) < 0) {
    snd_pcm_close(handle);
    return;
  }
  // Set only after both steps succeeded; the destructor then closes the handle.
  pcm_ = new Pcm{handle};
}

Capture::~Capture() {
  if (pcm_ == nullptr) return;
  snd_pcm_close(pcm_->handle);
  delete pcm_;
}

int Capture::Read(std::int16_t* out, int max) {
  // The wait's result is not checked: on this non-blocking handle, readi returns -EAGAIN when
  // nothing arrived.
  snd_pcm_wait(pcm_->handle, static_cast<int>(period_us / 1000));
  const snd_pcm_sframes_t got = snd_pcm_readi(pcm_->handle, out, static_cast<snd_pcm_uframes_t>(max));
  // Mono, so the frames read are samples.
  if (got >= 0) return static_cast<int>(got);
  if (got == -EAGAIN) return 0;
  // An overrun (or a suspend) is recovered: capture goes on from now.
  if (snd_pcm_recover(pcm_->handle, static_cast<int>(got), 1) == 0 && snd_pcm_start(pcm_->handle) >= 0)
    return 0;
  return -1;
}

void Capture::Start() {
  // Prepare comes first because Stop's drop leaves the stream stopped, so Start also restarts
  // after a Stop.
  snd_pcm_prepare(pcm_->handle);
  snd_pcm_start(pcm_->handle);
}

void Capture::Stop() { snd_pcm_drop(pcm_->handle); }

}  // namespace lirko::platform::alsa_audio

/*
 * Presents a card's ALSA simple mixer as a mixer_model::Backend. Build runs once at construction:
 * it finds elements by name and turns each volume or switch it uses into a Control whose id is
 * that control's 1-based index in bindings_. Get and Set map an id back to its element and convert
 * between the element's own range and 0..65535, or between switch state and mute. Watch installs
 * an ALSA callback on every element and starts a thread that polls the mixer, so changes made by
 * anyone reach `changed`. lock_ keeps the watcher, Get and Set from using the one snd_mixer_t at
 * the same time.
 */
#include "platform/audio/backends/alsa_mixer.hpp"

#include <alsa/asoundlib.h>
#include <poll.h>

#include <atomic>
#include <cmath>
#include <cstring>
#include <mutex>
#include <thread>

#include "platform/audio/backends/alsa_audio.hpp"
#include "platform/audio/mixer_lines.hpp"

namespace lirko::platform::alsa_mixer {
namespace {

using mixer_model::Control;
using mixer_model::Line;

// The maximum of every volume control; mute controls have maximum 1.
constexpr DWORD full_scale = 65535;
// The watcher checks stop_ at least this often, so the destructor waits about this long at most.
constexpr int watch_poll_ms = 100;
// At most this many of the mixer's descriptors are polled.
constexpr int max_descriptors = 16;

enum class Kind { playback_volume, playback_mute, capture_volume, capture_mute };

// An element and which of its four values a Control id stands for.
struct Binding {
  snd_mixer_elem_t* elem;
  Kind kind;
};

// Opens the simple mixer of hw:<card>; if any step fails, the mixer is closed and null is
// returned.
snd_mixer_t* Open_mixer(int card) {
  alsa_audio::Quiet();
  snd_mixer_t* mixer = nullptr;
  const std::string name = "hw:" + std::to_string(card);
  if (snd_mixer_open(&mixer, 0) < 0) return nullptr;
  if (snd_mixer_attach(mixer, name.c_str()) < 0 || snd_mixer_selem_register(mixer, nullptr, nullptr) < 0 ||
      snd_mixer_load(mixer) < 0) {
    snd_mixer_close(mixer);
    return nullptr;
  }
  return mixer;
}

// Returns the first active element with exactly this name, or null; inactive elements are skipped.
snd_mixer_elem_t* Find(snd_mixer_t* mixer, const char* name) {
  for (snd_mixer_elem_t* e = snd_mixer_first_elem(mixer); e != nullptr; e = snd_mixer_elem_next(e))
    if (snd_mixer_selem_is_active(e) && std::strcmp(snd_mixer_selem_get_name(e), name) == 0) return e;
  return nullptr;
}

class Card_mixer final : public mixer_model::Backend {
 public:
  explicit Card_mixer(snd_mixer_t* mixer) : mixer_(mixer) { Build(); }
  // The watcher uses mixer_ until it exits, so it is stopped and joined before the mixer is
  // closed.
  ~Card_mixer() override {
    stop_ = true;
    if (watcher_.joinable()) watcher_.join();
    snd_mixer_close(mixer_);
  }

  const std::vector<Line>& Destinations() const override { return destinations_; }

  bool Get(DWORD control, DWORD& value) override {
    std::lock_guard guard(lock_);
    // Ids start at 1; 0 or an id past the last binding fails.
    if (control == 0 || control > bindings_.size()) return false;
    // Pending events are handled first so a value changed elsewhere is read fresh; once Watch has
    // run, its callbacks can fire from here.
    snd_mixer_handle_events(mixer_);
    const Binding& b = bindings_[control - 1];
    long raw = 0;
    int on = 1;
    switch (b.kind) {
      case Kind::playback_volume:
        // Only the front-left channel is read and stands for all channels.
        snd_mixer_selem_get_playback_volume(b.elem, SND_MIXER_SCHN_FRONT_LEFT, &raw);
        value = To_full_scale(b, raw);
        return true;
      case Kind::capture_volume:
        snd_mixer_selem_get_capture_volume(b.elem, SND_MIXER_SCHN_FRONT_LEFT, &raw);
        value = To_full_scale(b, raw);
        return true;
      case Kind::playback_mute:
        snd_mixer_selem_get_playback_switch(b.elem, SND_MIXER_SCHN_FRONT_LEFT, &on);
        break;
      case Kind::capture_mute:
        snd_mixer_selem_get_capture_switch(b.elem, SND_MIXER_SCHN_FRONT_LEFT, &on);
        break;
    }
    // A switch that is on means not muted, so on reads as mute 0 and off as mute 1.
    value = on != 0 ? 0 : 1;
    return true;
  }

  bool Set(DWORD control, DWORD value) override {
    std::lock_guard guard(lock_);
    if (control == 0 || control > bindings_.size()) return false;
    const Binding& b = bindings_[control - 1];
    switch (b.kind) {
      case Kind::playback_volume:
        // Every channel is set to the same value.
        return snd_mixer_selem_set_playback_volume_all(b.elem, From_full_scale(b, value)) >= 0;
      case Kind::capture_volume:
        return snd_mixer_selem_set_capture_volume_all(b.elem, From_full_scale(b, value)) >= 0;
      // Mute value 0 turns the switch on; any other value turns it off.
      case Kind::playback_mute: return snd_mixer_selem_set_playback_switch_all(b.elem, value == 0) >= 0;
      case Kind::capture_mute: return snd_mixer_selem_set_capture_switch_all(b.elem, value == 0) >= 0;
    }
    return false;
  }

  void Watch(std::function<void(DWORD)> changed) override {
    // changed_ is set before the callbacks and the thread exist, so no event finds it empty.
    changed_ = std::move(changed);
    for (snd_mixer_elem_t* e = snd_mixer_first_elem(mixer_); e != nullptr; e = snd_mixer_elem_next(e)) {
      snd_mixer_elem_set_callback_private(e, this);
      snd_mixer_elem_set_callback(e, Elem_changed);
    }
    watcher_ = std::thread([this] { Run_watch(); });
  }

 private:
  // Returns the width of the volume range and stores its low end in min; an empty or inverted
  // range gives 1, so the divisions stay defined.
  static long Range(const Binding& b, long& min) {
    long max = 0;
    if (b.kind == Kind::playback_volume)
      snd_mixer_selem_get_playback_volume_range(b.elem, &min, &max);
    else
      snd_mixer_selem_get_capture_volume_range(b.elem, &min, &max);
    return max > min ? max - min : 1;
  }
  // Range 0..31 with raw 16: 16 * 65535 / 31 = 33824.5, which rounds to 33825.
  static DWORD To_full_scale(const Binding& b, long raw) {
    long min = 0;
    const long span = Range(b, min);
    return static_cast<DWORD>(std::lround(static_cast<double>(raw - min) * full_scale / span));
  }
  // Values above 65535 are clamped first; with range -10..20 (span 30), 32768 gives -10 +
  // lround(15.0002) = 5.
  static long From_full_scale(const Binding& b, DWORD value) {
    long min = 0;
    const long span = Range(b, min);
    return min + std::lround(static_cast<double>(std::min(value, full_scale)) * span / full_scale);
  }

  // Runs inside snd_mixer_handle_events, from Get or the watcher, with lock_ held. Only value
  // changes are reported, and an element bound twice (volume and mute) reports both of its ids.
  static int Elem_changed(snd_mixer_elem_t* elem, unsigned int mask) {
    if ((mask & SND_CTL_EVENT_MASK_VALUE) == 0) return 0;
    auto* self = static_cast<Card_mixer*>(snd_mixer_elem_get_callback_private(elem));
    for (std::size_t i = 0; i < self->bindings_.size(); ++i)
      if (self->bindings_[i].elem == elem) self->changed_(static_cast<DWORD>(i + 1));
    return 0;
  }

  void Run_watch() {
    pollfd fds[max_descriptors];
    while (!stop_) {
      int count = 0;
      {
        std::lock_guard guard(lock_);
        // The descriptors are fetched under lock_ each round; with none, or on a poll timeout, the
        // loop goes back to check stop_.
        count = snd_mixer_poll_descriptors(mixer_, fds, max_descriptors);
      }
      if (count <= 0 || ::poll(fds, static_cast<nfds_t>(count), watch_poll_ms) <= 0) continue;
      std::lock_guard guard(lock_);
      // Handled under lock_, so Elem_changed and changed_ run on this thread while Get and Set
      // wait.
      snd_mixer_handle_events(mixer_);
    }
  }

  // The id is the new binding's 1-based position, so ids follow Build's order and repeat when a
  // card with the same elements is opened again.
  Control Bind(snd_mixer_elem_t* elem, Kind kind, DWORD type, const std::string& name) {
    bindings_.push_back({elem, kind});
    const bool mute = kind == Kind::playback_mute || kind == Kind::capture_mute;
    return {static_cast<DWORD>(bindings_.size()), type, name, mute ? 1u : full_scale};
  }

  // Which side of an element a line shows: its volume and its mute, as the element has them.
  struct Side {
    int (*has_volume)(snd_mixer_elem_t*);
    int (*has_switch)(snd_mixer_elem_t*);
    Kind volume;
    Kind mute;
  };
  static constexpr Side playback_side{snd_mixer_selem_has_playback_volume, snd_mixer_selem_has_playback_switch,
                                      Kind::playback_volume, Kind::playback_mute};
  static constexpr Side capture_side{snd_mixer_selem_has_capture_volume, snd_mixer_selem_has_capture_switch,
                                     Kind::capture_volume, Kind::capture_mute};

  // The volume and mute controls are added only where the element has them; with neither, the line
  // has no controls.
  Line Element_line(snd_mixer_elem_t* e, const Side& side, DWORD component, const std::string& name) {
    Line line{component, name, MIXERLINE_TARGETTYPE_UNDEFINED, {}, {}};
    if (side.has_volume(e))
      line.controls.push_back(Bind(e, side.volume, MIXERCONTROL_CONTROLTYPE_VOLUME, name + " Volume"));
    if (side.has_switch(e))
      line.controls.push_back(Bind(e, side.mute, MIXERCONTROL_CONTROLTYPE_MUTE, name + " Mute"));
    return line;
  }

  void Build() {
    // Master is preferred and Speaker is the fallback; with neither there is no speakers
    // destination, and Synth and PCM are not shown.
    snd_mixer_elem_t* speakers = Find(mixer_, "Master");
    if (speakers == nullptr) speakers = Find(mixer_, "Speaker");
    if (speakers != nullptr) {
      Line line = Element_line(speakers, playback_side, MIXERLINE_COMPONENTTYPE_DST_SPEAKERS, "Speakers");
      line.target = MIXERLINE_TARGETTYPE_WAVEOUT;
      if (auto* synth = Find(mixer_, "Synth"))
        line.sources.push_back(
            Element_line(synth, playback_side, MIXERLINE_COMPONENTTYPE_SRC_SYNTHESIZER, "Synth"));
      if (auto* pcm = Find(mixer_, "PCM"))
        line.sources.push_back(Element_line(pcm, playback_side, MIXERLINE_COMPONENTTYPE_SRC_WAVEOUT, "Wave"));
      destinations_.push_back(std::move(line));
    }
    if (auto* headphone = Find(mixer_, "Headphone")) {
      Line line = Element_line(headphone, playback_side, MIXERLINE_COMPONENTTYPE_DST_HEADPHONES, "Headphones");
      line.target = MIXERLINE_TARGETTYPE_WAVEOUT;
      destinations_.push_back(std::move(line));
    }
    // The Capture element gives the recording line its own controls; only the controls of the
    // temporary line are kept.
    Line recording{MIXERLINE_COMPONENTTYPE_DST_WAVEIN, "Recording", MIXERLINE_TARGETTYPE_WAVEIN, {}, {}};
    if (auto* capture = Find(mixer_, "Capture"))
      recording.controls = Element_line(capture, capture_side, 0, "Recording").controls;
    for (snd_mixer_elem_t* e = snd_mixer_first_elem(mixer_); e != nullptr; e = snd_mixer_elem_next(e)) {
      const std::string name = snd_mixer_selem_get_name(e);
      // Every element whose name contains "Mic" and that has a capture volume becomes a microphone
      // source, such as "Mic" and "Front Mic".
      if (name.find("Mic") != std::string::npos && snd_mixer_selem_has_capture_volume(e))
        recording.sources.push_back(
            Element_line(e, capture_side, MIXERLINE_COMPONENTTYPE_SRC_MICROPHONE, name));
    }
    // Recording is listed only when it has controls or sources.
    if (!recording.controls.empty() || !recording.sources.empty())
      destinations_.push_back(std::move(recording));
  }

  snd_mixer_t* mixer_;
  std::mutex lock_;
  std::vector<Binding> bindings_;
  std::vector<Line> destinations_;
  std::function<void(DWORD)> changed_;
  std::atomic<bool> stop_{false};
  std::thread watcher_;
};

}  // namespace

// Only cards whose mixer opens are listed; each test mixer is closed at once.
std::vector<Card> Cards() {
  alsa_audio::Quiet();
  std::vector<Card> cards;
  for (int card = -1; snd_card_next(&card) >= 0 && card >= 0;) {
    snd_mixer_t* mixer = Open_mixer(card);
    if (mixer == nullptr) continue;
    snd_mixer_close(mixer);
    char* name = nullptr;
    // On failure the fallback name is used, and free on the still-null pointer does nothing.
    std::string text = snd_card_get_name(card, &name) >= 0 ? name : "Sound card";
    std::free(name);
    if (text.size() > 31) text.resize(31);
    cards.push_back({card, text});
  }
  return cards;
}

std::unique_ptr<mixer_model::Backend> Open(int card) {
  snd_mixer_t* mixer = Open_mixer(card);
  if (mixer == nullptr) return nullptr;
  return std::make_unique<Card_mixer>(mixer);
}

}  // namespace lirko::platform::alsa_mixer

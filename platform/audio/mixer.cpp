/*
 * Serves the mixer API over three kinds of mixer_model::Backend: a virtual mixer whose layout
 * LIRKO_VIRTUAL_MIXER picks, the ALSA cards, and a mixer holding only the built-in synthesizer's
 * level. Enumerate lists them in that order into a device_list::List. mixerOpen opens a backend
 * for one entry into a Mixer_handle kept by Handles, and with a window callback has the backend
 * post MM_MIXM_CONTROL_CHANGE on each change. Line queries flatten each destination and its
 * sources into one sequence and build line IDs from their numbers. Control reads and writes go
 * through With_control, which holds the handle for the call.
 */
#include "platform/audio/mixer.hpp"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/audio/backends/alsa_mixer.hpp"
#include "platform/audio/backends/synth.hpp"
#include "platform/audio/internal/device_list.hpp"
#include "platform/audio/internal/exit_stops.hpp"
#include "platform/audio/internal/synth_level.hpp"
#include "platform/base/error_texts.hpp"
#include "platform/audio/backends/mixer_model.hpp"
#include "platform/audio/wave_in.hpp"
#include "platform/ui/windows.hpp"

namespace lirko::platform {

using mixer_model::Control;
using mixer_model::Line;

// window is set only for window callbacks. device_id and name are reported as the target of every
// line.
struct Mixer_handle {
  UINT device_id = 0;
  std::string name;
  HWND window = nullptr;
  std::unique_ptr<mixer_model::Backend> backend;
};

namespace {

constexpr char virtual_name[] = "Lirko virtual mixer";
constexpr char synth_mixer_name[] = "Lirko built-in synthesizer";
constexpr DWORD full_scale = 65535;

// A volume runs 0..full_scale and a mute 0..1; mixerSetControlDetails rejects values above these.
Control Volume(DWORD id, const char* name) { return {id, MIXERCONTROL_CONTROLTYPE_VOLUME, name, full_scale}; }
Control Mute(DWORD id, const char* name) { return {id, MIXERCONTROL_CONTROLTYPE_MUTE, name, 1}; }

// The virtual mixer's controls, shared by every handle (as a sound card's are).
enum Virtual_control : DWORD {
  // These values are the control IDs: the keys of Values and what Find_control matches.
  speakers_volume = 1,
  speakers_mute,
  synth_volume,
  synth_mute,
  micro_volume,
  headphones_volume,
  headphones_mute,
  recording_volume
};

// What LIRKO_VIRTUAL_MIXER asks for: a recording line with a microphone source
// (any value), one without ("no-microphone"), one without any volume at all
// ("no-volume"), or a driver whose values can be neither read nor set ("broken").
enum class Virtual_layout { standard, no_microphone, no_volume, broken };

// Any other value, such as 1, keeps the standard layout.
Virtual_layout Layout_asked() {
  const char* asked = std::getenv("LIRKO_VIRTUAL_MIXER");
  if (asked == nullptr) return Virtual_layout::standard;
  if (std::strcmp(asked, "no-microphone") == 0) return Virtual_layout::no_microphone;
  if (std::strcmp(asked, "no-volume") == 0) return Virtual_layout::no_volume;
  if (std::strcmp(asked, "broken") == 0) return Virtual_layout::broken;
  return Virtual_layout::standard;
}

// Every instance shares Values, Watchers and one lock, so a Set through one handle reaches the
// watchers of every open virtual mixer, its own included.
class Virtual_mixer final : public mixer_model::Backend {
 public:
  // Destinations in order: Speakers 0 with its Synth source, Headphones 1, Recording 2. no_volume
  // takes both the volume and the microphone from the recording line. broken keeps the standard
  // lines but fails every Get and Set.
  explicit Virtual_mixer(Virtual_layout layout) : broken_(layout == Virtual_layout::broken) {
    Line recording{MIXERLINE_COMPONENTTYPE_DST_WAVEIN,
                   "Recording",
                   MIXERLINE_TARGETTYPE_WAVEIN,
                   {Volume(recording_volume, "Recording Volume")},
                   {}};
    if (layout == Virtual_layout::no_volume) recording.controls.clear();
    if (layout != Virtual_layout::no_microphone && layout != Virtual_layout::no_volume)
      recording.sources.push_back({MIXERLINE_COMPONENTTYPE_SRC_MICROPHONE,
                                   "Microphone",
                                   MIXERLINE_TARGETTYPE_UNDEFINED,
                                   {Volume(micro_volume, "Microphone Volume")},
                                   {}});
    destinations_ = {
        {MIXERLINE_COMPONENTTYPE_DST_SPEAKERS,
         "Speakers",
         MIXERLINE_TARGETTYPE_WAVEOUT,
         {Volume(speakers_volume, "Speakers Volume"), Mute(speakers_mute, "Speakers Mute")},
         {{MIXERLINE_COMPONENTTYPE_SRC_SYNTHESIZER,
           "Synth",
           MIXERLINE_TARGETTYPE_MIDIOUT,
           {Volume(synth_volume, "Synth Volume"), Mute(synth_mute, "Synth Mute")},
           {}}}},
        {MIXERLINE_COMPONENTTYPE_DST_HEADPHONES,
         "Headphones",
         MIXERLINE_TARGETTYPE_WAVEOUT,
         {Volume(headphones_volume, "Headphones Volume"), Mute(headphones_mute, "Headphones Mute")},
         {}},
        std::move(recording),
    };
  }
  // Unregisters under the lock, so once mixerClose has destroyed this backend no Set calls into
  // the freed handle.
  ~Virtual_mixer() override {
    std::lock_guard guard(Lock());
    Watchers().erase(this);
  }

  const std::vector<Line>& Destinations() const override { return destinations_; }

  // Fails for the broken layout and for an ID missing from Values.
  bool Get(DWORD control, DWORD& value) override {
    std::lock_guard guard(Lock());
    auto found = Values().find(control);
    if (broken_ || found == Values().end()) return false;
    value = found->second;
    return true;
  }

  // Watchers run with the lock held, so a watcher that called Get, Set or Watch on a virtual mixer
  // would block on the same std::mutex. The range is checked by mixerSetControlDetails, not here.
  bool Set(DWORD control, DWORD value) override {
    std::unique_lock guard(Lock());
    auto found = Values().find(control);
    if (broken_ || found == Values().end()) return false;
    found->second = value;
    for (auto& [watcher, changed] : Watchers()) changed(control);
    return true;
  }

  // Keyed by this instance, so a second Watch replaces the first callback.
  void Watch(std::function<void(DWORD)> changed) override {
    std::lock_guard guard(Lock());
    Watchers()[this] = std::move(changed);
  }

 private:
  static std::mutex& Lock() {
    static std::mutex lock;
    return lock;
  }
  // Made on first use and kept for the process, so the values survive every close and reopen.
  static std::map<DWORD, DWORD>& Values() {
    static std::map<DWORD, DWORD> values = {
        {speakers_volume, 49152}, {speakers_mute, 0},         {synth_volume, 49152}, {synth_mute, 1},
        {micro_volume, 32768},    {headphones_volume, 49152}, {headphones_mute, 1},  {recording_volume, 40000}};
    return values;
  }
  static std::map<Virtual_mixer*, std::function<void(DWORD)>>& Watchers() {
    static std::map<Virtual_mixer*, std::function<void(DWORD)>> watchers;
    return watchers;
  }

  bool broken_;
  std::vector<Line> destinations_;
};

// The built-in synthesizer's own loudness, as the synthesizer line of a
// playback destination that has no controls of its own: turning it up never
// touches the desktop's speaker or headphone level.
class Synth_mixer final : public mixer_model::Backend {
 public:
  // One destination without controls and one source with a single volume, ID 1. Get and Set ignore
  // the ID since there is only this one.
  Synth_mixer()
      : destinations_{{MIXERLINE_COMPONENTTYPE_DST_SPEAKERS,
                       "Synthesizer output",
                       MIXERLINE_TARGETTYPE_WAVEOUT,
                       {},
                       {{MIXERLINE_COMPONENTTYPE_SRC_SYNTHESIZER,
                         "Synth",
                         MIXERLINE_TARGETTYPE_MIDIOUT,
                         {Volume(1, "Synth Volume")},
                         {}}}}} {}

  const std::vector<Line>& Destinations() const override { return destinations_; }
  bool Get(DWORD, DWORD& value) override {
    value = synth_level::Get();
    return true;
  }
  // synth_level::Set also clamps to 65535 and reaches an open synthesizer at once.
  bool Set(DWORD, DWORD value) override {
    synth_level::Set(value);
    return true;
  }
  // Only this program sets the level, and it watches the microphone's mixer only.
  void Watch(std::function<void(DWORD)>) override {}

 private:
  std::vector<Line> destinations_;
};

enum class Kind { virtual_mixer, card, synthesizer };

// card is -1 unless kind is Kind::card.
struct Device_entry {
  std::string name;
  Kind kind = Kind::card;
  int card = -1;
};

// Unset, empty and 0 mean off; any other value turns it on, the layout names included.
bool Virtual_on() {
  const char* on = std::getenv("LIRKO_VIRTUAL_MIXER");
  return on != nullptr && *on != '\0' && std::strcmp(on, "0") != 0;
}

// Positions are device numbers: the virtual mixer is 0 when on, the cards follow, and the
// synthesizer mixer comes last.
std::vector<Device_entry> Enumerate() {
  std::vector<Device_entry> found;
  if (Virtual_on()) found.push_back({virtual_name, Kind::virtual_mixer, -1});
  for (const auto& card : alsa_mixer::Cards()) found.push_back({card.name, Kind::card, card.number});
  // Listed with the MIDI outputs' built-in synthesizer, last: never a microphone's mixer.
  if (!synth::Soundfont_path().empty()) found.push_back({synth_mixer_name, Kind::synthesizer, -1});
  return found;
}

device_list::List<Device_entry> devices(Enumerate);
device_list::Handles<Mixer_handle> handles;

// Callers answer nullptr with MMSYSERR_NODRIVER.
std::unique_ptr<mixer_model::Backend> Open_backend(const Device_entry& entry) {
  switch (entry.kind) {
    case Kind::virtual_mixer: return std::make_unique<Virtual_mixer>(Layout_asked());
    case Kind::synthesizer: return std::make_unique<Synth_mixer>();
    case Kind::card: return alsa_mixer::Open(entry.card);
  }
  return nullptr;
}

// The mixer of a wave-in device: its own when it has one, else the first.
MMRESULT Mixer_of_wave_in(UINT wave_in, UINT& mixer) {
  if (wave_in >= waveInGetNumDevs()) return MMSYSERR_BADDEVICEID;
  // An empty mixer list gives MMSYSERR_NODRIVER; otherwise mixer 0 is the fallback.
  if (!devices.Find(0)) return MMSYSERR_NODRIVER;
  const bool is_virtual = Wave_in_is_virtual(wave_in);
  const int card = Wave_in_card(wave_in);
  mixer = 0;
  // Walks until Find runs past the end, and the last match wins. With virtual, card 0 and card 1
  // listed, a wave-in on card 1 gets mixer 2 and a virtual wave-in gets mixer 0. A card without a
  // mixer entry falls back to 0.
  for (UINT i = 0; auto entry = devices.Find(i); ++i) {
    if ((is_virtual && entry->kind == Kind::virtual_mixer) ||
        (!is_virtual && card >= 0 && entry->kind == Kind::card && entry->card == card))
      mixer = i;
  }
  return MMSYSERR_NOERROR;
}

// A line found by a query: the line, its destination and source numbers.
struct Found_line {
  const Line* line = nullptr;
  DWORD destination = 0;
  DWORD source = 0;
  bool is_source = false;
};

// Destination d keeps ID d, and its source s gets ((s + 1) << 16) | d, so source 0 of destination
// 2 is 0x00010002. The + 1 keeps a source apart from its own destination.
DWORD Line_id(const Found_line& f) {
  return f.is_source ? ((f.source + 1) << 16) | f.destination : f.destination;
}

// Every line of the device, destinations each followed by their sources.
std::vector<Found_line> All_lines(const std::vector<Line>& destinations) {
  std::vector<Found_line> lines;
  for (DWORD d = 0; d < destinations.size(); ++d) {
    lines.push_back({&destinations[d], d, 0, false});
    for (DWORD s = 0; s < destinations[d].sources.size(); ++s)
      lines.push_back({&destinations[d].sources[s], d, s, true});
  }
  return lines;
}

// The first match in All_lines order wins, destinations before their sources: asking the virtual
// mixer for target type wave-out finds Speakers, destination 0, not Headphones.
Found_line Find_line(const std::vector<Line>& destinations, const MIXERLINEA& asked, DWORD query) {
  for (const Found_line& f : All_lines(destinations)) {
    const bool match =
        (query == MIXER_GETLINEINFOF_DESTINATION && !f.is_source && f.destination == asked.dwDestination) ||
        (query == MIXER_GETLINEINFOF_SOURCE && f.is_source && f.destination == asked.dwDestination &&
         f.source == asked.dwSource) ||
        (query == MIXER_GETLINEINFOF_LINEID && Line_id(f) == asked.dwLineID) ||
        (query == MIXER_GETLINEINFOF_COMPONENTTYPE && f.line->component == asked.dwComponentType) ||
        (query == MIXER_GETLINEINFOF_TARGETTYPE && f.line->target == asked.Target.dwType);
    if (match) return f;
  }
  return {};
}

// Every line is reported mono and active, sources without connections. The target carries this
// mixer's own number and name.
void Fill_line(const Found_line& f, const Mixer_handle& mixer, MIXERLINEA& out) {
  const Line& line = *f.line;
  out.dwDestination = f.destination;
  out.dwSource = f.is_source ? f.source : 0;
  out.dwLineID = Line_id(f);
  out.fdwLine = MIXERLINE_LINEF_ACTIVE | (f.is_source ? MIXERLINE_LINEF_SOURCE : 0);
  out.dwUser = 0;
  out.dwComponentType = line.component;
  out.cChannels = 1;
  out.cConnections = f.is_source ? 0 : static_cast<DWORD>(line.sources.size());
  out.cControls = static_cast<DWORD>(line.controls.size());
  device_list::Copy_name(out.szShortName, line.name);
  device_list::Copy_name(out.szName, line.name);
  out.Target = {};
  out.Target.dwType = line.target;
  out.Target.dwDeviceID = mixer.device_id;
  device_list::Copy_name(out.Target.szPname, mixer.name);
}

// One step per unit: a volume has 65535 steps, a mute 1. UNIFORM matches mixerGetControlDetailsA
// writing one value to every channel.
void Fill_control(const Control& control, MIXERCONTROLA& out) {
  out = MIXERCONTROLA{};
  out.cbStruct = sizeof(MIXERCONTROLA);
  out.dwControlID = control.id;
  out.dwControlType = control.type;
  out.fdwControl = MIXERCONTROL_CONTROLF_UNIFORM;
  device_list::Copy_name(out.szShortName, control.name);
  device_list::Copy_name(out.szName, control.name);
  out.Bounds.dwMinimum = 0;
  out.Bounds.dwMaximum = control.maximum;
  out.Metrics.cSteps = control.maximum;
}

// The first control with that ID on any line, each destination searched before its sources.
const Control* Find_control(const std::vector<Line>& destinations, DWORD id) {
  for (const Found_line& f : All_lines(destinations))
    for (const Control& control : f.line->controls)
      if (control.id == id) return &control;
  return nullptr;
}

// Runs `act` on the control that a get or set of values (flags 0: by value) is
// about, holding the mixer for the call.
template <typename Act>
MMRESULT With_control(HMIXEROBJ mixer, const MIXERCONTROLDETAILS* details, DWORD flags, Act act) {
  const auto use = handles.Find(mixer);
  if (!use) return MMSYSERR_INVALHANDLE;
  if (flags != MIXER_GETCONTROLDETAILSF_VALUE) return MMSYSERR_NOTSUPPORTED;
  if (details == nullptr || details->cbStruct < sizeof(MIXERCONTROLDETAILS) || details->cChannels == 0 ||
      details->cbDetails < sizeof(DWORD) || details->paDetails == nullptr)
    return MMSYSERR_INVALPARAM;
  const Control* control = Find_control(mixer->backend->Destinations(), details->dwControlID);
  return control != nullptr ? act(*control) : MIXERR_INVALCONTROL;
}

// At exit: the mixers still open stop watching.
void Close_all() {
  for (HMIXER mixer : handles.All()) mixerClose(mixer);
}

}  // namespace

// Lists the mixers again on each call.
UINT mixerGetNumDevs() { return devices.Count(); }

// False for the virtual and synthesizer mixers and for unknown numbers.
bool Mixer_is_hardware(UINT mixer) {
  const auto entry = devices.Find(mixer);
  return entry && entry->kind == Kind::card;
}

UINT Open_mixer_count() { return static_cast<UINT>(handles.All().size()); }

// mixer is taken first as an open handle, else as a device number. A device that is not open gets
// a backend opened only to count its destinations, closed again on return.
MMRESULT mixerGetDevCapsA(UINT_PTR mixer, MIXERCAPSA* caps, UINT size) {
  if (caps == nullptr || size < sizeof(MIXERCAPSA)) return MMSYSERR_INVALPARAM;
  std::unique_ptr<mixer_model::Backend> opened;
  std::string name;
  const mixer_model::Backend* backend = nullptr;
  const auto handle = handles.Find(reinterpret_cast<HMIXER>(mixer));
  if (handle) {
    backend = handle->backend.get();
    name = handle->name;
  } else {
    const auto entry = devices.Find(mixer);
    if (!entry) return MMSYSERR_BADDEVICEID;
    opened = Open_backend(*entry);
    if (!opened) return MMSYSERR_NODRIVER;
    backend = opened.get();
    name = entry->name;
  }
  *caps = MIXERCAPSA{};
  caps->wMid = 0xFF;
  caps->vDriverVersion = 0x0100;
  device_list::Copy_name(caps->szPname, name);
  caps->cDestinations = static_cast<DWORD>(backend->Destinations().size());
  return MMSYSERR_NOERROR;
}

// *mixer is nullptr on every failure. With MIXER_OBJECTF_WAVEIN, id is a wave-in number, turned
// into a mixer number first.
MMRESULT mixerOpen(HMIXER* mixer, UINT id, DWORD_PTR callback, DWORD_PTR /*instance*/, DWORD flags) {
  if (mixer == nullptr) return MMSYSERR_INVALPARAM;
  *mixer = nullptr;
  UINT device = id;
  if ((flags & MIXER_OBJECTF_WAVEIN) != 0) {
    if (const MMRESULT result = Mixer_of_wave_in(id, device); result != MMSYSERR_NOERROR) return result;
  }
  const auto entry = devices.Find(device);
  if (!entry) return MMSYSERR_BADDEVICEID;
  auto opened = std::make_unique<Mixer_handle>();
  opened->backend = Open_backend(*entry);
  if (!opened->backend) return MMSYSERR_NODRIVER;
  opened->device_id = device;
  opened->name = entry->name;
  // Other callbacks are accepted but never called. The exit stop is registered before the backend
  // can post. The watcher posts the handle as wParam and the control ID as lParam.
  if ((flags & MIXER_CALLBACK_WINDOW) != 0 && callback != 0) {
    exit_stops::Add(Close_all);
    opened->window = reinterpret_cast<HWND>(callback);
    Mixer_handle* handle = opened.get();
    handle->backend->Watch([handle](DWORD control) {
      PostMessageA(handle->window, MM_MIXM_CONTROL_CHANGE, reinterpret_cast<WPARAM>(handle),
                   static_cast<LPARAM>(control));
    });
  }
  *mixer = handles.Add(std::move(opened));
  return MMSYSERR_NOERROR;
}

MMRESULT mixerClose(HMIXER mixer) {
  // Waits for the operations running on other threads; the backend stops watching first.
  if (!handles.Remove(mixer)) return MMSYSERR_INVALHANDLE;
  return MMSYSERR_NOERROR;
}

MMRESULT mixerGetLineInfoA(HMIXEROBJ mixer, MIXERLINEA* line, DWORD flags) {
  const auto use = handles.Find(mixer);
  if (!use) return MMSYSERR_INVALHANDLE;
  if (line == nullptr || line->cbStruct < sizeof(MIXERLINEA)) return MMSYSERR_INVALPARAM;
  const DWORD query = flags & MIXER_GETLINEINFOF_QUERYMASK;
  if (query > MIXER_GETLINEINFOF_TARGETTYPE) return MMSYSERR_INVALFLAG;
  // Find_line reads only the fields its query needs; Fill_line then overwrites the caller's line
  // with what was found.
  const Found_line found = Find_line(mixer->backend->Destinations(), *line, query);
  if (found.line == nullptr) return MIXERR_INVALLINE;
  Fill_line(found, *mixer, *line);
  return MMSYSERR_NOERROR;
}

MMRESULT mixerGetLineControlsA(HMIXEROBJ mixer, MIXERLINECONTROLSA* controls, DWORD flags) {
  const auto use = handles.Find(mixer);
  if (!use) return MMSYSERR_INVALHANDLE;
  if (controls == nullptr || controls->cbStruct < sizeof(MIXERLINECONTROLSA) ||
      controls->cbmxctrl < sizeof(MIXERCONTROLA) || controls->pamxctrl == nullptr)
    return MMSYSERR_INVALPARAM;
  const auto& destinations = mixer->backend->Destinations();
  const DWORD query = flags & MIXER_GETLINECONTROLSF_QUERYMASK;
  // By ID, the line ID is ignored. The other queries find the line first, so a bad line ID is
  // reported before a bad flag.
  if (query == MIXER_GETLINECONTROLSF_ONEBYID) {
    const Control* control = Find_control(destinations, controls->dwControlID);
    if (control == nullptr) return MIXERR_INVALCONTROL;
    Fill_control(*control, controls->pamxctrl[0]);
    return MMSYSERR_NOERROR;
  }
  MIXERLINEA asked{};
  asked.dwLineID = controls->dwLineID;
  const Found_line found = Find_line(destinations, asked, MIXER_GETLINEINFOF_LINEID);
  if (found.line == nullptr) return MIXERR_INVALLINE;
  const auto& list = found.line->controls;
  if (query == MIXER_GETLINECONTROLSF_ALL) {
    // The array must hold all of the line's controls; a line without controls succeeds and writes
    // nothing.
    if (controls->cControls < list.size()) return MMSYSERR_INVALPARAM;
    for (std::size_t i = 0; i < list.size(); ++i) Fill_control(list[i], controls->pamxctrl[i]);
    return MMSYSERR_NOERROR;
  }
  if (query != MIXER_GETLINECONTROLSF_ONEBYTYPE) return MMSYSERR_INVALFLAG;
  // The first control of the asked type on that line.
  auto by_type = std::find_if(list.begin(), list.end(),
                              [&](const Control& c) { return c.type == controls->dwControlType; });
  if (by_type == list.end()) return MIXERR_INVALCONTROL;
  Fill_control(*by_type, controls->pamxctrl[0]);
  return MMSYSERR_NOERROR;
}

MMRESULT mixerGetControlDetailsA(HMIXEROBJ mixer, MIXERCONTROLDETAILS* details, DWORD flags) {
  // The same value goes to every channel at a stride of cbDetails: with 2 channels and cbDetails
  // 4, at bytes 0 and 4. A failing backend, such as the broken layout, gives MMSYSERR_ERROR.
  return With_control(mixer, details, flags, [&](const Control& control) {
    DWORD value = 0;
    if (!mixer->backend->Get(control.id, value)) return MMSYSERR_ERROR;
    auto* out = static_cast<char*>(details->paDetails);
    for (DWORD channel = 0; channel < details->cChannels; ++channel)
      std::memcpy(out + channel * details->cbDetails, &value, sizeof value);
    return MMSYSERR_NOERROR;
  });
}

MMRESULT mixerSetControlDetails(HMIXEROBJ mixer, MIXERCONTROLDETAILS* details, DWORD flags) {
  // Only the first channel's value is read. A value above the control's maximum, such as 2 on a
  // mute, fails with MIXERR_INVALVALUE before it reaches the backend.
  return With_control(mixer, details, flags, [&](const Control& control) {
    DWORD value = 0;
    std::memcpy(&value, details->paDetails, sizeof value);
    if (value > control.maximum) return MIXERR_INVALVALUE;
    return mixer->backend->Set(control.id, value) ? MMSYSERR_NOERROR : MMSYSERR_ERROR;
  });
}

}  // namespace lirko::platform

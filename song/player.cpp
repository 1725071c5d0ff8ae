#include "song/player.hpp"

#include <algorithm>
#include <array>
#include <atomic>
#include <limits>
#include <mutex>
#include <optional>
#include <utility>

#include "platform/audio/midi_out.hpp"
#include "song/song_model.hpp"
#include "support/error_report.hpp"

namespace lirko::player {
namespace {

using midi_file::Event_Kind;
using song::Bar;
using song::Melody_Note;
using song::Model;
using midi_file::Midi_Event;

// No key remembered for a channel's note.
inline constexpr std::uint8_t no_key = 0xFF;

// An atomic that the tests' reset by assignment can replace.
template <typename T>
struct Shared {
  std::atomic<T> value;
  Shared(T v = T{}) : value(v) {}
  Shared(const Shared& other) : value(other.value.load()) {}
  Shared& operator=(const Shared& other) {
    value.store(other.value.load());
    return *this;
  }
  operator T() const { return value.load(); }
};

// What the player keeps between its operations and ticks. The main thread
// touches it only with the player lock held, which the tick takes too; the
// displays read `state`, `start_reference` and `position` without the lock.
struct Player_state {
  Shared<Play_state> state{Play_state::STOPPED};
  // Analysis-clock time of song time 0; the player sets it when it starts.
  Shared<std::int32_t> start_reference{0};
  Shared<std::int32_t> position{0};                // ms, song time at the last tick
  std::int32_t paused_at = 0;                      // analysis clock
  const song::Bar* bar_cursor = nullptr;           // next bar to announce
  const song::Melody_Note* note_cursor = nullptr;  // next melody note to meet
  std::int32_t loop_start = 1;                     // bar numbers
  std::int32_t loop_end = 0;
  bool loop = false;
  platform::HMIDIOUT output = nullptr;
  platform::UINT device_number = 0;  // of the open output, for the reopen
  std::int32_t melody_volume = 50;   // percent
  std::int32_t accompaniment_volume = 50;
  Velocity_table melody_velocities = Velocity_table_for(50);
  Velocity_table accompaniment_velocities = Velocity_table_for(50);
  std::int32_t transposition = 0;  // semitones
  bool melody_instrument_flag = false;
  std::uint8_t melody_instrument = 0;  // program
  bool test_note_sounding = false;
  midi_file::Midi_Event test_note_on = Preset(midi_file::Event_Kind::NOTE_ON, 100);
  midi_file::Midi_Event test_note_off = Preset(midi_file::Event_Kind::NOTE_OFF, 0);
  midi_file::Midi_Event program_change = Preset(midi_file::Event_Kind::PROGRAM_CHANGE, 0);
  // The key each sounding note went out on, by channel and note as read, so its
  // note-off ends it after a change of transposition; no_key when none sounds.
  std::array<std::array<std::uint8_t, 128>, 16> sent_keys = No_sent_keys();

  static midi_file::Midi_Event Preset(midi_file::Event_Kind kind, std::uint8_t data2) {
    midi_file::Midi_Event event;
    event.kind = kind;
    event.data2 = data2;
    return event;
  }
  static constexpr std::array<std::array<std::uint8_t, 128>, 16> No_sent_keys() {
    std::array<std::array<std::uint8_t, 128>, 16> keys{};
    for (auto& channel : keys) channel.fill(no_key);
    return keys;
  }
};

std::mutex player_lock;
std::function<void()> lock_wait_hook;
Connections hooks;
Player_state player_state;
// The song played; its model and this pointer are read and changed only with
// the player lock held. Without one the player plays an empty model.
song::Loaded_song* song_in_use = nullptr;
Model no_song;

constexpr std::uint8_t drum_channel = 9;
constexpr std::uint8_t all_sound_off = 120;

Player_state& Player() { return player_state; }
Model& Song_model() { return song_in_use != nullptr ? song_in_use->Model_for_player() : no_song; }

std::int32_t Clock() { return hooks.clock != nullptr ? hooks.clock() : 0; }

void Tell_played_from_start() {
  if (hooks.played_from_start != nullptr) hooks.played_from_start();
}

void Set_state(Play_state state) { Player().state.value.store(state); }
Play_state Get_state() { return Player().state.value.load(); }
void Set_start_reference(std::int32_t ms) { Player().start_reference.value.store(ms); }
std::int32_t Get_start_reference() { return Player().start_reference.value.load(); }

// now + a length, kept within int32: an open note end makes the length huge.
std::int32_t Saturated_end(std::int32_t now, std::int32_t length) {
  const std::int64_t end = std::int64_t{now} + length;
  constexpr std::int64_t last = std::numeric_limits<std::int32_t>::max();
  return static_cast<std::int32_t>(std::min(end, last));
}

// Data bytes and keys above 127 would be read as status bytes: such a message is
// not sent at all.
void Send_short(std::uint8_t code, std::uint8_t channel, std::int32_t data1, std::int32_t data2) {
  if (channel > 15 || data1 < 0 || data1 > 127 || data2 < 0 || data2 > 127) return;
  const auto message = static_cast<platform::DWORD>(code * 16 + channel) |
                       static_cast<platform::DWORD>(data1) << 8 | static_cast<platform::DWORD>(data2) << 16;
  platform::midiOutShortMsg(Player().output, message);
}

bool Is_note(const Midi_Event& event) { return event.channel <= 15 && event.data1 <= 127; }

// The note moved by the transposition as it is now; drums never move. -1 for a
// note byte that is no note.
std::int32_t Moved(const Midi_Event& event) {
  if (!Is_note(event)) return -1;
  return event.channel == drum_channel ? event.data1 : event.data1 + Player().transposition;
}

// The key a note-on goes out on; remembered, so that its note-off follows it.
std::int32_t Key_on(const Midi_Event& event) {
  const std::int32_t key = Moved(event);
  if (Is_note(event))
    Player().sent_keys[event.channel][event.data1] = key >= 0 && key <= 127 ? static_cast<std::uint8_t>(key)
                                                                            : no_key;
  return key;
}

// The key a note-off or aftertouch goes to: the sounding note's own, or else the
// note moved by the transposition as it is now.
std::int32_t Key_of_sounding(const Midi_Event& event, bool ends) {
  if (!Is_note(event)) return -1;
  std::uint8_t& sent = Player().sent_keys[event.channel][event.data1];
  const std::uint8_t key = sent;
  if (ends) sent = no_key;
  return key != no_key ? key : Moved(event);
}

// A velocity byte of 128 or more has no entry: it stays as read, and the message
// is then left unsent.
std::int32_t Velocity(const Midi_Event& event, bool melody) {
  if (event.data2 > 127) return event.data2;
  const Velocity_table& table = melody ? Player().melody_velocities : Player().accompaniment_velocities;
  return table[event.data2];
}

void Close_output() {
  if (Player().output == nullptr) return;
  platform::midiOutClose(Player().output);
  Player().output = nullptr;
  Player().sent_keys = Player_state::No_sent_keys();
}

void Open_output(platform::UINT device_number) {
  Close_output();
  platform::HMIDIOUT output = nullptr;
  error_report::Device_error(platform::midiOutOpen(&output, device_number, 0, 0, 0),
                             "Open_Midi_device: midiOutOpen");
  Player().output = output;
  Player().device_number = device_number;
}

std::uint8_t Channel_of_melody() {
  const midi_file::Song* song = Song_model().song.get();
  if (song == nullptr) return 0;
  for (const auto& track : song->tracks) {
    if (track.number != Song_model().melody_track_number) continue;
    for (const Midi_Event* e = track.events.first; e != nullptr; e = e->next)
      if (e->event_class() == midi_file::Event_Class::CHANNEL_EVENT) return e->channel;
  }
  return 0;
}

// The test note sounds the key it is given: the note view already shows notes
// where they sound.
void Send_test_note(const Midi_Event& event, std::int32_t velocity) {
  Send_short(midi_file::Code(event.kind), event.channel, event.data1, velocity);
}

void End_test_note() {
  if (!Player().test_note_sounding) return;
  Send_test_note(Player().test_note_off, Player().test_note_off.data2);
  Player().test_note_sounding = false;
}

// A channel setting the player sends before it plays from a place, as the event
// that gives it its General MIDI default. A bend keeps its bytes in the order
// read (0x00 0x40 centres it).
struct Setting {
  Event_Kind kind;
  std::uint8_t data1;
  std::uint8_t data2;
};
enum Setting_index : std::uint8_t {
  bank,
  bank_fine,
  program,
  volume,
  pan,
  expression,
  modulation,
  sustain,
  bend
};
// In the order they are sent: the bank before the program it selects.
constexpr std::array<Setting, 9> settings = {{{Event_Kind::CONTROLLER, 0, 0},
                                              {Event_Kind::CONTROLLER, 32, 0},
                                              {Event_Kind::PROGRAM_CHANGE, 0, 0},
                                              {Event_Kind::CONTROLLER, 7, 100},
                                              {Event_Kind::CONTROLLER, 10, 64},
                                              {Event_Kind::CONTROLLER, 11, 127},
                                              {Event_Kind::CONTROLLER, 1, 0},
                                              {Event_Kind::CONTROLLER, 64, 0},
                                              {Event_Kind::PITCH_BEND, 0, 0x40}}};

void Send_default(Setting_index index, std::uint8_t channel) {
  const Setting& setting = settings[index];
  Send_short(midi_file::Code(setting.kind), channel, setting.data1, setting.data2);
}

// Notes cut off with their pedal still down would ring again at the next note,
// and a bend would bend it.
void Sound_off() {
  for (std::uint8_t channel = 0; channel < 16; ++channel) {
    Send_short(midi_file::Code(Event_Kind::CONTROLLER), channel, all_sound_off, 0);
    Send_default(sustain, channel);
    Send_default(bend, channel);
  }
  Player().sent_keys = Player_state::No_sent_keys();
}

void Send_instrument() {
  Midi_Event& program = Player().program_change;
  program.channel = Channel_of_melody();
  program.data1 = Player().melody_instrument;
  Send_Event(program, true);
}

const Melody_Note* First_note() { return Song_model().notes.empty() ? nullptr : &Song_model().notes.front(); }
const Bar* First_bar_of_song() { return Song_model().bars.empty() ? nullptr : &Song_model().bars.front(); }

void Rewind_cursors() {
  Model& model = Song_model();
  Player().position.value.store(0);
  Player().note_cursor = First_note();
  Player().bar_cursor = First_bar_of_song();
  if (!model.song) return;
  for (auto& track : model.song->tracks) track.play_cursor = track.events.first;
  model.lyric_cursor = model.lyrics_track != nullptr ? model.lyrics_track->events.first : nullptr;
}

Midi_Event* First_at_or_after(Midi_Event* event, std::int32_t ms) {
  while (event != nullptr && event->ms < ms) event = event->next;
  return event;
}

// The last lyric before `ms`, or the first one when none is.
Midi_Event* Lyric_before(std::int32_t ms) {
  const midi_file::Track* lyrics = Song_model().lyrics_track;
  if (lyrics == nullptr) return nullptr;
  Midi_Event* cursor = lyrics->events.first;
  for (Midi_Event* e = cursor; e != nullptr && e->ms < ms; e = e->next) cursor = e;
  return cursor;
}

const Bar* Bar_numbered(std::int32_t number) {
  const Bar* bar = First_bar_of_song();
  while (bar != nullptr && bar->number < number) bar = bar->next;
  return bar;
}

bool Played(const midi_file::Track& track) { return track.largest_polyphony > 0; }

// The melody's own instrument gives way to the one chosen for it.
bool Left_unsent(const Midi_Event& event, bool melody) {
  return melody && Player().melody_instrument_flag && event.kind == Event_Kind::PROGRAM_CHANGE;
}

// The setting an event makes; none for other events and for one whose bytes
// could not be sent.
std::optional<Setting_index> Setting_of(const Midi_Event& event) {
  if (event.channel > 15 || event.data1 > 127 || event.data2 > 127) return std::nullopt;
  for (std::uint8_t i = 0; i < settings.size(); ++i)
    if (settings[i].kind == event.kind &&
        (event.kind != Event_Kind::CONTROLLER || settings[i].data1 == event.data1))
      return static_cast<Setting_index>(i);
  return std::nullopt;
}

// What the played tracks do to one setting of one channel around their play cursors.
constexpr std::int32_t never = std::numeric_limits<std::int32_t>::max();
struct Chased {
  const Midi_Event* last = nullptr;  // the last event before the cursors
  std::int32_t next_ms = never;      // the first one from the cursors on
};
using Chase_table = std::array<std::array<Chased, settings.size()>, 16>;

void Chase_track(const midi_file::Track& track, Chase_table& table) {
  const bool melody = track.number == Song_model().melody_track_number;
  bool before = true;
  for (const Midi_Event* event = track.events.first; event != nullptr; event = event->next) {
    before = before && event != track.play_cursor;
    const auto setting = Setting_of(*event);
    if (!setting || Left_unsent(*event, melody)) continue;
    Chased& chased = table[event->channel][*setting];
    if (!before)
      chased.next_ms = std::min(chased.next_ms, event->ms);
    else if (chased.last == nullptr || event->ms >= chased.last->ms)
      chased.last = event;
  }
}

// Before playing from the play cursors (song time `position`): every channel
// gets the settings the events before them made, and the default of a setting
// the song makes only later, so that it sounds as it does played from the
// start. Its table lives on the stack: a loop jumping back runs it in the tick.
void Chase(std::int32_t position) {
  if (!Song_model().song) return;
  Chase_table table{};
  for (const auto& track : Song_model().song->tracks)
    if (Played(track)) Chase_track(track, table);
  for (std::uint8_t channel = 0; channel < 16; ++channel)
    for (std::uint8_t i = 0; i < settings.size(); ++i) {
      const Chased& chased = table[channel][i];
      if (chased.last != nullptr)
        Send_Event(*chased.last, false);
      else if (chased.next_ms != never && chased.next_ms > position)
        Send_default(static_cast<Setting_index>(i), channel);
    }
}

// Everything is set before the state says PLAYING, so a display that reads the
// state sees a start reference that goes with it. A start from song time 0 is
// told to the microphone side, where a recording made along with the song (the
// demo singer) starts again with it.
void Seek_to(std::int32_t ms, std::int32_t now) {
  const bool was_playing = Get_state() == Play_state::PLAYING;
  Set_state(Play_state::PAUSED);
  if (was_playing) Sound_off();
  if (hooks.cut_ends != nullptr) hooks.cut_ends(now);
  Model& model = Song_model();
  if (model.song)
    for (auto& track : model.song->tracks) track.play_cursor = First_at_or_after(track.events.first, ms);
  const Melody_Note* note = First_note();
  while (note != nullptr && note->start < ms) note = note->next;
  Player().note_cursor = note;
  model.lyric_cursor = Lyric_before(ms);
  const Bar* bar = Player().bar_cursor;
  if (bar == nullptr || bar->start != ms) {
    bar = First_bar_of_song();
    while (bar != nullptr && bar->start < ms) bar = bar->next;
  }
  Player().bar_cursor = bar;
  Chase(ms);
  Set_start_reference(now - ms - 1);
  if (ms == 0) Tell_played_from_start();
  Set_state(Play_state::PLAYING);
}

bool Seek_to_bar(std::int32_t number, std::int32_t now) {
  const Bar* bar = Bar_numbered(number);
  if (bar == nullptr) return false;
  Player().bar_cursor = bar;
  Seek_to(bar->start, now);
  return true;
}

bool Any_event_left() {
  for (const auto& track : Song_model().song->tracks)
    if (Played(track) && track.play_cursor != nullptr) return true;
  return false;
}

void Expect_note(std::int32_t now) {
  const Melody_Note* note = Player().note_cursor;
  if (note == nullptr) return;
  if (hooks.add_played_note != nullptr)
    hooks.add_played_note(now, Saturated_end(now, note->end - note->start),
                          static_cast<std::int16_t>(note->note * 100));
  Player().note_cursor = note->next;
}

// Sends the track's channel events that are due; the cursor stops at the first
// one that is not.
void Play_track(midi_file::Track& track, std::int32_t position, std::int32_t now) {
  const bool melody = track.number == Song_model().melody_track_number;
  Midi_Event*& cursor = track.play_cursor;
  for (; cursor != nullptr; cursor = cursor->next) {
    const Midi_Event& event = *cursor;
    if (event.event_class() != midi_file::Event_Class::CHANNEL_EVENT) continue;
    if (event.ms > position) return;
    if (Left_unsent(event, melody)) continue;
    Send_Event(event, melody);
    if (melody && event.kind == Event_Kind::NOTE_ON) Expect_note(now);
  }
}

// The song is over, or past the loop end: loop back, or let the main window stop.
// A loop that starts past its own end or has nothing left to play ends too,
// instead of seeking again at every tick.
Tick_notice End_reached(std::int32_t now) {
  if (!Player().loop || !Seek_to_bar(Player().loop_start, now)) return Tick_notice::stop;
  const bool in_range = Player().bar_cursor->number <= Player().loop_end;
  return in_range && Any_event_left() ? Tick_notice::after_seek : Tick_notice::stop;
}

void Store_volume(std::int32_t percent, std::int32_t& volume, Velocity_table& table) {
  volume = std::clamp(percent, 0, 100);
  table = Velocity_table_for(volume);
}

}  // namespace

void Send_Event(const Midi_Event& event, bool melody) {
  if (event.event_class() != midi_file::Event_Class::CHANNEL_EVENT) return;
  const std::uint8_t code = midi_file::Code(event.kind);
  switch (event.kind) {
    case Event_Kind::NOTE_ON: Send_short(code, event.channel, Key_on(event), Velocity(event, melody)); return;
    case Event_Kind::NOTE_OFF:
    case Event_Kind::NOTE_AFTERTOUCH:
      Send_short(code, event.channel, Key_of_sounding(event, event.kind == Event_Kind::NOTE_OFF), event.data2);
      return;
    case Event_Kind::PITCH_BEND:
      if (event.bend() < 0 || event.bend() > 16383) return;
      Send_short(code, event.channel, event.bend() / 128, event.bend() % 128);
      return;
    case Event_Kind::PROGRAM_CHANGE:
    case Event_Kind::CHANNEL_AFTERTOUCH: Send_short(code, event.channel, event.data1, 0); return;
    default: Send_short(code, event.channel, event.data1, event.data2); return;
  }
}

void Open_Midi_device(platform::UINT device_number) {
  const Player_guard guard;
  Open_output(device_number);
}

void Close_Midi_device() {
  const Player_guard guard;
  Close_output();
}

void Close_and_reopen_midi_output() {
  const Player_guard guard;
  if (Player().output == nullptr) return;
  Open_output(Player().device_number);
}

void Set_Melody_Volume(std::int32_t percent) {
  const Player_guard guard;
  Store_volume(percent, Player().melody_volume, Player().melody_velocities);
}

void Set_Accompaniment_Volume(std::int32_t percent) {
  const Player_guard guard;
  Store_volume(percent, Player().accompaniment_volume, Player().accompaniment_velocities);
}

void Rebuild_velocity_tables() {
  const Player_guard guard;
  Store_volume(Player().melody_volume, Player().melody_volume, Player().melody_velocities);
  Store_volume(Player().accompaniment_volume, Player().accompaniment_volume, Player().accompaniment_velocities);
}

void Set_Transposition(std::int32_t semitones) {
  const Player_guard guard;
  Player().transposition = semitones;
}

void Set_Melody_Instrument(bool replace, std::uint8_t program) {
  const Player_guard guard;
  Player().melody_instrument_flag = replace;
  Player().melody_instrument = program;
}

bool Melody_Instrument_Flag() {
  const Player_guard guard;
  return Player().melody_instrument_flag;
}

std::uint8_t Melody_Instrument() {
  const Player_guard guard;
  return Player().melody_instrument;
}

std::uint8_t Melody_Channel() {
  const Player_guard guard;
  return Channel_of_melody();
}

void Send_Melody_Instrument() {
  const Player_guard guard;
  Send_instrument();
}

void Test_Note_On(std::int32_t note, bool no_midi_device) {
  if (no_midi_device || note < 0 || note > 127) return;
  const Player_guard guard;
  End_test_note();
  const std::uint8_t channel = Channel_of_melody();
  for (Midi_Event* event : {&Player().test_note_on, &Player().test_note_off}) {
    event->channel = channel;
    event->data1 = static_cast<std::uint8_t>(note);
  }
  Send_test_note(Player().test_note_on, Velocity(Player().test_note_on, true));
  Player().test_note_sounding = true;
}

void Test_Note_Off(bool no_midi_device) {
  if (no_midi_device) return;
  const Player_guard guard;
  End_test_note();
}

void All_Sound_Off() {
  const Player_guard guard;
  Sound_off();
}

void Connect(const Connections& connections) { hooks = connections; }

// The note and bar cursors point into the song played: they go with it.
void Use_song(song::Loaded_song& song) {
  const Player_guard guard;
  song_in_use = &song;
  Player().note_cursor = nullptr;
  Player().bar_cursor = nullptr;
}

void Forget_song(const song::Loaded_song& song) {
  const Player_guard guard;
  if (song_in_use != &song) return;
  song_in_use = nullptr;
  Player().note_cursor = nullptr;
  Player().bar_cursor = nullptr;
}

void Reset_for_tests() {
  const Player_guard guard;
  player_state = Player_state{};
  song_in_use = nullptr;
}

void Play() {
  const Player_guard guard;
  if (song_in_use == nullptr || !song_in_use->Song_loaded() || !Song_model().song ||
      Get_state() != Play_state::STOPPED)
    return;
  if (Player().melody_instrument_flag) Send_instrument();
  const std::int32_t now = Clock();
  if (Player().loop_start > 1 && Seek_to_bar(Player().loop_start, now)) return;
  Chase(0);
  Set_start_reference(now);
  Tell_played_from_start();
  Set_state(Play_state::PLAYING);
}

// The state says PAUSED before the sound goes off: a display that reads it
// without the lock never sees PLAYING over silenced notes.
void Pause() {
  const Player_guard guard;
  const std::int32_t now = Clock();
  switch (Get_state()) {
    case Play_state::PLAYING:
      Set_state(Play_state::PAUSED);
      Sound_off();
      Player().paused_at = now;
      return;
    case Play_state::PAUSED:
      Chase(Player().position.value.load());
      Set_start_reference(Get_start_reference() + (now - Player().paused_at));
      Set_state(Play_state::PLAYING);
      return;
    case Play_state::STOPPED: return;
  }
}

void Stop_player() {
  const Player_guard guard;
  if (Get_state() == Play_state::STOPPED) return;
  Set_state(Play_state::STOPPED);
  Sound_off();
  Rewind_cursors();
}

void Seek(std::int32_t ms) {
  const Player_guard guard;
  if (!Song_model().song) return;
  Seek_to(ms, Clock());
}

bool Seek_Bar(std::int32_t number) {
  const Player_guard guard;
  return Seek_to_bar(number, Clock());
}

void Set_Loop_Start(std::int32_t bar) {
  const Player_guard guard;
  Player().loop_start = std::max(bar, 0);
}

void Set_Loop_End(std::int32_t bar) {
  const Player_guard guard;
  Player().loop_end = std::max(bar, 0);
}

void Set_Loop(bool loop) {
  const Player_guard guard;
  Player().loop = loop;
}

std::int32_t Clock_ms() { return Clock(); }

Play_state Player_State() { return Get_state(); }
std::int32_t Position() { return Player().position.value.load(); }
std::int32_t Start_Reference() { return Get_start_reference(); }

Tick_notice Tick(std::int32_t clock_ms) {
  if (Get_state() != Play_state::PLAYING || !Song_model().song) return Tick_notice::none;
  const std::int32_t position = clock_ms - Get_start_reference();
  Player().position.value.store(position);
  const Bar* bar = Player().bar_cursor;
  if (bar != nullptr && position >= bar->start) {
    if (bar->number > Player().loop_end) return End_reached(clock_ms);
    if (hooks.add_bar != nullptr)
      hooks.add_bar(clock_ms, Saturated_end(clock_ms, bar->end - bar->start), bar->start, bar->number);
    Player().bar_cursor = bar->next;
  }
  for (auto& track : Song_model().song->tracks)
    if (Played(track)) Play_track(track, position, clock_ms);
  return Any_event_left() ? Tick_notice::none : End_reached(clock_ms);
}

Player_guard::Player_guard() {
  if (player_lock.try_lock()) return;
  if (lock_wait_hook) lock_wait_hook();
  player_lock.lock();
}

Player_guard::~Player_guard() { player_lock.unlock(); }

void On_player_lock_wait_for_tests(std::function<void()> hook) { lock_wait_hook = std::move(hook); }

void Rewind() {
  const Player_guard guard;
  Rewind_cursors();
}

}  // namespace lirko::player

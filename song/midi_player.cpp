/*
 * Turns song events into short MIDI messages on the open output device and keeps the player's
 * per-channel state in the unit's Player_state. Every public operation holds the player lock
 * through Player_guard, so the main thread and the tick never change that state at the same time.
 * A note-on remembers the key it went out on in sent_keys, so its note-off or aftertouch reaches
 * the same key even after the transposition changes. Closing the output and All_Sound_Off forget
 * those keys. Velocities pass through the melody or accompaniment table built from the stored
 * volume percent.
 */
#include "song/midi_player.hpp"

#include <algorithm>
#include <mutex>
#include <utility>

#include "song/midi_model.hpp"
#include "support/utils_pkg.hpp"

namespace lirko::midi_pkg {
namespace {

using midifile_pkg::Event_Kind;
using midifile_pkg::Midi_Event;

std::mutex player_lock;
std::function<void()> lock_wait_hook;

constexpr std::uint8_t drum_channel = 9;
constexpr std::uint8_t all_sound_off = 120;

Player_state& Player() { return State().player; }

// Data bytes and keys above 127 would be read as status bytes: such a message is
// not sent at all.
void Send_short(std::uint8_t code, std::uint8_t channel, std::int32_t data1, std::int32_t data2) {
  if (channel > 15 || data1 < 0 || data1 > 127 || data2 < 0 || data2 > 127) return;
  // The status byte is code * 16 + channel in the low byte, then data1, then data2: NOTE_ON (9) on
  // channel 0, key 60, velocity 100 gives 144 | 60 << 8 | 100 << 16.
  const auto message = static_cast<platform::DWORD>(code * 16 + channel) |
                       static_cast<platform::DWORD>(data1) << 8 |
                       static_cast<platform::DWORD>(data2) << 16;
  platform::midiOutShortMsg(Player().output, message);
}

bool Is_note(const Midi_Event& event) { return event.channel <= 15 && event.data1 <= 127; }

// The note moved by the transposition as it is now; drums never move. -1 for a
// note byte that is no note.
std::int32_t Moved(const Midi_Event& event) {
  if (!Is_note(event)) return -1;
  // Note 60 with a transposition of +3 goes out as 63; on channel 9 it stays 60.
  return event.channel == drum_channel ? event.data1 : event.data1 + Player().transposition;
}

// The key a note-on goes out on; remembered, so that its note-off follows it.
std::int32_t Key_on(const Midi_Event& event) {
  const std::int32_t key = Moved(event);
  // A moved key outside 0 to 127 is remembered as no_key, so the note-off falls back to Moved;
  // Send_short drops the note-on itself.
  if (Is_note(event))
    Player().sent_keys[event.channel][event.data1] =
        key >= 0 && key <= 127 ? static_cast<std::uint8_t>(key) : no_key;
  return key;
}

// The key a note-off or aftertouch goes to: the sounding note's own, or else the
// note moved by the transposition as it is now.
std::int32_t Key_of_sounding(const Midi_Event& event, bool ends) {
  if (!Is_note(event)) return -1;
  std::uint8_t& sent = Player().sent_keys[event.channel][event.data1];
  const std::uint8_t key = sent;
  // Only a note-off clears the memory; aftertouch leaves it for the note-off that follows.
  if (ends) sent = no_key;
  return key != no_key ? key : Moved(event);
}

// A velocity byte of 128 or more has no entry: it stays as read, and the message
// is then left unsent.
std::int32_t Velocity(const Midi_Event& event, bool melody) {
  // Returned as read so that Send_short's range check drops the message rather than indexing past
  // the table.
  if (event.data2 > 127) return event.data2;
  const Velocity_table& table = melody ? Player().melody_velocities : Player().accomp_velocities;
  return table[event.data2];
}

void Close_output() {
  if (Player().output == nullptr) return;
  platform::midiOutClose(Player().output);
  Player().output = nullptr;
  // A closed device sounds nothing, so no remembered key may steer a later note-off.
  Player().sent_keys = Player_state::No_sent_keys();
}

void Open_output(platform::UINT device_number) {
  // Closing first means a reopen never leaves the old handle open.
  Close_output();
  platform::HMIDIOUT output = nullptr;
  utils_pkg::Device_error(platform::midiOutOpen(&output, device_number, 0, 0, 0),
                          "Open_Midi_device: midiOutOpen");
  Player().output = output;
  Player().device_number = device_number;
}

// The channel of the first channel event in the melody track's list; 0 when there is no song, no
// such track or no such event.
std::uint8_t Channel_of_melody() {
  const midifile_pkg::Song* song = State().current.song.get();
  if (song == nullptr) return 0;
  for (const auto& track : song->tracks) {
    if (track.number != State().current.melody_track_number) continue;
    for (const Midi_Event* e = track.events.first; e != nullptr; e = e->next)
      if (e->event_class == midifile_pkg::Event_Class::CHANNEL_EVENT) return e->channel;
  }
  return 0;
}

// The test note sounds the key it is given: the note view already shows notes
// where they sound.
void Send_test_note(const Midi_Event& event, std::int32_t velocity) {
  Send_short(midifile_pkg::Code(event.kind), event.channel, event.data1, velocity);
}

void End_test_note() {
  if (!Player().test_note_sounding) return;
  // The stored note-off goes out with its own velocity byte, not one mapped through a table.
  Send_test_note(Player().test_note_off, Player().test_note_off.data2);
  Player().test_note_sounding = false;
}

void Store_volume(std::int32_t percent, std::int32_t& volume, Velocity_table& table) {
  // A percent of 150 is kept as 100 and -5 as 0, and the table is built from the clamped value.
  volume = std::clamp(percent, 0, 100);
  table = Velocity_table_for(volume);
}

}  // namespace

void Send_Event(const Midi_Event& event, bool melody) {
  if (event.event_class != midifile_pkg::Event_Class::CHANNEL_EVENT) return;
  const std::uint8_t code = midifile_pkg::Code(event.kind);
  switch (event.kind) {
    case Event_Kind::NOTE_ON:
      Send_short(code, event.channel, Key_on(event), Velocity(event, melody));
      return;
    case Event_Kind::NOTE_OFF:
    case Event_Kind::NOTE_AFTERTOUCH:
      Send_short(code, event.channel, Key_of_sounding(event, event.kind == Event_Kind::NOTE_OFF),
                 event.data2);
      return;
    case Event_Kind::PITCH_BEND:
      if (event.bend < 0 || event.bend > 16383) return;
      Send_short(code, event.channel, event.bend / 128, event.bend % 128);
      return;
    case Event_Kind::PROGRAM_CHANGE:
    case Event_Kind::CHANNEL_AFTERTOUCH:
      Send_short(code, event.channel, event.data1, 0);
      return;
    default:
      Send_short(code, event.channel, event.data1, event.data2);
      return;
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

void Set_Accomp_Volume(std::int32_t percent) {
  const Player_guard guard;
  Store_volume(percent, Player().accomp_volume, Player().accomp_velocities);
}

void Rebuild_velocity_tables() {
  const Player_guard guard;
  // Passing each stored volume as both input and output only rebuilds its table; the clamp leaves
  // it unchanged.
  Store_volume(Player().melody_volume, Player().melody_volume, Player().melody_velocities);
  Store_volume(Player().accomp_volume, Player().accomp_volume, Player().accomp_velocities);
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
  Midi_Event& program = Player().program_change;
  // The channel is looked up on every call, so it follows the melody track of the song now loaded.
  program.channel = Channel_of_melody();
  program.data1 = Player().melody_instrument;
  Send_Event(program, true);
}

void Test_Note_On(std::int32_t note, bool no_midi_device) {
  // These checks come before the lock, so an out-of-range note neither waits for the lock nor ends
  // a sounding test note.
  if (no_midi_device || note < 0 || note > 127) return;
  const Player_guard guard;
  // Only one test note sounds at a time: the previous one is ended before the next starts.
  End_test_note();
  const std::uint8_t channel = Channel_of_melody();
  // The on and off events share channel and key so that End_test_note silences exactly the note
  // sent here.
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
  // Controller 120 with value 0 on each of the 16 channels.
  for (std::uint8_t channel = 0; channel < 16; ++channel)
    Send_short(midifile_pkg::Code(Event_Kind::CONTROLLER), channel, all_sound_off, 0);
  Player().sent_keys = Player_state::No_sent_keys();
}

void Stop_player() {}

// The hook runs only when another holder has the lock, so tests can observe contention before the
// blocking lock.
Player_guard::Player_guard() {
  if (player_lock.try_lock()) return;
  if (lock_wait_hook) lock_wait_hook();
  player_lock.lock();
}

Player_guard::~Player_guard() { player_lock.unlock(); }

// Every later guard that finds the lock taken calls this hook before it waits.
void On_player_lock_wait_for_tests(std::function<void()> hook) { lock_wait_hook = std::move(hook); }

void Rewind() {
  const Player_guard guard;
  Model& model = State().current;
  if (!model.song) return;
  // Each track's cursor goes back to the head of its list; the lyric cursor goes to the lyrics
  // track's head, or null when there is no lyrics track.
  for (auto& track : model.song->tracks) track.play_cursor = track.events.first;
  model.lyric_cursor = model.lyrics_track != nullptr ? model.lyrics_track->events.first : nullptr;
}

}  // namespace lirko::midi_pkg

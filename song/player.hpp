// The player side of song: the output device, the volumes and their velocity
// tables, the transposition, the melody instrument, the test note, the packing of
// channel events into short messages, the steps of loading that concern the
// player, play, pause, stop and seek, and the body of the 10 ms tick.
//
// Threads: every operation on the main thread; each takes the player lock, except
// Send_Event and Tick, whose caller holds it. Player_State and Position from any
// thread without the lock. The lock from any thread.
//
// The player plays the song it is handed (Use_song) and reaches the analysis
// data and clock through the hooks that the application connects at start-up
// (song sits beside voice and does not see it).
#pragma once

#include <algorithm>
#include <array>
#include <cstdint>
#include <functional>

#include "platform/base/types.hpp"
#include "song/midi_file.hpp"

namespace lirko::song {
class Loaded_song;
}

namespace lirko::player {

// Note-on velocity map: a velocity as read to the velocity sent.
using Velocity_table = std::array<std::uint8_t, 128>;

// The table for a volume in percent: 50 keeps every velocity, 0 silences, above 50
// the velocities grow until 100 sends every note at full strength.
constexpr Velocity_table Velocity_table_for(std::int32_t volume) {
  volume = std::clamp(volume, 0, 100);
  Velocity_table table{};
  const std::int32_t k = (100 - volume) * 127 / 100;
  for (std::int32_t x = 0; x < 128; ++x) {
    std::int32_t velocity = 127;
    if (volume <= 50)
      velocity = x * volume / 50;
    else if (volume >= 100)
      velocity = x == 0 ? 0 : 127;
    else if (x <= k)
      velocity = x * 127 / k;
    table[static_cast<std::size_t>(x)] = static_cast<std::uint8_t>(velocity);
  }
  return table;
}

// Opens the MIDI output device `device_number` (closing one that is open). A
// refusal shows "Open_Midi_device: midiOutOpen" in "Error !" and raises FATAL_ERROR.
void Open_Midi_device(platform::UINT device_number);
// Closes the MIDI output device; nothing when none is open.
void Close_Midi_device();

// Store the volume (percent, kept within 0 to 100) and rebuild its velocity table.
void Set_Melody_Volume(std::int32_t percent);
void Set_Accompaniment_Volume(std::int32_t percent);
// Semitones added to every played note outside channel 9.
void Set_Transposition(std::int32_t semitones);
// The options dialog's choice: whether the melody plays with `program` instead of
// its own instrument.
void Set_Melody_Instrument(bool replace, std::uint8_t program);
bool Melody_Instrument_Flag();
std::uint8_t Melody_Instrument();

// Sends the chosen program on the melody channel.
void Send_Melody_Instrument();
// The channel of the melody track's first channel event; 0 without a song or
// without that track.
std::uint8_t Melody_Channel();

// Sounds note `note` (0 to 127, sent as given) on the melody channel at the
// melody volume, after ending the test note that still sounds. Nothing with
// `no_midi_device` set or a note outside 0 to 127.
void Test_Note_On(std::int32_t note, bool no_midi_device);
// Ends the test note that sounds; nothing with `no_midi_device` set.
void Test_Note_Off(bool no_midi_device);

// On each of the 16 channels: controller 120 (All Sound Off), the sustain pedal
// released (controller 64 at 0) and the pitch bend centred.
void All_Sound_Off();

// Sends one channel event as a short message; a melody event takes the melody's
// velocity table, the others the accompaniment's. Notes move by the transposition
// except on channel 9; a note-off or aftertouch goes to the key its note-on was
// sent on, whatever the transposition has become since. A message is not sent
// when a key falls outside 0 to 127 or a data byte is 128 or more; meta and
// system-exclusive events never are. The caller holds the player lock.
void Send_Event(const midi_file::Midi_Event& event, bool melody);

enum class Play_state : std::uint8_t { STOPPED, PLAYING, PAUSED };

// Where the player meets the analysis: its clock and its history. Unset members
// are not called (the clock then reads 0).
struct Connections {
  // The analysis clock, ms; main thread.
  std::int32_t (*clock)() = nullptr;
  // The tick (timer thread) records the expected note and each bar begun.
  void (*add_played_note)(std::int32_t start, std::int32_t end, std::int16_t pitch) = nullptr;
  void (*add_bar)(std::int32_t start, std::int32_t end, std::int32_t position, std::int16_t number) = nullptr;
  // A seek cuts the expected notes and bars that reach beyond analysis time t.
  void (*cut_ends)(std::int32_t t) = nullptr;
  // The song starts at its time 0 (Play, or a seek or loop back there); main
  // and timer threads, so it must neither wait nor allocate.
  void (*played_from_start)() = nullptr;
};
// At start-up, before the timer starts.
void Connect(const Connections& connections);
// The song to play from now on; at start-up, before the timer starts. Without
// one the player has nothing to play. Main thread; takes the player lock.
void Use_song(song::Loaded_song& song);
// The player lets `song` go when it is the one it plays (a song calls it as it
// is destroyed). Main thread; takes the player lock.
void Forget_song(const song::Loaded_song& song);
// Tests: the player's state as at start-up (stopped, no output, default volumes,
// no loop) and no song. Main thread, with no timer running.
void Reset_for_tests();
// The connected analysis clock, ms (0 without one); main and timer threads.
std::int32_t Clock_ms();

// Before the player plays from a place, each channel gets its settings as the
// song left them there: the last bank (controllers 0 and 32), program, volume
// (7), pan (10), expression (11), modulation (1), sustain pedal (64) and pitch
// bend of the played tracks before that place, in that order; a setting the song
// makes only later goes back to its General MIDI default. The melody's own
// program changes stay unsent while the chosen instrument replaces them.

// From STOPPED with a song loaded: sends the melody instrument when it replaces
// the melody's own, then the settings, and plays from the start, or from the
// loop start bar when that is above 1. Playing from song time 0 (here, or by a
// seek or a loop back there) is told through `played_from_start`.
void Play();
// PLAYING: silences (All_Sound_Off) and pauses. PAUSED: sends the settings and
// plays on from where it paused.
void Pause();
// Stops, silences (All_Sound_Off) and rewinds the player if it is not STOPPED.
void Stop_player();
// Plays from song time `ms` (from any state), silencing first when playing,
// then sending the settings. The caller then refills the lyrics from the lyric
// cursor.
void Seek(std::int32_t ms);
// Seeks to the start of the first bar numbered `number` or more; false, and
// nothing changes, when there is none.
bool Seek_Bar(std::int32_t number);
// The bar range played and whether it loops.
void Set_Loop_Start(std::int32_t bar);
void Set_Loop_End(std::int32_t bar);
void Set_Loop(bool loop);

// Every track's play cursor to its first event; the lyric cursor to the lyrics
// track's first event; the player's position to 0, its note and bar cursors to
// the first melody note and bar.
void Rewind();

Play_state Player_State();
// Song time at the last tick, ms.
std::int32_t Position();
// Analysis-clock time of song time 0.
std::int32_t Start_Reference();

// What the timer callback tells the main window once it has let the lock go.
enum class Tick_notice : std::uint8_t {
  none,
  stop,        // the song is over: the main window stops as if Stop were pressed
  after_seek,  // the tick looped back: the main window refills the lyrics
};
// The body of the 10 ms tick at analysis time `clock_ms`; timer thread, the
// caller holds the player lock. Plays what is due, records bars and expected
// notes, loops or reports the end. Allocates nothing and never waits.
Tick_notice Tick(std::int32_t clock_ms);
// Closes the MIDI output device and opens the same one again (a new song replaced
// the old); nothing when none is open.
void Close_and_reopen_midi_output();
// Rebuilds the melody and then the accompaniment velocity table from their volumes.
void Rebuild_velocity_tables();

// Holds the player lock for its lifetime. The tick's body and every main-thread
// player operation take it, and so does the swap of a new song into place: a
// tick that holds it can walk the current song, which is released only after
// the swap, once the lock is let go. Never held across a synchronous send to the
// main window or while the timer is killed; not recursive.
class Player_guard {
 public:
  Player_guard();
  ~Player_guard();
  Player_guard(const Player_guard&) = delete;
  Player_guard& operator=(const Player_guard&) = delete;
};

// Tests: `hook` runs on the thread that finds the lock taken, before it waits.
// Set it before, and clear it after, the threads that take the lock.
void On_player_lock_wait_for_tests(std::function<void()> hook);

}  // namespace lirko::player

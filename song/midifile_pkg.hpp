// The MIDI file reader: a Standard MIDI File (.mid, karaoke .kar), from a file or
// from bytes in memory, read into a Song that keeps the channel events, texts and
// lyrics of every track, the track and instrument names, and the song-wide tempo
// and time-signature lists.
//
// Threads: Read, Read_bytes, Last_failure_reason and Free on the main thread, one
// read at a time (the reader's working state is unit-level). A finished Song may
// be read from any thread.
#pragma once

#include <array>
#include <cstdint>
#include <deque>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "support/common_types.hpp"

namespace lirko::midifile_pkg {

LIRKO_EXCEPTION(FILE_NOT_FOUND, "MIDIFILE_PKG.FILE_NOT_FOUND");
LIRKO_EXCEPTION(INVALID_MIDI, "MIDIFILE_PKG.INVALID_MIDI");

struct Song;

// The largest song file read: a few MB hold the longest songs, and every byte
// of a file can cost about forty bytes of events.
inline constexpr std::int64_t largest_file = std::int64_t{4} << 20;

// Reads `file_name` into a new song. FILE_NOT_FOUND when it cannot be opened,
// INVALID_MIDI for every other failure; no partial song is ever returned and a
// song read earlier is never touched. A chunk that would end beyond largest_file
// bytes makes the file invalid, so no file costs more than a bounded amount of
// memory and time.
std::unique_ptr<Song> Read(const std::string& file_name);
// Reads a song from bytes in memory, as Read reads a file's bytes: the same song,
// traces and log lines (without the "File:" line, there being no file), and
// INVALID_MIDI for every failure.
std::unique_ptr<Song> Read_bytes(std::span<const std::uint8_t> bytes);
// Why the last Read or Read_bytes failed, "" after a success: the text of the
// failed check or the failure's exception information, then where it happened,
// as in "Invalid track header (track 2, offset 1240)" or "BYTE_IO.FILE_ERROR: end
// of file (track 1, offset 96)". The offset counts the bytes read from the start
// of the file; the track is the one being read, absent before the first.
// INVALID_MIDI raised by a read carries the same text as its message.
std::string Last_failure_reason();
// Releases the song (an empty reference is fine) and leaves the reference empty.
void Free(std::unique_ptr<Song>& song);

enum class Event_Class : std::uint8_t { CHANNEL_EVENT, META_EVENT, SYSEX_EVENT };

enum class Event_Kind : std::uint8_t {
  NOTE_ON,
  NOTE_OFF,
  NOTE_AFTERTOUCH,
  CONTROLLER,
  PROGRAM_CHANGE,
  CHANNEL_AFTERTOUCH,
  PITCH_BEND,
  META_SEQUENCE,
  META_TEXT,
  META_COPYRIGHT,
  META_SEQ_TRACK_NAME,
  META_INSTRUMENT_NAME,
  META_LYRICS,
  META_MARKER,
  META_CUE_POINT,
  META_CHANNEL_PREFIX,
  META_PORT_PREFIX,
  META_END_OF_TRACK,
  META_TEMPO,
  META_SMPTE_OFFSET,
  META_TIME_SIGNATURE,
  META_KEY_SIGNATURE,
  META_SPECIFIC,
  SYSEX_NORMAL,
  SYSEX_DIVIDE,
  SYSEX_AUTHORIZATION,
};

// The kind's name as traces write it ("NOTE_ON", "META_LYRICS").
std::string_view Kind_name(Event_Kind kind);
// The status nibble of a channel kind, the meta type of a meta kind (255 for
// META_SEQUENCE), 240 or 247 for system-exclusive kinds.
std::uint8_t Code(Event_Kind kind);
Event_Class Class_of(Event_Kind kind);

struct Midi_Event {
  Event_Class event_class = Event_Class::CHANNEL_EVENT;
  Event_Kind kind = Event_Kind::NOTE_ON;
  std::int32_t time = 0;  // ticks from the start of the event's track
  std::int32_t ms = 0;    // filled in by the song model
  Midi_Event* next = nullptr;
  Midi_Event* previous = nullptr;
  std::uint8_t channel = 0;
  std::uint8_t data1 = 0;
  std::uint8_t data2 = 0;
  std::int32_t bend = 0;                    // PITCH_BEND: first byte * 128 + second
  std::string text;                         // META_TEXT, META_LYRICS: bytes as stored
  std::int32_t tempo = 0;                   // META_TEMPO: microseconds per quarter note
  std::array<std::uint8_t, 4> signature{};  // META_TIME_SIGNATURE: the four bytes
};

// A doubly linked list of events that it does not own.
struct Event_list {
  Midi_Event* first = nullptr;
  Midi_Event* last = nullptr;
};

void Append(Event_list& list, Midi_Event* event);
// Puts `event` after `position`, or at the head when `position` is null.
void Insert_after(Event_list& list, Midi_Event* position, Midi_Event* event);
// Takes `event` out of the list; it stays in its owner's storage.
void Unlink(Event_list& list, Midi_Event* event);

// Events at fixed addresses, in blocks that grow with the count (up to a bound):
// a song costs a few allocations, an empty track none. Named as the standard
// container it stands for.
class Event_store {
 public:
  Midi_Event& emplace_back();
  std::size_t size() const { return size_; }

 private:
  std::vector<std::unique_ptr<Midi_Event[]>> blocks_;
  std::size_t size_ = 0;
  std::size_t last_block_size_ = 0;
  std::size_t room_ = 0;  // free places in the last block
};

struct Track {
  std::int32_t number = 0;                     // chunk position, from 1
  std::optional<std::string> name;             // sequence/track-name meta event, last wins
  std::optional<std::string> instrument_name;  // instrument-name meta event, last wins
  std::int32_t program = 0;                    // first program change other than 0
  Event_list events;                           // channel, text, lyric, end-of-track
  // Song model.
  std::int32_t largest_polyphony = 0;  // simultaneous notes longer than 200 ms
  std::int32_t lyrics_score = 0;       // percent of notes and lyrics that coincide
  // Player: the next event to play.
  Midi_Event* play_cursor = nullptr;

  // Owns every event the reader stored, listed or not, at fixed addresses.
  Event_store storage;
};

struct Song {
  std::int32_t division = 0;       // ticks per quarter note; 0 for a time-code division
  std::int32_t track_count = 0;    // as the header declares
  std::deque<Track> tracks;        // file order
  Event_list tempo_list;           // META_TEMPO entries in tick order
  Event_list time_signature_list;  // META_TIME_SIGNATURE entries in tick order

  Event_store storage;  // the entries of both song-level lists
};

}  // namespace lirko::midifile_pkg

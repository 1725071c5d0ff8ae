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
#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "support/common_types.hpp"

namespace lirko::midi_file {

LIRKO_EXCEPTION(FILE_NOT_FOUND, "MIDIFILE_PKG.FILE_NOT_FOUND");
LIRKO_EXCEPTION(INVALID_MIDI, "MIDIFILE_PKG.INVALID_MIDI");

struct Song;

// The largest song file read: a few MB hold the longest songs, and every byte
// of a file can cost at most about ten bytes of events and texts.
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
  META_SEQUENCE_TRACK_NAME,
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

struct Midi_Event;

// A link to another event, kept as the distance from the link to it in 32 bits:
// linked events lie in one block of their owner (Event_store), or near each other.
// It reads and assigns like a pointer, a copy included.
class Event_link {
 public:
  Event_link() = default;
  Event_link(const Event_link& other) { Set(other); }
  Event_link& operator=(const Event_link& other) {
    Set(other);
    return *this;
  }
  Event_link& operator=(Midi_Event* event) {
    Set(event);
    return *this;
  }
  operator Midi_Event*() const {
    if (offset_ == 0) return nullptr;
    return reinterpret_cast<Midi_Event*>(Address(this) + offset_);
  }
  Midi_Event* operator->() const { return *this; }

 private:
  static std::intptr_t Address(const void* place) { return reinterpret_cast<std::intptr_t>(place); }
  void Set(Midi_Event* event) {
    const std::intptr_t distance = event == nullptr ? 0 : Address(event) - Address(this);
    if (distance != static_cast<std::int32_t>(distance)) Too_far();
    offset_ = static_cast<std::int32_t>(distance);
  }
  [[noreturn]] static void Too_far();

  std::int32_t offset_ = 0;  // bytes from this link to the event; 0 for none
};

// Twenty bytes an event. Channel events keep their channel and data bytes as read
// (PITCH_BEND its two bytes, bend() joins them); the other events keep a number
// of 24 bits in the same three bytes: META_TEMPO its tempo, META_TEXT, META_LYRICS
// and META_TIME_SIGNATURE the place of their bytes in the song (Text, Signature).
struct Midi_Event {
  std::int32_t time = 0;  // ticks from the start of the event's track
  std::int32_t ms = 0;    // filled in by the song model
  Event_link next;
  Event_link previous;
  Event_Kind kind = Event_Kind::NOTE_ON;
  std::uint8_t channel = 0;
  std::uint8_t data1 = 0;
  std::uint8_t data2 = 0;

  Event_Class event_class() const { return Class_of(kind); }
  // PITCH_BEND: first byte * 128 + second.
  std::int32_t bend() const { return data1 * 128 + data2; }
  // META_TEMPO: microseconds per quarter note.
  std::int32_t tempo() const { return static_cast<std::int32_t>(Payload()); }
  std::uint32_t Payload() const { return channel << 16 | data1 << 8 | data2; }
  // Below 2^24, which every number a file of largest_file bytes can give stays.
  void Set_payload(std::uint32_t value);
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

// The events of a track, or the entries of the song-level lists, side by side in
// one block so that the links between them stay small. The reader fills it and
// trims it; from then on the events keep their addresses.
using Event_store = std::vector<Midi_Event>;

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

  // Owns every event the reader stored, listed or not.
  Event_store storage;
};

struct Song {
  std::int32_t division = 0;       // ticks per quarter note; 0 for a time-code division
  std::int32_t track_count = 0;    // as the header declares
  std::deque<Track> tracks;        // file order
  Event_list tempo_list;           // META_TEMPO entries in tick order
  Event_list time_signature_list;  // META_TIME_SIGNATURE entries in tick order

  Event_store storage;  // the entries of both song-level lists
  // The bytes of the text and lyric events and of the time signatures, one after
  // the other in the order read; an event's payload is the number of its own.
  std::string text_bytes;
  std::vector<std::uint32_t> text_starts;  // where each one starts in text_bytes
};

// The bytes of a META_TEXT or META_LYRICS event of `song`, exactly as stored.
std::string_view Text(const Song& song, const Midi_Event& event);
std::span<char> Text(Song& song, const Midi_Event& event);
// The four bytes of a META_TIME_SIGNATURE entry of `song`, in file order.
std::array<std::uint8_t, 4> Signature(const Song& song, const Midi_Event& event);

}  // namespace lirko::midi_file

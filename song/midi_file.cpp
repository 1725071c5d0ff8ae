#include "song/midi_file.hpp"

#include <algorithm>
#include <exception>
#include <limits>
#include <map>
#include <utility>

#include "support/byte_io.hpp"
#include "support/debug_switches.hpp"
#include "support/log.hpp"

namespace lirko::midi_file {
namespace {

struct Kind_info {
  std::string_view name;
  std::uint8_t code;
};

constexpr Kind_info kinds[] = {
    {"NOTE_ON", 9},
    {"NOTE_OFF", 8},
    {"NOTE_AFTERTOUCH", 10},
    {"CONTROLLER", 11},
    {"PROGRAM_CHANGE", 12},
    {"CHANNEL_AFTERTOUCH", 13},
    {"PITCH_BEND", 14},
    {"META_SEQUENCE", 255},
    {"META_TEXT", 1},
    {"META_COPYRIGHT", 2},
    {"META_SEQ_TRACK_NAME", 3},
    {"META_INSTRUMENT_NAME", 4},
    {"META_LYRICS", 5},
    {"META_MARKER", 6},
    {"META_CUE_POINT", 7},
    {"META_CHANNEL_PREFIX", 32},
    {"META_PORT_PREFIX", 33},
    {"META_END_OF_TRACK", 47},
    {"META_TEMPO", 81},
    {"META_SMPTE_OFFSET", 84},
    {"META_TIME_SIGNATURE", 88},
    {"META_KEY_SIGNATURE", 89},
    {"META_SPECIFIC", 127},
    {"SYSEX_NORMAL", 240},
    {"SYSEX_DIVIDE", 240},
    {"SYSEX_AUTHORIZATION", 247},
};

constexpr std::int64_t TWO_TO_THE_31 = std::int64_t{1} << 31;

// The entries of a song-level list by tick, as places in the song's storage.
using Entry_index = std::map<std::int32_t, std::size_t>;

// What a song costs rests on this.
static_assert(sizeof(Midi_Event) == 20);

// Every text event takes at least four bytes of the file, so a text's place always
// fits in an event's payload.
static_assert(largest_file / 4 < std::int64_t{1} << 24);

// The reader's working state, reset by every read.
struct Reader {
  byte_io::Byte_source* source = nullptr;
  bool tracing = false;
  Song* song = nullptr;
  Track* track = nullptr;
  std::int32_t track_number = 0;  // outlives the song when a read fails
  std::uint8_t running_status = 0;
  std::int64_t absolute_time = 0;
  std::int64_t bytes_left = 0;
  Entry_index tempo_index;
  Entry_index signature_index;
};

Reader reader;
std::string last_failure;

// Makes `after` follow `before` in the list; a null one stands for the list's end.
void Join(Event_list& list, Midi_Event* before, Midi_Event* after) {
  if (before != nullptr) {
    before->next = after;
  } else {
    list.first = after;
  }
  if (after != nullptr) {
    after->previous = before;
  } else {
    list.last = before;
  }
}

std::string Time_item(std::int64_t time) { return "[" + log::Image(time) + " ]"; }
std::string Quoted(std::string_view text) { return "\"" + std::string(text) + "\""; }

// A failed named check: its log items, whatever the debug switches, then INVALID_MIDI.
[[noreturn]] void Invalid(std::initializer_list<std::string> items) {
  for (const auto& item : items) log::Put(item);
  log::New_Line();
  throw INVALID_MIDI(*(items.end() - 1));
}

[[noreturn]] void Invalid_in_track(const std::string& message) {
  Invalid({Time_item(reader.absolute_time), "Track" + log::Image(reader.track->number), message});
}

// A failure of the file's structure outside the named checks.
[[noreturn]] void Broken(const char* what) { throw common_types::CONSTRAINT_ERROR(what); }

std::uint8_t File_byte() { return reader.source->Read(); }

// Takes `count` bytes of the current chunk; going past its declared length is a failure.
void Take_from_chunk(std::int64_t count) {
  if (count > reader.bytes_left) Broken("read past the end of the track chunk");
  reader.bytes_left -= count;
}

std::uint8_t Chunk_byte() {
  Take_from_chunk(1);
  return File_byte();
}

std::int64_t Big_endian(int count, std::uint8_t (*next)()) {
  std::int64_t value = 0;
  for (int i = 0; i < count; ++i) value = value * 256 + next();
  return value;
}

// A variable-length quantity; any number of bytes, but never 2^31 or more.
std::int64_t Variable_length() {
  std::int64_t value = 0;
  for (;;) {
    const std::uint8_t byte = Chunk_byte();
    value = value * 128 + (byte & 0x7F);
    if (value >= TWO_TO_THE_31) Broken("variable-length quantity of 2^31 or more");
    if ((byte & 0x80) == 0) return value;
  }
}

void Skip(std::int64_t count) {
  Take_from_chunk(count);
  reader.source->Skip(count);
}

// Checked against the chunk first; then it grows only with the bytes really read.
std::string Chunk_text(std::int64_t length) {
  Take_from_chunk(length);
  std::string text;
  reader.source->Read_into(text, length);
  return text;
}

bool Has_text(Event_Kind kind) { return kind == Event_Kind::META_TEXT || kind == Event_Kind::META_LYRICS; }

// The number of `text` among the song's texts.
std::uint32_t New_text(const std::string& text) {
  Song& song = *reader.song;
  song.text_starts.push_back(static_cast<std::uint32_t>(song.text_bytes.size()));
  song.text_bytes += text;
  return static_cast<std::uint32_t>(song.text_starts.size() - 1);
}

// Where the bytes of a text of `song` start and end in its text_bytes.
std::pair<std::size_t, std::size_t> Text_range(const Song& song, const Midi_Event& event) {
  const auto& starts = song.text_starts;
  const std::size_t i = checked::Index(event.Payload(), starts.size());
  return {starts[i], i + 1 < starts.size() ? starts[i + 1] : song.text_bytes.size()};
}

// The track's events are listed once the chunk is read, when they no longer move.
Midi_Event& New_event(Event_Kind kind) {
  auto& event = reader.track->storage.emplace_back();
  event.kind = kind;
  event.time = static_cast<std::int32_t>(reader.absolute_time);
  return event;
}

// One line about the track's last event, after the meta events that the reader keeps.
void Trace_last_event() {
  const Event_store& events = reader.track->storage;
  if (!reader.tracing || events.empty()) return;
  const Midi_Event& event = events.back();
  log::Put(Time_item(event.time));
  log::Put(Kind_name(event.kind));
  if (Has_text(event.kind)) log::Put("  " + Quoted(Text(std::as_const(*reader.song), event)));
  log::New_Line();
}

void Trace_channel_event(const Midi_Event& e) {
  if (!reader.tracing) return;
  log::Put(Time_item(e.time));
  log::Put(Kind_name(e.kind));
  log::Put(" Channel=" + log::Image(e.channel));
  switch (e.kind) {
    case Event_Kind::NOTE_ON:
    case Event_Kind::NOTE_OFF:
    case Event_Kind::NOTE_AFTERTOUCH:
      log::Put("Note=" + log::Image(e.data1));
      log::Put("Value=" + log::Image(e.data2));
      break;
    case Event_Kind::CONTROLLER:
      log::Put("Nbr=" + log::Image(e.data1));
      log::Put("Value=" + log::Image(e.data2));
      break;
    case Event_Kind::PROGRAM_CHANGE: log::Put("Nbr=" + log::Image(e.data1)); break;
    case Event_Kind::CHANNEL_AFTERTOUCH: log::Put("Value=" + log::Image(e.data1)); break;
    default: log::Put("Value=" + log::Image(e.bend())); break;
  }
  log::New_Line();
}

void Read_channel_event(std::uint8_t candidate) {
  std::uint8_t first;
  if ((candidate & 0x80) != 0) {
    reader.running_status = candidate;
    first = Chunk_byte();
  } else {
    first = candidate;
  }
  const std::uint8_t status = reader.running_status;
  const int nibble = status >> 4;
  if (nibble < 0x8 || nibble > 0xE) Invalid_in_track("Invalid channel event code:" + log::Image(nibble));

  static constexpr Event_Kind by_nibble[] = {Event_Kind::NOTE_OFF,        Event_Kind::NOTE_ON,
                                             Event_Kind::NOTE_AFTERTOUCH, Event_Kind::CONTROLLER,
                                             Event_Kind::PROGRAM_CHANGE,  Event_Kind::CHANNEL_AFTERTOUCH,
                                             Event_Kind::PITCH_BEND};
  Event_Kind kind = by_nibble[nibble - 0x8];
  const bool two_bytes = kind != Event_Kind::PROGRAM_CHANGE && kind != Event_Kind::CHANNEL_AFTERTOUCH;
  const std::uint8_t second = two_bytes ? Chunk_byte() : 0;
  if (kind == Event_Kind::NOTE_ON && second == 0) kind = Event_Kind::NOTE_OFF;

  Midi_Event& event = New_event(kind);
  event.channel = status & 0x0F;
  event.data1 = first;
  event.data2 = second;
  if (kind == Event_Kind::PROGRAM_CHANGE && reader.track->program == 0) reader.track->program = first;
  Trace_channel_event(event);
}

void Read_sysex_event() {
  Skip(Variable_length());
  if (!reader.tracing) return;
  log::Put(Time_item(reader.absolute_time));
  log::Put("SYSEX, Ignored");
  log::New_Line();
}

struct Song_entry_place {
  Midi_Event& entry;
  bool is_new;
};

// The entry of a song-level list for the current time: an entry at the same tick is
// overwritten, otherwise a new one is made. The index keeps them in tick order,
// so no order of tracks can make the search slow; the lists are linked at the end.
Song_entry_place Song_entry(Entry_index& index, Event_Kind kind) {
  const auto time = static_cast<std::int32_t>(reader.absolute_time);
  Event_store& storage = reader.song->storage;
  const auto [place, is_new] = index.try_emplace(time, storage.size());
  if (!is_new) return {storage[place->second], false};
  auto& entry = storage.emplace_back();
  entry.kind = kind;
  entry.time = time;
  return {entry, true};
}

void Trace_name(std::string_view label, const std::string& name) {
  if (!reader.tracing) return;
  log::Put(Time_item(reader.absolute_time));
  log::Put(std::string(label) + Quoted(name));
  log::New_Line();
}

void Read_meta_event() {
  const std::uint8_t type = Chunk_byte();
  const std::int64_t length = Variable_length();
  switch (type) {
    case 0x01: New_event(Event_Kind::META_TEXT).Set_payload(New_text(Chunk_text(length))); break;
    case 0x05: New_event(Event_Kind::META_LYRICS).Set_payload(New_text(Chunk_text(length))); break;
    case 0x03:
      reader.track->name = Chunk_text(length);
      Trace_name("Track name: ", *reader.track->name);
      break;
    case 0x04:
      reader.track->instrument_name = Chunk_text(length);
      Trace_name("Instrument name: ", *reader.track->instrument_name);
      break;
    case 0x2F:
      New_event(Event_Kind::META_END_OF_TRACK);
      Skip(reader.bytes_left);
      break;
    case 0x51: {
      if (length != 3) Invalid_in_track("Invalid length in tempo event");
      const auto tempo = static_cast<std::uint32_t>(Big_endian(3, Chunk_byte));
      Song_entry(reader.tempo_index, Event_Kind::META_TEMPO).entry.Set_payload(tempo);
      break;
    }
    case 0x58: {
      if (length != 4) Invalid_in_track("Invalid length in time signature event");
      const std::string bytes = Chunk_text(4);
      const auto place = Song_entry(reader.signature_index, Event_Kind::META_TIME_SIGNATURE);
      if (place.is_new) {
        place.entry.Set_payload(New_text(bytes));
      } else {
        std::copy(bytes.begin(), bytes.end(), Text(*reader.song, place.entry).begin());
      }
      break;
    }
    default:
      Skip(length);
      if (reader.tracing) {
        log::Put(Time_item(reader.absolute_time));
        log::Put("META, Ignored, code=" + log::Image(type));
        log::New_Line();
      }
      return;
  }
  Trace_last_event();
}

// All four bytes are read before the comparison: a file that ends inside the tag
// is a read failure, whatever its first bytes.
bool Is_tag(std::string_view tag) {
  bool same = true;
  for (char expected : tag) same = File_byte() == static_cast<std::uint8_t>(expected) && same;
  return same;
}

void Read_track_chunk() {
  reader.absolute_time = 0;
  if (!Is_tag("MTrk")) {
    Invalid({"(Previous track:" + log::Image(reader.track->number) + ")", "Invalid track header"});
  }
  reader.bytes_left = Big_endian(4, File_byte);
  if (reader.bytes_left >= TWO_TO_THE_31) Broken("chunk length of 2^31 or more");
  if (reader.bytes_left > largest_file - reader.source->Position())
    Broken("chunk longer than a song file may be");
  if (reader.tracing) {
    log::Put("Track header, size=" + log::Image(reader.bytes_left));
    log::New_Line();
    log::Put("-- Starting track data --");
    log::New_Line();
  }
  while (reader.bytes_left > 0) {
    reader.absolute_time += Variable_length();
    if (reader.absolute_time >= TWO_TO_THE_31) Broken("absolute time of 2^31 ticks or more");
    const std::uint8_t candidate = Chunk_byte();
    if (candidate == 0xFF) {
      Read_meta_event();
    } else if (candidate >= 0xF0) {
      Read_sysex_event();
    } else {
      Read_channel_event(candidate);
    }
  }
}

// Trims the track's events to their count and lists them in file order.
void List_track_events(Track& track) {
  track.storage.shrink_to_fit();
  for (auto& event : track.storage) Append(track.events, &event);
}

// Lists the song-level entries in tick order, once none of them moves any more.
void List_song_entries(Song& song) {
  song.storage.shrink_to_fit();
  song.text_bytes.shrink_to_fit();
  song.text_starts.shrink_to_fit();
  for (const auto& [tick, place] : reader.tempo_index) Append(song.tempo_list, &song.storage[place]);
  for (const auto& [tick, place] : reader.signature_index)
    Append(song.time_signature_list, &song.storage[place]);
}

void Read_header(Song& song) {
  if (!Is_tag("MThd")) {
    log::Put("Invalid MIDI header file");
    log::New_Line();
    throw INVALID_MIDI("Invalid MIDI header file");
  }
  Big_endian(4, File_byte);  // the header is always taken to be 6 bytes long
  Big_endian(2, File_byte);  // formats 0, 1 and 2 read alike
  song.track_count = static_cast<std::int32_t>(Big_endian(2, File_byte));
  const std::uint8_t high = File_byte();
  const std::uint8_t low = File_byte();
  if ((high & 0x80) == 0) song.division = (high & 0x7F) * 256 + low;
  if (reader.tracing) {
    log::Put("File header , nbr_tracks =" + log::Image(song.track_count) +
             ", ticks/beat =" + log::Image(song.division));
    log::New_Line();
  }
}

std::unique_ptr<Song> Read_song() {
  auto song = std::make_unique<Song>();
  reader.song = song.get();
  Read_header(*song);
  for (std::int32_t i = 1; i <= song->track_count; ++i) {
    auto& track = song->tracks.emplace_back();
    track.number = i;
    reader.track = &track;
    reader.track_number = i;
    Read_track_chunk();
    List_track_events(track);
  }
  List_song_entries(*song);
  return song;
}

// Closes the file however the read ends.
struct Closing {
  byte_io::File_type file;
  ~Closing() { byte_io::Close(file); }
};

// The failure's text with the place where it happened.
std::string With_place(const std::string& what) {
  std::string place = "offset" + log::Image(reader.source->Position());
  if (reader.track_number != 0) place = "track" + log::Image(reader.track_number) + ", " + place;
  return what + " (" + place + ")";
}

void Log_file_line(const std::string& file_name) {
  log::Put("File:");
  log::Put(file_name);
  log::New_Line();
}

// Lets the working state go, whatever the end of the read.
void End_read() {
  reader.source = nullptr;
  reader.tempo_index.clear();
  reader.signature_index.clear();
}

// The one reading of a song, from a file (named for the log) or from memory.
std::unique_ptr<Song> Read_from(byte_io::Byte_source& source, const std::string* file_name) {
  reader = Reader{};
  reader.source = &source;
  reader.tracing = debug_switches::Is_On("midifile");
  last_failure.clear();
  try {
    auto song = Read_song();
    End_read();
    if (reader.tracing) {
      log::Put("*** End of file ***");
      log::New_Line();
    }
    return song;
  } catch (const INVALID_MIDI& e) {  // a named check, already logged
    last_failure = With_place(e.Message());
    End_read();
    if (file_name != nullptr) Log_file_line(*file_name);
  } catch (...) {
    const std::string information = common_types::Exception_information(std::current_exception());
    last_failure = With_place(information);
    End_read();
    if (reader.tracing) log::Timed_Line(information);
  }
  throw INVALID_MIDI(last_failure);
}

}  // namespace

std::string_view Kind_name(Event_Kind kind) { return kinds[static_cast<int>(kind)].name; }

std::uint8_t Code(Event_Kind kind) { return kinds[static_cast<int>(kind)].code; }

Event_Class Class_of(Event_Kind kind) {
  if (kind <= Event_Kind::PITCH_BEND) return Event_Class::CHANNEL_EVENT;
  if (kind <= Event_Kind::META_SPECIFIC) return Event_Class::META_EVENT;
  return Event_Class::SYSEX_EVENT;
}

void Event_link::Too_far() {
  checked::Fail("an event linked to one beyond 2^31 bytes", std::source_location::current());
}

void Midi_Event::Set_payload(std::uint32_t value) {
  checked::In_range(value, 0, 0xFFFFFF);
  channel = static_cast<std::uint8_t>(value >> 16);
  data1 = static_cast<std::uint8_t>(value >> 8);
  data2 = static_cast<std::uint8_t>(value);
}

std::string_view Text(const Song& song, const Midi_Event& event) {
  const auto [start, end] = Text_range(song, event);
  return std::string_view(song.text_bytes).substr(start, end - start);
}

std::span<char> Text(Song& song, const Midi_Event& event) {
  const auto [start, end] = Text_range(song, event);
  return std::span(song.text_bytes).subspan(start, end - start);
}

std::array<std::uint8_t, 4> Signature(const Song& song, const Midi_Event& event) {
  const std::string_view bytes = Text(song, event);
  std::array<std::uint8_t, 4> signature{};
  std::copy_n(bytes.begin(), std::min(bytes.size(), signature.size()), signature.begin());
  return signature;
}

void Append(Event_list& list, Midi_Event* event) { Insert_after(list, list.last, event); }

void Insert_after(Event_list& list, Midi_Event* position, Midi_Event* event) {
  Midi_Event* following = position != nullptr ? position->next : list.first;
  event->previous = position;
  event->next = following;
  Join(list, position, event);
  Join(list, event, following);
}

void Unlink(Event_list& list, Midi_Event* event) {
  Join(list, event->previous, event->next);
  event->next = nullptr;
  event->previous = nullptr;
}

std::unique_ptr<Song> Read(const std::string& file_name) {
  byte_io::File_type file{};
  try {
    file = byte_io::Open(file_name);
  } catch (const byte_io::FILE_NOT_FOUND&) {
    last_failure = "the file cannot be opened";
    Log_file_line(file_name);
    throw FILE_NOT_FOUND(file_name);
  }
  const Closing closing{file};
  byte_io::Byte_source source(file);
  return Read_from(source, &file_name);
}

std::unique_ptr<Song> Read_bytes(std::span<const std::uint8_t> bytes) {
  byte_io::Byte_source source(bytes);
  return Read_from(source, nullptr);
}

std::string Last_failure_reason() { return last_failure; }

void Free(std::unique_ptr<Song>& song) { song.reset(); }

}  // namespace lirko::midi_file

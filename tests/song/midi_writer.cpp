/*
 * Writes Standard MIDI File bytes into strings. Track_writer appends delta-timed events to its
 * bytes, Track_chunk and Header frame them, and Midi_file joins a header with one chunk per track.
 */
#include "tests/song/midi_writer.hpp"

namespace lirko::testing {

// Uses seven bits per byte, most significant group first, with 0x80 set on every byte but the
// last. For example, 480 gives 0x83 0x60, and 0 gives a single zero byte.
std::string Vlq(std::uint32_t value) {
  std::string out(1, static_cast<char>(value & 0x7F));
  for (value >>= 7; value != 0; value >>= 7) out.insert(out.begin(), static_cast<char>(0x80 | (value & 0x7F)));
  return out;
}

// Keeps only the low `count` bytes, most significant first. For example, 480000 in 3 bytes is 0x07
// 0x53 0x00.
std::string Big_endian(std::uint32_t value, int count) {
  std::string out;
  for (int i = count - 1; i >= 0; --i) out.push_back(static_cast<char>((value >> (8 * i)) & 0xFF));
  return out;
}

// Bytes are appended as given, with no check, so a call without a status byte writes running
// status.
Track_writer& Track_writer::Event(std::uint32_t delta, std::initializer_list<int> data) {
  bytes += Vlq(delta);
  for (int b : data) bytes.push_back(static_cast<char>(b));
  return *this;
}

Track_writer& Track_writer::Note_on(std::uint32_t delta, int channel, int note, int velocity) {
  return Event(delta, {0x90 | channel, note, velocity});
}

Track_writer& Track_writer::Note_off(std::uint32_t delta, int channel, int note) {
  return Event(delta, {0x80 | channel, note, 0});
}

Track_writer& Track_writer::Program(std::uint32_t delta, int channel, int program) {
  return Event(delta, {0xC0 | channel, program});
}

// Writes 0xFF, the type, the data length as a variable-length quantity, and then the data.
Track_writer& Track_writer::Meta(std::uint32_t delta, int type, const std::string& data) {
  Event(delta, {0xFF, type});
  bytes += Vlq(static_cast<std::uint32_t>(data.size())) + data;
  return *this;
}

Track_writer& Track_writer::Tempo(std::uint32_t delta, std::uint32_t microseconds) {
  return Meta(delta, 0x51, Big_endian(microseconds, 3));
}

Track_writer& Track_writer::Time_signature(std::uint32_t delta, int numerator, int denominator_power) {
  return Meta(delta, 0x58,
              std::string{static_cast<char>(numerator), static_cast<char>(denominator_power), 24, 8});
}

// Each note-on comes at delta 0 after the previous note-off, so note i starts at i × length ticks.
Track_writer& Track_writer::Melody(int channel, std::initializer_list<int> notes, std::uint32_t length) {
  for (int note : notes) Note_on(0, channel, note).Note_off(length, channel, note);
  return *this;
}

std::string Track_chunk(const std::string& body) {
  return "MTrk" + Big_endian(static_cast<std::uint32_t>(body.size()), 4) + body;
}

std::string Header(int format, int track_count, int division) {
  return "MThd" + Big_endian(6, 4) + Big_endian(format, 2) + Big_endian(track_count, 2) +
         Big_endian(division, 2);
}

std::string Midi_file(const std::vector<Track_writer>& tracks, int division, int format) {
  std::string out = Header(format, static_cast<int>(tracks.size()), division);
  for (const auto& track : tracks) out += Track_chunk(track.bytes);
  return out;
}

}  // namespace lirko::testing

// Builds Standard MIDI File bytes in code for the song tests: tracks of timed
// events (running status is simply an event written without its status byte),
// meta events, lyrics, and headers of any format and division.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

namespace lirko::testing {

// The variable-length quantity of `value`.
std::string Vlq(std::uint32_t value);
// A big-endian number of `count` bytes.
std::string Big_endian(std::uint32_t value, int count);

class Track_writer {
 public:
  // A delta time followed by raw bytes (status byte included or left out).
  Track_writer& Event(std::uint32_t delta, std::initializer_list<int> bytes);
  Track_writer& Note_on(std::uint32_t delta, int channel, int note, int velocity = 100);
  Track_writer& Note_off(std::uint32_t delta, int channel, int note);
  Track_writer& Program(std::uint32_t delta, int channel, int program);
  Track_writer& Meta(std::uint32_t delta, int type, const std::string& data);
  Track_writer& Text(std::uint32_t delta, const std::string& text) { return Meta(delta, 0x01, text); }
  Track_writer& Lyric(std::uint32_t delta, const std::string& text) { return Meta(delta, 0x05, text); }
  Track_writer& Name(const std::string& name) { return Meta(0, 0x03, name); }
  Track_writer& Instrument(const std::string& name) { return Meta(0, 0x04, name); }
  Track_writer& Tempo(std::uint32_t delta, std::uint32_t microseconds);
  Track_writer& Time_signature(std::uint32_t delta, int numerator, int denominator_power);
  Track_writer& End(std::uint32_t delta = 0) { return Meta(delta, 0x2F, ""); }
  // A run of notes of one channel, each `length` ticks long, one after the other.
  Track_writer& Melody(int channel, std::initializer_list<int> notes, std::uint32_t length);

  std::string bytes;
};

// "MTrk", the length of `body`, `body`.
std::string Track_chunk(const std::string& body);
// "MThd" with length 6, format, track count and division (a 16-bit field as written).
std::string Header(int format, int track_count, int division);
// A whole file: the header for `tracks`, then one chunk each.
std::string Midi_file(const std::vector<Track_writer>& tracks, int division = 480, int format = 1);

}  // namespace lirko::testing

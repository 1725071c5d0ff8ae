// ALSA sequencer ports that accept MIDI, and a connection that sends short
// messages to one of them. Without a sequencer nothing is listed.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace lirko::platform::alsa_midi {

struct Port {
  std::string name;  // client and port names, at most 31 characters
  int client = 0;
  int port = 0;
  bool synthesizer = false;  // a (software) synthesizer rather than a MIDI port
  int voices = 0;
};

// Any thread.
std::vector<Port> Ports();

class Connection {
 public:
  Connection(int client, int port);
  ~Connection();
  Connection(const Connection&) = delete;
  Connection& operator=(const Connection&) = delete;
  bool ok() const { return seq_ != nullptr; }
  // Any thread. A short message of `length` bytes: status | data1 << 8 | data2 << 16.
  void Send(std::uint32_t message, int length);

 private:
  struct Seq;
  Seq* seq_ = nullptr;
};

}  // namespace lirko::platform::alsa_midi

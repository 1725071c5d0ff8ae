/*
 * Lists ALSA sequencer ports that other clients can write to and subscribe to, and sends short
 * MIDI messages to one of them. Ports opens a temporary output sequencer, walks every client
 * except the system client and keeps each writable, exportable port, as described by Describe.
 * Connection opens its own sequencer client with one readable port subscribed to the target, plus
 * a MIDI byte encoder. Send encodes a packed message into a sequencer event under the Seq lock and
 * sends it straight to the port's subscribers.
 */
#include "platform/audio/backends/alsa_midi.hpp"

#include <alsa/asoundlib.h>

#include <mutex>

#include "platform/audio/backends/alsa_audio.hpp"

namespace lirko::platform::alsa_midi {
namespace {

// Both bits must be present: the port accepts writes and subscriptions.
constexpr unsigned writable = SND_SEQ_PORT_CAP_WRITE | SND_SEQ_PORT_CAP_SUBS_WRITE;
// Any one of these type bits marks a port as a synthesizer.
constexpr unsigned synth_types = SND_SEQ_PORT_TYPE_SYNTH | SND_SEQ_PORT_TYPE_SYNTHESIZER |
                                 SND_SEQ_PORT_TYPE_DIRECT_SAMPLE | SND_SEQ_PORT_TYPE_SAMPLE;
// A synthesizer port that does not say how many voices it has.
constexpr int default_voices = 32;

// Names are cut to 31 characters; a synthesizer reporting 0 voices gets default_voices, and any
// other port keeps what it reports.
Port Describe(snd_seq_client_info_t* client, snd_seq_port_info_t* port) {
  Port found;
  std::string name = std::string(snd_seq_client_info_get_name(client)) + ": " +
                     snd_seq_port_info_get_name(port);
  if (name.size() > 31) name.resize(31);
  found.name = name;
  found.client = snd_seq_port_info_get_client(port);
  found.port = snd_seq_port_info_get_port(port);
  found.synthesizer = (snd_seq_port_info_get_type(port) & synth_types) != 0;
  found.voices = snd_seq_port_info_get_synth_voices(port);
  if (found.synthesizer && found.voices == 0) found.voices = default_voices;
  return found;
}

}  // namespace

std::vector<Port> Ports() {
  alsa_audio::Quiet();
  std::vector<Port> ports;
  snd_seq_t* seq = nullptr;
  if (snd_seq_open(&seq, "default", SND_SEQ_OPEN_OUTPUT, 0) < 0) return ports;
  snd_seq_client_info_t* client = nullptr;
  snd_seq_port_info_t* port = nullptr;
  snd_seq_client_info_alloca(&client);
  snd_seq_port_info_alloca(&port);
  // -1 makes the client walk start at the first client.
  snd_seq_client_info_set_client(client, -1);
  while (snd_seq_query_next_client(seq, client) >= 0) {
    const int id = snd_seq_client_info_get_client(client);
    // The system client's ports are skipped.
    if (id == SND_SEQ_CLIENT_SYSTEM) continue;
    snd_seq_port_info_set_client(port, id);
    // -1 restarts the port walk for each client.
    snd_seq_port_info_set_port(port, -1);
    while (snd_seq_query_next_port(seq, port) >= 0) {
      // Ports flagged NO_EXPORT are not listed.
      if ((snd_seq_port_info_get_capability(port) & writable) == writable &&
          (snd_seq_port_info_get_capability(port) & SND_SEQ_PORT_CAP_NO_EXPORT) == 0)
        ports.push_back(Describe(client, port));
    }
  }
  snd_seq_close(seq);
  return ports;
}

struct Connection::Seq {
  snd_seq_t* handle = nullptr;
  snd_midi_event_t* parser = nullptr;
  int port = 0;
  std::mutex lock;  // the parser and the handle take one message at a time
};

Connection::Connection(int client, int port) {
  alsa_audio::Quiet();
  snd_seq_t* handle = nullptr;
  if (snd_seq_open(&handle, "default", SND_SEQ_OPEN_OUTPUT, 0) < 0) return;
  snd_seq_set_client_name(handle, "Lirko");
  // The own port is readable and subscribable so that connect_to can subscribe the target to it;
  // sent events then reach the target as a subscriber.
  const int own = snd_seq_create_simple_port(handle, "Lirko out",
                                             SND_SEQ_PORT_CAP_READ | SND_SEQ_PORT_CAP_SUBS_READ,
                                             SND_SEQ_PORT_TYPE_MIDI_GENERIC | SND_SEQ_PORT_TYPE_APPLICATION);
  snd_midi_event_t* parser = nullptr;
  // The encoder gets 16 bytes, more than a 3-byte message needs; any failure closes the handle,
  // leaving seq_ null and ok() false.
  if (own < 0 || snd_seq_connect_to(handle, own, client, port) < 0 || snd_midi_event_new(16, &parser) < 0) {
    snd_seq_close(handle);
    return;
  }
  seq_ = new Seq{handle, parser, own, {}};
}

Connection::~Connection() {
  if (seq_ == nullptr) return;
  snd_midi_event_free(seq_->parser);
  snd_seq_close(seq_->handle);
  delete seq_;
}

void Connection::Send(std::uint32_t message, int length) {
  // Bytes run from low to high: 0x00403C90 with length 3 gives 0x90, 0x3C, 0x40.
  const unsigned char bytes[3] = {static_cast<unsigned char>(message), static_cast<unsigned char>(message >> 8),
                                  static_cast<unsigned char>(message >> 16)};
  snd_seq_event_t event;
  snd_seq_ev_clear(&event);
  std::lock_guard guard(seq_->lock);
  // Resetting clears running status and any partial message left by the previous call, so each
  // call encodes only its own bytes.
  snd_midi_event_reset_encode(seq_->parser);
  // Nothing is sent when the bytes do not complete an event, such as a length too short for the
  // status.
  if (snd_midi_event_encode(seq_->parser, bytes, length, &event) <= 0 || event.type == SND_SEQ_EVENT_NONE)
    return;
  snd_seq_ev_set_source(&event, seq_->port);
  snd_seq_ev_set_subs(&event);
  // Sent at once, without a queue, to every subscriber of the own port.
  snd_seq_ev_set_direct(&event);
  snd_seq_event_output_direct(seq_->handle, &event);
}

}  // namespace lirko::platform::alsa_midi

#include "song/midi_player.hpp"

#include <mutex>
#include <utility>

#include "song/midi_model.hpp"

namespace lirko::midi_pkg {
namespace {

std::mutex player_lock;
std::function<void()> lock_wait_hook;

}  // namespace

void Stop_player() {}
void Close_and_reopen_midi_output() {}
void Rebuild_velocity_tables() {}

Player_guard::Player_guard() {
  if (player_lock.try_lock()) return;
  if (lock_wait_hook) lock_wait_hook();
  player_lock.lock();
}

Player_guard::~Player_guard() { player_lock.unlock(); }

void On_player_lock_wait_for_tests(std::function<void()> hook) { lock_wait_hook = std::move(hook); }

void Rewind() {
  const Player_guard guard;
  Model& model = State().current;
  if (!model.song) return;
  for (auto& track : model.song->tracks) track.play_cursor = track.events.first;
  model.lyric_cursor = model.lyrics_track != nullptr ? model.lyrics_track->events.first : nullptr;
}

}  // namespace lirko::midi_pkg

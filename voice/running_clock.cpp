#include "voice/running_clock.hpp"

#include <algorithm>
#include <atomic>
#include <climits>

#include "platform/audio/sim_clock.hpp"

namespace lirko::running_clock {
namespace {

// The clock, the low 24 bits of the device time it arrived at (ms) and how far
// it may run (ms), in one word so that a reader never mixes two buffers.
std::atomic<std::uint64_t> last_buffer{0};
// The largest time handed out since the last restart.
std::atomic<std::int32_t> latest{INT32_MIN};
// While running free: the device time minus the clock, ms.
constexpr std::int64_t not_free = INT64_MIN;
std::atomic<std::int64_t> free_offset{not_free};

constexpr std::uint64_t arrival_mask = 0xFFFFFF;
constexpr std::int32_t longest_run = 255;

std::int64_t Device_time_ms() { return platform::sim_clock::Now_ns() / 1'000'000; }
std::uint32_t Device_ms() { return static_cast<std::uint32_t>(Device_time_ms()); }

// The clock between two buffers: never past the next one.
std::int32_t Bounded_now() {
  const std::uint64_t packed = last_buffer.load(std::memory_order_acquire);
  const auto clock = static_cast<std::int32_t>(static_cast<std::uint32_t>(packed >> 32));
  const auto arrival = static_cast<std::uint32_t>((packed >> 8) & arrival_mask);
  const auto run = static_cast<std::int32_t>(packed & 0xFF);
  const auto elapsed = static_cast<std::int32_t>((Device_ms() - arrival) & arrival_mask);
  return static_cast<std::int32_t>(
      std::min<std::int64_t>(std::int64_t{clock} + std::min(elapsed, run), INT32_MAX));
}

std::int32_t Free_now(std::int64_t offset) {
  return static_cast<std::int32_t>(std::clamp<std::int64_t>(Device_time_ms() - offset, INT32_MIN, INT32_MAX));
}

void Publish(std::int32_t clock, std::int32_t run) {
  const auto packed = static_cast<std::uint64_t>(static_cast<std::uint32_t>(clock)) << 32 |
                      (Device_ms() & arrival_mask) << 8 |
                      static_cast<std::uint64_t>(std::clamp(run, 0, longest_run));
  last_buffer.store(packed, std::memory_order_release);
}

}  // namespace

void Restart(std::int32_t clock) {
  free_offset.store(not_free, std::memory_order_relaxed);
  Publish(clock, 0);
  latest.store(INT32_MIN, std::memory_order_relaxed);
}

void Buffer_arrived(std::int32_t clock, std::int32_t next) { Publish(clock, next - clock); }

void Run_free() { free_offset.store(Device_time_ms() - Now(), std::memory_order_release); }

std::int32_t Now() {
  const std::int64_t offset = free_offset.load(std::memory_order_acquire);
  const std::int32_t now = offset == not_free ? Bounded_now() : Free_now(offset);
  std::int32_t seen = latest.load(std::memory_order_relaxed);
  while (now > seen && !latest.compare_exchange_weak(seen, now, std::memory_order_relaxed)) {
  }
  return std::max(now, seen);
}

}  // namespace lirko::running_clock

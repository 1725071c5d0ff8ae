// What the device services share: a numbered list of devices taken again when
// the devices are counted, the set of open handles, the product name field.
#pragma once

#include <cstdint>
#include <cstring>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "platform/base/types.hpp"

namespace lirko::platform::device_list {

// Any thread. Device numbers stay the same from one count to the next.
template <typename Entry>
class List {
 public:
  using Enumerate = std::vector<Entry> (*)();
  explicit List(Enumerate enumerate) : enumerate_(enumerate) {}

  // Lists the devices again, unless `keep` (a device is open and would look
  // unusable while we hold it), and counts them.
  UINT Count(bool keep = false) {
    std::lock_guard guard(lock_);
    if (!keep || !listed_) Relist();
    return static_cast<UINT>(entries_.size());
  }
  std::optional<Entry> Find(std::uintptr_t id) {
    std::lock_guard guard(lock_);
    if (!listed_) Relist();
    if (id >= entries_.size()) return std::nullopt;
    return entries_[id];
  }

 private:
  void Relist() {
    entries_ = enumerate_();
    listed_ = true;
  }

  Enumerate enumerate_;
  std::mutex lock_;
  std::vector<Entry> entries_;
  bool listed_ = false;
};

// Any thread. The handles that are open, so that a stale one is refused.
template <typename Handle>
class Handles {
 public:
  void Add(Handle handle) {
    std::lock_guard guard(lock_);
    open_.insert(handle);
  }
  bool Remove(Handle handle) {
    std::lock_guard guard(lock_);
    return open_.erase(handle) != 0;
  }
  bool Contains(Handle handle) {
    std::lock_guard guard(lock_);
    return open_.contains(handle);
  }
  bool Empty() {
    std::lock_guard guard(lock_);
    return open_.empty();
  }

 private:
  std::mutex lock_;
  std::set<Handle> open_;
};

// A NUL-terminated name field, cut to fit.
template <std::size_t size>
void Copy_name(char (&field)[size], const std::string& name) {
  std::memset(field, 0, size);
  std::strncpy(field, name.c_str(), size - 1);
}

}  // namespace lirko::platform::device_list

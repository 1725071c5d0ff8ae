// What the device services share: a numbered list of devices taken again when
// the devices are counted, the open devices, the product name field.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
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

// Any thread. The open devices, owned here, so that a stale handle is refused
// and a device is never freed while another thread is inside an operation on it.
template <typename Device>
class Handles {
 public:
  // An open device held for one operation: closing it waits until the use ends.
  class Use {
   public:
    Use() = default;
    Use(Use&& other) noexcept : owner_(other.owner_), device_(other.device_) {
      other.owner_ = nullptr;
      other.device_ = nullptr;
    }
    Use& operator=(Use&& other) noexcept {
      std::swap(owner_, other.owner_);
      std::swap(device_, other.device_);
      return *this;
    }
    ~Use() {
      if (owner_ != nullptr) owner_->Release(device_);
    }
    explicit operator bool() const { return device_ != nullptr; }
    Device* operator->() const { return device_; }
    Device& operator*() const { return *device_; }

   private:
    friend class Handles;
    Use(Handles* owner, Device* device) : owner_(owner), device_(device) {}
    Handles* owner_ = nullptr;
    Device* device_ = nullptr;
  };

  Device* Add(std::unique_ptr<Device> device) {
    std::lock_guard guard(lock_);
    Device* handle = device.get();
    open_[handle].device = std::move(device);
    return handle;
  }
  // Empty when the handle is not open (or is being closed). Does not allocate.
  Use Find(Device* handle) {
    std::lock_guard guard(lock_);
    auto found = open_.find(handle);
    if (found == open_.end() || found->second.closing) return {};
    ++found->second.users;
    return Use(this, handle);
  }
  // Refuses new uses, waits until the running ones end and hands the device
  // over; nullptr when the handle is not open. Never call it while this
  // thread holds a use of the same device.
  std::unique_ptr<Device> Remove(Device* handle) {
    std::unique_lock guard(lock_);
    auto found = open_.find(handle);
    if (found == open_.end() || found->second.closing) return nullptr;
    found->second.closing = true;
    unused_.wait(guard, [&] { return found->second.users == 0; });
    auto device = std::move(found->second.device);
    open_.erase(found);
    return device;
  }
  bool Empty() {
    std::lock_guard guard(lock_);
    return open_.empty();
  }
  std::vector<Device*> All() {
    std::lock_guard guard(lock_);
    std::vector<Device*> all;
    for (const auto& [handle, slot] : open_) all.push_back(handle);
    return all;
  }

 private:
  struct Slot {
    std::unique_ptr<Device> device;
    int users = 0;
    bool closing = false;
  };

  void Release(Device* handle) {
    std::lock_guard guard(lock_);
    if (--open_.at(handle).users == 0) unused_.notify_all();
  }

  std::mutex lock_;
  std::condition_variable unused_;
  std::map<Device*, Slot> open_;
};

// A NUL-terminated name field, cut to fit.
template <std::size_t size>
void Copy_name(char (&field)[size], const std::string& name) {
  std::memset(field, 0, size);
  std::strncpy(field, name.c_str(), size - 1);
}

}  // namespace lirko::platform::device_list

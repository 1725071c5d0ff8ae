/*
 * Shows message boxes through a host presenter when one is set, and otherwise records them in one
 * process-wide list for Take_recorded_boxes to hand over; a single mutex guards both the presenter
 * and the list.
 */
#include "platform/base/message_box.hpp"

#include <mutex>
#include <utility>

namespace lirko::platform {
namespace {

struct Boxes {
  std::mutex lock;
  std::function<int(const Message_box&)> presenter;
  std::vector<Message_box> recorded;
};

Boxes& The_boxes() {
  static Boxes boxes;
  return boxes;
}

}  // namespace

int MessageBoxA(HWND owner, const char* text, const char* caption, UINT type) {
  Message_box box{owner, caption != nullptr ? caption : "Error", text != nullptr ? text : "", type};
  auto& boxes = The_boxes();
  std::function<int(const Message_box&)> presenter;
  {
    std::lock_guard guard(boxes.lock);
    if (!boxes.presenter) {
      boxes.recorded.push_back(std::move(box));
      // Without a host a YES/NO box is answered Yes and any other OK: MB_YESNO | MB_ICONQUESTION
      // is 0x24, which masks to 4 and gives IDYES.
      return (type & MB_TYPEMASK) == MB_YESNO ? IDYES : IDOK;
    }
    // The presenter is copied so the lock is released before the modal call.
    presenter = boxes.presenter;
  }
  return presenter(box);  // modal: not under the lock
}

void Set_box_presenter(std::function<int(const Message_box&)> presenter) {
  auto& boxes = The_boxes();
  std::lock_guard guard(boxes.lock);
  boxes.presenter = std::move(presenter);
}

std::vector<Message_box> Take_recorded_boxes() {
  auto& boxes = The_boxes();
  std::lock_guard guard(boxes.lock);
  return std::exchange(boxes.recorded, {});
}

}  // namespace lirko::platform

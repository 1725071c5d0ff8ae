/*
 * Checks the message layer of the window emulation: message boxes with no host, sending across
 * threads, posting order and the quit message, serving sent messages while waiting, and what
 * destroying or closing a window does to its queue and children. Tests build windows through the
 * fixture, set on_message to answer what the window procedure receives, and read back what each
 * window saw through Seen_of, in the order it was seen.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "platform/base/files.hpp"
#include "platform/base/message_box.hpp"
#include "platform/ui/windows.hpp"
#include "tests/platform/window_fixture.hpp"

namespace lirko::testing {
namespace {

using namespace platform;

using Messages = Window_test;

// Without a host a box is recorded and its first button taken, as Enter would.
TEST_F(Messages, Boxes_without_a_host_are_recorded_and_answered_with_their_first_button) {
  // Called first to empty the record, so the two boxes below are the only ones counted.
  Take_recorded_boxes();
  EXPECT_EQ(MessageBoxA(nullptr, "Done.", "Info", MB_OK | MB_ICONINFORMATION), IDOK);
  // MB_YESNO answers IDYES, its first button.
  EXPECT_EQ(MessageBoxA(nullptr, "Replace it?", "Saving", MB_YESNO | MB_ICONQUESTION), IDYES);
  const auto boxes = Take_recorded_boxes();
  ASSERT_EQ(boxes.size(), 2u);
  EXPECT_EQ(boxes[1].text, "Replace it?");
  EXPECT_EQ(boxes[1].type, MB_YESNO | MB_ICONQUESTION);
}

TEST_F(Messages, A_message_sent_from_another_thread_runs_on_the_window_thread_and_returns_its_result) {
  HWND window = Make_top(100, 80);
  on_message = [](const Seen& s) -> LRESULT {
    return s.message == WM_USER + 1 ? static_cast<LRESULT>(s.wparam * 2) : 0;
  };
  LRESULT result = 0;
  std::thread sender([&] {
    // Blocks until the window thread has run the handler: 21 doubled gives 42.
    result = SendMessageA(window, WM_USER + 1, 21, 0);
    PostMessageA(window, WM_USER + 2, 0, 0);  // lets the loop below return
  });
  MSG msg;
  // The sent message is served while this call waits, before the posted WM_USER + 2 lets it
  // return.
  ASSERT_TRUE(GetMessageA(&msg, nullptr, 0, 0));
  sender.join();
  EXPECT_EQ(msg.message, WM_USER + 2);
  EXPECT_EQ(result, 42);
  auto sent = Seen_of({WM_USER + 1});
  ASSERT_EQ(sent.size(), 1u);
  // The handler ran on this thread, not on the sender's.
  EXPECT_EQ(sent[0].thread, std::this_thread::get_id());
}

TEST_F(Messages, A_message_sent_on_the_window_thread_is_a_direct_call) {
  HWND window = Make_top(10, 10);
  on_message = [](const Seen& s) -> LRESULT { return s.message == WM_USER ? 7 : 0; };
  // Returns the handler's 7 with no message loop running.
  EXPECT_EQ(SendMessageA(window, WM_USER, 0, 0), 7);
  EXPECT_EQ(Seen_of({WM_USER}).size(), 1u);
}

TEST_F(Messages, Posted_messages_come_in_order_and_the_quit_message_ends_the_loop_with_its_code) {
  HWND window = Make_top(10, 10);
  std::thread poster([&] {
    for (WPARAM i = 0; i < 3; ++i) PostMessageA(window, WM_TIMER, i, 0);
    PostQuitMessage(3);
  });
  poster.join();
  // WM_QUIT is handed out only once the queue is empty, so it never reaches got and ends the loop
  // with msg holding code 3.
  PostMessageA(window, WM_USER + 5, 0, 0);  // posted after the quit, still comes first
  MSG msg;
  std::vector<std::pair<UINT, WPARAM>> got;
  while (GetMessageA(&msg, nullptr, 0, 0)) {
    TranslateMessage(&msg);
    DispatchMessageA(&msg);
    got.emplace_back(msg.message, msg.wParam);
  }
  EXPECT_EQ(msg.message, WM_QUIT);
  EXPECT_EQ(msg.wParam, 3u);
  const std::vector<std::pair<UINT, WPARAM>> expected{
      {WM_TIMER, 0}, {WM_TIMER, 1}, {WM_TIMER, 2}, {WM_USER + 5, 0}};
  EXPECT_EQ(got, expected);
  // Dispatch reached the window for all four posted messages.
  EXPECT_EQ(Seen_of({WM_TIMER, WM_USER + 5}).size(), 4u);
}

TEST_F(Messages, A_thread_waiting_for_another_one_serves_what_that_one_sends_to_it) {
  HWND window = Make_top(10, 10);
  on_message = [](const Seen& s) -> LRESULT { return s.message == WM_USER + 6 ? 5 : 0; };
  std::atomic<bool> finished{false};
  LRESULT results = 0;
  std::thread worker([&] {
    // Twenty sends of 5 each add up to 100.
    for (int i = 0; i < 20; ++i) results += SendMessageA(window, WM_USER + 6, 0, 0);
    finished = true;
    // Wakes the wait below so it checks finished again after the last send.
    Wake_waiting_threads();
  });
  // Serves each message the worker sends while waiting; a plain join here would leave the worker's
  // SendMessageA with no thread to serve it.
  Wait_serving_messages([&] { return finished.load(); });
  worker.join();
  EXPECT_EQ(results, 100);
  EXPECT_EQ(Seen_of({WM_USER + 6}).size(), 20u);
}

TEST_F(Messages, Posting_or_sending_to_a_window_that_does_not_exist_fails) {
  HWND window = Make_top(10, 10);
  DestroyWindow(window);
  EXPECT_FALSE(PostMessageA(window, WM_USER, 0, 0));
  // A failed send returns 0 and sets the last error checked below.
  EXPECT_EQ(SendMessageA(window, WM_USER, 0, 0), 0);
  EXPECT_EQ(GetLastError(), ERROR_INVALID_WINDOW_HANDLE);
}

TEST_F(Messages, Destroying_a_window_drops_the_messages_posted_to_it_and_its_children) {
  HWND top = Make_top(100, 100);
  HWND child = Make_child(top, 3, 0, 0, 10, 10);
  HWND other = Make_top(10, 10);
  for (HWND window : {top, child, other}) PostMessageA(window, WM_USER + 9, 0, 0);
  // Drops the queued messages of top and of its child; other keeps its one.
  DestroyWindow(top);
  // Nothing is left that a later window at the same address could receive.
  std::vector<HWND> queued;
  MSG msg;
  while (PeekMessageA(&msg, nullptr, WM_USER + 9, WM_USER + 9, PM_REMOVE)) queued.push_back(msg.hwnd);
  EXPECT_EQ(queued, std::vector<HWND>{other});
}

TEST_F(Messages, Closing_a_window_destroys_it_and_its_children_parent_first) {
  HWND top = Make_top(100, 100);
  HWND child = Make_child(top, 3, 0, 0, 10, 10);
  // Destroys top and, with it, child; WM_DESTROY reaches the parent before the child.
  SendMessageA(top, WM_CLOSE, 0, 0);
  EXPECT_FALSE(IsWindow(top));
  EXPECT_FALSE(IsWindow(child));
  auto destroyed = Seen_of({WM_DESTROY});
  ASSERT_EQ(destroyed.size(), 2u);
  EXPECT_EQ(destroyed[0].window, top);
  EXPECT_EQ(destroyed[1].window, child);
}

}  // namespace
}  // namespace lirko::testing

/*
 * Runs the window layer with the Qt host installed and checks what passes between the two. A
 * window's picture and title show in its widget. Mouse, key and wheel events, resizes and closes
 * become window messages. Posted messages and termination signals wake the message loop, and
 * message boxes appear as QMessageBox. Tests send Qt events to the widget found through
 * qt_host::Widget_of and then run both queues, with Qt timers pressing a box's buttons. The
 * fixture installs the Qt host after the base setup, and at teardown removes the box presenter and
 * puts the headless host back.
 */
#include <QApplication>
#include <QImage>
#include <QKeyEvent>
#include <QAbstractButton>
#include <QMessageBox>
#include <QMouseEvent>
#include <QThread>
#include <QTimer>
#include <QWheelEvent>
#include <QWidget>
#include <gtest/gtest.h>

#include <atomic>
#include <csignal>
#include <thread>
#include <tuple>
#include <vector>

#include "platform/ui/gdi.hpp"
#include "platform/ui/hosts/host_headless.hpp"
#include "platform/ui/hosts/host_qt.hpp"
#include "platform/base/message_box.hpp"
#include "platform/ui/windows.hpp"
#include "tests/common/qt_host.hpp"
#include "tests/platform/window_fixture.hpp"

namespace lirko::testing {
namespace {

using namespace platform;

class Qt_host : public Window_test {
 protected:
  void SetUp() override {
    Window_test::SetUp();
    testing::Install_qt_host();
  }
  void TearDown() override {
    Window_test::TearDown();
    Set_box_presenter(nullptr);
    headless::Install();
  }
  // Lets Qt and our queue run until nothing is left of either.
  void Run_both() {
    // A fixed five alternating rounds, so that work one queue hands the other is handled in a
    // later round.
    for (int i = 0; i < 5; ++i) {
      QApplication::processEvents();
      headless::Pump();  // pumps and presents through whichever host is in charge
    }
  }
};

// The first paint erases to white and the red fill covers columns 0-59. The grabbed widget
// therefore shows red at (10,10) and white at (100,10). The press arrives with client coordinates
// 30 and 40 packed into lparam.
TEST_F(Qt_host, Shows_a_top_level_window_with_its_picture_and_delivers_a_click) {
  HWND top = Make_top(120, 90, WS_VISIBLE);
  SetWindowTextA(top, "Lirko \x96 \x93Mon c\x9Cur\x94 \x80");  // Windows-1252, not Latin-1
  Run_both();                                                  // the first paint erases to white
  HDC dc = GetDC(top);
  RECT r{0, 0, 60, 90};
  HBRUSH red = CreateSolidBrush(RGB(255, 0, 0));
  FillRect(dc, &r, red);
  Run_both();
  QWidget* widget = qt_host::Widget_of(top);
  ASSERT_NE(widget, nullptr);
  EXPECT_TRUE(widget->isVisible());
  EXPECT_EQ(widget->size(), QSize(120, 90));
  EXPECT_EQ(widget->windowTitle(), QString::fromUtf8("Lirko \u2013 \u201CMon c\u0153ur\u201D \u20AC"));
  const QImage shown = widget->grab().toImage();
  EXPECT_EQ(QColor(shown.pixel(10, 10)), QColor(255, 0, 0));
  EXPECT_EQ(QColor(shown.pixel(100, 10)), QColor(255, 255, 255));

  QMouseEvent press(QEvent::MouseButtonPress, QPointF(30, 40), widget->mapToGlobal(QPointF(30, 40)),
                    Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
  QMouseEvent release(QEvent::MouseButtonRelease, QPointF(31, 41), widget->mapToGlobal(QPointF(31, 41)),
                      Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
  QApplication::sendEvent(widget, &press);
  QApplication::sendEvent(widget, &release);
  Run_both();
  auto clicks = Seen_of({WM_LBUTTONDOWN, WM_LBUTTONUP});
  ASSERT_EQ(clicks.size(), 2u);
  EXPECT_EQ(clicks[0].window, top);
  EXPECT_EQ(clicks[0].message, WM_LBUTTONDOWN);
  EXPECT_EQ(GET_X_LPARAM(clicks[0].lparam), 30);
  EXPECT_EQ(GET_Y_LPARAM(clicks[0].lparam), 40);
  EXPECT_EQ(clicks[1].message, WM_LBUTTONUP);
  DeleteObject(red);
}

// Keys typed with Ctrl, Alt or Meta are the desktop's and do not reach the program.
TEST_F(Qt_host, Keys_and_the_wheel_reach_the_window_procedure_as_windows_names_them) {
  HWND top = Make_top(100, 100, WS_VISIBLE);
  Run_both();
  QWidget* widget = qt_host::Widget_of(top);
  ASSERT_NE(widget, nullptr);
  // Each press pairs a WM_KEYDOWN carrying the virtual key with a WM_CHAR carrying the text. Left
  // arrow has no text and gives only the key-down, and the keypad minus maps to VK_SUBTRACT. Plus
  // with Shift maps to VK_OEM_PLUS, and é gives 'E' then 0xE9. The Ctrl+S press yields neither
  // message.
  const struct {
    int key;
    Qt::KeyboardModifiers modifiers;
    QString text;
  } presses[] = {
      {Qt::Key_R, Qt::NoModifier, "r"},         {Qt::Key_Plus, Qt::ShiftModifier, "+"},
      {Qt::Key_Minus, Qt::KeypadModifier, "-"}, {Qt::Key_Space, Qt::NoModifier, " "},
      {Qt::Key_Left, Qt::NoModifier, ""},       {Qt::Key_S, Qt::ControlModifier, "\x13"},
      {Qt::Key_E, Qt::NoModifier, "\u00E9"},
  };
  for (const auto& p : presses) {
    QKeyEvent press(QEvent::KeyPress, p.key, p.modifiers, p.text);
    QApplication::sendEvent(widget, &press);
  }
  // An angle of -120 arrives as -WHEEL_DELTA in the high word of wparam.
  QWheelEvent wheel(QPointF(30, 40), widget->mapToGlobal(QPointF(30, 40)), QPoint(), QPoint(0, -120),
                    Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
  QApplication::sendEvent(widget, &wheel);
  Run_both();
  std::vector<std::tuple<UINT, WPARAM>> keys;
  for (const Seen& s : Seen_of({WM_KEYDOWN, WM_CHAR})) keys.emplace_back(s.message, s.wparam);
  const std::vector<std::tuple<UINT, WPARAM>> expected{
      {WM_KEYDOWN, 'R'},         {WM_CHAR, 'r'},    {WM_KEYDOWN, VK_OEM_PLUS}, {WM_CHAR, '+'},
      {WM_KEYDOWN, VK_SUBTRACT}, {WM_CHAR, '-'},    {WM_KEYDOWN, VK_SPACE},    {WM_CHAR, ' '},
      {WM_KEYDOWN, VK_LEFT},     {WM_KEYDOWN, 'E'}, {WM_CHAR, 0xE9},
  };
  EXPECT_EQ(keys, expected);
  const auto wheels = Seen_of({WM_MOUSEWHEEL});
  ASSERT_EQ(wheels.size(), 1u);
  EXPECT_EQ(GET_WHEEL_DELTA_WPARAM(wheels[0].wparam), -WHEEL_DELTA);
}

// A resize made on the Qt side reaches the client rectangle and sends WM_SIZE. Closing the widget
// destroys the window, and Widget_of then finds nothing for it.
TEST_F(Qt_host, Resizing_and_closing_the_qt_window_reach_the_window_procedure) {
  HWND top = Make_top(100, 100, WS_VISIBLE);
  Run_both();
  QWidget* widget = qt_host::Widget_of(top);
  ASSERT_NE(widget, nullptr);
  widget->resize(150, 110);
  Run_both();
  RECT client;
  GetClientRect(top, &client);
  EXPECT_EQ(client.right, 150);
  EXPECT_EQ(client.bottom, 110);
  EXPECT_FALSE(Seen_of({WM_SIZE}).empty());
  widget->close();
  Run_both();
  EXPECT_FALSE(IsWindow(top));
  EXPECT_EQ(qt_host::Widget_of(top), nullptr);
}

TEST_F(Qt_host, The_message_loop_wakes_for_a_message_posted_from_another_thread) {
  // Not visible; the blocking GetMessageA can only return once the other thread's post wakes it.
  HWND top = Make_top(10, 10);
  std::thread poster([&] { PostMessageA(top, WM_USER + 3, 0, 0); });
  MSG msg;
  ASSERT_TRUE(GetMessageA(&msg, nullptr, 0, 0));  // waits inside Qt's event loop
  poster.join();
  EXPECT_EQ(msg.message, WM_USER + 3);
}

// SIGTERM (`kill`, the end of a session) or SIGHUP (a closed terminal, a logout)
// ends the message loop as Exit does; a second one would end the process at once.
TEST_F(Qt_host, A_termination_signal_posts_the_quit_message_on_the_gui_thread) {
  // Each raise must make GetMessageA return false, as a quit message does, and afterwards leave
  // that signal's handler back at SIG_DFL. Both signals are checked in one run, so handling
  // SIGTERM must not disturb SIGHUP's handler.
  qt_host::Quit_on_termination();
  for (const int signal : {SIGTERM, SIGHUP}) {
    std::raise(signal);
    MSG msg;
    EXPECT_FALSE(GetMessageA(&msg, nullptr, 0, 0)) << signal;  // waits inside Qt's event loop
    struct sigaction now {};
    sigaction(signal, nullptr, &now);
    EXPECT_EQ(now.sa_handler, SIG_DFL) << signal;
  }
}

// The asker thread blocks in MessageBoxA while the main thread serves messages until answered is
// true. A 5 ms timer polls for the modal box, records what it shows and whether it runs on the GUI
// thread, then presses OK. The "\n\r" in the text shows as a single newline, and the box's parent
// is the owner's widget. The one WM_TIMER posted before waiting must be delivered exactly once
// while the box is up.
TEST_F(Qt_host, A_box_asked_from_another_thread_is_shown_on_the_gui_thread_while_the_caller_waits) {
  HWND top = Make_top(200, 100, WS_VISIBLE);
  Run_both();
  struct Shown {
    QString title, text;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    bool on_gui_thread = false;
    QWidget* parent = nullptr;
  };
  // Reset here because a static keeps its value from any earlier run.
  static Shown shown;
  shown = Shown{};
  std::atomic<bool> answered{false};
  int answer = 0;
  std::thread asker([&] {
    answer = MessageBoxA(top, "First line\n\rsecond line", "Error !", MB_OK | MB_ICONWARNING);
    // Set before waking, so the waiting loop finds it true once woken.
    answered = true;
    Wake_waiting_threads();
  });
  // Once the box is up, read it and press OK.
  QTimer closer;
  QObject::connect(&closer, &QTimer::timeout, [&] {
    auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    if (box == nullptr) return;
    shown = Shown{box->windowTitle(), box->text(), box->icon(),
                  QThread::currentThread() == QApplication::instance()->thread(), box->parentWidget()};
    box->button(QMessageBox::Ok)->click();
  });
  closer.start(5);
  PostMessageA(top, WM_TIMER, 1, 0);  // keeps coming while the box is up
  Wait_serving_messages([&] { return answered.load(); });
  asker.join();
  EXPECT_EQ(answer, IDOK);
  EXPECT_TRUE(shown.on_gui_thread);
  EXPECT_EQ(shown.title, QStringLiteral("Error !"));
  EXPECT_EQ(shown.text, QStringLiteral("First line\nsecond line"));
  EXPECT_EQ(shown.icon, QMessageBox::Warning);
  EXPECT_EQ(shown.parent, qt_host::Widget_of(top));
  EXPECT_EQ(Seen_of({WM_TIMER}).size(), 1u);
}

// Each case presses Yes, presses No, or rejects the box without a button; rejecting must answer
// IDNO. An MB_YESNO box must offer exactly Yes and No.
TEST_F(Qt_host, A_yes_no_box_answers_the_button_pressed_and_no_when_closed_otherwise) {
  HWND top = Make_top(200, 100, WS_VISIBLE);
  Run_both();
  const std::vector<std::tuple<QMessageBox::StandardButton, int>> cases = {
      {QMessageBox::Yes, IDYES}, {QMessageBox::No, IDNO}, {QMessageBox::NoButton, IDNO}};
  for (const auto& [button, answer] : cases) {
    QMessageBox::StandardButtons shown;
    QTimer closer;
    QObject::connect(&closer, &QTimer::timeout, [&, button = button] {
      auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
      if (box == nullptr) return;
      shown = box->standardButtons();
      button == QMessageBox::NoButton ? box->reject() : box->button(button)->click();
    });
    closer.start(5);
    EXPECT_EQ(MessageBoxA(top, "Replace it?", "Saving", MB_YESNO | MB_ICONQUESTION), answer) << button;
    EXPECT_EQ(shown, QMessageBox::Yes | QMessageBox::No) << button;
  }
}

}  // namespace
}  // namespace lirko::testing

#include "platform/ui/hosts/host_qt.hpp"

#include <QAbstractEventDispatcher>
#include <QApplication>
#include <QCloseEvent>
#include <QDialog>
#include <QEvent>
#include <QImage>
#include <QKeyEvent>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>
#include <QSessionManager>
#include <QSocketNotifier>
#include <QThread>
#include <QWheelEvent>
#include <QWidget>
#include <QWindowStateChangeEvent>

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>

#include <map>
#include <string>
#include <string_view>
#include <thread>

#include "platform/ui/hosts/dialogs_qt.hpp"
#include "platform/ui/internal/host.hpp"
#include "platform/base/message_box.hpp"
#include "platform/ui/hosts/qt_text.hpp"
#include "platform/ui/windows.hpp"

namespace lirko::platform::qt_host {
namespace {

using qt_text::From_ansi;
using qt_text::To_ansi;

HWND Top_of(HWND window) {
  while (window != nullptr && GetParent(window) != nullptr) window = GetParent(window);
  return window;
}

// The virtual key of a Qt key, as Windows names it; 0 for the keys the program does not know.
WPARAM Virtual_key(const QKeyEvent& e) {
  const int key = e.key();
  // Qt numbers digits and letters by their ASCII codes, as Windows does.
  if ((Qt::Key_0 <= key && key <= Qt::Key_9) || (Qt::Key_A <= key && key <= Qt::Key_Z)) {
    return static_cast<WPARAM>(key);
  }
  const bool keypad = (e.modifiers() & Qt::KeypadModifier) != 0;
  switch (key) {
    case Qt::Key_Backspace: return VK_BACK;
    case Qt::Key_Return:
    case Qt::Key_Enter: return VK_RETURN;
    case Qt::Key_Escape: return VK_ESCAPE;
    case Qt::Key_Space: return VK_SPACE;
    case Qt::Key_Home: return VK_HOME;
    case Qt::Key_Left: return VK_LEFT;
    case Qt::Key_Right: return VK_RIGHT;
    case Qt::Key_Plus: return keypad ? VK_ADD : VK_OEM_PLUS;
    case Qt::Key_Minus: return keypad ? VK_SUBTRACT : VK_OEM_MINUS;
    default: return 0;
  }
}

// Shows the picture of one top-level window and turns Qt input into raw input.
class Picture_widget : public QWidget {
 public:
  explicit Picture_widget(HWND top) : top_(top) {
    setMouseTracking(true);
    setAttribute(Qt::WA_OpaquePaintEvent);
    setFocusPolicy(Qt::StrongFocus);
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    const Surface* picture = Window_picture(top_);
    if (picture == nullptr || picture->top_row == nullptr) return;
    const QImage image(reinterpret_cast<const uchar*>(picture->top_row), picture->width, picture->height,
                       static_cast<qsizetype>(picture->stride * 4), QImage::Format_RGB32);
    QPainter painter(this);
    painter.fillRect(rect(), Qt::black);
    painter.drawImage(0, 0, image);
  }
  void mousePressEvent(QMouseEvent* e) override { Mouse(e, WM_LBUTTONDOWN, WM_RBUTTONDOWN); }
  void mouseReleaseEvent(QMouseEvent* e) override { Mouse(e, WM_LBUTTONUP, WM_RBUTTONUP); }
  void mouseMoveEvent(QMouseEvent* e) override { Mouse(e, WM_MOUSEMOVE, WM_MOUSEMOVE); }
  void wheelEvent(QWheelEvent* e) override {
    const QPoint p = e->position().toPoint();
    if (e->angleDelta().y() != 0) Input_wheel(top_, p.x(), p.y(), e->angleDelta().y());
  }
  // Keys held with Ctrl, Alt or Meta are the desktop's shortcuts, not the program's.
  void keyPressEvent(QKeyEvent* e) override {
    if ((e->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier)) != 0) {
      QWidget::keyPressEvent(e);
      return;
    }
    Input_key(top_, Virtual_key(*e), To_ansi(e->text()), e->isAutoRepeat());
  }
  // Leaving the window with the mouse captured and no button down: the
  // captured window sees the mouse outside (hover ends).
  void leaveEvent(QEvent*) override {
    if (GetCapture() != nullptr && QApplication::mouseButtons() == Qt::NoButton) {
      Input_mouse(top_, WM_MOUSEMOVE, -1, -1);
    }
  }
  void resizeEvent(QResizeEvent*) override {
    if (!isMinimized()) Input_size(top_, width(), height(), false);
  }
  void changeEvent(QEvent* e) override {
    if (e->type() == QEvent::WindowStateChange) Input_size(top_, width(), height(), isMinimized());
    QWidget::changeEvent(e);
  }
  void closeEvent(QCloseEvent* e) override {
    e->ignore();  // the program decides (WM_CLOSE -> DestroyWindow)
    Input_close(top_);
  }

 private:
  void Mouse(QMouseEvent* e, UINT left, UINT right) {
    const QPoint p = e->position().toPoint();
    if (e->type() == QEvent::MouseMove) {
      Input_mouse(top_, WM_MOUSEMOVE, p.x(), p.y());
    } else if (e->button() == Qt::LeftButton) {
      Input_mouse(top_, left, p.x(), p.y());
    } else if (e->button() == Qt::RightButton) {
      Input_mouse(top_, right, p.x(), p.y());
    }
  }
  HWND top_;
};

class Qt_host : public Host {
 public:
  ~Qt_host() override { Forget_host(this); }
  void Shown(HWND top, bool visible) override {
    QWidget* w = Widget(top);
    Placed(top);
    w->setVisible(visible);
  }
  void Placed(HWND top) override {
    QWidget* w = Widget(top);
    RECT r;
    GetWindowRect(top, &r);
    char title[256];
    GetWindowTextA(top, title, sizeof title);
    w->setWindowTitle(From_ansi(title));
    if (w->width() != r.right - r.left || w->height() != r.bottom - r.top) {
      w->resize(r.right - r.left, r.bottom - r.top);
    }
  }
  void Destroyed(HWND top) override {
    auto it = widgets_.find(top);
    if (it == widgets_.end()) return;
    it->second->hide();
    it->second->deleteLater();
    widgets_.erase(it);
  }
  void Present(HWND top) override {
    auto it = widgets_.find(top);
    if (it != widgets_.end()) it->second->update();
  }
  void Wait() override {
    // Deferred deletes are left to Qt: flushing them here would free objects
    // that Qt's own nested loops (file dialogs, popups) still use.
    QApplication::processEvents(QEventLoop::WaitForMoreEvents | QEventLoop::AllEvents);
  }
  Dialog_view* Dialogs() override { return &qt_dialogs::View(Widget_of); }
  RECT Work_area() override {
    const QScreen* screen = QGuiApplication::primaryScreen();
    if (screen == nullptr) return Host::Work_area();
    const QRect area = screen->availableGeometry();
    return RECT{area.left(), area.top(), area.left() + area.width(), area.top() + area.height()};
  }
  void Wake() override {
    if (auto* dispatcher = QAbstractEventDispatcher::instance(gui_thread_)) dispatcher->wakeUp();
  }

  QWidget* Find(HWND top) const {
    auto it = widgets_.find(top);
    return it == widgets_.end() ? nullptr : it->second;
  }
  void Set_gui_thread(QThread* thread) { gui_thread_ = thread; }

 private:
  QWidget* Widget(HWND top) {
    QWidget*& w = widgets_[top];
    if (w == nullptr) w = new Picture_widget(top);
    return w;
  }
  std::map<HWND, QWidget*> widgets_;
  QThread* gui_thread_ = nullptr;
};

Qt_host& The_host() {
  static Qt_host host;
  return host;
}

int Show_box(const Message_box& box) {
  QMessageBox dialog(The_host().Find(Top_of(box.owner)));
  dialog.setWindowTitle(From_ansi(box.caption));
  dialog.setText(From_ansi(box.text));
  dialog.setIcon((box.type & 0xF0) == MB_ICONWARNING       ? QMessageBox::Warning
                 : (box.type & 0xF0) == MB_ICONINFORMATION ? QMessageBox::Information
                 : (box.type & 0xF0) == MB_ICONQUESTION    ? QMessageBox::Question
                                                           : QMessageBox::NoIcon);
  const bool yes_no = (box.type & MB_TYPEMASK) == MB_YESNO;
  dialog.setStandardButtons(yes_no ? QMessageBox::Yes | QMessageBox::No : QMessageBox::Ok);
  dialog.setWindowModality(Qt::ApplicationModal);
  // A modal loop of our own, as on Windows: posted messages (the player's
  // WM_TIMER, captured buffers) go on being dispatched while the box is up.
  bool done = false;
  QObject::connect(&dialog, &QDialog::finished, [&done] { done = true; });
  dialog.open();
  MSG msg;
  while (!done) {
    if (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
      if (msg.message == WM_QUIT) {  // ends the box; the loop outside still gets it
        PostQuitMessage(static_cast<int>(msg.wParam));
        break;
      }
      TranslateMessage(&msg);
      DispatchMessageA(&msg);
    } else {
      Present_changed_windows();
      The_host().Wait();
    }
  }
  if (!yes_no) return IDOK;
  // A box ended any other way than by Yes is a No: nothing is replaced unasked.
  return dialog.clickedButton() == dialog.button(QMessageBox::Yes) ? IDYES : IDNO;
}

// Boxes asked from other threads travel as a message sent to this hidden
// window, so they are shown on the GUI thread even while it waits for a thread.
constexpr UINT kShow_box = WM_USER + 0x7F00;
HWND box_window = nullptr;
std::thread::id gui_thread;

LRESULT Box_window_proc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  if (message == kShow_box) return Show_box(*reinterpret_cast<const Message_box*>(lparam));
  return DefWindowProcA(window, message, wparam, lparam);
}

int Present_box(const Message_box& box) {
  if (std::this_thread::get_id() == gui_thread || !IsWindow(box_window)) return Show_box(box);
  return static_cast<int>(SendMessageA(box_window, kShow_box, 0, reinterpret_cast<LPARAM>(&box)));
}

void Make_box_window() {
  WNDCLASSA window_class{};
  window_class.lpfnWndProc = Box_window_proc;
  window_class.lpszClassName = "LirkoQtBoxes";
  RegisterClassA(&window_class);
  box_window = CreateWindowExA(0, "LirkoQtBoxes", "", WS_POPUP, 0, 0, 0, 0, nullptr, nullptr, nullptr, nullptr);
}

// The signal handler only writes a byte into this pipe; Qt's loop reads it on
// the GUI thread, where posting the quit message is allowed.
int termination_pipe[2] = {-1, -1};

void On_termination_signal(int) {
  const int saved = errno;
  [[maybe_unused]] const ssize_t written = ::write(termination_pipe[1], "q", 1);
  errno = saved;
}

void On_termination_byte() {
  char byte;
  while (::read(termination_pipe[0], &byte, 1) > 0) {
  }
  PostQuitMessage(0);
}

}  // namespace

void Quit_on_termination() {
  if (termination_pipe[0] >= 0 || ::pipe2(termination_pipe, O_CLOEXEC | O_NONBLOCK) != 0) return;
  auto* notifier = new QSocketNotifier(termination_pipe[0], QSocketNotifier::Read, QApplication::instance());
  QObject::connect(notifier, &QSocketNotifier::activated, On_termination_byte);
  // A desktop session that ends (logout, shutdown) asks its programs to save.
  QObject::connect(qApp, &QGuiApplication::commitDataRequest, [](QSessionManager&) { PostQuitMessage(0); });
  struct sigaction action {};
  action.sa_handler = On_termination_signal;
  action.sa_flags = SA_RESETHAND | SA_RESTART;
  sigemptyset(&action.sa_mask);
  for (const int signal : {SIGTERM, SIGINT, SIGHUP}) sigaction(signal, &action, nullptr);
}

void Install(int& argc, char** argv) {
  if (QApplication::instance() == nullptr) new QApplication(argc, argv);
  The_host().Set_gui_thread(QApplication::instance()->thread());
  gui_thread = std::this_thread::get_id();
  Set_host(&The_host());
  if (!IsWindow(box_window)) Make_box_window();
  Set_box_presenter(Present_box);
}

QWidget* Widget_of(HWND top) { return The_host().Find(top); }

}  // namespace lirko::platform::qt_host

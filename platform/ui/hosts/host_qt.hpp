// The Qt 6 host: each top-level window is a Qt window showing our picture;
// mouse, resize and close come back as raw input; the message loop waits on
// Qt's events and our queue together. Message boxes become QMessageBox.
// Works under QT_QPA_PLATFORM=offscreen.
//
// Threads: main thread (the GUI thread); message boxes from any thread.
#pragma once

#include "platform/base/types.hpp"

class QWidget;

namespace lirko::platform::qt_host {

// Makes a QApplication when there is none and the Qt host current; installs
// the message-box presenter. argc and argv must outlive the application.
void Install(int& argc, char** argv);

// Main thread, after Install. From now on a request to end from the system
// (SIGTERM: the end of a session, `kill`; SIGINT: Ctrl-C in the terminal; SIGHUP:
// a closed terminal; the desktop's session manager at logout) posts the quit
// message on this thread, as the program's Exit does; a second signal ends the
// process at once.
void Quit_on_termination();

// The Qt window showing a top-level window, or nullptr (for tests).
QWidget* Widget_of(HWND top);

}  // namespace lirko::platform::qt_host

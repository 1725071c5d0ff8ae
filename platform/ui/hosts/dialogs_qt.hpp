// Dialog boxes and file dialogs shown with Qt widgets: push buttons, labels,
// drop-down combo boxes, edits, list boxes and scroll bars in a QDialog, and
// QFileDialog. The Qt host hands this view to the dialog manager.
//
// Threads: main thread (the GUI thread).
#pragma once

#include "platform/ui/dialogs.hpp"

class QWidget;

namespace lirko::platform::qt_dialogs {

using Window_widget_finder = QWidget* (*)(HWND top);
// The view; `finder` gives the host's Qt window of a top-level window (boxes
// stand over their owner's).
Dialog_view& View(Window_widget_finder finder);

// The Qt dialog showing a running box, or nullptr (for tests).
QWidget* Widget_of(HWND dialog);

}  // namespace lirko::platform::qt_dialogs

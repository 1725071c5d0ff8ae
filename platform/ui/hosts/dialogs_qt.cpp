/*
 * Shows the dialog manager's boxes as Qt dialogs and runs its file requests through QFileDialog.
 * When the manager opens a box, Qt_view builds one Box_widget with one child widget per control
 * and keeps both in maps keyed by handle; Changed, Placed and Closed find them there later. User
 * actions flow out through dialog_input, while Show_state writes the manager's state back in with
 * signals blocked, so neither direction echoes into the other. View must run first, because it
 * sets the finder that places boxes over their owner's Qt window.
 */
#include "platform/ui/hosts/dialogs_qt.hpp"

#include <QComboBox>
#include <QDialog>
#include <QFile>
#include <QFileDialog>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QGuiApplication>
#include <QScreen>
#include <QScrollBar>
#include <QWheelEvent>
#include <algorithm>
#include <map>

#include "platform/ui/hosts/qt_text.hpp"
#include "platform/ui/windows.hpp"

namespace lirko::platform::qt_dialogs {
namespace {

using qt_text::From_ansi;
using qt_text::To_ansi;

// Enter and Escape go to the dialog manager, which knows the default button;
// closing the window is Escape.
class Box_widget : public QDialog {
 public:
  // Application modality keeps the other Qt windows from taking input while the box is up.
  Box_widget(HWND box, QWidget* parent) : QDialog(parent), box_(box) {
    setWindowModality(Qt::ApplicationModal);
  }

 protected:
  // Enter and Escape go to the manager rather than QDialog, whose own handling would accept or
  // reject the Qt dialog directly. Paging keys go to the box's scroll bar, and all other keys keep
  // Qt's handling.
  void keyPressEvent(QKeyEvent* e) override {
    switch (e->key()) {
      case Qt::Key_Return:
      case Qt::Key_Enter: dialog_input::Press_enter(box_); return;
      case Qt::Key_Escape: dialog_input::Press_escape(box_); return;
      case Qt::Key_PageUp:
      case Qt::Key_PageDown:
      case Qt::Key_Home:
      case Qt::Key_End: To_scroll_bar(e); return;
      default: QDialog::keyPressEvent(e);
    }
  }
  // The wheel and the page keys scroll the box's rows wherever the pointer or focus is.
  void wheelEvent(QWheelEvent* e) override { To_scroll_bar(e); }
  // Ignoring the close keeps the window up; the manager treats the close as Escape, and a later
  // Closed hides and deletes the window.
  void closeEvent(QCloseEvent* e) override {
    e->ignore();
    dialog_input::Press_escape(box_);
  }

 private:
  // findChild takes the first scroll bar it finds among the box's children. A hidden bar, or no
  // bar, leaves the event ignored and unhandled by the box.
  void To_scroll_bar(QEvent* e) {
    if (auto* bar = findChild<QScrollBar*>(); bar != nullptr && bar->isVisible()) {
      QCoreApplication::sendEvent(bar, e);
    } else {
      e->ignore();
    }
  }

  // The handle the manager knows the box by, passed back with every key.
  HWND box_;
};

// Each control kind gets its Qt widget, with its user signal wired to the matching dialog_input
// call; the lambda captures the control handle by value. A kind not listed gets a plain QWidget,
// which Show_state still places and shows.
QWidget* Make_widget(HWND control, const Control_state& state, QWidget* parent) {
  switch (state.kind) {
    case Control_kind::BUTTON: {
      auto* button = new QPushButton(parent);
      // With auto-default off, a focused button does not take Enter itself, so Enter reaches the
      // box and the manager's default button.
      button->setAutoDefault(false);
      QObject::connect(button, &QPushButton::clicked, [control] { dialog_input::Click(control); });
      return button;
    }
    case Control_kind::EDIT: {
      auto* edit = new QLineEdit(parent);
      // textEdited fires only for user edits, not for setText, and the typed text is stored in the
      // control as Windows-1252.
      QObject::connect(edit, &QLineEdit::textEdited,
                       [control](const QString& text) { SetWindowTextA(control, To_ansi(text).c_str()); });
      return edit;
    }
    case Control_kind::STATIC: {
      auto* label = new QLabel(parent);
      label->setWordWrap(true);
      label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
      return label;
    }
    case Control_kind::LIST_BOX: {
      auto* list = new QListWidget(parent);
      // This signal also fires on setCurrentRow, which is why Show_state blocks signals while
      // filling the list.
      QObject::connect(list, &QListWidget::currentRowChanged,
                       [control](int row) { dialog_input::Select(control, row); });
      return list;
    }
    case Control_kind::SCROLL_BAR: {
      // The orientation comes from the SBS_VERT style bit; without it the bar is horizontal.
      auto* bar = new QScrollBar((state.style & SBS_VERT) != 0 ? Qt::Vertical : Qt::Horizontal, parent);
      QObject::connect(bar, &QScrollBar::valueChanged,
                       [control](int value) { dialog_input::Scroll(control, value); });
      return bar;
    }
    case Control_kind::COMBO_BOX: {
      auto* combo = new QComboBox(parent);
      // activated fires only when the user picks an entry, not when an index is set in code.
      QObject::connect(combo, &QComboBox::activated,
                       [control](int index) { dialog_input::Select(control, index); });
      return combo;
    }
  }
  return new QWidget(parent);
}

// Entries keep their order, so an index in the Qt widget matches the manager's selection index.
QStringList Qt_entries(const std::vector<std::string>& entries) {
  QStringList out;
  for (const std::string& entry : entries) out << From_ansi(entry);
  return out;
}

// Shows what the control holds, without the widget reporting it back as user input.
void Show_state(QWidget* widget, const Control_state& state) {
  // The blocker lasts until the function returns and then restores the widget's signals.
  const QSignalBlocker quiet(widget);
  // The right and bottom edges are exclusive: the rect {10,20,110,45} gives a 100 by 25 widget at
  // (10,20).
  widget->setGeometry(state.rect.left, state.rect.top, state.rect.right - state.rect.left,
                      state.rect.bottom - state.rect.top);
  widget->setVisible(state.visible);
  widget->setEnabled(state.enabled);
  if (auto* button = qobject_cast<QPushButton*>(widget)) {
    button->setText(From_ansi(state.text));
    // The low four style bits hold the button type, and only BS_DEFPUSHBUTTON makes the Qt default
    // button.
    button->setDefault((state.style & 0x0F) == BS_DEFPUSHBUTTON);
  } else if (auto* label = qobject_cast<QLabel*>(widget)) {
    label->setText(From_ansi(state.text));
  } else if (auto* edit = qobject_cast<QLineEdit*>(widget)) {
    // setText moves the cursor to the end, so it runs only when the text really differs, not when
    // the user's own typing comes back unchanged.
    if (edit->text() != From_ansi(state.text)) edit->setText(From_ansi(state.text));
  } else if (auto* combo = qobject_cast<QComboBox*>(widget)) {
    // Combo boxes and lists are rebuilt from scratch on every change, then the stored selection is
    // reapplied.
    combo->clear();
    combo->addItems(Qt_entries(state.entries));
    combo->setCurrentIndex(state.selection);
  } else if (auto* list = qobject_cast<QListWidget*>(widget)) {
    list->clear();
    list->addItems(Qt_entries(state.entries));
    list->setCurrentRow(state.selection);
  } else if (auto* bar = qobject_cast<QScrollBar*>(widget)) {
    // The page is at least 1. Qt's maximum is the last position the page can start at: nMin 0,
    // nMax 99 and nPage 10 give the range 0 to 90 with page step 10.
    const int page = std::max(static_cast<int>(state.scroll.nPage), 1);
    // The maximum never drops below nMin: nMax 5 with a page of 10 gives max(0, -4), a range of 0
    // to 0.
    bar->setRange(state.scroll.nMin, std::max(state.scroll.nMin, state.scroll.nMax - page + 1));
    bar->setPageStep(page);
    bar->setValue(state.scroll.nPos);
  }
}

// How the host finds the Qt window of a top-level window.
Window_widget_finder window_widget = nullptr;

// The Qt window of `owner`'s top-level window, or nullptr.
QWidget* Qt_window_of(HWND owner) {
  while (owner != nullptr && GetParent(owner) != nullptr) owner = GetParent(owner);
  // This walks up the parents to the top-level window, then asks the host's finder. Without a
  // finder, or without an owner, there is no Qt window.
  return owner != nullptr && window_widget != nullptr ? window_widget(owner) : nullptr;
}

HWND Owner_of(HWND dialog) { return Describe_dialog(dialog)->owner; }

QWidget* Owner_widget(HWND dialog) { return Qt_window_of(Owner_of(dialog)); }

// Moved into the free part of the screen it stands on, as far as its size lets it.
QRect On_screen(QRect r) {
  // The screen under the rect's centre is used, else the primary screen; with no screen at all the
  // rect stays as given.
  const QScreen* screen = QGuiApplication::screenAt(r.center());
  if (screen == nullptr) screen = QGuiApplication::primaryScreen();
  if (screen == nullptr) return r;
  const QRect area = screen->availableGeometry();
  // QRect::right() is left + width - 1, hence the + 1. On an area 1920 wide, a rect 300 wide at x
  // 1800 moves to min(1800, 1620) = 1620. A rect wider than the area keeps its left edge on the
  // area's left.
  r.moveLeft(std::max(area.left(), std::min(r.left(), area.right() + 1 - r.width())));
  r.moveTop(std::max(area.top(), std::min(r.top(), area.bottom() + 1 - r.height())));
  return r;
}

// Where the box's client area stands on the screen: the same offset from its
// owner's Qt window as the manager gives it from the owner, and its size.
// (Frames are the desktop's.)
QRect Screen_rect(HWND dialog) {
  // The manager's window rect gives the size. Without an owner Qt window, its coordinates are used
  // as screen coordinates unchanged.
  RECT r;
  GetWindowRect(dialog, &r);
  const QSize size(r.right - r.left, r.bottom - r.top);
  QWidget* owner_widget = Owner_widget(dialog);
  if (owner_widget == nullptr) return QRect(QPoint(r.left, r.top), size);
  RECT o;
  GetWindowRect(Owner_of(dialog), &o);
  // The offset between box and owner is kept: an owner at (100,50) and a box at (160,90) put the
  // box 60 right and 40 down from the owner widget's top-left.
  return On_screen(QRect(owner_widget->mapToGlobal(QPoint(r.left - o.left, r.top - o.top)), size));
}

// Qt separates patterns with spaces where the program uses ';': "Text files" with "*.txt;*.log"
// becomes "Text files (*.txt *.log)".
QString Name_filter(const File_filter& filter) {
  QString patterns = From_ansi(filter.patterns);
  patterns.replace(QLatin1Char(';'), QLatin1Char(' '));
  return From_ansi(filter.description) + QStringLiteral(" (") + patterns + QLatin1Char(')');
}

// Implements the dialog manager's view. boxes_ and widgets_ are kept in step: Closed drops a box's
// controls along with the box.
class Qt_view : public Dialog_view {
 public:
  // The title is read into 256 bytes, so a longer title is cut short. The font is set before the
  // controls are made so they inherit it, and the box is shown only once every control exists.
  void Opened(HWND dialog) override {
    auto* box = new Box_widget(dialog, Owner_widget(dialog));
    char title[256];
    GetWindowTextA(dialog, title, sizeof title);
    box->setWindowTitle(From_ansi(title));
    QFont font = box->font();  // the size the layout was measured with
    font.setPixelSize(Describe_dialog(dialog)->font_pixels);
    box->setFont(font);
    box->setGeometry(Screen_rect(dialog));
    // Every control widget is a child of the box, so deleting the box deletes them too.
    for (HWND control : Dialog_controls(dialog)) {
      const auto state = Describe_control(control);
      QWidget* widget = Make_widget(control, *state, box);
      Show_state(widget, *state);
      widgets_[control] = widget;
    }
    boxes_[dialog] = box;
    box->show();
  }
  // Controls without a widget, or no longer described by the manager, are skipped.
  void Changed(HWND control) override {
    auto it = widgets_.find(control);
    const auto state = Describe_control(control);
    if (it != widgets_.end() && state) Show_state(it->second, *state);
  }
  void Placed(HWND dialog) override {
    auto it = boxes_.find(dialog);
    if (it != boxes_.end()) it->second->setGeometry(Screen_rect(dialog));
  }
  // The control entries are dropped before the box is deleted, so a later Changed cannot reach
  // freed widgets.
  void Closed(HWND dialog) override {
    auto it = boxes_.find(dialog);
    if (it == boxes_.end()) return;
    for (HWND control : Dialog_controls(dialog)) widgets_.erase(control);
    it->second->hide();
    it->second->deleteLater();  // may be inside one of its own event handlers
    boxes_.erase(it);
  }
  // Files must exist only when opening with OFN_FILEMUSTEXIST, and overwriting is confirmed only
  // with OFN_OVERWRITEPROMPT.
  std::optional<File_answer> Ask_file(const File_request& request) override {
    QFileDialog dialog(Qt_window_of(request.owner), From_ansi(request.title),
                       QFile::decodeName(request.initial_folder.c_str()));
    dialog.setAcceptMode(request.save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    dialog.setFileMode(!request.save && (request.flags & OFN_FILEMUSTEXIST) != 0 ? QFileDialog::ExistingFile
                                                                                 : QFileDialog::AnyFile);
    dialog.setOption(QFileDialog::DontConfirmOverwrite, (request.flags & OFN_OVERWRITEPROMPT) == 0);
    QStringList filters;
    for (const File_filter& filter : request.filters) filters << Name_filter(filter);
    dialog.setNameFilters(filters);
    // filter_index counts from 1: index 2 of three filters selects filters[1], while 0 or an index
    // past the end keeps Qt's first filter.
    if (request.filter_index >= 1 && request.filter_index <= filters.size()) {
      dialog.selectNameFilter(filters[request.filter_index - 1]);
    }
    return Run_file_dialog(dialog, filters);
  }
  QWidget* Find(HWND dialog) const {
    auto it = boxes_.find(dialog);
    return it == boxes_.end() ? nullptr : it->second;
  }

 private:
  // Our messages keep flowing while the dialog is open, as in any modal box.
  static std::optional<File_answer> Run_file_dialog(QFileDialog& dialog, const QStringList& filters) {
    // The finished signal sets the flag, and the posted WM_NULL wakes Run_modal's wait so it
    // checks the flag again.
    bool finished = false;
    QObject::connect(&dialog, &QDialog::finished, [&finished] {
      finished = true;
      PostMessageA(nullptr, WM_NULL, 0, 0);  // wakes the loop
    });
    dialog.setWindowModality(Qt::ApplicationModal);
    dialog.open();
    // When Run_modal returns false the file dialog is rejected and no answer is given.
    if (!Run_modal([&finished] { return finished; })) {
      dialog.reject();
      return std::nullopt;
    }
    if (dialog.result() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) {
      return std::nullopt;
    }
    const QByteArray path = QFile::encodeName(dialog.selectedFiles().first());
    // The path uses Qt's local file name encoding. The filter index is given back counting from 1,
    // and a filter not in the list gives 0.
    return File_answer{path.toStdString(), static_cast<int>(filters.indexOf(dialog.selectedNameFilter())) + 1};
  }

  // Both maps are keyed by handle, and their widgets are Qt objects: the boxes are deleted in
  // Closed, the controls with their box.
  std::map<HWND, QWidget*> boxes_;
  std::map<HWND, QWidget*> widgets_;
};

// One view serves the whole process, created on first use.
Qt_view& The_view() {
  static Qt_view view;
  return view;
}

}  // namespace

// Each call replaces the finder and returns the same view.
Dialog_view& View(Window_widget_finder finder) {
  window_widget = finder;
  return The_view();
}

// This gives nullptr once the box has closed.
QWidget* Widget_of(HWND dialog) { return The_view().Find(dialog); }

}  // namespace lirko::platform::qt_dialogs

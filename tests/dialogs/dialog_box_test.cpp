// Dialog boxes from templates built by dialog_templates, run by the dialog manager
// on the headless host (the user's part scripted) and under the Qt host.
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QKeyEvent>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QScrollBar>
#include <QTimer>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <functional>
#include <string>
#include <vector>

#include "dialogs/dialog_templates.hpp"
#include "platform/ui/dialogs.hpp"
#include "platform/ui/hosts/dialogs_qt.hpp"
#include "platform/base/files.hpp"
#include "platform/ui/hosts/host_headless.hpp"
#include "platform/ui/hosts/host_qt.hpp"
#include "platform/base/message_box.hpp"
#include "tests/common/qt_host.hpp"
#include "tests/common/temp_dir.hpp"
#include "platform/ui/windows.hpp"

namespace lirko::platform {
namespace {

using dialog_templates::Item_class;

// OK_ID equals IDOK; in Small_proc's results it counts as 100.
constexpr int OK_ID = 1;
constexpr int LABEL_ID = 200;
constexpr int COMBO_ID = 300;

// One button, one static and one combo box.
dialog_templates::Template_access Small_template() {
  // Sizes and positions are in dialog units: the box is 160 by 80, titled "Pick one", and each
  // item gives x, y, width and height, then its identifier, text and class.
  auto dialog = dialog_templates::New_template(160, 80, "Pick one");
  dialog_templates::Add_item(*dialog, 60, 55, 40, 16, OK_ID, "OK", Item_class::BUTTON);
  dialog_templates::Add_item(*dialog, 12, 15, 40, 12, LABEL_ID, "Colour", Item_class::STATIC);
  dialog_templates::Add_item(*dialog, 60, 15, 80, 54, COMBO_ID, "", Item_class::COMBO_BOX);
  return dialog;
}

// What the procedure saw.
struct Seen {
  std::vector<UINT> messages;
  LPARAM init_param = 0;
  WPARAM selchange_word = 0;
  LPARAM selchange_from = 0;
  std::string selected_text;
};
// Global because a dialog procedure is a plain function and cannot capture; SetUp clears it before
// each test.
Seen seen;

INT_PTR Small_proc(HWND dialog, UINT message, WPARAM wparam, LPARAM lparam) {
  // Other messages return FALSE, so the dialog manager handles them itself.
  if (message != WM_INITDIALOG && message != WM_COMMAND) return FALSE;
  seen.messages.push_back(message);
  HWND combo = GetDlgItem(dialog, COMBO_ID);
  if (message == WM_INITDIALOG) {
    seen.init_param = lparam;
    for (const char* entry : {"Red", "Green", "Blue"}) {
      SendMessageA(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(entry));
    }
    // Red is selected as the box opens.
    SendMessageA(combo, CB_SETCURSEL, 0, 0);
    return TRUE;
  }
  // A selection change only records what it carries and the chosen text; the box keeps running.
  if (HIWORD(wparam) == CBN_SELCHANGE) {
    seen.selchange_word = wparam;
    seen.selchange_from = lparam;
    const auto index = SendMessageA(combo, CB_GETCURSEL, 0, 0);
    // The buffer is sized from CB_GETLBTEXTLEN before CB_GETLBTEXT fills it.
    std::string text(static_cast<std::size_t>(SendMessageA(combo, CB_GETLBTEXTLEN, index, 0)), '\0');
    SendMessageA(combo, CB_GETLBTEXT, index, reinterpret_cast<LPARAM>(text.data()));
    seen.selected_text = text;
    return TRUE;
  }
  // Any other command ends the box with 40 + selection + 100 * command identifier: Blue (2) then
  // OK (1) gives 142, and Green (1) gives 141.
  EndDialog(dialog, 40 + SendMessageA(combo, CB_GETCURSEL, 0, 0) + 100 * LOWORD(wparam));
  return TRUE;
}

// init reaches the procedure as the lParam of WM_INITDIALOG; the template goes in as its buffer
// and length.
INT_PTR Run_box(const dialog_templates::Template& dialog, DLGPROC proc, HWND owner = nullptr, LPARAM init = 0) {
  return DialogBoxIndirectParamA(nullptr, dialog.buffer.data(), static_cast<std::size_t>(dialog.length), owner,
                                 proc, init);
}

class Dialog_box : public ::testing::Test {
 protected:
  void SetUp() override {
    // Each test starts on the headless host, whose scripted user comes from dialog_answers.
    headless::Install();
    seen = Seen{};
  }
  // Drops answers a test left unused, so they cannot answer a box of the next test.
  void TearDown() override { dialog_answers::Forget(); }
};

TEST_F(Dialog_box, Runs_headless_the_user_selects_an_entry_and_a_click_ends_it_with_the_procedures_result) {
  auto dialog = Small_template();
  std::vector<Control_state> shown;
  // The scripted user describes the controls as first shown, picks Blue and clicks OK.
  dialog_answers::Next_dialog([&](HWND box) {
    for (HWND control : Dialog_controls(box)) shown.push_back(*Describe_control(control));
    dialog_input::Select(GetDlgItem(box, COMBO_ID), 2);
    dialog_input::Click(GetDlgItem(box, OK_ID));
  });
  EXPECT_EQ(Run_box(*dialog, Small_proc, nullptr, 1234), 40 + 2 + 100 * OK_ID);
  EXPECT_EQ(GetLastError(), ERROR_SUCCESS);

  // WM_INITDIALOG comes first, then the selection change, then OK's click.
  EXPECT_EQ(seen.messages, (std::vector<UINT>{WM_INITDIALOG, WM_COMMAND, WM_COMMAND}));
  EXPECT_EQ(seen.init_param, 1234);
  EXPECT_EQ(seen.selchange_word, MAKEWPARAM(COMBO_ID, CBN_SELCHANGE));
  // A control's notice carries its window as lParam.
  EXPECT_NE(seen.selchange_from, 0);
  EXPECT_EQ(seen.selected_text, "Blue");

  ASSERT_EQ(shown.size(), 3u);
  EXPECT_EQ(shown[0].kind, Control_kind::BUTTON);
  EXPECT_EQ(shown[0].text, "OK");
  // The low four bits hold the button type: the only button became the default push button.
  EXPECT_EQ(shown[0].style & 0x0F, BS_DEFPUSHBUTTON);
  EXPECT_EQ(shown[1].kind, Control_kind::STATIC);
  EXPECT_EQ(shown[1].text, "Colour");
  EXPECT_EQ(shown[2].kind, Control_kind::COMBO_BOX);
  EXPECT_EQ(shown[2].entries, (std::vector<std::string>{"Red", "Green", "Blue"}));
  EXPECT_EQ(shown[2].selection, 0);
  // Laid out in dialog units: the static (x 12, cx 40) and the combo (x 60, cx 80).
  const int four_units = shown[1].rect.right - shown[1].rect.left;  // 40 units
  EXPECT_GT(four_units, 0);
  // The combo starts at 60 units, five times the static's 12; 3 pixels allow for rounding.
  EXPECT_NEAR(shown[2].rect.left, 5 * shown[1].rect.left, 3);
  // Its 80 units are twice the static's 40.
  EXPECT_NEAR(shown[2].rect.right - shown[2].rect.left, 2 * four_units, 1);
}

INT_PTR Ending_proc(HWND dialog, UINT message, WPARAM wparam, LPARAM) {
  if (message == WM_COMMAND) {
    // Ends with the identifier of the control that sent the command.
    EndDialog(dialog, LOWORD(wparam));
    return TRUE;
  }
  return FALSE;
}

// Quits on the message `quit_on` (a failure the program cannot survive); other
// clicks end the box with the button's identifier.
UINT quit_on = 0;
// Quit code 3 is what the tests expect to find back on the queue.
INT_PTR Quitting_on_proc(HWND dialog, UINT message, WPARAM wparam, LPARAM lparam) {
  if (message == quit_on) {
    PostQuitMessage(3);
    return TRUE;
  }
  return Ending_proc(dialog, message, wparam, lparam);
}

TEST_F(Dialog_box, A_quit_posted_while_the_box_opens_or_runs_ends_it_with_0_before_any_more_input) {
  // A quit during WM_INITDIALOG ends the box before the user script runs; a quit on OK's click
  // lets the user act first.
  const struct {
    UINT quit_on;
    bool user_acts;
  } cases[] = {{WM_INITDIALOG, false}, {WM_COMMAND, true}};
  for (const auto& c : cases) {
    auto dialog = Small_template();
    bool user_acted = false;
    dialog_answers::Next_dialog([&](HWND box) {
      user_acted = true;
      dialog_input::Click(GetDlgItem(box, OK_ID));  // ends it with 1 unless it quits
    });
    quit_on = c.quit_on;
    // A posted quit makes the box return 0, not the 1 the click would give.
    EXPECT_EQ(Run_box(*dialog, Quitting_on_proc), 0);
    EXPECT_EQ(user_acted, c.user_acts);
    MSG msg;
    ASSERT_TRUE(PeekMessageA(&msg, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE));  // left for the main loop
    EXPECT_EQ(msg.wParam, 3u);
  }
}

TEST_F(Dialog_box, Enter_clicks_the_default_button_and_escape_or_closing_sends_cancel) {
  auto with_default = dialog_templates::New_template(100, 50, "Keys");
  dialog_templates::Add_item(*with_default, 10, 10, 40, 16, 7, "Go", Item_class::BUTTON);
  dialog_templates::Add_item(*with_default, 50, 10, 40, 16, 8, "Other", Item_class::BUTTON);
  auto without_button = dialog_templates::New_template(100, 50, "Keys");
  dialog_templates::Add_item(*without_button, 10, 10, 40, 12, 9, "Text", Item_class::STATIC);

  // Enter clicks the first button, the default (7), or gives IDOK when there is no button; Escape
  // and WM_CLOSE give IDCANCEL; with no script the headless user presses Enter.
  const struct {
    const dialog_templates::Template* dialog;
    void (*user)(HWND);
    INT_PTR result;
  } cases[] = {
      {with_default.get(), dialog_input::Press_enter, 7},
      {without_button.get(), dialog_input::Press_enter, IDOK},
      {with_default.get(), dialog_input::Press_escape, IDCANCEL},
      {with_default.get(), [](HWND box) { SendMessageA(box, WM_CLOSE, 0, 0); }, IDCANCEL},
      {with_default.get(), nullptr, 7},  // nobody answers: the headless user presses Enter
  };
  for (const auto& c : cases) {
    // Only cases with a user are scripted, so the last case runs unanswered.
    if (c.user != nullptr) dialog_answers::Next_dialog(c.user);
    EXPECT_EQ(Run_box(*c.dialog, Ending_proc), c.result);
  }
}

TEST_F(Dialog_box, The_combo_box_answers_its_messages_and_a_disabled_one_ignores_the_user) {
  auto dialog = Small_template();
  dialog_answers::Next_dialog([](HWND box) {
    HWND combo = GetDlgItem(box, COMBO_ID);
    EXPECT_EQ(SendMessageA(combo, CB_GETCOUNT, 0, 0), 3);
    // An index out of range fails and, as the next check shows, leaves no selection.
    EXPECT_EQ(SendMessageA(combo, CB_SETCURSEL, 3, 0), CB_ERR);  // out of range: no selection
    EXPECT_EQ(SendMessageA(combo, CB_GETCURSEL, 0, 0), CB_ERR);
    // Index -1 is rejected, and a failed CB_GETLBTEXT leaves the buffer as it was.
    EXPECT_EQ(SendMessageA(combo, CB_GETLBTEXTLEN, static_cast<WPARAM>(-1), 0), CB_ERR);
    char text[16] = "untouched";
    EXPECT_EQ(SendMessageA(combo, CB_GETLBTEXT, 5, reinterpret_cast<LPARAM>(text)), CB_ERR);
    EXPECT_STREQ(text, "untouched");
    EXPECT_EQ(SendMessageA(combo, CB_SETCURSEL, 1, 0), 1);

    // Disabled, the combo ignores the scripted selection and keeps entry 1.
    EnableWindow(combo, FALSE);
    EXPECT_FALSE(Describe_control(combo)->enabled);
    dialog_input::Select(combo, 2);
    EXPECT_EQ(SendMessageA(combo, CB_GETCURSEL, 0, 0), 1);
    EnableWindow(GetDlgItem(box, OK_ID), FALSE);
    dialog_input::Click(GetDlgItem(box, OK_ID));
    // Neither is the disabled OK heard; the CB_SETCURSEL sent by code above raised no WM_COMMAND
    // either.
    EXPECT_EQ(seen.messages.size(), 1u);  // only WM_INITDIALOG

    // CB_RESETCONTENT empties the list and clears the selection.
    EXPECT_EQ(SendMessageA(combo, CB_RESETCONTENT, 0, 0), CB_OKAY);
    EXPECT_EQ(SendMessageA(combo, CB_GETCOUNT, 0, 0), 0);
    EXPECT_EQ(SendMessageA(combo, CB_GETCURSEL, 0, 0), CB_ERR);
    // EndDialog called by the script sets the box's result, 5.
    EndDialog(box, 5);
  });
  EXPECT_EQ(Run_box(*dialog, Small_proc), 5);
}

LRESULT Plain_proc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  return DefWindowProcA(window, message, wparam, lparam);
}

class Dialog_box_with_owner : public Dialog_box {
 protected:
  // Registers a plain window class and makes the owner at 100, 50, 600 by 400; the box later opens
  // at that origin.
  void SetUp() override {
    Dialog_box::SetUp();
    WNDCLASSA window_class{};
    window_class.lpfnWndProc = Plain_proc;
    window_class.lpszClassName = "LirkoDialogOwner";
    RegisterClassA(&window_class);
    owner_ = CreateWindowExA(0, "LirkoDialogOwner", "owner", 0, 100, 50, 600, 400, nullptr, nullptr, nullptr,
                             nullptr);
  }
  void TearDown() override {
    // Destroyed and unregistered before the base TearDown, so the class name is free for the next
    // test.
    DestroyWindow(owner_);
    UnregisterClassA("LirkoDialogOwner", nullptr);
    Dialog_box::TearDown();
  }
  HWND owner_ = nullptr;
};

TEST_F(Dialog_box_with_owner,
       A_malformed_template_or_a_dead_owner_returns_minus_one_without_calling_the_procedure) {
  auto dialog = Small_template();
  // Every template cut short, from 0 bytes up to two bytes short of its length, fails with -1 and
  // ERROR_INVALID_PARAMETER.
  for (std::int32_t size = 0; size < dialog->length - 1; ++size) {
    SetLastError(ERROR_SUCCESS);
    ASSERT_EQ(DialogBoxIndirectParamA(nullptr, dialog->buffer.data(), static_cast<std::size_t>(size), nullptr,
                                      Small_proc, 0),
              -1)
        << "cut at " << size;
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
  }
  // The handle of a window already destroyed stands for a dead owner.
  HWND gone = CreateWindowExA(0, "LirkoDialogOwner", "", 0, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
  DestroyWindow(gone);
  EXPECT_EQ(Run_box(*dialog, Small_proc, gone), -1);
  EXPECT_EQ(GetLastError(), ERROR_INVALID_WINDOW_HANDLE);
  // In neither case was the procedure called.
  EXPECT_TRUE(seen.messages.empty());
}

// Each a few bytes changed in a good template; drawing any of them would take
// gigabytes. Refused as a malformed template is, before the box is made.
TEST_F(Dialog_box_with_owner, Templates_whose_font_or_sizes_no_screen_can_hold_are_refused) {
  // Small_template's layout: the point size after the 9-character title, its
  // first item (the button) after the typeface.
  constexpr std::size_t cx = 14, cy = 16, point_size = 40, item_cx = 68 + 12, item_cy = 68 + 14;
  // Each case writes one 16-bit value, little-endian, at a byte offset in the template.
  const struct {
    std::size_t at;
    WORD value;
  } cases[] = {
      {point_size, 26632},  // 35,000-pixel glyphs
      {point_size, 769},    // the first size past 1024 pixels
      {cx, 32767},         {cy, 32767}, {item_cx, 32767}, {item_cy, 32767},
  };
  for (const auto& c : cases) {
    auto dialog = Small_template();
    // Confirms the offset by finding the point size 8 there before patching.
    ASSERT_EQ(dialog->buffer[point_size], 8);
    dialog->buffer[c.at] = static_cast<BYTE>(c.value);
    dialog->buffer[c.at + 1] = static_cast<BYTE>(c.value >> 8);
    SetLastError(ERROR_SUCCESS);
    EXPECT_EQ(Run_box(*dialog, Small_proc, owner_), -1) << c.at << " = " << c.value;
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
    // The refusal comes before the owner is disabled, so the owner stays enabled.
    EXPECT_TRUE(IsWindowEnabled(owner_));
  }
  EXPECT_TRUE(seen.messages.empty());
}

// Throws from the command a click sends, to test the clean-up on the way out.
INT_PTR Throwing_proc(HWND, UINT message, WPARAM, LPARAM) {
  if (message == WM_COMMAND) throw std::runtime_error("from the procedure");
  return FALSE;
}

TEST_F(Dialog_box_with_owner, The_owner_is_disabled_while_the_box_runs_and_comes_back_even_after_an_exception) {
  auto dialog = Small_template();
  HWND box = nullptr;
  bool owner_enabled_inside = true;
  // During the run it records the box and whether the owner is enabled and checks the box's
  // position. It then clicks OK, which throws.
  dialog_answers::Next_dialog([&](HWND b) {
    box = b;
    owner_enabled_inside = IsWindowEnabled(owner_) != 0;
    RECT r;
    GetWindowRect(b, &r);
    EXPECT_EQ(r.left, 100);  // at the owner's client origin
    EXPECT_EQ(r.top, 50);
    dialog_input::Click(GetDlgItem(b, OK_ID));
  });
  // The exception passes out of the dialog call to the caller.
  EXPECT_THROW(Run_box(*dialog, Throwing_proc, owner_), std::runtime_error);
  EXPECT_FALSE(owner_enabled_inside);
  EXPECT_TRUE(IsWindowEnabled(owner_));
  // The box is destroyed on the way out, so EndDialog on its handle fails.
  EXPECT_FALSE(IsWindow(box));
  EXPECT_FALSE(EndDialog(box, 1));
}

int clicks_heard = 0;
LRESULT Click_counting_proc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  // Counts the button presses and releases the child receives.
  if (message == WM_LBUTTONDOWN || message == WM_LBUTTONUP) ++clicks_heard;
  return DefWindowProcA(window, message, wparam, lparam);
}

// A child holding the capture (a button the mouse rested on) loses it when the
// box or file dialog opens, so the first click after it goes where the mouse is.
TEST_F(Dialog_box_with_owner, Clicks_on_a_child_of_the_owner_go_nowhere_while_a_box_or_file_dialog_runs) {
  WNDCLASSA child_class{};
  child_class.lpfnWndProc = Click_counting_proc;
  child_class.lpszClassName = "LirkoClickCounter";
  RegisterClassA(&child_class);
  ShowWindow(owner_, SW_SHOW);
  // The child covers the owner's corner, so a click at 10, 10 of the owner lands on it.
  const HWND child = CreateWindowExA(0, "LirkoClickCounter", "", WS_CHILD | WS_VISIBLE, 0, 0, 100, 100, owner_,
                                     reinterpret_cast<HMENU>(1), nullptr, nullptr);
  // Down, up and a pump, so both messages are delivered before the count is read.
  auto click_the_child = [this] {
    headless::Mouse_down(owner_, 10, 10);
    headless::Mouse_up(owner_, 10, 10);
    headless::Pump();
  };
  auto dialog = Small_template();
  char file[64] = {};
  OPENFILENAMEA request{};
  request.lStructSize = 76;
  request.hwndOwner = owner_;
  request.lpstrFile = file;
  request.nMaxFile = sizeof file;
  // Each run opens one modal, calls inside while it is open, then ends it: the box by OK, the file
  // dialog by cancelling.
  const std::vector<std::pair<std::string, std::function<void(std::function<void()>)>>> runs = {
      {"box",
       [&](std::function<void()> inside) {
         dialog_answers::Next_dialog([&, inside](HWND box) {
           inside();
           dialog_input::Click(GetDlgItem(box, OK_ID));
         });
         Run_box(*dialog, Small_proc, owner_);
       }},
      {"file dialog",
       [&](std::function<void()> inside) {
         dialog_answers::Next_file_dialog([inside](const File_request&) {
           inside();
           return std::nullopt;
         });
         GetOpenFileNameA(&request);
       }},
  };
  for (const auto& [name, run] : runs) {
    // The child takes the capture before each run, and opening the modal must release it.
    SetCapture(child);
    clicks_heard = 0;
    int heard_inside = -1;
    run([&] {
      click_the_child();
      heard_inside = clicks_heard;
    });
    // While the modal was open, neither the press nor the release reached the child.
    EXPECT_EQ(heard_inside, 0) << name;
    EXPECT_EQ(GetCapture(), nullptr) << name;
    EXPECT_TRUE(IsWindowEnabled(owner_)) << name;
    click_the_child();  // the box is gone: the child hears again
    // Afterwards the press and the release both arrive: 2.
    EXPECT_EQ(clicks_heard, 2) << name;
  }
  DestroyWindow(owner_);
  UnregisterClassA("LirkoClickCounter", nullptr);
}

TEST_F(Dialog_box_with_owner, File_dialogs_hand_over_the_request_and_return_the_chosen_name) {
  char file[16] = {};
  OPENFILENAMEA request{};
  request.lStructSize = 76;
  request.hwndOwner = owner_;
  // Pairs of description and patterns, each ended by a null, with a second null ending the list.
  request.lpstrFilter = "MIDI files (*.mid and *.kar)\0*.mid;*.kar\0Any\0*\0";
  request.nFilterIndex = 1;
  request.lpstrFile = file;
  request.nMaxFile = sizeof file;
  request.lpstrInitialDir = "/music/";
  request.lpstrTitle = "Opening MIDI file";
  request.Flags = OFN_PATHMUSTEXIST | OFN_FILEMUSTEXIST;

  File_request asked{};
  dialog_answers::Next_file_dialog([&](const File_request& r) {
    asked = r;
    return std::optional<std::string>("/music/a.kar");
  });
  ASSERT_TRUE(GetOpenFileNameA(&request));
  // nFileOffset 7 points at "a.kar" after the seven characters of "/music/", and nFileExtension 9
  // points at "kar" past "a.".
  EXPECT_STREQ(file, "/music/a.kar");
  EXPECT_EQ(request.nFileOffset, 7);
  EXPECT_EQ(request.nFileExtension, 9);
  EXPECT_EQ(asked.owner, owner_);
  // GetOpenFileNameA marks the request as not a save.
  EXPECT_FALSE(asked.save);
  EXPECT_EQ(asked.title, "Opening MIDI file");
  EXPECT_EQ(asked.initial_folder, "/music/");
  ASSERT_EQ(asked.filters.size(), 2u);
  EXPECT_EQ(asked.filters[0].description, "MIDI files (*.mid and *.kar)");
  EXPECT_EQ(asked.filters[0].patterns, "*.mid;*.kar");
  EXPECT_EQ(asked.filters[1].patterns, "*");
  EXPECT_EQ(asked.flags, OFN_PATHMUSTEXIST | OFN_FILEMUSTEXIST);

  // Cancelled, and a name longer than the buffer: FALSE, told apart by the extended error.
  dialog_answers::Next_file_dialog([](const File_request&) { return std::nullopt; });
  // A cancel returns FALSE with extended error 0.
  EXPECT_FALSE(GetSaveFileNameA(&request));
  EXPECT_EQ(CommDlgExtendedError(), 0u);
  dialog_answers::Next_file_dialog(
      [](const File_request&) { return std::optional<std::string>("/a/very/long/name.wav"); });
  // The 21-character name does not fit the 16-byte buffer: FALSE with FNERR_BUFFERTOOSMALL, and
  // the buffer keeps the earlier name.
  EXPECT_FALSE(GetSaveFileNameA(&request));
  EXPECT_EQ(CommDlgExtendedError(), FNERR_BUFFERTOOSMALL);
  EXPECT_STREQ(file, "/music/a.kar");
  EXPECT_FALSE(GetOpenFileNameA(&request));  // no answer left: cancelled
}

class Dialog_box_under_qt : public Dialog_box {
 protected:
  void SetUp() override {
    Dialog_box::SetUp();
    // The Qt host is installed over the headless one, for this test only.
    testing::Install_qt_host();
  }
  void TearDown() override {
    // Clears any presenter and brings back the headless host, so later tests run as before.
    Set_box_presenter(nullptr);
    headless::Install();
    Dialog_box::TearDown();
  }
};

HWND running_box = nullptr;

INT_PTR Remembering_proc(HWND dialog, UINT message, WPARAM wparam, LPARAM lparam) {
  // Lets the timer find the Qt widget of the running box by its handle.
  if (message == WM_INITDIALOG) running_box = dialog;
  return Small_proc(dialog, message, wparam, lparam);
}

TEST_F(Dialog_box_under_qt, The_same_template_shows_qt_widgets_and_takes_the_users_choice) {
  auto dialog = Small_template();
  running_box = nullptr;
  QStringList entries;
  QString label, button_text;
  bool default_button = false;
  QTimer user;
  // Polls every 5 ms until the box's widget is shown, then acts once: it reads the widgets, picks
  // Green and clicks OK.
  QObject::connect(&user, &QTimer::timeout, [&] {
    QWidget* box = qt_dialogs::Widget_of(running_box);
    if (box == nullptr || !box->isVisible()) return;
    user.stop();
    auto* combo = box->findChild<QComboBox*>();
    auto* button = box->findChild<QPushButton*>();
    ASSERT_NE(combo, nullptr);
    ASSERT_NE(button, nullptr);
    for (int i = 0; i < combo->count(); ++i) entries << combo->itemText(i);
    label = box->findChild<QLabel*>()->text();
    button_text = button->text();
    default_button = button->isDefault();
    combo->setCurrentIndex(1);
    // setCurrentIndex alone does not emit activated, the signal a user's pick raises, so the test
    // emits it here.
    emit combo->activated(1);
    button->click();
  });
  user.start(5);
  // Green (1) then OK gives 40 + 1 + 100 = 141.
  EXPECT_EQ(Run_box(*dialog, Remembering_proc), 40 + 1 + 100 * OK_ID);
  EXPECT_EQ(entries, (QStringList{"Red", "Green", "Blue"}));
  EXPECT_EQ(label, QStringLiteral("Colour"));
  EXPECT_EQ(button_text, QStringLiteral("OK"));
  EXPECT_TRUE(default_button);
  EXPECT_EQ(seen.selected_text, "Green");
  // Once the box has ended, its handle maps to no widget.
  EXPECT_EQ(qt_dialogs::Widget_of(running_box), nullptr);
}

INT_PTR Quitting_proc(HWND, UINT message, WPARAM, LPARAM) {
  if (message != WM_COMMAND) return FALSE;
  PostQuitMessage(3);
  return TRUE;
}

TEST_F(Dialog_box_under_qt, A_quit_message_or_an_exception_from_the_procedure_ends_the_shown_box) {
  auto dialog = Small_template();
  QTimer user;
  // Left running for both runs: whenever a modal with a button is up, it clicks that button.
  QObject::connect(&user, &QTimer::timeout, [&] {
    QWidget* box = QApplication::activeModalWidget();
    if (box == nullptr || box->findChild<QPushButton*>() == nullptr) return;
    box->findChild<QPushButton*>()->click();
  });
  user.start(5);
  EXPECT_EQ(Run_box(*dialog, Quitting_proc), 0);
  MSG msg;
  ASSERT_TRUE(PeekMessageA(&msg, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE));  // left for the main loop
  EXPECT_EQ(msg.wParam, 3u);
  // An exception ends the shown box too, leaving no modal widget.
  EXPECT_THROW(Run_box(*dialog, Throwing_proc), std::runtime_error);
  EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
}

TEST_F(Dialog_box_under_qt, Keys_on_the_qt_dialog_reach_the_procedure_as_enter_and_escape) {
  auto dialog = Small_template();
  // Return clicks the default OK and Escape cancels, each reaching Ending_proc as a command.
  const struct {
    Qt::Key key;
    INT_PTR result;
  } cases[] = {{Qt::Key_Return, OK_ID}, {Qt::Key_Escape, IDCANCEL}};
  for (const auto& c : cases) {
    // One timer for each case, stopped once its key is sent.
    QTimer user;
    QObject::connect(&user, &QTimer::timeout, [&] {
      QWidget* box = QApplication::activeModalWidget();
      if (box == nullptr) return;
      user.stop();
      QKeyEvent press(QEvent::KeyPress, c.key, Qt::NoModifier);
      QApplication::sendEvent(box, &press);
    });
    user.start(5);
    EXPECT_EQ(Run_box(*dialog, Ending_proc), c.result);
  }
}

constexpr int EDIT_ID = 400;
constexpr int LIST_ID = 401;

INT_PTR List_proc(HWND dialog, UINT message, WPARAM wparam, LPARAM lparam) {
  if (message == WM_INITDIALOG) {
    // The byte \xE9 is expected back in Qt as é, as the check of the entries shows.
    for (const char* entry : {"One", "Caf\xE9"}) {
      SendMessageA(GetDlgItem(dialog, LIST_ID), LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(entry));
    }
    return TRUE;
  }
  if (message == WM_COMMAND && wparam == MAKEWPARAM(LIST_ID, LBN_SELCHANGE)) {
    seen.selchange_from = lparam;
    char text[32];
    GetWindowTextA(GetDlgItem(dialog, EDIT_ID), text, sizeof text);
    // The result is the selected row + 10 * the length of the edit's text: row 1 and "typed!" give
    // 61.
    EndDialog(dialog, SendMessageA(GetDlgItem(dialog, LIST_ID), LB_GETCURSEL, 0, 0) +
                          10 * static_cast<INT_PTR>(std::string(text).size()));
    return TRUE;
  }
  return FALSE;
}

TEST_F(Dialog_box_under_qt, Edits_list_boxes_and_scroll_bars_are_qt_widgets_that_report_back) {
  auto dialog = dialog_templates::New_template(160, 100, "Kinds");
  dialog_templates::Add_item(*dialog, 10, 10, 100, 12, EDIT_ID, "abc", Item_class::EDIT);
  dialog_templates::Add_item(*dialog, 10, 30, 100, 40, LIST_ID, "", Item_class::LIST_BOX);
  dialog_templates::Add_item(*dialog, 10, 80, 100, 10, 402, "", Item_class::SCROLL_BAR);
  QStringList entries;
  QString edit_text;
  bool has_scroll_bar = false;
  QTimer user;
  QObject::connect(&user, &QTimer::timeout, [&] {
    QWidget* box = QApplication::activeModalWidget();
    // The timer waits until the modal box holds both the list and the edit.
    auto* list = box != nullptr ? box->findChild<QListWidget*>() : nullptr;
    auto* edit = box != nullptr ? box->findChild<QLineEdit*>() : nullptr;
    if (list == nullptr || edit == nullptr) return;
    user.stop();
    for (int i = 0; i < list->count(); ++i) entries << list->item(i)->text();
    edit_text = edit->text();
    has_scroll_bar = box->findChild<QScrollBar*>() != nullptr;
    // setText does not emit textEdited, the signal of a user's typing, so the test emits it by
    // hand.
    edit->setText("typed!");
    emit edit->textEdited("typed!");
    list->setCurrentRow(1);  // as a click on the row does
  });
  user.start(5);
  EXPECT_EQ(Run_box(*dialog, List_proc), 1 + 10 * 6);
  EXPECT_EQ(entries, (QStringList{"One", QString::fromUtf8("Caf\u00e9")}));
  EXPECT_EQ(edit_text, QStringLiteral("abc"));
  EXPECT_TRUE(has_scroll_bar);
  EXPECT_NE(seen.selchange_from, 0);
}

TEST_F(Dialog_box_under_qt, The_open_dialog_is_a_qfiledialog_with_the_requests_title_filters_and_folder) {
  const auto folder = testing::Make_unique_temp_dir("lirko_dialogs_qt_test");
  const std::string song = (folder / "song.kar").string();
  // The song file must exist, for OFN_FILEMUSTEXIST and for selectFile.
  std::ofstream(song) << "MThd";
  char file[1024] = {};
  const std::string initial = folder.string() + "/";
  OPENFILENAMEA request{};
  request.lpstrFilter = "MIDI files (*.mid and *.kar)\0*.mid;*.kar\0WAVE files (*.wav)\0*.wav\0";
  // nFilterIndex counts from 1, so the WAVE filter is shown as selected.
  request.nFilterIndex = 2;
  request.lpstrFile = file;
  request.nMaxFile = sizeof file;
  request.lpstrInitialDir = initial.c_str();
  request.lpstrTitle = "Opening MIDI file";
  request.Flags = OFN_PATHMUSTEXIST | OFN_FILEMUSTEXIST;

  QString title, shown_folder, selected_filter;
  QStringList filters;
  QTimer user;
  QObject::connect(&user, &QTimer::timeout, [&] {
    // The open dialog is found as the active modal QFileDialog.
    auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
    if (dialog == nullptr) return;
    user.stop();
    title = dialog->windowTitle();
    filters = dialog->nameFilters();
    selected_filter = dialog->selectedNameFilter();
    shown_folder = dialog->directory().absolutePath();
    // Choosing the first filter comes back as nFilterIndex 1.
    dialog->selectNameFilter(filters.value(0));
    dialog->selectFile(QString::fromStdString(song));
    static_cast<QDialog*>(dialog)->accept();  // as the Open button does
  });
  user.start(5);
  ASSERT_TRUE(GetOpenFileNameA(&request));
  EXPECT_EQ(std::string(file), song);
  EXPECT_EQ(request.nFilterIndex, 1u);
  EXPECT_EQ(title, QStringLiteral("Opening MIDI file"));
  // Qt's filters add the patterns in parentheses, with ';' turned into spaces.
  EXPECT_EQ(filters, (QStringList{"MIDI files (*.mid and *.kar) (*.mid *.kar)", "WAVE files (*.wav) (*.wav)"}));
  EXPECT_EQ(selected_filter, filters.value(1));
  EXPECT_EQ(shown_folder, QDir(QString::fromStdString(folder.string())).absolutePath());
  // Make_unique_temp_dir leaves removal to the caller.
  std::filesystem::remove_all(folder);
}

}  // namespace
}  // namespace lirko::platform

/*
 * Tests the track selection dialog and the MIDI and WAVE file dialogs. Track_selection_template is
 * first checked as a parsed model: its texts, ids, columns and height. Select_track then runs on
 * the headless host, where dialog_answers::Next_dialog hands the open box to a callback that
 * clicks, scrolls or measures it. It also runs on the Qt host, where a QTimer polls for the modal
 * widget and acts on it. Each run must answer the chosen track number, or -1. The file dialog
 * tests queue an answer with Next_file_dialog, then check the request that was made and the folder
 * kept in settings.
 */
#include "dialogs/dialogs.hpp"

#include <QApplication>
#include <QKeyEvent>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QTimer>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <stdlib.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "dialogs/settings.hpp"
#include "platform/system/dialog_template.hpp"
#include "platform/ui/dialogs.hpp"
#include "platform/ui/gdi.hpp"
#include "platform/ui/text.hpp"
#include "platform/ui/hosts/host_headless.hpp"
#include "platform/ui/hosts/host_qt.hpp"
#include "platform/base/message_box.hpp"
#include "platform/ui/windows.hpp"
#include "support/log.hpp"
#include "support/error_report.hpp"
#include "tests/common/qt_host.hpp"
#include "tests/common/temp_dir.hpp"
#include "tests/dialogs/dialogs_fixture.hpp"

namespace lirko::dialogs {
namespace {

using namespace platform;
using ::testing::HasSubstr;
using ::testing::Not;

// The fields are the track number, the name, the instrument, the score, the notes and the range;
// the range's byte 0x96 shows up in the model as U+2013.
const song::Candidate melody{3, " 1: Melody", "Flute", " 87 %", " 112", "C3\x96G4"};
const song::Candidate bass{5, " 2: Electric Bass (finger)", "Electric Bass (finger)", " 0 %", " 8", "E1"};

Dialog_model Model_of(std::span<const song::Candidate> candidates) {
  // Builds the template from the candidates and parses it with the fixture's helper.
  return dialogs::Model_of(*Track_selection_template(candidates));
}

// Forty candidates with long names: far taller than the headless screen (768 pixels).
std::vector<song::Candidate> Forty_rows() {
  // Row k holds track k + 1, so the forty rows hold tracks 2 to 41, and their Select buttons are
  // found as 1002 to 1041.
  std::vector<song::Candidate> rows;
  for (std::int32_t k = 1; k <= 40; ++k) {
    rows.push_back({k + 1, log::Image(k) + ": " + std::string(25, 'W'), "Electric Bass (finger)", " 0 %",
                    " 999", "C#-2\x96G#8"});
  }
  return rows;
}

TEST(Track_selection_template, Headers_and_rows_show_name_instrument_notes_range_and_score_in_columns) {
  const song::Candidate rows[] = {melody, bass};
  const Dialog_model model = Model_of(rows);
  EXPECT_EQ(model.title, u"Melody track selection");
  std::vector<std::u16string> texts;
  std::vector<int> ids;
  for (const auto& item : model.items) {
    texts.push_back(item.text);
    ids.push_back(item.id);
  }
  // The Cancel button comes first, then four headers; each row then gives its name, instrument,
  // notes, range and score, followed by its Select button.
  EXPECT_EQ(texts, (std::vector<std::u16string>{u"Cancel", u"TRACKS", u"INSTRUMENTS", u"NOTES", u"RANGE",
                                                u" 1: Melody", u"Flute", u" 112", u"C3\u2013G4", u" 87 %",
                                                u"Select", u" 2: Electric Bass (finger)",
                                                u"Electric Bass (finger)", u" 8", u"E1", u" 0 %", u"Select"}));
  // The texts of a row share one id (2002 for the first row, 2003 for the second), while a Select
  // button takes 1000 plus its track number.
  EXPECT_EQ(ids, (std::vector<int>{2, 0, 0, 0, 0, 2002, 2002, 2002, 2002, 2002, 1003, 2003, 2003, 2003, 2003,
                                   2003, 1005}));
  // The low four bits of a button's style hold its push-button kind.
  EXPECT_EQ(model.items[0].style & 0x0F, BS_DEFPUSHBUTTON);  // Cancel is the default button
  // Every text has the width it takes; the columns of a row follow each other without overlapping.
  for (std::size_t i = 1; i < model.items.size(); ++i) {
    const auto& item = model.items[i];
    if (item.class_atom != ATOM_STATIC) continue;
    std::string text;
    // The text is turned back into single bytes, U+2013 into 0x96, so that Dialog_text_width
    // measures it as the template did.
    for (char16_t unit : item.text) text += unit == u'\u2013' ? '\x96' : static_cast<char>(unit);
    EXPECT_GE(item.cx, Dialog_text_width(text)) << text;
    // The last item is a Select button, not a static, so every static that reaches this point has
    // an item after it.
    const auto& next = model.items[i + 1];
    // A next item whose y is from 2 units above up to this one's y counts as the same row, and
    // must start to the right of this one's end.
    if (next.y >= item.y - 2 && next.y <= item.y) {
      EXPECT_LT(item.x + item.cx, next.x) << text;
    }
  }
  // Each row takes 20 units, added to a fixed 66.
  EXPECT_EQ(model.cy, 20 * 2 + 66);  // no scrolling for two rows
}

TEST(Track_selection_template, A_track_name_is_shown_and_measured_up_to_a_nul) {
  const song::Candidate cut[] = {
      {3, std::string(" 1: Mel\0ody and a long tail", 27), "Flute", " 87 %", "", ""}};
  const song::Candidate whole[] = {{3, " 1: Mel", "Flute", " 87 %", "", ""}};
  const auto items = Items_of(Model_of(cut));
  // The 11 items are Cancel, four headers, the five texts of the row and its Select button.
  ASSERT_EQ(items.size(), 11u);
  EXPECT_EQ(items[5].text, u" 1: Mel");
  EXPECT_EQ(items, Items_of(Model_of(whole)));
}

TEST_F(Dialogs_test, Select_track_is_centred_and_answers_the_chosen_track_or_minus_one) {
  const song::Candidate rows[] = {melody, bass};
  const struct {
    void (*user)(HWND);
    std::int32_t result;
  } cases[] = {
      {[](HWND box) { dialog_input::Click(GetDlgItem(box, 1005)); }, 5},
      {[](HWND box) { dialog_input::Click(GetDlgItem(box, 1003)); }, 3},
      {[](HWND box) { dialog_input::Click(GetDlgItem(box, IDCANCEL)); }, -1},
      {dialog_input::Press_escape, -1},
      {dialog_input::Press_enter, -1},  // Cancel is the default button
  };
  for (const auto& c : cases) {
    RECT placed{};
    // The callback runs once the box is up; it records the box's rectangle before the simulated
    // user acts on it.
    dialog_answers::Next_dialog([&](HWND box) {
      GetWindowRect(box, &placed);
      c.user(box);
    });
    EXPECT_EQ(Select(rows), c.result);
    // Left plus right is twice the centre, and the main window's centre is (100 + 800) / 2, so the
    // sums must be 900 and 40 + 540 = 580.
    EXPECT_EQ(placed.left + placed.right, 100 + 800);  // centred on the main window
    EXPECT_EQ(placed.top + placed.bottom, 40 + 540);
  }
  log::Close();
  // Runs that succeed log no failure of DialogBoxIndirect.
  EXPECT_THAT(Read_file("log.txt"), Not(HasSubstr("DialogBoxIndirect")));
}

// The texts of the running box, each as wide in pixels as its control.
TEST_F(Dialogs_test, No_text_of_the_track_selection_is_clipped) {
  // The last of the forty rows adds the widest names and range to the two usual ones.
  const std::vector<song::Candidate> rows = {melody, bass, Forty_rows().back()};
  std::vector<std::pair<std::string, int>> clipped;
  dialog_answers::Next_dialog([&](HWND box) {
    HDC dc = GetDC(box);
    // A negative height asks GDI for a character height in pixels, here the box's own font size,
    // so the measured widths match what the box draws.
    HFONT font = CreateFontA(-Describe_dialog(box)->font_pixels, 0, 0, 0, FW_NORMAL, 0, 0, 0, DEFAULT_CHARSET,
                             0, 0, 0, 0, "MS Shell Dlg");
    SelectObject(dc, font);
    for (HWND control : Dialog_controls(box)) {
      const auto state = *Describe_control(control);
      SIZE extent{};
      GetTextExtentPoint32A(dc, state.text.c_str(), static_cast<int>(state.text.size()), &extent);
      // Records the text and the width it needs wherever the text is wider than its control.
      if (extent.cx > state.rect.right - state.rect.left) clipped.emplace_back(state.text, extent.cx);
    }
    ReleaseDC(box, dc);
    DeleteObject(font);
  });
  Select(rows);
  EXPECT_EQ(clipped, (std::vector<std::pair<std::string, int>>{}));
}

TEST_F(Dialogs_test, Forty_candidates_scroll_within_the_screen_and_any_can_be_chosen) {
  const std::vector<song::Candidate> rows = Forty_rows();
  RECT screen{};
  // The work area is the screen minus the space taken by the desktop, and the box must fit inside
  // it.
  SystemParametersInfoA(SPI_GETWORKAREA, 0, &screen, 0);
  struct Seen {
    RECT box, cancel;
    bool last_shown_before, last_shown_after;
    RECT first_place, last_place;
  } seen{};
  const auto client_rect = [](HWND control) { return Describe_control(control)->rect; };
  dialog_answers::Next_dialog([&](HWND box) {
    GetWindowRect(box, &seen.box);
    seen.cancel = client_rect(GetDlgItem(box, IDCANCEL));
    const HWND last = GetDlgItem(box, 1041);
    seen.last_shown_before = Describe_control(last)->visible;
    seen.first_place = client_rect(GetDlgItem(box, 1002));
    // Track 30's row is below the visible part of the box; the result of 41 shows that this click
    // did not end the dialog.
    dialog_input::Click(GetDlgItem(box, 1030));  // not on show: nobody can click it
    HWND bar = nullptr;
    for (HWND control : Dialog_controls(box)) {
      if (Describe_control(control)->kind == Control_kind::SCROLL_BAR) bar = control;
    }
    ASSERT_NE(bar, nullptr);
    // Scrolling by 1000 goes past the end; the checks that follow expect the last row to be shown.
    dialog_input::Scroll(bar, 1000);  // to the end, however far that is
    seen.last_shown_after = Describe_control(last)->visible;
    seen.last_place = client_rect(last);
    // After scrolling to the end, the first row is no longer shown.
    EXPECT_FALSE(Describe_control(GetDlgItem(box, 1002))->visible);
    dialog_input::Click(last);
  });
  EXPECT_EQ(Select(rows), 41);
  const int decorations = 40;  // a desktop's title bar and frame, more than enough
  EXPECT_GE(seen.box.top, screen.top);
  EXPECT_LE(seen.box.bottom + decorations, screen.bottom);
  // seen.cancel is in client coordinates, so it is compared with the box's height.
  EXPECT_LE(seen.cancel.bottom, seen.box.bottom - seen.box.top);  // Cancel stays in the box
  EXPECT_FALSE(seen.last_shown_before);
  EXPECT_TRUE(seen.last_shown_after);
  // After scrolling, the last row sits lower than the first row did before, yet still above
  // Cancel.
  EXPECT_GT(seen.last_place.top, seen.first_place.top);  // in the lowest place the box has
  EXPECT_LT(seen.last_place.bottom, seen.cancel.top);
}

class Dialogs_under_qt : public Dialogs_test {
 protected:
  void SetUp() override {
    Dialogs_test::SetUp();
    // The Qt host is installed after the base set-up, so the main window already exists when it is
    // shown under Qt.
    testing::Install_qt_host();
    ShowWindow(main_, SW_SHOW);
  }
  void TearDown() override {
    // The box presenter is cleared and the headless host is put back before the base tear-down
    // destroys the main window.
    Set_box_presenter(nullptr);
    headless::Install();
    Dialogs_test::TearDown();
  }
};

TEST_F(Dialogs_under_qt, Select_track_shows_a_qt_dialog_centred_on_the_main_window) {
  const song::Candidate rows[] = {melody, bass};
  QPoint box_centre, main_centre;
  QStringList buttons;
  QTimer user;
  // The timer fires every 5 ms until a modal widget appears, then stops, so its body acts on the
  // box only once.
  QObject::connect(&user, &QTimer::timeout, [&] {
    QWidget* box = QApplication::activeModalWidget();
    if (box == nullptr) return;
    user.stop();
    QWidget* main_widget = qt_host::Widget_of(main_);
    main_centre = main_widget->mapToGlobal(main_widget->rect().center());
    box_centre = box->geometry().center();
    const auto found = box->findChildren<QPushButton*>();
    for (QPushButton* button : found) buttons << button->text();
    // The buttons are found in the order Cancel, then the first row's Select, then the second
    // row's; index 2 is the bass row, track 5.
    found.value(2)->click();  // Cancel, then one Select a row: track 5's
  });
  user.start(5);
  EXPECT_EQ(Select(rows), 5);
  EXPECT_EQ(buttons, (QStringList{"Cancel", "Select", "Select"}));
  // A margin of one pixel allows for rounding the centres.
  EXPECT_NEAR(box_centre.x(), main_centre.x(), 1);
  EXPECT_NEAR(box_centre.y(), main_centre.y(), 1);
}

TEST_F(Dialogs_under_qt, Forty_candidates_scroll_in_a_qt_dialog_that_fits_the_screen) {
  const std::vector<song::Candidate> rows = Forty_rows();
  QRect box_frame, screen;
  int shown_before = 0;
  int paged_to = 0;
  QTimer user;
  QObject::connect(&user, &QTimer::timeout, [&] {
    QWidget* box = QApplication::activeModalWidget();
    if (box == nullptr) return;
    user.stop();
    box_frame = box->frameGeometry();
    screen = box->screen()->availableGeometry();
    auto* bar = box->findChild<QScrollBar*>();
    ASSERT_NE(bar, nullptr);
    const auto visible_selects = [box] {
      QList<QPushButton*> shown;
      for (QPushButton* b : box->findChildren<QPushButton*>()) {
        if (b->isVisible() && b->text() == "Select") shown << b;
      }
      return shown;
    };
    shown_before = static_cast<int>(visible_selects().size());
    QKeyEvent page_down(QEvent::KeyPress, Qt::Key_PageDown, Qt::NoModifier);
    QCoreApplication::sendEvent(box, &page_down);  // the keyboard pages too
    paged_to = bar->value();
    bar->setValue(bar->maximum());  // as the user drags it to the end
    const auto shown = visible_selects();
    // Once the bar is at its maximum, the lowest visible Select belongs to the last track, 41.
    const auto lowest = std::max_element(shown.begin(), shown.end(),
                                         [](QPushButton* a, QPushButton* b) { return a->y() < b->y(); });
    (*lowest)->click();  // the last track's
  });
  user.start(5);
  EXPECT_EQ(Select(rows), 41);
  EXPECT_GT(shown_before, 0);
  EXPECT_LT(shown_before, 40);
  EXPECT_EQ(paged_to, shown_before);
  EXPECT_TRUE(screen.contains(box_frame)) << box_frame.height() << " in " << screen.height();
}

TEST_F(Dialogs_test, A_track_selection_that_cannot_be_created_is_logged_and_answers_minus_one) {
  // With its owner gone, DialogBoxIndirect fails with Windows error 1400, and the log line must
  // carry the code, the caller and the system's message.
  DestroyWindow(main_);  // the owner is gone
  const song::Candidate rows[] = {melody};
  EXPECT_EQ(Select(rows), -1);
  log::Close();
  EXPECT_THAT(Read_file("log.txt"),
              HasSubstr("Windows error: code= 1400 in Dialog_pkg.Select_track: DialogBoxIndirect"
                        "\n\rInvalid window handle.\n"));
}

TEST_F(Dialogs_test, The_file_dialogs_start_in_the_last_folder_and_remember_the_new_one) {
  settings::Set_midi_folder("/songs/");
  settings::Set_save_folder("/rec/");
  File_request asked{};
  // The queued answer captures the request, so its owner, title, folder, filter and flags can be
  // checked afterwards.
  dialog_answers::Next_file_dialog([&](const File_request& r) {
    asked = r;
    return std::optional<std::string>("/other/place/song.kar");
  });
  EXPECT_EQ(Ask_midi_file(), "/other/place/song.kar");
  // The folder kept is the answer up to and including its last slash.
  EXPECT_EQ(settings::Get_midi_folder(), "/other/place/");
  EXPECT_EQ(asked.owner, main_);
  EXPECT_FALSE(asked.save);
  EXPECT_EQ(asked.title, "Opening MIDI file");
  EXPECT_EQ(asked.initial_folder, "/songs/");
  ASSERT_EQ(asked.filters.size(), 1u);
  EXPECT_EQ(asked.filters[0].description, "MIDI files (*.mid and *.kar)");
  EXPECT_EQ(asked.filters[0].patterns, "*.mid;*.kar");
  EXPECT_EQ(asked.filter_index, 1);
  // Opening requires the path and the file to exist; saving requires the path to exist and asks
  // before overwriting.
  EXPECT_EQ(asked.flags, OFN_PATHMUSTEXIST | OFN_FILEMUSTEXIST);

  // A name typed without extension comes back as typed.
  dialog_answers::Next_file_dialog([&](const File_request& r) {
    asked = r;
    return std::optional<std::string>("/rec/new/take");
  });
  EXPECT_EQ(Ask_wave_file(), "/rec/new/take");
  // Even with no extension, the folder is taken up to the last slash: "/rec/new/".
  EXPECT_EQ(settings::Get_save_folder(), "/rec/new/");
  EXPECT_TRUE(asked.save);
  EXPECT_EQ(asked.title, "Saving WAVE file");
  EXPECT_EQ(asked.initial_folder, "/rec/");
  ASSERT_EQ(asked.filters.size(), 1u);
  EXPECT_EQ(asked.filters[0].patterns, "*.wav");
  EXPECT_EQ(asked.flags, OFN_PATHMUSTEXIST | OFN_OVERWRITEPROMPT);

  // Cancelling stores nothing.
  dialog_answers::Next_file_dialog([](const File_request&) { return std::nullopt; });
  // With no answer, an empty name is returned and the folder stored before stays as it was.
  EXPECT_EQ(Ask_midi_file(), "");
  EXPECT_EQ(settings::Get_midi_folder(), "/other/place/");
}

// Before any recording the save dialog starts in the user's music folder, not in
// the program's working folder.
TEST_F(Dialogs_test, The_first_recording_is_offered_the_music_folder) {
  // HOME is saved so that it can be restored afterwards.
  const std::string old_home = std::getenv("HOME") != nullptr ? std::getenv("HOME") : "";
  ::setenv("HOME", Path("home").c_str(), 1);
  ::setenv("XDG_CONFIG_HOME", Path("desktop").c_str(), 1);
  std::filesystem::create_directories(Path("home/Songs"));
  std::filesystem::create_directories(Path("desktop"));
  // The music folder is given in user-dirs.dirs under XDG_CONFIG_HOME as $HOME/Songs, so it
  // resolves inside the temporary folder.
  Write_file("desktop/user-dirs.dirs", "XDG_MUSIC_DIR=\"$HOME/Songs\"\n");
  File_request asked{};
  dialog_answers::Next_file_dialog([&](const File_request& r) {
    asked = r;
    return std::nullopt;
  });
  EXPECT_EQ(Ask_wave_file(), "");
  // The folder offered ends with a slash, like the stored folders.
  EXPECT_EQ(asked.initial_folder, Path("home/Songs") + "/");
  ::setenv("HOME", old_home.c_str(), 1);
  ::unsetenv("XDG_CONFIG_HOME");
}

}  // namespace
}  // namespace lirko::dialogs

#include "dialogs/dialogs.hpp"

#include <QApplication>
#include <QPushButton>
#include <QTimer>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <string>
#include <vector>

#include "dialogs/settings.hpp"
#include "platform/system/dialog_template.hpp"
#include "platform/ui/dialogs.hpp"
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

const song::Candidate melody{3, " 1: Melody", "Flute", " 87 %"};
const song::Candidate bass{5, " 2: Electric Bass (finger)", "Electric Bass (finger)", " 0 %"};

Dialog_model Model_of(std::span<const song::Candidate> candidates) {
  return dialogs::Model_of(*Track_selection_template(candidates));
}

TEST(Track_selection_template, Rows_size_with_the_longest_label_and_instrument) {
  const song::Candidate rows[] = {melody, bass};
  const Dialog_model model = Model_of(rows);
  // L1 = 26 (" 2: Electric Bass (finger)"), L2 = 22, m = 48.
  EXPECT_EQ(model.title, u"Melody track selection");
  EXPECT_EQ(model.cx, 4 * 48 + 130);
  EXPECT_EQ(model.cy, 20 * 2 + 66);
  const std::vector<Item> expected = {
      {ATOM_BUTTON, (4 * 48 + 59) / 2, 86, 71, 16, 2, u"Cancel"},
      {ATOM_STATIC, 12, 17, 104, 12, 0, u"TRACKS"},
      {ATOM_STATIC, 121, 17, 88, 12, 0, u"INSTRUMENTS"},
      {ATOM_STATIC, 12, 37, 104, 12, 2002, u" 1: Melody"},
      {ATOM_STATIC, 121, 37, 88, 12, 2002, u"Flute"},
      {ATOM_STATIC, 214, 37, 30, 12, 2002, u" 87 %"},
      {ATOM_BUTTON, 249, 35, 70, 16, 1003, u"Select"},
      {ATOM_STATIC, 12, 57, 104, 12, 2003, u" 2: Electric Bass (finger)"},
      {ATOM_STATIC, 121, 57, 88, 12, 2003, u"Electric Bass (finger)"},
      {ATOM_STATIC, 214, 57, 30, 12, 2003, u" 0 %"},
      {ATOM_BUTTON, 249, 55, 70, 16, 1005, u"Select"},
  };
  EXPECT_EQ(Items_of(model), expected);
  EXPECT_EQ(model.items[0].style & 0x0F, BS_DEFPUSHBUTTON);  // Cancel is the default button
}

TEST(Track_selection_template, Without_candidates_the_box_keeps_its_least_size) {
  const Dialog_model model = Model_of({});
  EXPECT_EQ(model.cx, 198);
  EXPECT_EQ(model.cy, 66);
  ASSERT_EQ(model.items.size(), 3u);
  EXPECT_EQ(model.items[0].x, 63);
  EXPECT_EQ(model.items[0].y, 46);
}

TEST(Track_selection_template, A_track_name_is_shown_and_measured_up_to_a_nul) {
  const song::Candidate rows[] = {{3, std::string(" 1: Mel\0ody and a long tail", 27), "Flute", " 87 %"}};
  const Dialog_model model = Model_of(rows);
  ASSERT_EQ(model.items.size(), 7u);
  EXPECT_EQ(model.items[3].text, u" 1: Mel");
  EXPECT_EQ(model.items[3].cx, 4 * 7);  // L1 = 7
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
    dialog_answers::Next_dialog([&](HWND box) {
      GetWindowRect(box, &placed);
      c.user(box);
    });
    EXPECT_EQ(Select(rows), c.result);
    EXPECT_EQ(placed.left + placed.right, 100 + 800);  // centred on the main window
    EXPECT_EQ(placed.top + placed.bottom, 40 + 540);
  }
  log::Close();
  EXPECT_THAT(Read_file("log.txt"), Not(HasSubstr("DialogBoxIndirect")));
}

TEST_F(Dialogs_test, Forty_single_voice_tracks_fit_in_the_box_and_the_last_can_be_chosen) {
  std::vector<song::Candidate> rows;
  for (std::int32_t k = 1; k <= 40; ++k) {
    rows.push_back({k + 1, log::Image(k) + ": " + std::string(25, 'T'), "Electric Bass (finger)", " 0 %"});
  }
  const Dialog_model model = Model_of(rows);
  EXPECT_EQ(model.items.size(), 3u + 4 * 40);
  EXPECT_EQ(model.cy, 20 * 40 + 66);
  dialog_answers::Next_dialog([](HWND box) { dialog_input::Click(GetDlgItem(box, 1041)); });
  EXPECT_EQ(Select(rows), 41);
}

class Dialogs_under_qt : public Dialogs_test {
 protected:
  void SetUp() override {
    Dialogs_test::SetUp();
    testing::Install_qt_host();
    ShowWindow(main_, SW_SHOW);
  }
  void TearDown() override {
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
  QObject::connect(&user, &QTimer::timeout, [&] {
    QWidget* box = QApplication::activeModalWidget();
    if (box == nullptr) return;
    user.stop();
    QWidget* main_widget = qt_host::Widget_of(main_);
    main_centre = main_widget->mapToGlobal(main_widget->rect().center());
    box_centre = box->geometry().center();
    const auto found = box->findChildren<QPushButton*>();
    for (QPushButton* button : found) buttons << button->text();
    found.value(2)->click();  // Cancel, then one Select a row: track 5's
  });
  user.start(5);
  EXPECT_EQ(Select(rows), 5);
  EXPECT_EQ(buttons, (QStringList{"Cancel", "Select", "Select"}));
  EXPECT_NEAR(box_centre.x(), main_centre.x(), 1);
  EXPECT_NEAR(box_centre.y(), main_centre.y(), 1);
}

TEST_F(Dialogs_test, A_track_selection_that_cannot_be_created_is_logged_and_answers_minus_one) {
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
  dialog_answers::Next_file_dialog([&](const File_request& r) {
    asked = r;
    return std::optional<std::string>("/other/place/song.kar");
  });
  EXPECT_EQ(Ask_midi_file(), "/other/place/song.kar");
  EXPECT_EQ(settings::Get_midi_folder(), "/other/place/");
  EXPECT_EQ(asked.owner, main_);
  EXPECT_FALSE(asked.save);
  EXPECT_EQ(asked.title, "Opening MIDI file");
  EXPECT_EQ(asked.initial_folder, "/songs/");
  ASSERT_EQ(asked.filters.size(), 1u);
  EXPECT_EQ(asked.filters[0].description, "MIDI files (*.mid and *.kar)");
  EXPECT_EQ(asked.filters[0].patterns, "*.mid;*.kar");
  EXPECT_EQ(asked.filter_index, 1);
  EXPECT_EQ(asked.flags, OFN_PATHMUSTEXIST | OFN_FILEMUSTEXIST);

  // A name typed without extension comes back as typed.
  dialog_answers::Next_file_dialog([&](const File_request& r) {
    asked = r;
    return std::optional<std::string>("/rec/new/take");
  });
  EXPECT_EQ(Ask_wave_file(), "/rec/new/take");
  EXPECT_EQ(settings::Get_save_folder(), "/rec/new/");
  EXPECT_TRUE(asked.save);
  EXPECT_EQ(asked.title, "Saving WAVE file");
  EXPECT_EQ(asked.initial_folder, "/rec/");
  ASSERT_EQ(asked.filters.size(), 1u);
  EXPECT_EQ(asked.filters[0].patterns, "*.wav");
  EXPECT_EQ(asked.flags, OFN_PATHMUSTEXIST | OFN_OVERWRITEPROMPT);

  // Cancelling stores nothing.
  dialog_answers::Next_file_dialog([](const File_request&) { return std::nullopt; });
  EXPECT_EQ(Ask_midi_file(), "");
  EXPECT_EQ(settings::Get_midi_folder(), "/other/place/");
}

// Before any recording the save dialog starts in the user's music folder, not in
// the program's working folder.
TEST_F(Dialogs_test, The_first_recording_is_offered_the_music_folder) {
  const std::string old_home = std::getenv("HOME") != nullptr ? std::getenv("HOME") : "";
  ::setenv("HOME", Path("home").c_str(), 1);
  ::setenv("XDG_CONFIG_HOME", Path("desktop").c_str(), 1);
  std::filesystem::create_directories(Path("home/Songs"));
  std::filesystem::create_directories(Path("desktop"));
  Write_file("desktop/user-dirs.dirs", "XDG_MUSIC_DIR=\"$HOME/Songs\"\n");
  File_request asked{};
  dialog_answers::Next_file_dialog([&](const File_request& r) {
    asked = r;
    return std::nullopt;
  });
  EXPECT_EQ(Ask_wave_file(), "");
  EXPECT_EQ(asked.initial_folder, Path("home/Songs") + "/");
  ::setenv("HOME", old_home.c_str(), 1);
  ::unsetenv("XDG_CONFIG_HOME");
}

}  // namespace
}  // namespace lirko::dialogs

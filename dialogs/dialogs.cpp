#include "dialogs/dialogs.hpp"

#include <algorithm>
#include <array>
#include <functional>
#include <string_view>

#include "dialogs/dialogs_internal.hpp"
#include "dialogs/settings.hpp"
#include "platform/base/files.hpp"
#include "platform/base/message_box.hpp"
#include "platform/system/process.hpp"
#include "platform/system/shell.hpp"
#include "platform/ui/dialogs.hpp"
#include "platform/ui/windows.hpp"
#include "support/common_types.hpp"
#include "support/log.hpp"
#include "support/error_report.hpp"

namespace lirko::dialogs {

using namespace platform;
using dialog_templates::Item_class;

namespace internal {

void Centre(HWND dialog) {
  RECT m;
  RECT d;
  if (!GetWindowRect(error_report::Main_window(), &m) || !GetWindowRect(dialog, &d)) return;
  SetWindowPos(dialog, HWND_TOP, (m.left + m.right - (d.right - d.left)) / 2,
               (m.top + m.bottom - (d.bottom - d.top)) / 2, 0, 0, SWP_NOSIZE);
}

INT_PTR Run_template(const dialog_templates::Template& dialog, DLGPROC procedure,
                     std::string_view function_name) {
  SetLastError(ERROR_SUCCESS);
  const INT_PTR result = DialogBoxIndirectParamA(nullptr, dialog.buffer.data(),
                                                 static_cast<std::size_t>(dialog.length),
                                                 error_report::Main_window(), procedure, 0);
  if (result == -1 && GetLastError() != ERROR_SUCCESS) {
    error_report::Log_windows_error("Dialog_pkg." + std::string(function_name) + ": DialogBoxIndirect");
  }
  return result;
}

void Add(dialog_templates::Template& dialog, std::int64_t x, std::int64_t y, std::int64_t cx, std::int64_t cy,
         std::int64_t id, std::string_view text, Item_class kind) {
  using checked::To_int16;
  dialog_templates::Add_item(dialog, To_int16(x), To_int16(y), To_int16(cx), To_int16(cy), To_int16(id), text,
                             kind);
}

INT_PTR Fatal_in_procedure(bool program_ends) {
  error_report::Log_exception();
  if (program_ends) log::Close();
  error_report::Fatal_error_box();
  if (!program_ends) return FALSE;
  PostQuitMessage(0);
  return TRUE;
}

namespace {
LRESULT To_list(HWND dialog, int id, UINT message, WPARAM wparam = 0, LPARAM lparam = 0) {
  return SendMessageA(GetDlgItem(dialog, id), message, wparam, lparam);
}
}  // namespace

void Add_entry(HWND dialog, int id, std::string_view text) {
  const std::string entry(text);
  To_list(dialog, id, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(entry.c_str()));
}

void Select_entry(HWND dialog, int id, int index) {
  To_list(dialog, id, CB_SETCURSEL, static_cast<WPARAM>(index));
}

int Selection(HWND dialog, int id) { return static_cast<int>(To_list(dialog, id, CB_GETCURSEL)); }

std::string Selected_text(HWND dialog, int id) {
  const int index = Selection(dialog, id);
  if (index < 0) return std::string();
  const auto length = To_list(dialog, id, CB_GETLBTEXTLEN, static_cast<WPARAM>(index));
  if (length < 0) return std::string();
  std::string text(static_cast<std::size_t>(length) + 1, '\0');
  To_list(dialog, id, CB_GETLBTEXT, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(text.data()));
  text.resize(static_cast<std::size_t>(length));
  return text;
}

void Empty_list(HWND dialog, int id) { To_list(dialog, id, CB_RESETCONTENT); }

void Enable(HWND dialog, int id, bool enabled) { EnableWindow(GetDlgItem(dialog, id), enabled); }

bool Is_selection_change(WPARAM wparam, int id) {
  return LOWORD(wparam) == id && HIWORD(wparam) == CBN_SELCHANGE;
}

}  // namespace internal

namespace {

using internal::Add;

constexpr std::int32_t min_label_length = 6;        // "TRACKS"
constexpr std::int32_t min_instrument_length = 11;  // "INSTRUMENTS"
constexpr int select_base_id = 1000;
constexpr int last_select_id = 2000;

// A row's text as the box shows it: up to a NUL a track name may hold.
std::string_view Shown(const std::string& text) { return std::string_view(text).substr(0, text.find('\0')); }

std::int32_t Longest(std::span<const song::Candidate> candidates, std::string song::Candidate::*text,
                     std::int32_t at_least) {
  std::int32_t longest = at_least;
  for (const auto& c : candidates) {
    longest = std::max(longest, static_cast<std::int32_t>(Shown(c.*text).size()));
  }
  return longest;
}

// The bytes the rows take beyond the usual buffer at most.
std::int32_t Rows_size(std::span<const song::Candidate> candidates) {
  std::int64_t size = 0;
  for (const auto& c : candidates) {
    size += dialog_templates::Item_size(Shown(c.label)) + dialog_templates::Item_size(Shown(c.instrument)) +
            dialog_templates::Item_size(c.score) + dialog_templates::Item_size("Select");
  }
  return checked::To_int32(size);
}

INT_PTR Track_proc(HWND dialog, UINT message, WPARAM wparam, LPARAM) {
  if (message == WM_INITDIALOG) {
    internal::Centre(dialog);
    return FALSE;
  }
  if (message != WM_COMMAND) return FALSE;
  const int id = LOWORD(wparam);
  if (id == IDCANCEL) {
    EndDialog(dialog, -1);
    return TRUE;
  }
  if (id >= select_base_id && id <= last_select_id) {
    EndDialog(dialog, id - select_base_id);
    return TRUE;
  }
  return FALSE;
}

constexpr int LAUNCH_BUTTON_ID = 600;
constexpr int HIDE_BUTTON_ID = 601;

INT_PTR Volume_control_proc(HWND dialog, UINT message, WPARAM wparam, LPARAM) {
  if (message == WM_INITDIALOG) {
    internal::Centre(dialog);
    return FALSE;
  }
  if (message != WM_COMMAND) return FALSE;
  const int id = LOWORD(wparam);
  if (id == LAUNCH_BUTTON_ID) {
    // "sndvol32.exe" is the desktop's volume control; none installed is told.
    const bool started = ShellExecuteA(nullptr, "open", "sndvol32.exe", nullptr, nullptr, SW_SHOWNORMAL) > 32;
    EndDialog(dialog, 1);
    if (!started) {
      error_report::Info_box("Microphone volume control",
                             "No volume control program was found on this computer." +
                                 std::string(error_report::line_break) +
                                 "Set the microphone's level in the desktop's sound settings, or install "
                                 "pavucontrol.");
    }
    return TRUE;
  }
  if (id == HIDE_BUTTON_ID) {
    settings::Hide_volume_notice();
    EndDialog(dialog, 1);
    return TRUE;
  }
  if (id == IDOK) {
    EndDialog(dialog, 1);
    return TRUE;
  }
  return FALSE;
}

// The file's folder: the name up to and with its last separator, "" without one.
std::string Folder_of(const std::string& name) {
  const std::size_t slash = name.rfind('/');
  return slash == std::string::npos ? std::string() : name.substr(0, slash + 1);
}

struct File_dialog {
  std::string_view filter;  // pairs with their NULs, the closing NUL included
  const char* title;
  DWORD flags;
  BOOL (*ask)(OPENFILENAMEA*);
  std::string (*get_folder)();
  void (*set_folder)(std::string_view);
};

std::string Ask_file(const File_dialog& kind) {
  std::array<char, 1024> file{};
  const std::string filter(kind.filter);
  const std::string initial_folder = kind.get_folder();
  OPENFILENAMEA request{};
  request.lStructSize = 76;
  request.hwndOwner = error_report::Main_window();
  request.lpstrFilter = filter.c_str();
  request.nFilterIndex = 1;
  request.lpstrFile = file.data();
  request.nMaxFile = file.size();
  request.lpstrInitialDir = initial_folder.c_str();
  request.lpstrTitle = kind.title;
  request.Flags = kind.flags;
  if (!kind.ask(&request)) return std::string();
  const std::string name(file.data());
  kind.set_folder(Folder_of(name));
  return name;
}

// Where recordings go: the folder of the last one, or at first the user's music
// folder (not the program's hidden working folder).
std::string Save_folder() {
  const std::string last = settings::Get_save_folder();
  return last.empty() ? Music_folder() : last;
}

// Literals keep their NULs: the string_view spans the whole array.
constexpr char midi_filter[] = "MIDI files (*.mid and *.kar)\0*.mid;*.kar\0";
constexpr char wave_filter[] = "WAVE files (*.wav)\0*.wav\0";

}  // namespace

dialog_templates::Template_access Track_selection_template(std::span<const song::Candidate> candidates) {
  const auto n = static_cast<std::int64_t>(candidates.size());
  const std::int64_t l1 = Longest(candidates, &song::Candidate::label, min_label_length);
  const std::int64_t l2 = Longest(candidates, &song::Candidate::instrument, min_instrument_length);
  const std::int64_t m = l1 + l2;
  const std::int64_t text_width = checked::To_int16(4 * m);  // must fit in 16 bits
  auto dialog = dialog_templates::New_template(checked::To_int16(text_width + 130),
                                               checked::To_int16(20 * n + 66), "Melody track selection",
                                               Rows_size(candidates));
  dialog_templates::Template& t = *dialog;
  Add(t, (text_width + 59) / 2, 20 * n + 46, 71, 16, IDCANCEL, "Cancel", Item_class::BUTTON);
  Add(t, 12, 17, 4 * l1, 12, 0, "TRACKS", Item_class::STATIC);
  Add(t, 4 * l1 + 17, 17, 4 * l2, 12, 0, "INSTRUMENTS", Item_class::STATIC);
  std::int64_t k = 0;
  for (const auto& c : candidates) {
    ++k;
    const std::int64_t r = 20 * k + 17;
    Add(t, 12, r, 4 * l1, 12, 2001 + k, Shown(c.label), Item_class::STATIC);
    Add(t, 4 * l1 + 17, r, 4 * l2, 12, 2001 + k, Shown(c.instrument), Item_class::STATIC);
    Add(t, text_width + 22, r, 30, 12, 2001 + k, c.score, Item_class::STATIC);
    Add(t, text_width + 57, r - 2, 70, 16, select_base_id + c.track_number, "Select", Item_class::BUTTON);
  }
  return dialog;
}

dialog_templates::Template_access Volume_control_template() {
  auto dialog = dialog_templates::New_template(230, 140, "Microphone volume control");
  dialog_templates::Template& t = *dialog;
  Add(t, 90, 120, 45, 16, IDOK, "OK", Item_class::BUTTON);
  Add(t, 12, 5, 200, 75, 200,
      "The software was not able to automaticaly identify a control for the microphone volume."
      "\n\r\n\rHowever it is possible that this control could be done by the application "
      "\"Volume Control\" which is part of the desktop."
      "\n\r\n\rIf you want to launch this application just click on the button below:",
      Item_class::STATIC);
  Add(t, 40, 80, 150, 16, LAUNCH_BUTTON_ID, "Launch \"Volume Control\"", Item_class::BUTTON);
  Add(t, 142, 120, 80, 16, HIDE_BUTTON_ID, "Do not show this again", Item_class::BUTTON);
  return dialog;
}

void Offer_volume_control() {
  const dialog_templates::Template_access dialog = Volume_control_template();
  internal::Run_template(*dialog, internal::Guarded<Volume_control_proc, false>, "Launch_sndvol");
}

std::int32_t Select_track(const midi_file::Song&, const midi_file::Track*,
                          std::span<const song::Candidate> candidates) {
  const dialog_templates::Template_access dialog = Track_selection_template(candidates);
  return static_cast<std::int32_t>(internal::Run_template(*dialog, Track_proc, "Select_track"));
}

std::string Ask_midi_file() {
  return Ask_file(File_dialog{{midi_filter, sizeof midi_filter},
                              "Opening MIDI file",
                              OFN_PATHMUSTEXIST | OFN_FILEMUSTEXIST,
                              GetOpenFileNameA,
                              settings::Get_midi_folder,
                              settings::Set_midi_folder});
}

std::string Ask_wave_file() {
  return Ask_file(File_dialog{{wave_filter, sizeof wave_filter},
                              "Saving WAVE file",
                              OFN_PATHMUSTEXIST | OFN_OVERWRITEPROMPT,
                              GetSaveFileNameA,
                              Save_folder,
                              settings::Set_save_folder});
}

}  // namespace lirko::dialogs

/*
 * Builds the melody-track selection box as an in-memory template sized from the candidates' text,
 * runs it modally over the main window and turns the pressed button into a track number. It also
 * wraps the system open and save file dialogs: each starts in a folder read through registre_pkg
 * and stores back the folder of the chosen file. Track_proc ends the box with -1 on Cancel or with
 * the id less select_base_id for a Select button, so those buttons must carry select_base_id plus
 * their track number.
 */
#include "dialogs/dialog_pkg.hpp"

#include <algorithm>
#include <array>
#include <functional>
#include <string_view>

#include "dialogs/registre_pkg.hpp"
#include "platform/ui/dialogs.hpp"
#include "platform/base/files.hpp"
#include "platform/base/message_box.hpp"
#include "platform/ui/windows.hpp"
#include "support/common_types.hpp"
#include "support/utils_pkg.hpp"

namespace lirko::dialog_pkg {
namespace {

using namespace platform;
using template_pkg::Item_class;

// Column widths never drop below the header texts' lengths, even when every candidate's text is
// shorter.
constexpr std::int32_t min_label_length = 6;        // "TRACKS"
constexpr std::int32_t min_instrument_length = 11;  // "INSTRUMENTS"
// Track_proc accepts ids from 1000 to 2000, so only track numbers 0 to 1000 map back from a Select
// button.
constexpr int select_base_id = 1000;
constexpr int last_select_id = 2000;

// Moves the box to the middle of the main window, keeping its size, on top.
void Centre(HWND dialog) {
  RECT m;
  RECT d;
  // When either rectangle cannot be read, the box stays where the system placed it.
  if (!GetWindowRect(utils_pkg::Main_window(), &m) || !GetWindowRect(dialog, &d)) return;
  // For example, a main window from x 0 to 800 and a box 200 wide put the box's left edge at 300;
  // SWP_NOSIZE makes the zero size ignored.
  SetWindowPos(dialog, HWND_TOP, (m.left + m.right - (d.right - d.left)) / 2,
               (m.top + m.bottom - (d.bottom - d.top)) / 2, 0, 0, SWP_NOSIZE);
}

// Runs a template box over the main window; logs when it could not be created.
INT_PTR Run_template(const template_pkg::Template& dialog, DLGPROC procedure,
                     std::string_view function_name) {
  // Cancel also ends the box with -1, so only a last error set by the call itself marks a creation
  // failure worth logging.
  SetLastError(ERROR_SUCCESS);
  const INT_PTR result = DialogBoxIndirectParamA(nullptr, dialog.buffer.data(),
                                                 static_cast<std::size_t>(dialog.length),
                                                 utils_pkg::Main_window(), procedure, 0);
  if (result == -1 && GetLastError() != ERROR_SUCCESS) {
    utils_pkg::Log_windows_error("Dialog_pkg." + std::string(function_name) +
                                 ": DialogBoxIndirect");
  }
  return result;
}

// Coordinates go through checked::To_int16 rather than a plain cast, so an oversized box reaches
// its range check instead of wrapping.
std::int16_t I16(std::int64_t value) { return checked::To_int16(value); }

// Length in bytes of the longest chosen member across the candidates, never below at_least; an
// empty span gives at_least.
std::int32_t Longest(std::span<const midi_pkg::Candidate> candidates,
                     std::string midi_pkg::Candidate::*text, std::int32_t at_least) {
  std::int32_t longest = at_least;
  for (const auto& c : candidates) {
    longest = std::max(longest, static_cast<std::int32_t>((c.*text).size()));
  }
  return longest;
}

INT_PTR Track_proc(HWND dialog, UINT message, WPARAM wparam, LPARAM) {
  if (message == WM_INITDIALOG) {
    Centre(dialog);
    return FALSE;
  }
  if (message != WM_COMMAND) return FALSE;
  const int id = LOWORD(wparam);
  if (id == IDCANCEL) {
    EndDialog(dialog, -1);
    return TRUE;
  }
  // A Select button's result is the track number: id 1007 ends the box with 7.
  if (id >= select_base_id && id <= last_select_id) {
    EndDialog(dialog, id - select_base_id);
    return TRUE;
  }
  return FALSE;
}

// The file's folder: the name up to and with its last separator, "" without one.
std::string Folder_of(const std::string& name) {
  const std::size_t slash = name.rfind('/');
  return slash == std::string::npos ? std::string() : name.substr(0, slash + 1);
}

// One kind of file dialog: the system call that asks, and the getter and setter of the folder it
// starts in and remembers.
struct File_dialog {
  std::string_view filter;  // pairs with their NULs, the closing NUL included
  const char* title;
  DWORD flags;
  BOOL (*ask)(OPENFILENAMEA*);
  std::string (*get_folder)();
  void (*set_folder)(std::string_view);
};

std::string Ask_file(const File_dialog& kind) {
  // Zero-filled so the dialog opens with no file name; nMaxFile bounds the name it writes back.
  std::array<char, 1024> file{};
  // The copy keeps the embedded NULs, and c_str adds one more, so the list ends with a double NUL.
  const std::string filter(kind.filter);
  const std::string initial_folder = kind.get_folder();
  OPENFILENAMEA request{};
  request.lStructSize = 76;
  request.hwndOwner = utils_pkg::Main_window();
  request.lpstrFilter = filter.c_str();
  request.nFilterIndex = 1;
  request.lpstrFile = file.data();
  request.nMaxFile = file.size();
  request.lpstrInitialDir = initial_folder.c_str();
  request.lpstrTitle = kind.title;
  request.Flags = kind.flags;
  // On cancel or failure the stored folder is left as it was.
  if (!kind.ask(&request)) return std::string();
  const std::string name(file.data());
  // For example, "/home/u/song.kar" stores "/home/u/"; a name without '/' stores "".
  kind.set_folder(Folder_of(name));
  return name;
}

// Literals keep their NULs: the string_view spans the whole array.
constexpr char midi_filter[] = "MIDI files (*.mid and *.kar)\0*.mid;*.kar\0";
constexpr char wave_filter[] = "WAVE files (*.wav)\0*.wav\0";

}  // namespace

// With two candidates at the minimal widths, l1 = 6 and l2 = 11 give m = 17 and four_m = 68, so
// the box is 198 by 106 units with Cancel at (63, 86).
template_pkg::Template_access Track_selection_template(
    std::span<const midi_pkg::Candidate> candidates) {
  const auto n = static_cast<std::int64_t>(candidates.size());
  const std::int64_t l1 = Longest(candidates, &midi_pkg::Candidate::label, min_label_length);
  const std::int64_t l2 =
      Longest(candidates, &midi_pkg::Candidate::instrument, min_instrument_length);
  const std::int64_t m = l1 + l2;
  const std::int64_t four_m = I16(4 * m);  // must fit in 16 bits
  auto dialog =
      template_pkg::New_template(I16(four_m + 130), I16(20 * n + 66), "Melody track selection");
  auto add = [&](std::int64_t x, std::int64_t y, std::int64_t cx, std::int64_t cy, std::int64_t id,
                 std::string_view text, Item_class item_class) {
    template_pkg::Add_item(*dialog, I16(x), I16(y), I16(cx), I16(cy), I16(id), text, item_class);
  };
  // Its left edge (four_m + 59) / 2 plus half its width of 71 gives (four_m + 130) / 2, the middle
  // of the box.
  add((four_m + 59) / 2, 20 * n + 46, 71, 16, IDCANCEL, "Cancel", Item_class::BUTTON);
  add(12, 17, 4 * l1, 12, 0, "TRACKS", Item_class::STATIC);
  add(4 * l1 + 17, 17, 4 * l2, 12, 0, "INSTRUMENTS", Item_class::STATIC);
  std::int64_t k = 0;
  for (const auto& c : candidates) {
    ++k;
    // Row k's top is at 20k + 17, so the first row (37) sits under the headers at 17.
    const std::int64_t r = 20 * k + 17;
    add(12, r, 4 * l1, 12, 2001 + k, c.label, Item_class::STATIC);
    add(4 * l1 + 17, r, 4 * l2, 12, 2001 + k, c.instrument, Item_class::STATIC);
    add(four_m + 22, r, 30, 12, 2001 + k, c.score, Item_class::STATIC);
    // The button is 16 high and starts 2 units higher, centred on the 12-high text of its row.
    add(four_m + 57, r - 2, 70, 16, select_base_id + c.track_number, "Select", Item_class::BUTTON);
  }
  return dialog;
}

std::int32_t Select_track(const midifile_pkg::Song&, const midifile_pkg::Track*,
                          std::span<const midi_pkg::Candidate> candidates) {
  const template_pkg::Template_access dialog = Track_selection_template(candidates);
  return static_cast<std::int32_t>(Run_template(*dialog, Track_proc, "Select_track"));
}

std::string Ask_midi_file() {
  return Ask_file(File_dialog{{midi_filter, sizeof midi_filter},
                              "Opening MIDI file",
                              OFN_PATHMUSTEXIST | OFN_FILEMUSTEXIST,
                              GetOpenFileNameA,
                              registre_pkg::Get_MidiDir,
                              registre_pkg::Set_MidiDir});
}

// Unlike the open dialog, the file need not exist, and an existing one prompts before overwriting.
std::string Ask_wave_file() {
  return Ask_file(File_dialog{{wave_filter, sizeof wave_filter},
                              "Saving WAVE file",
                              OFN_PATHMUSTEXIST | OFN_OVERWRITEPROMPT,
                              GetSaveFileNameA,
                              registre_pkg::Get_SaveDir,
                              registre_pkg::Set_SaveDir});
}

}  // namespace lirko::dialog_pkg

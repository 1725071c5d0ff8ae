// What the dialogs of dialogs share: the common frame that runs a template
// box, the centring, the boundary handler of the procedures and the combo-box
// calls. Main thread only.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "dialogs/dialog_templates.hpp"
#include "platform/ui/dialogs.hpp"

namespace lirko::dialogs::internal {

// Moves the box to the middle of the main window, keeping its size, on top.
void Centre(platform::HWND dialog);

// Runs a template box over the main window; logs when it could not be created
// ("Dialog_pkg.NAME: DialogBoxIndirect") and then gives -1.
platform::INT_PTR Run_template(const dialog_templates::Template& dialog, platform::DLGPROC procedure,
                               std::string_view function_name);

// Appends an item whose numbers must each fit in 16 bits (a failed range check otherwise).
void Add(dialog_templates::Template& dialog, std::int64_t x, std::int64_t y, std::int64_t cx, std::int64_t cy,
         std::int64_t id, std::string_view text, dialog_templates::Item_class kind);

// After an exception in a dialog procedure: logged, then the fatal box. When the
// program cannot go on, the log is closed first and a quit message is posted.
platform::INT_PTR Fatal_in_procedure(bool program_ends);

// A dialog procedure whose every exception ends in Fatal_in_procedure.
template <platform::INT_PTR (*Body)(platform::HWND, platform::UINT, platform::WPARAM, platform::LPARAM),
          bool program_ends>
platform::INT_PTR Guarded(platform::HWND dialog, platform::UINT message, platform::WPARAM wparam,
                          platform::LPARAM lparam) {
  try {
    return Body(dialog, message, wparam, lparam);
  } catch (...) {
    return Fatal_in_procedure(program_ends);
  }
}

// The combo box `id` of the box.
void Add_entry(platform::HWND dialog, int id, std::string_view text);
void Select_entry(platform::HWND dialog, int id, int index);
// The selected entry's index, -1 for none.
int Selection(platform::HWND dialog, int id);
// The selected entry's text, "" for none.
std::string Selected_text(platform::HWND dialog, int id);
void Empty_list(platform::HWND dialog, int id);
void Enable(platform::HWND dialog, int id, bool enabled);

// A selection change in the combo box `id` (WM_COMMAND with CBN_SELCHANGE).
bool Is_selection_change(platform::WPARAM wparam, int id);

}  // namespace lirko::dialogs::internal

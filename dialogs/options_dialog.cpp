// The options dialog: automatic volume, the melody's own instrument or another
// one, the skin for the next start, the pitch analysis and the octave numbering.
#include <string>

#include "dialogs/dialogs.hpp"
#include "dialogs/dialogs_internal.hpp"
#include "dialogs/settings.hpp"
#include "platform/base/message_box.hpp"
#include "platform/ui/windows.hpp"
#include "skin/skin_file.hpp"
#include "song/instruments.hpp"
#include "song/player.hpp"
#include "support/common_types.hpp"
#include "support/note_names.hpp"
#include "voice/pitch_analysis.hpp"

namespace lirko::dialogs {
namespace {

using namespace platform;
using namespace internal;
using dialog_templates::Item_class;

// The ids of the box's combo boxes, used both in Options_template and in the procedure.
constexpr int volume_list = 300;
constexpr int change_list = 301;
constexpr int instrument_list = 302;
constexpr int family_list = 303;
constexpr int skin_list = 304;
constexpr int analysis_list = 305;
constexpr int numbering_list = 306;

// Sixteen families of eight make the instrument number family_size * family + index.
constexpr int families = 16;
constexpr int family_size = 8;

// Shared between Options, Initialise and Confirm. Options resets it for each box, and Confirm
// leaves the user's choices in it.
struct Session {
  std::int32_t skin_count = 0;
  std::int32_t current_index = 1;  // the skin in use, from 1
  std::string new_skin;
  pitch_analysis::Method method = pitch_analysis::Method::precise;
  note_names::Numbering numbering = note_names::Numbering::program;
};
Session session;

void Fill_no_yes(HWND dialog, int id, bool yes) {
  Add_entry(dialog, id, "No");
  Add_entry(dialog, id, "Yes");
  // Entry 0 is "No" and entry 1 is "Yes", which Confirm reads back as == 1.
  Select_entry(dialog, id, yes ? 1 : 0);
}

void Fill_instruments(HWND dialog, int family, int selected) {
  for (int i = 0; i < family_size; ++i) {
    // Example: family 3 lists instruments 24 to 31.
    Add_entry(dialog, instrument_list, instruments::Instrument_name(family_size * family + i));
  }
  Select_entry(dialog, instrument_list, selected);
}

void Enable_instruments(HWND dialog, bool enabled) {
  Enable(dialog, family_list, enabled);
  Enable(dialog, instrument_list, enabled);
}

void Fill_skins(HWND dialog) {
  // Stays 1, the first skin, when the stored skin is not in the list.
  session.current_index = 1;
  const std::string current = settings::Get_Skin();
  for (std::int32_t i = 1; i <= session.skin_count; ++i) {
    const std::string name = skin_file::Skin_name(i);
    Add_entry(dialog, skin_list, name);
    if (name == current) session.current_index = i;
  }
  // The list is zero-based and the skin numbers start at 1.
  Select_entry(dialog, skin_list, session.current_index - 1);
}

void Initialise(HWND dialog) {
  Centre(dialog);
  Fill_no_yes(dialog, volume_list, pitch_analysis::Automatic_volume());
  const bool replace = player::Melody_Instrument_Flag();
  Fill_no_yes(dialog, change_list, replace);
  const int program = player::Melody_Instrument();
  for (int f = 0; f < families; ++f) Add_entry(dialog, family_list, instruments::Family_name(f));
  // Example: instrument 26 selects family 3 and entry 2 in the list below.
  Select_entry(dialog, family_list, program / family_size);
  Fill_instruments(dialog, program / family_size, program % family_size);
  // Families and instruments stay disabled while the melody keeps its own instrument.
  if (!replace) Enable_instruments(dialog, false);
  Fill_skins(dialog);
  Add_entry(dialog, analysis_list, "Precise");
  Add_entry(dialog, analysis_list, "Classic");
  Select_entry(dialog, analysis_list, session.method == pitch_analysis::Method::classic ? 1 : 0);
  Add_entry(dialog, numbering_list, "A 440 Hz = A3");
  Add_entry(dialog, numbering_list, "Middle C = C4");
  Select_entry(dialog, numbering_list, session.numbering == note_names::Numbering::scientific ? 1 : 0);
}

void Confirm(HWND dialog) {
  pitch_analysis::Set_Automatic_volume(Selection(dialog, volume_list) == 1);
  // A missing selection (-1) fails these range checks, and Guarded then ends the program.
  const auto family = checked::In_range(Selection(dialog, family_list), 0, families - 1);
  const auto instrument = checked::In_range(Selection(dialog, instrument_list), 0, family_size - 1);
  player::Set_Melody_Instrument(Selection(dialog, change_list) == 1,
                                checked::To_uint8(family_size * family + instrument));
  session.method = Selection(dialog, analysis_list) == 1 ? pitch_analysis::Method::classic
                                                         : pitch_analysis::Method::precise;
  session.numbering = Selection(dialog, numbering_list) == 1 ? note_names::Numbering::scientific
                                                             : note_names::Numbering::program;
  const std::int32_t chosen = Selection(dialog, skin_list) + 1;
  // Whatever the skin, the options above are already applied. Result 0 makes Options report no new
  // skin.
  if (chosen == session.current_index) {
    EndDialog(dialog, 0);
    return;
  }
  session.new_skin = skin_file::Skin_name(chosen);
  EndDialog(dialog, 1);
}

INT_PTR Options_proc(HWND dialog, UINT message, WPARAM wparam, LPARAM) {
  if (message == WM_INITDIALOG) {
    Initialise(dialog);
    // TRUE lets the dialog manager set the first focus.
    return TRUE;
  }
  if (message != WM_COMMAND) return FALSE;
  if (Is_selection_change(wparam, change_list)) {
    Enable_instruments(dialog, Selection(dialog, change_list) == 1);
  } else if (Is_selection_change(wparam, family_list)) {
    Empty_list(dialog, instrument_list);
    // After a new family, its list is rebuilt with its first instrument selected.
    Fill_instruments(dialog, Selection(dialog, family_list), 0);
  } else if (LOWORD(wparam) == IDOK) {
    Confirm(dialog);
    return TRUE;
  } else if (LOWORD(wparam) == IDCANCEL) {
    EndDialog(dialog, 0);
    return TRUE;
  }
  return FALSE;
}

}  // namespace

dialog_templates::Template_access Options_template(std::int32_t skin_count) {
  auto dialog = dialog_templates::New_template(230, 190, "Options");
  dialog_templates::Template& t = *dialog;
  Add(t, 30, 165, 40, 16, IDOK, "OK", Item_class::BUTTON);
  Add(t, 120, 165, 40, 16, IDCANCEL, "Cancel", Item_class::BUTTON);
  Add(t, 12, 15, 80, 12, 200, "Automatic volume", Item_class::STATIC);
  Add(t, 100, 15, 40, 36, volume_list, "", Item_class::COMBO_BOX);
  Add(t, 12, 35, 80, 12, 201, "Change instrument", Item_class::STATIC);
  Add(t, 100, 35, 40, 36, change_list, "", Item_class::COMBO_BOX);
  Add(t, 52, 55, 80, 12, 202, "Instrument families", Item_class::STATIC);
  Add(t, 140, 55, 80, 288, family_list, "", Item_class::COMBO_BOX);
  Add(t, 52, 75, 80, 12, 203, "Melody instruments", Item_class::STATIC);
  Add(t, 140, 75, 80, 144, instrument_list, "", Item_class::COMBO_BOX);
  Add(t, 12, 95, 80, 12, 203, "Interface (skin)", Item_class::STATIC);
  // The skin list's height grows by 18 units a skin. Add raises a failed range check when it would
  // not fit in 16 bits.
  Add(t, 100, 95, 80, 18 * std::int64_t{skin_count}, skin_list, "", Item_class::COMBO_BOX);
  Add(t, 12, 115, 80, 12, 204, "Pitch analysis", Item_class::STATIC);
  Add(t, 100, 115, 60, 36, analysis_list, "", Item_class::COMBO_BOX);
  Add(t, 12, 135, 80, 12, 205, "Octave numbers", Item_class::STATIC);
  Add(t, 100, 135, 80, 36, numbering_list, "", Item_class::COMBO_BOX);
  return dialog;
}

bool Options(std::string& new_skin, pitch_analysis::Method& method, note_names::Numbering& numbering) {
  session = Session{skin_file::List_skins(settings::Get_install_folder()), 1, std::string(), method, numbering};
  const dialog_templates::Template_access dialog = Options_template(session.skin_count);
  // Guarded with program_ends true: an exception in the procedure posts a quit message.
  const INT_PTR result = Run_template(*dialog, Guarded<Options_proc, true>, "Options");
  // Written back on any result, because only Confirm changes the session's copies.
  method = session.method;  // only OK changes them
  numbering = session.numbering;
  // Result 1 comes only from OK with a different skin. Cancel, the same skin, or a box that could
  // not be created all give false.
  if (result != 1) return false;
  new_skin = session.new_skin;
  return true;
}

}  // namespace lirko::dialogs

/*
 * Builds the melody-track and microphone-volume boxes as in-memory templates, runs them through
 * the frame in internal, and asks for MIDI and WAVE files through the system's open and save
 * dialogs. Every template box goes through Run_template, and its procedure centres it on
 * WM_INITDIALOG. The internal combo-box helpers send messages to the control found by its id. At
 * WM_INITDIALOG the track box stores its rows' controls and places in the file-wide `scrolled`,
 * and later WM_VSCROLL messages move and show rows from that state. Each file dialog reads its
 * start folder from a getter and stores the chosen file's folder back through a setter.
 */
#include "dialogs/dialogs.hpp"

#include <algorithm>
#include <array>
#include <functional>
#include <string_view>
#include <vector>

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
  // Either rectangle failing leaves the box wherever the dialog manager put it.
  if (!GetWindowRect(error_report::Main_window(), &m) || !GetWindowRect(dialog, &d)) return;
  RECT screen{};
  SystemParametersInfoA(SPI_GETWORKAREA, 0, &screen, 0);
  // Still on the screen when the main window stands near its edge or is smaller than the box.
  const auto within = [](int at, int size, int low, int high) {
    return std::max(low, std::min(at, high - size));
  };
  const int width = d.right - d.left;
  const int height = d.bottom - d.top;
  // Each centre is (main window's near edge + far edge - box size) / 2. SWP_NOSIZE keeps the box's
  // size, so the zero width and height are ignored.
  SetWindowPos(dialog, HWND_TOP, within((m.left + m.right - width) / 2, width, screen.left, screen.right),
               within((m.top + m.bottom - height) / 2, height, screen.top, screen.bottom), 0, 0, SWP_NOSIZE);
}

INT_PTR Run_template(const dialog_templates::Template& dialog, DLGPROC procedure,
                     std::string_view function_name) {
  // Cleared first, so a -1 that a procedure passes to EndDialog (the track box's Cancel) is not
  // logged as a failure: only a -1 together with a last error counts as a box that could not be
  // created.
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
  // Each number goes through To_int16 before anything is written, so an out-of-range value raises
  // a failed range check and leaves the template as it was.
  dialog_templates::Add_item(dialog, To_int16(x), To_int16(y), To_int16(cx), To_int16(cy), To_int16(id), text,
                             kind);
}

INT_PTR Fatal_in_procedure(bool program_ends) {
  error_report::Log_exception();
  // The log is closed only when the program ends, and before the fatal box is shown.
  if (program_ends) log::Close();
  error_report::Fatal_error_box();
  // FALSE tells the dialog manager the message was not handled, and the box stays open. When the
  // program ends, a quit message is posted and TRUE is given.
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
  // Copied so that the control receives a NUL-terminated string, which a string_view does not
  // guarantee.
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
  // CB_GETLBTEXTLEN gives CB_ERR (negative) for an invalid index, and the check below turns that
  // into "".
  const auto length = To_list(dialog, id, CB_GETLBTEXTLEN, static_cast<WPARAM>(index));
  if (length < 0) return std::string();
  // One byte more for the terminating NUL that CB_GETLBTEXT writes. The resize below drops it.
  std::string text(static_cast<std::size_t>(length) + 1, '\0');
  To_list(dialog, id, CB_GETLBTEXT, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(text.data()));
  text.resize(static_cast<std::size_t>(length));
  return text;
}

void Empty_list(HWND dialog, int id) { To_list(dialog, id, CB_RESETCONTENT); }

void Enable(HWND dialog, int id, bool enabled) { EnableWindow(GetDlgItem(dialog, id), enabled); }

bool Is_selection_change(WPARAM wparam, int id) {
  // WM_COMMAND carries the control id in the low word and the notification code in the high word.
  return LOWORD(wparam) == id && HIWORD(wparam) == CBN_SELCHANGE;
}

}  // namespace internal

namespace {

using internal::Add;

// A Select button's id is select_base_id plus the track number, and Track_proc ends the box with
// id - select_base_id. Ids up to last_select_id therefore stand for track numbers 0 to 1000. The
// row texts' ids start at 2002, above that range.
constexpr int select_base_id = 1000;
constexpr int last_select_id = 2000;
constexpr int rows_scroll_id = 300;

// --- Melody track selection

// A row's text as the box shows it: up to a NUL a track name may hold.
std::string_view Shown(const std::string& text) { return std::string_view(text).substr(0, text.find('\0')); }

// The texts of a row, column by column; the button "Select" follows them.
constexpr std::array<std::string song::Candidate::*, 5> row_texts = {
    &song::Candidate::label, &song::Candidate::instrument, &song::Candidate::notes, &song::Candidate::range,
    &song::Candidate::score};
constexpr std::array<std::string_view, 4> headers = {"TRACKS", "INSTRUMENTS", "NOTES",
                                                     "RANGE"};  // none over the score
// Five texts and one button, so six controls a row, in template order.
constexpr std::size_t controls_a_row = row_texts.size() + 1;
constexpr std::int64_t column_gap = 5;
constexpr std::int64_t row_pitch = 20;
constexpr std::int64_t select_width = 70;
constexpr std::int64_t bar_width = 10;
// The desktop's title bar and frame, which a box's size does not count.
constexpr std::int64_t decorations = 24;

// Each column as wide as its widest text, the header's included (the score's at least 30).
std::array<std::int64_t, 5> Column_widths(std::span<const song::Candidate> candidates) {
  std::array<std::int64_t, 5> widths{};
  for (std::size_t i = 0; i < widths.size(); ++i) {
    // The score column has no header, so its width starts at 30.
    widths[i] = i < headers.size() ? Dialog_text_width(headers[i]) : 30;
    for (const auto& c : candidates) {
      widths[i] = std::max<std::int64_t>(widths[i], Dialog_text_width(Shown(c.*row_texts[i])));
    }
  }
  return widths;
}

// How many rows the box shows at once: all of them when the screen holds them.
std::int64_t Rows_shown(std::int64_t rows) {
  // Work area minus the frame and the 66 units the header row and Cancel take. Example: height 400
  // gives (400 - 24 - 66) / 20 = 15 rows. Then 30 candidates show 15, 3 show 3, and 0 show 0. When
  // the room is negative, 5 candidates still show 1.
  const std::int64_t room = (Work_area_dialog_height() - decorations - 66) / row_pitch;
  return std::clamp<std::int64_t>(room, std::min<std::int64_t>(rows, 1), rows);
}

// The bytes the rows take beyond the usual buffer at most.
std::int32_t Rows_size(std::span<const song::Candidate> candidates) {
  // Sized for the most the rows can add: the scroll bar with its empty text, each row's five shown
  // texts and its "Select" button. The sum goes through checked::To_int32.
  std::int64_t size = dialog_templates::Item_size("");  // the scroll bar
  for (const auto& c : candidates) {
    for (auto text : row_texts) size += dialog_templates::Item_size(Shown(c.*text));
    size += dialog_templates::Item_size("Select");
  }
  return checked::To_int32(size);
}

// The rows' controls and the places of the rows the box shows, taken when it opens.
struct Scrolled_rows {
  std::vector<std::array<HWND, controls_a_row>> rows;
  std::vector<std::array<RECT, controls_a_row>> places;
};
// Filled by Start_scrolling at each WM_INITDIALOG and read by Show_rows_from on each scroll.
Scrolled_rows scrolled;

RECT Client_rect_of(HWND control) {
  RECT r;
  // The control's window rectangle in screen coordinates. The top-left corner is moved into the
  // parent's client coordinates, and the size stays as it is.
  GetWindowRect(control, &r);
  POINT at{r.left, r.top};
  ScreenToClient(GetParent(control), &at);
  return RECT{at.x, at.y, at.x + r.right - r.left, at.y + r.bottom - r.top};
}

// The rows from `first` on take the places the box has; the others hide.
void Show_rows_from(std::size_t first) {
  for (std::size_t k = 0; k < scrolled.rows.size(); ++k) {
    // The test on k >= first comes first, so the unsigned k - first cannot wrap. Example: 30 rows,
    // 15 places and first = 10 show rows 10 to 24 in places 0 to 14.
    const bool shown = k >= first && k - first < scrolled.places.size();
    for (std::size_t i = 0; i < controls_a_row; ++i) {
      const HWND control = scrolled.rows[k][i];
      if (shown) {
        const RECT& place = scrolled.places[k - first][i];
        // Only shown rows are moved. Hidden rows keep their last position.
        SetWindowPos(control, HWND_TOP, place.left, place.top, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
      }
      ShowWindow(control, shown ? SW_SHOW : SW_HIDE);
    }
  }
}

// With more rows than places, the scroll bar (the last item) pages through them.
void Start_scrolling(HWND dialog) {
  const std::vector<HWND> controls = Dialog_controls(dialog);
  // Controls come in template order: Cancel, the four headers, six controls for each row, then the
  // scroll bar.
  const std::size_t first_row = 1 + headers.size();  // after Cancel and the headers
  // Reset before the bar test, so a box without a scroll bar keeps no rows from an earlier box.
  scrolled = Scrolled_rows{};
  const HWND bar = GetDlgItem(dialog, rows_scroll_id);
  if (bar == nullptr) return;
  // The -1 leaves out the scroll bar, which is added last and only when some rows are hidden.
  const std::size_t rows = (controls.size() - first_row - 1) / controls_a_row;
  for (std::size_t k = 0; k < rows; ++k) {
    std::array<HWND, controls_a_row> row{};
    std::array<RECT, controls_a_row> place{};
    for (std::size_t i = 0; i < controls_a_row; ++i) {
      row[i] = controls[first_row + k * controls_a_row + i];
      place[i] = Client_rect_of(row[i]);
    }
    scrolled.rows.push_back(row);
    // The template's places, not the screen asked again: the rows it could not
    // place wait on its last place.
    if (scrolled.places.empty() || place[0].top > scrolled.places.back()[0].top)
      scrolled.places.push_back(place);
  }
  const std::size_t shown = scrolled.places.size();
  // Range 0 to rows - 1 with a page of `shown`, so the position goes from 0 to rows - shown.
  // Example: 30 rows and 15 places give range 0..29 and positions 0..15.
  SCROLLINFO info{sizeof(SCROLLINFO), SIF_ALL, 0, static_cast<int>(rows) - 1, static_cast<UINT>(shown), 0, 0};
  SendMessageA(bar, SBM_SETSCROLLINFO, TRUE, reinterpret_cast<LPARAM>(&info));
  Show_rows_from(0);
}

void Follow_scroll_bar(HWND dialog) {
  SCROLLINFO info{sizeof(SCROLLINFO), SIF_POS, 0, 0, 0, 0, 0};
  SendMessageA(GetDlgItem(dialog, rows_scroll_id), SBM_GETSCROLLINFO, 0, reinterpret_cast<LPARAM>(&info));
  // A negative position is clamped to 0 before the cast to size_t.
  Show_rows_from(static_cast<std::size_t>(std::max(info.nPos, 0)));
}

INT_PTR Track_proc(HWND dialog, UINT message, WPARAM wparam, LPARAM) {
  if (message == WM_INITDIALOG) {
    internal::Centre(dialog);
    Start_scrolling(dialog);
    return FALSE;
  }
  if (message == WM_VSCROLL) {
    Follow_scroll_bar(dialog);
    return TRUE;
  }
  if (message != WM_COMMAND) return FALSE;
  const int id = LOWORD(wparam);
  if (id == IDCANCEL) {
    // -1 is the "cancelled" result that Select_track passes on.
    EndDialog(dialog, -1);
    return TRUE;
  }
  if (id >= select_base_id && id <= last_select_id) {
    // The track number that was encoded in the button's id.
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
    // The notice is ended before the information box, so the two are not shown together.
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
    // Stored in the settings. The notice then ends like OK.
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
  // Example: "a/b/c.mid" gives "a/b/". Only '/' counts as a separator.
  return slash == std::string::npos ? std::string() : name.substr(0, slash + 1);
}

// One open or save dialog. `ask` runs it, and `get_folder` and `set_folder` read and store the
// folder it starts in.
struct File_dialog {
  std::string_view filter;  // pairs with their NULs, the closing NUL included
  const char* title;
  DWORD flags;
  BOOL (*ask)(OPENFILENAMEA*);
  std::string (*get_folder)();
  void (*set_folder)(std::string_view);
};

std::string Ask_file(const File_dialog& kind) {
  // Zeroed, so the dialog starts with no file name. Its size is passed as nMaxFile.
  std::array<char, 1024> file{};
  // Built from the view's size, so the inner NULs are kept, and c_str adds one more at the end.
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
  // Cancel or failure gives "" and leaves the stored folder unchanged.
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
// sizeof counts the array's terminating NUL, so the view ends with the filter's double NUL.
constexpr char wave_filter[] = "WAVE files (*.wav)\0*.wav\0";

}  // namespace

dialog_templates::Template_access Track_selection_template(std::span<const song::Candidate> candidates) {
  const auto n = static_cast<std::int64_t>(candidates.size());
  const std::int64_t shown = Rows_shown(n);
  const auto widths = Column_widths(candidates);
  // x[0] is 12. Each next edge adds the width before it plus the 5-unit gap. Example: widths 40,
  // 50, 30, 35, 30 give 12, 57, 112, 147, 187 and the button at 222.
  std::array<std::int64_t, widths.size() + 1> x{12};  // each column's left edge, then the button's
  for (std::size_t i = 0; i < widths.size(); ++i) x[i + 1] = x[i] + widths[i] + column_gap;
  const std::int64_t bar_x = x.back() + select_width + 4;
  // Continuing the example: with a scroll bar, bar_x = 222 + 70 + 4 = 296 and cx = 296 + 10 + 4 =
  // 310. Without one, cx = 222 + 70 + 8 = 300.
  const std::int64_t cx = shown < n ? bar_x + bar_width + 4 : x.back() + select_width + 8;
  auto dialog = dialog_templates::New_template(checked::To_int16(cx), checked::To_int16(row_pitch * shown + 66),
                                               "Melody track selection", Rows_size(candidates));
  dialog_templates::Template& t = *dialog;
  // Cancel is centred under the rows, 20 units below the last place.
  Add(t, (cx - 71) / 2, row_pitch * shown + 46, 71, 16, IDCANCEL, "Cancel", Item_class::BUTTON);
  for (std::size_t i = 0; i < headers.size(); ++i) {
    Add(t, x[i], 17, widths[i], 12, 0, headers[i], Item_class::STATIC);
  }
  std::int64_t k = 0;
  for (const auto& c : candidates) {
    ++k;
    // Row 1 sits at 37, below the headers at 17. Rows past `shown` all get the last place, which
    // Start_scrolling uses to count places.
    const std::int64_t r = row_pitch * std::min(k, shown) + 17;  // rows past the last place wait hidden on it
    for (std::size_t i = 0; i < row_texts.size(); ++i) {
      Add(t, x[i], r, widths[i], 12, 2001 + k, Shown(c.*row_texts[i]), Item_class::STATIC);
    }
    // Two units higher than the texts so the 16-unit button lines up with the 12-unit text.
    Add(t, x.back(), r - 2, select_width, 16, select_base_id + c.track_number, "Select", Item_class::BUTTON);
  }
  if (shown < n)
    Add(t, bar_x, 35, bar_width, row_pitch * shown - 4, rows_scroll_id, "", Item_class::SCROLL_BAR);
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
  // Guarded with program_ends false: an exception is logged and shown, and the program goes on.
  internal::Run_template(*dialog, internal::Guarded<Volume_control_proc, false>, "Launch_sndvol");
}

std::int32_t Select_track(const midi_file::Song&, const midi_file::Track*,
                          std::span<const song::Candidate> candidates) {
  const dialog_templates::Template_access dialog = Track_selection_template(candidates);
  // Either the track number or -1, from Cancel or from a box that could not be created.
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

// Dialog boxes from in-memory templates, run modally, and the open and save
// file dialogs. The dialog manager builds a top-level window and one child per
// template item, laid out from dialog units of the template's font; a host
// that can show dialogs (Qt) shows them with its own widgets, otherwise the
// manager shows the box as a plain picture of its controls and the user's part
// is played by answers a test registered (headless).
//
// Threads: main thread only.
#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/base/types.hpp"

namespace lirko::platform {

using INT_PTR = std::intptr_t;
using DLGPROC = INT_PTR (*)(HWND, UINT, WPARAM, LPARAM);

inline constexpr UINT WM_INITDIALOG = 0x0110;

// Notification codes, in the high word of WM_COMMAND's word parameter.
inline constexpr WORD BN_CLICKED = 0;
inline constexpr WORD CBN_SELCHANGE = 1;
inline constexpr WORD LBN_SELCHANGE = 1;

// Combo-box messages.
inline constexpr UINT CB_ADDSTRING = 0x0143;
inline constexpr UINT CB_GETCOUNT = 0x0146;
inline constexpr UINT CB_GETCURSEL = 0x0147;
inline constexpr UINT CB_GETLBTEXT = 0x0148;
inline constexpr UINT CB_GETLBTEXTLEN = 0x0149;
inline constexpr UINT CB_RESETCONTENT = 0x014B;
inline constexpr UINT CB_SETCURSEL = 0x014E;
inline constexpr LRESULT CB_OKAY = 0;
inline constexpr LRESULT CB_ERR = -1;

// List-box messages (the same entries as a combo box's list).
inline constexpr UINT LB_ADDSTRING = 0x0180;
inline constexpr UINT LB_RESETCONTENT = 0x0184;
inline constexpr UINT LB_SETCURSEL = 0x0186;
inline constexpr UINT LB_GETCURSEL = 0x0188;
inline constexpr UINT LB_GETTEXT = 0x0189;
inline constexpr UINT LB_GETTEXTLEN = 0x018A;
inline constexpr UINT LB_GETCOUNT = 0x018B;

// Scroll-bar messages and their record; WM_VSCROLL or WM_HSCROLL tell the box
// of a move with SB_THUMBPOSITION and the new position in the high word.
inline constexpr UINT SBM_SETSCROLLINFO = 0x00E9;
inline constexpr UINT SBM_GETSCROLLINFO = 0x00EA;
inline constexpr UINT SIF_RANGE = 0x0001;
inline constexpr UINT SIF_PAGE = 0x0002;
inline constexpr UINT SIF_POS = 0x0004;
inline constexpr UINT SIF_ALL = SIF_RANGE | SIF_PAGE | SIF_POS;
inline constexpr WORD SB_THUMBPOSITION = 4;

struct SCROLLINFO {
  UINT cbSize;
  UINT fMask;  // which of the fields below are set or wanted
  int nMin;
  int nMax;
  UINT nPage;  // positions one view shows; the position goes up to nMax - nPage + 1
  int nPos;
  int nTrackPos;
};

// Item styles the manager honours.
inline constexpr DWORD BS_DEFPUSHBUTTON = 0x0001;
inline constexpr DWORD SBS_VERT = 0x0001;

constexpr WPARAM MAKEWPARAM(WORD low, WORD high) {
  return static_cast<WPARAM>(static_cast<DWORD>(low) | (static_cast<DWORD>(high) << 16));
}

// Builds the box from the `size` bytes of `dialog_template`, owned by `owner`
// (which is disabled meanwhile; nullptr for none), sends WM_INITDIALOG with
// `init_param` and runs it until the procedure calls EndDialog; returns the
// value given there and sets the last error to 0. Returns -1 without running
// anything when the box cannot be created: a malformed template, or one whose
// font or sizes no screen can hold (platform/ui/limits.hpp: the font is refused
// before anything is drawn in it) (ERROR_INVALID_PARAMETER, nothing is read
// outside the bytes), or an owner
// that is not a window (ERROR_INVALID_WINDOW_HANDLE). A quit message ends the
// box with 0 and stays queued. An exception from the procedure ends the box
// and goes on.
INT_PTR DialogBoxIndirectParamA(HINSTANCE instance, const BYTE* dialog_template, std::size_t size, HWND owner,
                                DLGPROC procedure, LPARAM init_param);
// Ends the box after the current message; FALSE when `dialog` is not a running box.
BOOL EndDialog(HWND dialog, INT_PTR result);
// For sizing a template before its box exists, in dialog units of the dialog
// font (8-point "MS Shell Dlg", which templates name): the width `text`
// (Windows-1252) takes, rounded up, and the height of the screen's work area,
// rounded down.
int Dialog_text_width(std::string_view text);
int Work_area_dialog_height();

// --- Open and save file dialogs ----------------------------------------------

inline constexpr DWORD OFN_OVERWRITEPROMPT = 0x00000002;
inline constexpr DWORD OFN_PATHMUSTEXIST = 0x00000800;
inline constexpr DWORD OFN_FILEMUSTEXIST = 0x00001000;
inline constexpr DWORD FNERR_BUFFERTOOSMALL = 0x3003;

struct OPENFILENAMEA {
  DWORD lStructSize;
  HWND hwndOwner;
  HINSTANCE hInstance;
  const char* lpstrFilter;  // pairs of description and patterns ("*.mid;*.kar"), each ended by NUL;
                            // NUL after the last
  char* lpstrCustomFilter;
  DWORD nMaxCustFilter;
  DWORD nFilterIndex;  // from 1; the chosen pair on return
  char* lpstrFile;     // in: proposed name; out: the chosen full name
  DWORD nMaxFile;
  char* lpstrFileTitle;
  DWORD nMaxFileTitle;
  const char* lpstrInitialDir;
  const char* lpstrTitle;
  DWORD Flags;
  WORD nFileOffset;     // out: where the name starts after the folders
  WORD nFileExtension;  // out: where the extension starts (0: none)
  const char* lpstrDefExt;
  LPARAM lCustData;
  void* lpfnHook;
  const char* lpTemplateName;
};

// TRUE and the chosen name in lpstrFile when the user confirms. FALSE when the
// user cancels (CommDlgExtendedError 0) or when the name does not fit in
// nMaxFile characters with its NUL (FNERR_BUFFERTOOSMALL). No extension is added.
BOOL GetOpenFileNameA(OPENFILENAMEA* request);
BOOL GetSaveFileNameA(OPENFILENAMEA* request);
DWORD CommDlgExtendedError();

// --- For hosts and tests ---------------------------------------------------------

enum class Control_kind { BUTTON, EDIT, STATIC, LIST_BOX, SCROLL_BAR, COMBO_BOX };

// What a control of a running box shows.
struct Control_state {
  Control_kind kind;
  int id;
  DWORD style;
  RECT rect;  // in the box's client area, pixels
  std::string text;
  std::vector<std::string> entries;  // combo and list boxes
  int selection;                     // -1 for none
  bool enabled;
  bool visible;
  SCROLLINFO scroll;  // scroll bars
};

// The controls of a running box in template order (empty for another window).
std::vector<HWND> Dialog_controls(HWND dialog);

struct Dialog_state {
  HWND owner;
  int font_pixels;  // character height of the template's font, which the layout follows
};
std::optional<Dialog_state> Describe_dialog(HWND dialog);
std::optional<Control_state> Describe_control(HWND control);

struct File_filter {
  std::string description;
  std::string patterns;  // "*.mid;*.kar"
};
struct File_request {
  HWND owner;
  bool save;
  std::string title;
  std::string initial_folder;
  std::vector<File_filter> filters;
  int filter_index;  // from 1
  DWORD flags;
};
struct File_answer {
  std::string path;
  int filter_index;  // from 1
};

// A host that shows boxes with widgets of its own.
class Dialog_view {
 public:
  virtual ~Dialog_view() = default;
  // The box was built and initialised: show it with its controls.
  virtual void Opened(HWND dialog) = 0;
  // A control's entries, selection, text or enabled state changed.
  virtual void Changed(HWND control) = 0;
  virtual void Placed(HWND dialog) = 0;
  virtual void Closed(HWND dialog) = 0;
  // Shows a file dialog modally (Run_modal); nothing when the user cancels.
  virtual std::optional<File_answer> Ask_file(const File_request& request) = 0;
};

// Dispatches messages until `done` answers true; false when a quit message
// came first (it stays queued).
bool Run_modal(const std::function<bool()>& done);

// What the user does, through any host. The results arrive as they would from
// the user: WM_COMMAND with BN_CLICKED, CBN_SELCHANGE or LBN_SELCHANGE.
namespace dialog_input {
void Click(HWND button);              // a hidden or disabled button does nothing
void Select(HWND list, int index);    // a combo or list box entry
void Scroll(HWND bar, int position);  // kept within what the bar's range and page allow
void Press_enter(HWND dialog);        // the default button, or IDOK without one
void Press_escape(HWND dialog);       // IDCANCEL (also closing the box)
}  // namespace dialog_input

// Without a host that shows dialogs: what the user does with the next boxes.
// Each answer serves one box, in order. A template box with no answer left gets
// Enter; when an answer leaves it open and nothing is queued, it ends with 0.
// A box whose start left a quit message queued ends with 0 before its answer plays.
// A file dialog with no answer left is cancelled.
namespace dialog_answers {
void Next_dialog(std::function<void(HWND dialog)> user);
void Next_file_dialog(std::function<std::optional<std::string>(const File_request&)> user);
void Forget();
}  // namespace dialog_answers

}  // namespace lirko::platform

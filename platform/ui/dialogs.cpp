/*
 * Runs modal dialog boxes from dialog templates, and open and save file requests.
 * DialogBoxIndirectParamA parses and size-checks the template, Build makes a hidden box with one
 * control window per item, sized in the dialog units of the template's font, and WM_INITDIALOG
 * goes to the procedure. Interact then hands the box to the host's Dialog_view and loops until
 * EndDialog marks it ended, or with no view answers it from the dialog_answers queue or by Enter.
 * The maps `boxes` and `controls` hold each window's state, which Control_proc uses to serve list
 * and scroll messages. Running_box and Disabled_owner undo everything on any exit.
 */
#include "platform/ui/dialogs.hpp"

#include <algorithm>
#include <cstring>
#include <deque>
#include <exception>
#include <map>
#include <span>
#include <optional>
#include <utility>

#include "platform/system/code_page.hpp"
#include "platform/system/dialog_template.hpp"
#include "platform/base/files.hpp"
#include "platform/ui/gdi.hpp"
#include "platform/ui/internal/host.hpp"
#include "platform/ui/internal/window_manager.hpp"
#include "platform/ui/limits.hpp"
#include "platform/base/message_box.hpp"
#include "platform/ui/text.hpp"
#include "platform/ui/windows.hpp"

namespace lirko::platform {
namespace {

// The class name Windows gives dialog boxes; boxes and their controls are windows of these two
// classes, registered by Register_classes.
constexpr const char* box_class = "#32770";
constexpr const char* control_class = "LirkoDialogControl";

// What a control keeps beside its window: the entries and selection of a list or combo box, the
// range, page and position of a scroll bar.
struct Control {
  Control_kind kind;
  DWORD style;
  std::vector<std::string> entries;
  // -1 means nothing is selected, the value GET_SELECTION then returns.
  int selection = -1;
  // A range of 0 to 100 with page and position 0 until SBM_SETSCROLLINFO changes it.
  SCROLLINFO scroll{sizeof(SCROLLINFO), SIF_ALL, 0, 100, 0, 0, 0};
};

// Pixels per 4 horizontal and per 8 vertical dialog units of a font.
struct Base_units {
  // Kept when Measure cannot make a context or font or measures nothing.
  int x = 6;
  int y = 13;
  int font_pixels = 11;
};

struct Box {
  // Called for every message of the box through Call_procedure.
  DLGPROC procedure;
  HWND owner;
  Base_units units;
  std::vector<HWND> controls;
  bool shown = false;  // by a view
  // Set by EndDialog or End_unanswered; `result` is what DialogBoxIndirectParamA returns.
  bool ended = false;
  INT_PTR result = 0;
  std::exception_ptr failure;  // from the procedure, raised again once the box is gone
};

// Each box and control stays here from creation until Running_box::Finish or WM_DESTROY erases it;
// map nodes do not move, so pointers from Box_of and Control_of survive other inserts.
std::map<HWND, Box> boxes;
std::map<HWND, Control> controls;
// Used front first, one for each box or file request answered without a view.
std::deque<std::function<void(HWND)>> box_answers;
std::deque<std::function<std::optional<std::string>(const File_request&)>> file_answers;
// Set by Ask_file and read by CommDlgExtendedError; 0 unless the last request failed this way.
DWORD extended_error = 0;

Dialog_view* View() {
  Host* host = Current_host();
  // Null when there is no host or it shows no dialogs; boxes are then answered headlessly.
  return host != nullptr ? host->Dialogs() : nullptr;
}

Box* Box_of(HWND dialog) {
  auto it = boxes.find(dialog);
  return it == boxes.end() ? nullptr : &it->second;
}

Control* Control_of(HWND control) {
  auto it = controls.find(control);
  return it == controls.end() ? nullptr : &it->second;
}

// --- Texts -----------------------------------------------------------------

// UTF-16 back to Windows-1252; a unit the code page lacks becomes '?'.
std::string Ansi_of(const std::u16string& text) {
  // Built once by sending each of the 256 bytes through Ansi_to_utf16 and inverting; where two
  // bytes give the same unit, emplace keeps the lower byte.
  static const std::map<char16_t, char> bytes = [] {
    std::map<char16_t, char> table;
    for (int b = 0; b < 256; ++b) {
      table.emplace(Ansi_to_utf16(static_cast<char>(b)), static_cast<char>(b));
    }
    return table;
  }();
  std::string out;
  for (const char16_t unit : text) {
    auto it = bytes.find(unit);
    out += it != bytes.end() ? it->second : '?';
  }
  return out;
}

// --- Layout ----------------------------------------------------------------

constexpr const char* dialog_face = "MS Shell Dlg";
constexpr int dialog_point_size = 8;

// a * b / c rounded to nearest, halves away from zero.
int Mul_div(int a, int b, int c) {
  // The product is taken in 64 bits, so no int inputs can overflow it. Mul_div(8, 96, 72) = (768 +
  // 36) / 72 = 11; Mul_div(-3, 1, 2) = (-3 - 1) / 2 = -2.
  const long long product = static_cast<long long>(a) * b;
  const long long half = c / 2;
  return static_cast<int>(product >= 0 ? (product + half) / c : (product - half) / c);
}

HFONT Create_font(const std::string& face, int pixels) {
  // A negative height asks for a character height of `pixels` rather than a cell height.
  return CreateFontA(-pixels, 0, 0, 0, FW_NORMAL, 0, 0, 0, DEFAULT_CHARSET, OUT_DEFAULT_PRECIS,
                     CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, DEFAULT_PITCH, face.c_str());
}

// Runs `use` on a memory context holding the font; nothing when either cannot be made.
template <typename Use>
void With_font(const std::string& face, int pixels, Use use) {
  // Either object is freed whether or not the other could be made; the font is selected out before
  // both are deleted.
  HDC dc = CreateCompatibleDC(nullptr);
  HFONT font = Create_font(face, pixels);
  if (dc != nullptr && font != nullptr) {
    HGDIOBJ old = SelectObject(dc, font);
    use(dc);
    SelectObject(dc, old);
  }
  if (font != nullptr) DeleteObject(font);
  if (dc != nullptr) DeleteDC(dc);
}

Base_units Measure(const std::string& face, int point_size) {
  Base_units units;
  // Points to pixels at 96 per inch: 8 points give 11 pixels.
  units.font_pixels = Mul_div(point_size, 96, 72);
  With_font(face, units.font_pixels, [&units](HDC dc) {
    static constexpr char letters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";
    TEXTMETRICA metrics{};
    SIZE extent{};
    if (GetTextMetricsA(dc, &metrics) && GetTextExtentPoint32A(dc, letters, 52, &extent) &&
        metrics.tmHeight > 0 && extent.cx > 0) {
      // The average letter width, rounded: an extent of 312 gives 312 / 26 = 12 and (12 + 1) / 2 =
      // 6.
      units.x = (extent.cx / 26 + 1) / 2;
      units.y = metrics.tmHeight;
    }
  });
  return units;
}

// The template's typeface and point size, or the dialog font's.
std::pair<std::string, int> Font_of(const Dialog_model& model) {
  // Both DS_SETFONT and a nonzero size are needed; otherwise the dialog face at 8 points is used.
  const bool has_font = (model.style & DS_SETFONT) != 0 && model.point_size != 0;
  return {has_font ? Ansi_of(model.typeface) : dialog_face, has_font ? model.point_size : dialog_point_size};
}

// Measured once per font.
Base_units Units_of(const std::pair<std::string, int>& font) {
  // Keyed by face and point size and never cleared, so each font is measured at most once per run.
  static std::map<std::pair<std::string, int>, Base_units> measured;
  auto it = measured.find(font);
  if (it == measured.end()) it = measured.emplace(font, Measure(font.first, font.second)).first;
  return it->second;
}

Base_units Units_of(const Dialog_model& model) { return Units_of(Font_of(model)); }

Base_units Dialog_font_units() { return Units_of({dialog_face, dialog_point_size}); }

RECT Pixels(int x, int y, int cx, int cy, Base_units u) {
  // Horizontal values scale by units.x per 4, vertical ones by units.y per 8: with 6 and 13, an
  // item at (10, 16) of 40 by 14 becomes left 15, top 26, right 75, bottom 49.
  const int left = Mul_div(x, u.x, 4);
  const int top = Mul_div(y, u.y, 8);
  return RECT{left, top, left + Mul_div(cx, u.x, 4), top + Mul_div(cy, u.y, 8)};
}

// Whether a screen can hold the box: its font (checked before anything is
// measured in it) and the pixel sizes of the box and of every control.
bool Screen_holds(const Dialog_model& model) {
  // Tested before Units_of, so a font taller than max_font_height is never created or cached.
  if (Mul_div(Font_of(model).second, 96, 72) > max_font_height) return false;
  const Base_units u = Units_of(model);
  // Only sizes are tested, not where the box or its items sit.
  const auto fits = [u](int cx, int cy) {
    const RECT r = Pixels(0, 0, cx, cy, u);
    return Fits_screen(r.right, r.bottom);
  };
  return fits(model.cx, model.cy) &&
         std::all_of(model.items.begin(), model.items.end(),
                     [&fits](const Dialog_item_model& item) { return fits(item.cx, item.cy); });
}

// Maps a class atom to a kind by its distance from ATOM_BUTTON.
Control_kind Kind_of(WORD atom) { return static_cast<Control_kind>(atom - ATOM_BUTTON); }

// --- Controls --------------------------------------------------------------

void Tell_view(HWND control) {
  // Only changes to a box a view shows are reported; a headless box changes silently.
  Box* box = Box_of(GetParent(control));
  Dialog_view* view = View();
  if (box != nullptr && box->shown && view != nullptr) view->Changed(control);
}

enum class List_op { ADD, COUNT, GET_SELECTION, GET_TEXT, GET_TEXT_LENGTH, RESET, SET_SELECTION };

struct List_message {
  Control_kind kind;
  UINT message;
  List_op op;
};

// Both kinds get the same seven operations; a message meant for the other kind finds no entry and
// goes to DefWindowProcA.
constexpr List_message list_messages[] = {
    {Control_kind::COMBO_BOX, CB_ADDSTRING, List_op::ADD},
    {Control_kind::COMBO_BOX, CB_GETCOUNT, List_op::COUNT},
    {Control_kind::COMBO_BOX, CB_GETCURSEL, List_op::GET_SELECTION},
    {Control_kind::COMBO_BOX, CB_GETLBTEXT, List_op::GET_TEXT},
    {Control_kind::COMBO_BOX, CB_GETLBTEXTLEN, List_op::GET_TEXT_LENGTH},
    {Control_kind::COMBO_BOX, CB_RESETCONTENT, List_op::RESET},
    {Control_kind::COMBO_BOX, CB_SETCURSEL, List_op::SET_SELECTION},
    {Control_kind::LIST_BOX, LB_ADDSTRING, List_op::ADD},
    {Control_kind::LIST_BOX, LB_GETCOUNT, List_op::COUNT},
    {Control_kind::LIST_BOX, LB_GETCURSEL, List_op::GET_SELECTION},
    {Control_kind::LIST_BOX, LB_GETTEXT, List_op::GET_TEXT},
    {Control_kind::LIST_BOX, LB_GETTEXTLEN, List_op::GET_TEXT_LENGTH},
    {Control_kind::LIST_BOX, LB_RESETCONTENT, List_op::RESET},
    {Control_kind::LIST_BOX, LB_SETCURSEL, List_op::SET_SELECTION},
};

std::optional<List_op> List_op_of(Control_kind kind, UINT message) {
  for (const List_message& m : list_messages) {
    if (m.kind == kind && m.message == message) return m.op;
  }
  return std::nullopt;
}

LRESULT Run_list_op(HWND window, Control& c, List_op op, WPARAM wparam, LPARAM lparam) {
  const auto count = static_cast<LRESULT>(c.entries.size());
  // The wparam is read as signed, so -1 fails `valid` just as an index at or past the count does.
  const auto index = static_cast<LRESULT>(wparam);
  const bool valid = index >= 0 && index < count;
  switch (op) {
    case List_op::ADD:
      c.entries.emplace_back(lparam != 0 ? reinterpret_cast<const char*>(lparam) : "");
      Tell_view(window);
      // Entries are appended unsorted; the return is the new entry's index, the count before
      // adding.
      return count;
    case List_op::COUNT: return count;
    case List_op::GET_SELECTION: return c.selection;
    case List_op::GET_TEXT: {
      // The caller's buffer must hold the text and its NUL; GET_TEXT_LENGTH gives the size needed.
      if (!valid || lparam == 0) return CB_ERR;
      const std::string& text = c.entries[static_cast<std::size_t>(index)];
      std::memcpy(reinterpret_cast<char*>(lparam), text.c_str(), text.size() + 1);
      return static_cast<LRESULT>(text.size());
    }
    case List_op::GET_TEXT_LENGTH:
      return valid ? static_cast<LRESULT>(c.entries[static_cast<std::size_t>(index)].size()) : CB_ERR;
    case List_op::RESET:
      c.entries.clear();
      c.selection = -1;
      Tell_view(window);
      return CB_OKAY;
    case List_op::SET_SELECTION:
      // An index out of range, such as -1, clears the selection and returns CB_ERR.
      c.selection = valid ? static_cast<int>(index) : -1;
      Tell_view(window);
      return valid ? index : CB_ERR;
  }
  return CB_ERR;
}

// The position kept where the range and the page let it go.
int Within_range(const SCROLLINFO& info, int position) {
  // The last position is nMax - page + 1, with a page of 0 taken as 1: a range of 0 to 100 with
  // page 10 allows 0 to 91; a page wider than the range pins the position at nMin.
  const int last = info.nMax - std::max(static_cast<int>(info.nPage), 1) + 1;
  return std::clamp(position, info.nMin, std::max(info.nMin, last));
}

LRESULT Set_scroll_info(HWND window, Control& c, const SCROLLINFO& in) {
  if ((in.fMask & SIF_RANGE) != 0) {
    c.scroll.nMin = in.nMin;
    // A maximum below the minimum is raised to it.
    c.scroll.nMax = std::max(in.nMin, in.nMax);
  }
  if ((in.fMask & SIF_PAGE) != 0) c.scroll.nPage = in.nPage;
  if ((in.fMask & SIF_POS) != 0) c.scroll.nPos = in.nPos;
  // The position is clamped every time, even when only the range or page changed.
  c.scroll.nPos = Within_range(c.scroll, c.scroll.nPos);
  Tell_view(window);
  InvalidateRect(window, nullptr, TRUE);
  return c.scroll.nPos;
}

LRESULT Scroll_op(HWND window, Control& c, UINT message, LPARAM lparam) {
  auto* info = reinterpret_cast<SCROLLINFO*>(lparam);
  if (info == nullptr) return FALSE;
  if (message == SBM_SETSCROLLINFO) return Set_scroll_info(window, c, *info);
  // The whole state is copied whatever was asked for; only the caller's fMask is put back.
  const UINT mask = info->fMask;
  *info = c.scroll;
  info->fMask = mask;
  return TRUE;
}

void Paint_control(HWND window, const Control& c);

LRESULT Control_proc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  Control* c = Control_of(window);
  if (c == nullptr) return DefWindowProcA(window, message, wparam, lparam);
  // These only tell the view; they are not passed to DefWindowProcA.
  if (message == WM_ENABLE || message == WM_MOVE || message == WM_SIZE || message == WM_SHOWWINDOW) {
    Tell_view(window);
    return 0;
  }
  if (message == WM_PAINT) {
    Paint_control(window, *c);
    return 0;
  }
  if (c->kind == Control_kind::SCROLL_BAR && (message == SBM_SETSCROLLINFO || message == SBM_GETSCROLLINFO)) {
    return Scroll_op(window, *c, message, lparam);
  }
  if (message == WM_DESTROY) {
    // The control's state goes with its window; `c` is not used afterwards.
    controls.erase(window);
    return 0;
  }
  if (auto op = List_op_of(c->kind, message)) return Run_list_op(window, *c, *op, wparam, lparam);
  return DefWindowProcA(window, message, wparam, lparam);
}

// --- Pictures ------------------------------------------------------------------

// Without a view the manager draws the box itself, plainly, so that what a box
// shows can be looked at on any host.
constexpr COLORREF face_colour = RGB(240, 240, 240);
// Borders of frames, and the text of disabled controls.
constexpr COLORREF frame_colour = RGB(112, 112, 112);
constexpr COLORREF thumb_colour = RGB(192, 192, 192);

// Drawing objects made once and kept for the next boxes. The maps are never
// destroyed: the drawing layer's own bookkeeping may be gone before them at
// exit, and what they hold stays reachable to the end.
template <typename Key, typename Object, typename Make>
Object Kept(std::map<Key, Object>& objects, Key key, Make make) {
  auto it = objects.find(key);
  if (it == objects.end()) it = objects.emplace(key, make()).first;
  return it->second;
}

HBRUSH Brush(COLORREF colour) {
  static auto& brushes = *new std::map<COLORREF, HBRUSH>;
  // One brush per colour, shared by every box and by the box class's background.
  return Kept(brushes, colour, [colour] { return CreateSolidBrush(colour); });
}

// A one-pixel border in frame_colour around a fill of `inside`.
void Frame(HDC dc, const RECT& r, COLORREF inside) {
  FillRect(dc, &r, Brush(frame_colour));
  const RECT within{r.left + 1, r.top + 1, r.right - 1, r.bottom - 1};
  FillRect(dc, &within, Brush(inside));
}

// The thumb of a vertical bar: as tall as the page is of the range, where the position puts it.
RECT Thumb(const RECT& r, const SCROLLINFO& info) {
  // A range of 0 to 100 (101 values), page 10 and position 50 in a 202-pixel bar give top 50 * 202
  // / 101 = 100 and height 10 * 202 / 101 = 20; the thumb is at least 4 pixels tall.
  const int range = std::max(info.nMax - info.nMin + 1, 1);
  const int page = std::clamp(static_cast<int>(info.nPage), 1, range);
  const int height = r.bottom - r.top;
  const int top = Mul_div(info.nPos - info.nMin, height, range);
  return RECT{r.left + 2, r.top + top, r.right - 2, r.top + top + std::max(Mul_div(page, height, range), 4)};
}

void Draw_text(HDC dc, const std::string& text, RECT r, UINT format) {
  // DT_NOPREFIX shows '&' as itself instead of underlining the next letter.
  DrawTextA(dc, text.c_str(), -1, &r, format | DT_NOPREFIX);
}

void Draw_control(HDC dc, const RECT& r, const Control& c, const std::string& text) {
  switch (c.kind) {
    case Control_kind::STATIC: Draw_text(dc, text, r, DT_LEFT | DT_WORDBREAK); return;
    case Control_kind::BUTTON:
      Frame(dc, r, face_colour);
      // The low four bits of the style give the button's type; a default button gets a second
      // frame just inside the first.
      if ((c.style & 0x0F) == BS_DEFPUSHBUTTON)
        Frame(dc, RECT{r.left + 1, r.top + 1, r.right - 1, r.bottom - 1}, face_colour);
      Draw_text(dc, text, r, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
      return;
    case Control_kind::SCROLL_BAR: {
      Frame(dc, r, face_colour);
      const RECT thumb = Thumb(r, c.scroll);
      FillRect(dc, &thumb, Brush(thumb_colour));
      return;
    }
    case Control_kind::COMBO_BOX:
    case Control_kind::LIST_BOX:
    case Control_kind::EDIT: {
      Frame(dc, r, RGB(255, 255, 255));
      const bool one_line = c.kind != Control_kind::LIST_BOX;
      std::string shown = text;
      // A closed combo box shows its selected entry rather than its window text.
      if (one_line && c.kind == Control_kind::COMBO_BOX && c.selection >= 0) {
        shown = c.entries[static_cast<std::size_t>(c.selection)];
      }
      // A list box shows every entry, one per line, clipped to the frame.
      if (!one_line) {
        shown.clear();
        for (const std::string& entry : c.entries) shown += entry + "\n";
      }
      Draw_text(dc, shown, RECT{r.left + 3, r.top + 2, r.right - 3, r.bottom - 2},
                one_line ? DT_LEFT | DT_VCENTER | DT_SINGLELINE : DT_LEFT);
      return;
    }
  }
}

void Paint_control(HWND window, const Control& c) {
  PAINTSTRUCT paint;
  HDC dc = BeginPaint(window, &paint);
  const Box* box = Box_of(GetParent(window));
  if (dc != nullptr && box != nullptr) {
    // One font per pixel size, kept like the brushes.
    static auto& fonts = *new std::map<int, HFONT>;  // by pixel size
    const int pixels = box->units.font_pixels;
    // Always the dialog face at the box's pixel size, even when the template named another face.
    SelectObject(dc, Kept(fonts, pixels, [pixels] { return Create_font(dialog_face, pixels); }));
    SetBkMode(dc, TRANSPARENT);
    // Disabled controls draw their text in the frame colour.
    SetTextColor(dc, IsWindowEnabled(window) ? RGB(0, 0, 0) : frame_colour);
    RECT r;
    GetClientRect(window, &r);
    // Only the first 8191 bytes of a window text are drawn.
    std::vector<char> text(8192);
    GetWindowTextA(window, text.data(), static_cast<int>(text.size()));
    Draw_control(dc, r, c, text.data());
  }
  EndPaint(window, &paint);
}

// --- The box window ----------------------------------------------------------

void End_unanswered(HWND dialog) {
  // Ends a box still open with result 0; a box EndDialog already ended keeps its result.
  if (Box* box = Box_of(dialog); box != nullptr && !box->ended) {
    box->ended = true;
    box->result = 0;
  }
}

// An exception from the procedure ends the box: it must not cross the host's
// event handling (Qt) on its way back to the caller of the box.
INT_PTR Call_procedure(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  try {
    // Box_proc only calls this once Box_of has found the box.
    return Box_of(window)->procedure(window, message, wparam, lparam);
  } catch (...) {
    Box* box = Box_of(window);
    // Only the first exception is kept; later ones are dropped.
    if (box->failure == nullptr) box->failure = std::current_exception();
    EndDialog(window, 0);
    // Counts as handled, so Box_proc does no default handling for the message.
    return TRUE;
  }
}

LRESULT Box_proc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  Box* box = Box_of(window);
  if (box == nullptr) {
    // Messages before Build records the box, or after Finish erases it, never reach the procedure.
    return message == WM_CLOSE ? 0 : DefWindowProcA(window, message, wparam, lparam);
  }
  const INT_PTR handled = Call_procedure(window, message, wparam, lparam);
  if (message == WM_DESTROY) {
    End_unanswered(window);  // destroyed by its procedure: nothing to wait for
  }
  // Looked up again, since the procedure may have ended the box or changed the map.
  box = Box_of(window);
  if (box != nullptr && box->shown && (message == WM_MOVE || message == WM_SIZE)) {
    if (Dialog_view* view = View()) view->Placed(window);
  }
  // A nonzero answer means the procedure handled the message.
  if (handled != 0) return handled;
  if (message == WM_CLOSE) {  // the caption's close button cancels; the box stays a box
    dialog_input::Press_escape(window);
    return 0;
  }
  return DefWindowProcA(window, message, wparam, lparam);
}

void Register_classes() {
  // Registered once per process; both classes get the face-colour background.
  static const bool registered = [] {
    WNDCLASSA window_class{};
    window_class.lpfnWndProc = Box_proc;
    window_class.lpszClassName = box_class;
    window_class.hbrBackground = Brush(face_colour);
    RegisterClassA(&window_class);
    window_class.lpfnWndProc = Control_proc;
    window_class.lpszClassName = control_class;
    RegisterClassA(&window_class);
    return true;
  }();
  (void)registered;
}

HWND Create_control(HWND box, const Dialog_item_model& item, Base_units u) {
  RECT r = Pixels(item.x, item.y, item.cx, item.cy, u);
  const Control_kind kind = Kind_of(item.class_atom);
  // A combo box's height in the template is that of its open list; closed, it holds one line.
  if (kind == Control_kind::COMBO_BOX) r.bottom = r.top + u.y + 8;
  HWND control =
      CreateWindowExA(item.extended_style, control_class, Ansi_of(item.text).c_str(),
                      (item.style | WS_CHILD) & ~WS_POPUP, r.left, r.top, r.right - r.left, r.bottom - r.top,
                      box, reinterpret_cast<HMENU>(static_cast<std::intptr_t>(item.id)), nullptr, nullptr);
  if (control != nullptr) {
    // The style is kept as the template gave it, without the bits forced above.
    controls[control] = Control{kind, item.style, {}, -1};
    if (kind == Control_kind::LIST_BOX || kind == Control_kind::COMBO_BOX) {
      // List and combo boxes start without text; what they hold lives in `entries`.
      SetWindowTextA(control, "");
    }
  }
  return control;
}

// The box window and its controls, hidden; nullptr (last error set) when any fails.
HWND Build(const Dialog_model& model, HWND owner, DLGPROC procedure) {
  const Base_units u = Units_of(model);
  const RECT r = Pixels(model.x, model.y, model.cx, model.cy, u);
  POINT at{r.left, r.top};
  // Template positions are relative to the owner's client area; without an owner they are taken as
  // screen positions.
  if (owner != nullptr) ClientToScreen(owner, &at);
  // Made with no parent window and without WS_VISIBLE; the owner is only recorded in the Box.
  HWND window = CreateWindowExA(model.extended_style, box_class, Ansi_of(model.title).c_str(),
                                model.style & ~(WS_VISIBLE | WS_CHILD), at.x, at.y, r.right - r.left,
                                r.bottom - r.top, nullptr, nullptr, nullptr, nullptr);
  if (window == nullptr) return nullptr;
  // Recorded before the controls are made, so their messages during creation find their box.
  Box& box = boxes[window];
  box = Box{procedure, owner, u, {}, false, false, 0, nullptr};
  for (const Dialog_item_model& item : model.items) {
    HWND control = Create_control(window, item, u);
    if (control == nullptr) {
      // Kept because the clean-up calls below may change the last error.
      const DWORD error = GetLastError();
      boxes.erase(window);  // the procedure never hears of a box that was not made
      DestroyWindow(window);
      SetLastError(error);
      return nullptr;
    }
    box.controls.push_back(control);
  }
  return window;
}

constexpr DWORD WS_TABSTOP = 0x00010000;

// The first WS_TABSTOP item in template order, given as WM_INITDIALOG's wparam; null when there is
// none.
HWND First_tab_stop(const Box& box) {
  for (HWND control : box.controls) {
    if ((Describe_control(control)->style & WS_TABSTOP) != 0) return control;
  }
  return nullptr;
}

bool Ended(HWND dialog) {
  const Box* box = Box_of(dialog);
  // A box no longer in the map counts as ended, so loops waiting on it stop.
  return box == nullptr || box->ended;
}

// Runs what is queued without waiting (a quit message stays).
void Drain(HWND dialog) {
  MSG msg;
  while (!Ended(dialog) && PeekMessageA(&msg, nullptr, 0, 0, PM_NOREMOVE)) {
    // WM_QUIT stays queued for the caller's own loop; checking it before removal keeps it there.
    if (msg.message == WM_QUIT) return;
    PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE);
    DispatchMessageA(&msg);
  }
}

void Answer_headless(HWND dialog) {
  std::function<void(HWND)> user;
  // The answer is taken even when a quit then ends the box unanswered, so each headless box uses
  // up one answer.
  if (!box_answers.empty()) {
    user = std::move(box_answers.front());
    box_answers.pop_front();
  }
  MSG quit;
  if (PeekMessageA(&quit, nullptr, WM_QUIT, WM_QUIT, PM_NOREMOVE)) return;  // ends the box first
  ShowWindow(dialog, SW_SHOW);                                              // a picture for whoever looks
  if (user) {
    user(dialog);
  } else if (!Ended(dialog)) {
    // Without an answer, Enter is pressed, unless WM_INITDIALOG already ended the box.
    dialog_input::Press_enter(dialog);
  }
  // Runs whatever the answer or Enter posted.
  Drain(dialog);
}

void Interact(HWND dialog) {
  if (Dialog_view* view = View()) {
    Box_of(dialog)->shown = true;
    view->Opened(dialog);
    // On WM_QUIT Run_modal posts it again and returns; End_unanswered below then closes the box
    // with 0.
    Run_modal([dialog] { return Ended(dialog); });
  } else {
    Answer_headless(dialog);
  }
  End_unanswered(dialog);
}

// The owner of a modal box or file dialog is disabled while it runs, and comes
// back as it was, whatever way the box ends.
class Disabled_owner {
 public:
  // Only an owner that was enabled is disabled and later enabled again; one already disabled stays
  // so.
  explicit Disabled_owner(HWND owner) : owner_(owner != nullptr && IsWindowEnabled(owner) ? owner : nullptr) {
    if (owner_ != nullptr) EnableWindow(owner_, FALSE);
  }
  ~Disabled_owner() { Release(); }
  void Release() {
    if (owner_ != nullptr) EnableWindow(std::exchange(owner_, nullptr), TRUE);
  }
  Disabled_owner(const Disabled_owner&) = delete;
  Disabled_owner& operator=(const Disabled_owner&) = delete;

 private:
  HWND owner_;
};

// Whatever way the box ends (also by an exception): the view lets it go, the
// owner comes back, the windows go.
class Running_box {
 public:
  explicit Running_box(HWND owner) : owner_(owner) {}
  ~Running_box() { Finish(); }
  // Lets the box go now rather than at the end of the scope.
  void Finish() {
    // Finish runs once; the destructor and later calls find window_ null.
    if (window_ == nullptr) return;
    const Box* box = Box_of(window_);
    Dialog_view* view = View();
    // The view hears Closed before the window is destroyed.
    if (box != nullptr && box->shown && view != nullptr) view->Closed(window_);
    if (disabled_) disabled_->Release();
    DestroyWindow(window_);
    // Erased only after DestroyWindow, so Box_proc still finds the box for WM_DESTROY.
    boxes.erase(std::exchange(window_, nullptr));
  }
  Running_box(const Running_box&) = delete;
  Running_box& operator=(const Running_box&) = delete;
  void Started(HWND window) {
    window_ = window;
    // The owner is disabled only once Build has succeeded, so a failed build leaves it as it was.
    disabled_.emplace(owner_);
  }

 private:
  HWND owner_;
  HWND window_ = nullptr;
  std::optional<Disabled_owner> disabled_;
};

// --- File dialogs --------------------------------------------------------------

std::vector<File_filter> Filters_of(const char* text) {
  std::vector<File_filter> filters;
  if (text == nullptr) return filters;
  // Windows' filter format: pairs of NUL-ended texts, description then patterns, ended by an empty
  // text; "Text\0*.txt\0\0" gives one filter.
  while (*text != '\0') {
    File_filter filter{text, ""};
    text += filter.description.size() + 1;
    if (*text == '\0') break;  // a description without patterns ends the list
    filter.patterns = text;
    text += filter.patterns.size() + 1;
    filters.push_back(std::move(filter));
  }
  return filters;
}

File_request Request_of(const OPENFILENAMEA& r, bool save) {
  return File_request{r.hwndOwner,
                      save,
                      r.lpstrTitle != nullptr ? r.lpstrTitle : "",
                      r.lpstrInitialDir != nullptr ? r.lpstrInitialDir : "",
                      Filters_of(r.lpstrFilter),
                      static_cast<int>(r.nFilterIndex),
                      r.Flags};
}

std::optional<File_answer> Answer_file_headless(const File_request& request) {
  if (file_answers.empty()) return std::nullopt;
  auto user = std::move(file_answers.front());
  file_answers.pop_front();
  std::optional<std::string> path = user(request);
  // Without a queued answer, or when it gives no path, the request counts as cancelled.
  if (!path) return std::nullopt;
  return File_answer{*path, request.filter_index};
}

void Put_answer(OPENFILENAMEA& r, const File_answer& answer) {
  // Ask_file has already checked that the path and its NUL fit.
  std::memcpy(r.lpstrFile, answer.path.c_str(), answer.path.size() + 1);
  r.nFilterIndex = static_cast<DWORD>(answer.filter_index);
  // For "/tmp/a.wav" the name starts at 5 and the extension at 7; a dot only in a folder's name,
  // as in "/tmp.d/a", gives 0.
  const std::size_t slash = answer.path.rfind('/');
  const std::size_t name = slash == std::string::npos ? 0 : slash + 1;
  const std::size_t dot = answer.path.rfind('.');
  r.nFileOffset = static_cast<WORD>(name);
  r.nFileExtension = static_cast<WORD>(dot == std::string::npos || dot < name ? 0 : dot + 1);
}

BOOL Ask_file(OPENFILENAMEA* request, bool save) {
  // Reset on each call, so an earlier failure does not linger.
  extended_error = 0;
  if (request == nullptr || request->lpstrFile == nullptr || request->nMaxFile == 0) {
    extended_error = 0x0002;  // CDERR_INITIALIZATION
    return FALSE;
  }
  const File_request asked = Request_of(*request, save);
  Dialog_view* view = View();
  // The owner is disabled only while the question is asked and is enabled again on return.
  const Disabled_owner disabled(IsWindow(request->hwndOwner) ? request->hwndOwner : nullptr);
  const std::optional<File_answer> answer = view != nullptr ? view->Ask_file(asked)
                                                            : Answer_file_headless(asked);
  // A cancelled request returns FALSE with extended_error still 0.
  if (!answer) return FALSE;
  // A path that does not fit nMaxFile with its NUL leaves the buffer untouched.
  if (answer->path.size() + 1 > request->nMaxFile) {
    extended_error = FNERR_BUFFERTOOSMALL;
    return FALSE;
  }
  Put_answer(*request, *answer);
  return TRUE;
}

}  // namespace

INT_PTR DialogBoxIndirectParamA(HINSTANCE, const BYTE* dialog_template, std::size_t size, HWND owner,
                                DLGPROC procedure, LPARAM init_param) {
  // Failures return -1 with the last error set.
  if (owner != nullptr && !IsWindow(owner)) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return -1;
  }
  // A null template or procedure counts as a bad template.
  const std::optional<Dialog_model> model =
      dialog_template != nullptr && procedure != nullptr
          ? Parse_dialog_template(std::span<const BYTE>(dialog_template, size))
          : std::nullopt;
  if (!model || !Screen_holds(*model)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return -1;
  }
  Register_classes();
  // Made before Build, so Finish runs on every return or throw after it.
  Running_box running(owner);
  HWND dialog = Build(*model, owner, procedure);
  if (dialog == nullptr) return -1;
  running.Started(dialog);
  // Sent while the box is still hidden; a procedure that calls EndDialog here skips Interact.
  SendMessageA(dialog, WM_INITDIALOG, reinterpret_cast<WPARAM>(First_tab_stop(*Box_of(dialog))), init_param);
  if (!Ended(dialog)) Interact(dialog);
  // The box still exists here; Finish has not run yet.
  const Box& box = *Box_of(dialog);
  if (box.failure != nullptr) {
    const std::exception_ptr failure = box.failure;
    // Finished before rethrowing, so the caller gets the exception with the owner enabled and the
    // windows gone.
    running.Finish();
    std::rethrow_exception(failure);
  }
  // Copied before the destructor erases the box.
  const INT_PTR result = box.result;
  SetLastError(ERROR_SUCCESS);
  return result;
}

// Only marks the box; the running DialogBoxIndirectParamA destroys it afterwards.
BOOL EndDialog(HWND dialog, INT_PTR result) {
  Box* box = Box_of(dialog);
  if (box == nullptr) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return FALSE;
  }
  box->ended = true;
  box->result = result;
  // The posted WM_NULL makes GetMessageA return, so Run_modal tests Ended again.
  if (box->shown) PostMessageA(dialog, WM_NULL, 0, 0);  // wakes the modal loop
  return TRUE;
}

int Dialog_text_width(std::string_view text) {
  const Base_units u = Dialog_font_units();
  SIZE extent{0, 0};
  const std::string measured(text);
  With_font(dialog_face, u.font_pixels, [&](HDC dc) {
    GetTextExtentPoint32A(dc, measured.c_str(), static_cast<int>(measured.size()), &extent);
  });
  // Pixels back to horizontal dialog units, rounded up: 100 pixels with units.x 6 give (400 + 5) /
  // 6 = 67.
  return static_cast<int>((static_cast<long long>(extent.cx) * 4 + u.x - 1) / u.x);
}

int Work_area_dialog_height() {
  RECT area{};
  SystemParametersInfoA(SPI_GETWORKAREA, 0, &area, 0);
  // The work area's height in vertical dialog units, rounded down: 1040 pixels with units.y 13
  // give 640.
  return static_cast<int>(static_cast<long long>(area.bottom - area.top) * 8 / Dialog_font_units().y);
}

BOOL GetOpenFileNameA(OPENFILENAMEA* request) { return Ask_file(request, false); }
BOOL GetSaveFileNameA(OPENFILENAMEA* request) { return Ask_file(request, true); }
DWORD CommDlgExtendedError() { return extended_error; }

std::vector<HWND> Dialog_controls(HWND dialog) {
  const Box* box = Box_of(dialog);
  // A copy in template order; empty for a window that is no box.
  return box != nullptr ? box->controls : std::vector<HWND>{};
}

std::optional<Dialog_state> Describe_dialog(HWND dialog) {
  const Box* box = Box_of(dialog);
  if (box == nullptr) return std::nullopt;
  return Dialog_state{box->owner, box->units.font_pixels};
}

std::optional<Control_state> Describe_control(HWND control) {
  const Control* c = Control_of(control);
  if (c == nullptr) return std::nullopt;
  RECT r;
  GetWindowRect(control, &r);
  // The window rectangle is moved into the parent's client coordinates and keeps its size.
  POINT origin{r.left, r.top};
  ScreenToClient(GetParent(control), &origin);
  std::vector<char> text(8192);  // more than any text a template can hold
  GetWindowTextA(control, text.data(), static_cast<int>(text.size()));
  return Control_state{
      c->kind,          GetDlgCtrlID(control),
      c->style,         RECT{origin.x, origin.y, origin.x + r.right - r.left, origin.y + r.bottom - r.top},
      text.data(),      c->entries,
      c->selection,     IsWindowEnabled(control) != 0,
      control->visible, c->scroll};
}

bool Run_modal(const std::function<bool()>& done) {
  while (!done()) {
    MSG msg;
    // GetMessageA returns false after taking WM_QUIT; posting it again with its code lets the
    // outer loop quit too.
    if (!GetMessageA(&msg, nullptr, 0, 0)) {
      PostQuitMessage(static_cast<int>(msg.wParam));
      return false;
    }
    TranslateMessage(&msg);
    DispatchMessageA(&msg);
  }
  return true;
}

namespace dialog_input {

void Click(HWND button) {
  const auto state = Describe_control(button);
  // A missing, non-button, disabled or hidden control is ignored; otherwise the parent gets
  // BN_CLICKED with the button's id.
  if (!state || state->kind != Control_kind::BUTTON || !state->enabled || !state->visible) return;
  SendMessageA(GetParent(button), WM_COMMAND, MAKEWPARAM(static_cast<WORD>(state->id), BN_CLICKED),
               reinterpret_cast<LPARAM>(button));
}

void Select(HWND list, int index) {
  Control* c = Control_of(list);
  // Unlike SET_SELECTION by message, this also notifies the parent.
  if (c == nullptr || !IsWindowEnabled(list) || index < 0 || index >= static_cast<int>(c->entries.size())) {
    return;
  }
  c->selection = index;
  Tell_view(list);
  SendMessageA(GetParent(list), WM_COMMAND, MAKEWPARAM(static_cast<WORD>(GetDlgCtrlID(list)), CBN_SELCHANGE),
               reinterpret_cast<LPARAM>(list));
}

void Scroll(HWND bar, int position) {
  Control* c = Control_of(bar);
  if (c == nullptr || c->kind != Control_kind::SCROLL_BAR || !IsWindowEnabled(bar)) return;
  // The position is clamped first, and the clamped value is what the parent receives.
  c->scroll.nPos = Within_range(c->scroll, position);
  Tell_view(bar);
  InvalidateRect(bar, nullptr, TRUE);
  // WM_VSCROLL for a bar with SBS_VERT, WM_HSCROLL otherwise.
  const UINT message = (c->style & SBS_VERT) != 0 ? WM_VSCROLL : WM_HSCROLL;
  SendMessageA(GetParent(bar), message, MAKEWPARAM(SB_THUMBPOSITION, static_cast<WORD>(c->scroll.nPos)),
               reinterpret_cast<LPARAM>(bar));
}

void Press_enter(HWND dialog) {
  for (HWND control : Dialog_controls(dialog)) {
    const auto state = Describe_control(control);
    // The first default push button in template order is clicked; when it is disabled or hidden,
    // Click does nothing and IDOK is not sent either.
    if (state->kind == Control_kind::BUTTON && (state->style & 0x0F) == BS_DEFPUSHBUTTON) {
      Click(control);
      return;
    }
  }
  // With no default button, IDOK goes with a null control.
  SendMessageA(dialog, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
}

void Press_escape(HWND dialog) {
  // The control is GetDlgItem's answer for IDCANCEL.
  SendMessageA(dialog, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED),
               reinterpret_cast<LPARAM>(GetDlgItem(dialog, IDCANCEL)));
}

}  // namespace dialog_input

namespace dialog_answers {

// Queued in order; each answers one headless box.
void Next_dialog(std::function<void(HWND dialog)> user) { box_answers.push_back(std::move(user)); }

void Next_file_dialog(std::function<std::optional<std::string>(const File_request&)> user) {
  file_answers.push_back(std::move(user));
}

// Drops every answer not yet used.
void Forget() {
  box_answers.clear();
  file_answers.clear();
}

}  // namespace dialog_answers

}  // namespace lirko::platform

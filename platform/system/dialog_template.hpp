// Reading a dialog box template in memory (DLGTEMPLATE and DLGITEMTEMPLATE):
// the dialog manager builds its boxes from the model this gives.
//
// Threads: any thread.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "platform/base/types.hpp"

namespace lirko::platform {

inline constexpr DWORD DS_SETFONT = 0x40u;

// The predefined control classes, by their atoms.
inline constexpr WORD ATOM_BUTTON = 0x0080;
inline constexpr WORD ATOM_EDIT = 0x0081;
inline constexpr WORD ATOM_STATIC = 0x0082;
inline constexpr WORD ATOM_LISTBOX = 0x0083;
inline constexpr WORD ATOM_SCROLLBAR = 0x0084;
inline constexpr WORD ATOM_COMBOBOX = 0x0085;

// Positions and sizes are in dialog units.
struct Dialog_item_model {
  DWORD style;
  DWORD extended_style;
  std::int16_t x, y, cx, cy;
  WORD id;
  WORD class_atom;      // one of the ATOM_ values (a class name is turned into its atom)
  std::u16string text;  // empty also when the item gives a resource number
  std::vector<BYTE> creation_data;
};

struct Dialog_model {
  DWORD style;
  DWORD extended_style;
  std::int16_t x, y, cx, cy;
  std::u16string title;
  WORD point_size;  // 0 and no typeface without DS_SETFONT
  std::u16string typeface;
  std::vector<Dialog_item_model> items;  // in template order, which is the tab order
};

// The model of the template held in `bytes`, or nothing when the template is
// malformed: cut short (a text without its end, fewer items than counted), an
// extended template, a menu, a private dialog class, a control class that is not
// predefined, or a negative size. Never reads outside `bytes`.
std::optional<Dialog_model> Parse_dialog_template(std::span<const BYTE> bytes);

}  // namespace lirko::platform

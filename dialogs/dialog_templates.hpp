// Dialog boxes described in memory: a template buffer in the layout of the
// system's DLGTEMPLATE and DLGITEMTEMPLATE, which the dialog manager runs.
//
// Threads: the main thread (dialogs are built and run there).
#pragma once

#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

namespace lirko::dialog_templates {

// Written as the predefined class atom 0x0080 + position.
enum class Item_class : std::uint8_t { BUTTON, EDIT, STATIC, LIST_BOX, SCROLL_BAR, COMBO_BOX };

inline constexpr std::int32_t LAST_OFFSET = 8192;

// The buffer starts all zero: padding, the menu and class words and the
// creation-data words are never written and rely on it.
struct Template {
  std::vector<std::uint8_t> buffer;  // LAST_OFFSET + 1 bytes, or more when asked for
  std::int32_t length = 0;           // where the next byte goes
};
using Template_access = std::unique_ptr<Template>;

// A template holding the header: a captioned, resizable box of cx x cy dialog
// units, 8-point "MS Shell Dlg". The title (Windows-1252) may have at most 49
// characters; a longer one is a failed range check. A box whose items grow with
// its contents asks for `extra` bytes beyond the usual buffer (see Item_size).
Template_access New_template(std::int16_t cx, std::int16_t cy, std::string_view title, std::int32_t extra = 0);
// The most bytes an item with `text` takes, padding included.
std::int32_t Item_size(std::string_view text);

// Appends one item and counts it; items come in tab order. A button added first
// is the default button; a combo box always gets the empty title. Raises
// DIALOG_TEMPLATE_ERROR when the text cannot be converted and a failed range check, before
// anything is written, when the item would not fit in the buffer.
void Add_item(Template& dialog, std::int16_t x, std::int16_t y, std::int16_t cx, std::int16_t cy,
              std::int16_t id, std::string_view text, Item_class item_class);

void Free_template(Template_access& dialog);

}  // namespace lirko::dialog_templates

/*
 * Writes dialog templates in the DLGTEMPLATE layout into a byte buffer sized once, at LAST_OFFSET
 * + extra + 1 bytes. New_template lays down the header, the title and the font; each Add_item pads
 * to a 4-byte boundary, appends one item and raises the item count kept at bytes 8 and 9. t.length
 * is the write position, every byte goes through checked::Index, and Add_item checks the whole
 * item's end before it changes anything. Item_size gives an item's worst-case bytes, for choosing
 * extra.
 */
#include "dialogs/dialog_templates.hpp"

#include <string>
#include <vector>

#include "platform/system/code_page.hpp"
#include "support/common_types.hpp"

namespace lirko::dialog_templates {
namespace {

constexpr std::uint32_t DIALOG_STYLE = 0x10C40040;  // WS_VISIBLE, WS_CAPTION, WS_THICKFRAME, DS_SETFONT
constexpr std::int32_t TITLE_ROOM = 50;             // UTF-16 units with the terminator
constexpr std::int32_t ITEM_FIXED = 18 + 4;         // style ... identifier, then the class words

std::uint32_t Style_of(Item_class item_class, bool first_item) {
  switch (item_class) {
    case Item_class::BUTTON: return first_item ? 0x50010001 : 0x50010000;
    case Item_class::STATIC: return 0x50000000;
    case Item_class::SCROLL_BAR: return 0x50000001;  // vertical
    case Item_class::COMBO_BOX: return 0x50010002;
    case Item_class::EDIT:
    case Item_class::LIST_BOX: break;
  }
  return 0x50010000;
}

void Put16_at(Template& t, std::int32_t offset, std::uint16_t value) {
  // Low byte first, so the words are stored little-endian.
  t.buffer[checked::Index(offset, t.buffer.size())] = static_cast<std::uint8_t>(value);
  t.buffer[checked::Index(offset + 1, t.buffer.size())] = static_cast<std::uint8_t>(value >> 8);
}

void Put16(Template& t, std::uint16_t value) {
  Put16_at(t, t.length, value);
  t.length += 2;
}

void Put32(Template& t, std::uint32_t value) {
  Put16(t, static_cast<std::uint16_t>(value));
  Put16(t, static_cast<std::uint16_t>(value >> 16));
}

// The text converted with its NUL into at most `room` units; empty when it does not fit.
std::u16string Convert(std::string_view text, std::int32_t room) {
  const std::string with_nul(text);
  // With length -1 the NUL is converted too, and the count returned includes it: "Cancel" gives 7
  // units. A failed conversion returns 0, which leaves the string empty.
  std::u16string units(static_cast<std::size_t>(room), u'\0');
  const int written =
      platform::MultiByteToWideChar(platform::CP_ACP, 0, with_nul.c_str(), -1, units.data(), room);
  units.resize(static_cast<std::size_t>(written));
  return units;
}

void Put_units(Template& t, const std::u16string& units) {
  for (const char16_t unit : units) Put16(t, unit);
}

// Fails the range check unless the bytes up to `end` (excluded) fit in the buffer.
void Check_end(const Template& t, std::int64_t end) {
  checked::In_range(end - 1, 0, std::int64_t(t.buffer.size()) - 1);
}

}  // namespace

Template_access New_template(std::int16_t cx, std::int16_t cy, std::string_view title, std::int32_t extra) {
  const std::u16string title_units = Convert(title, TITLE_ROOM);
  if (title_units.empty()) checked::In_range(std::int64_t(title.size()), 0, TITLE_ROOM - 1);
  auto dialog = std::make_unique<Template>();
  Template& t = *dialog;
  t.buffer.resize(checked::Index(LAST_OFFSET + std::int64_t(extra), INT32_MAX) + 1);
  Put32(t, DIALOG_STYLE);
  Put32(t, 0);  // extended style
  Put16(t, 0);  // item count
  Put16(t, 0);  // x
  Put16(t, 0);  // y
  Put16(t, static_cast<std::uint16_t>(cx));
  Put16(t, static_cast<std::uint16_t>(cy));
  // The seven header words end at byte 18; bytes 18 to 21 keep the zeros that resize put there.
  t.length = 22;  // the menu and class words stay zero
  Put_units(t, title_units);
  Put16(t, 8);  // point size
  Put_units(t, Convert("MS Shell Dlg", TITLE_ROOM));
  return dialog;
}

void Add_item(Template& t, std::int16_t x, std::int16_t y, std::int16_t cx, std::int16_t cy, std::int16_t id,
              std::string_view text, Item_class item_class) {
  // A lone NUL: the title written for combo boxes and for empty text.
  std::u16string title(1, u'\0');
  if (item_class != Item_class::COMBO_BOX && !text.empty()) {
    title = Convert(text, static_cast<std::int32_t>(2 * text.size() + 2));
    if (title.empty()) throw common_types::DIALOG_TEMPLATE_ERROR("dialog item text not converted");
  }
  // For example, a length of 61 gives 3 bytes of padding, and a length of 64 gives 0.
  const std::int32_t padding = (4 - t.length % 4) % 4;
  const std::int64_t title_end = t.length + padding + ITEM_FIXED + 2 * std::int64_t(title.size());
  // For example, at length 64 with "OK" (3 units), title_end is 64 + 22 + 6 = 92, which is even,
  // so bytes up to 94 must fit.
  Check_end(t, title_end + title_end % 2 + 2);  // with the creation-data word

  // The count is read back little-endian from the header, so items are counted in the buffer
  // itself.
  const auto count = static_cast<std::uint16_t>((t.buffer[8] | t.buffer[9] << 8) + 1);
  Put16_at(t, 8, count);
  t.length += padding;
  Put32(t, Style_of(item_class, count == 1));
  Put32(t, 0);  // extended style
  for (const std::int16_t v : {x, y, cx, cy, id}) Put16(t, static_cast<std::uint16_t>(v));
  // 0xFFFF says that a predefined class ordinal follows; that ordinal is 0x0080 plus the enum's
  // value, so Item_class must keep that order.
  Put16(t, 0xFFFF);
  Put16(t, static_cast<std::uint16_t>(0x0080 + static_cast<int>(item_class)));
  Put_units(t, title);
  // Rounds up to an even position, then skips the two bytes that Check_end allowed for.
  t.length += t.length % 2 + 2;  // the creation-data word, left zero
}

std::int32_t Item_size(std::string_view text) {
  const std::int64_t worst_padding = 3;
  // For example, "Select" needs 3 + 22 + 14 + 1 + 2 = 42 bytes: padding, fixed words, the text
  // with its NUL, alignment and the creation-data word.
  return checked::To_int32(worst_padding + ITEM_FIXED + 2 * (std::int64_t(text.size()) + 1) + 1 + 2);
}

void Free_template(Template_access& dialog) { dialog.reset(); }

}  // namespace lirko::dialog_templates

#include "platform/system/dialog_template.hpp"

#include <array>
#include <string_view>

#include "platform/base/ascii_case.hpp"

namespace lirko::platform {
namespace {

// Reads little-endian words and texts; every Take fails rather than read past the end.
class Reader {
 public:
  explicit Reader(std::span<const BYTE> bytes) : bytes_(bytes) {}

  bool Take16(WORD& value) {
    if (bytes_.size() < 2 || at_ > bytes_.size() - 2) return false;
    value = static_cast<WORD>(bytes_[at_] | bytes_[at_ + 1] << 8);
    at_ += 2;
    return true;
  }
  bool Take16(std::int16_t& value) {
    WORD word = 0;
    if (!Take16(word)) return false;
    value = static_cast<std::int16_t>(word);
    return true;
  }
  bool Take32(DWORD& value) {
    WORD low = 0;
    WORD high = 0;
    if (!Take16(low) || !Take16(high)) return false;
    value = low | static_cast<DWORD>(high) << 16;
    return true;
  }
  // A UTF-16 text up to its 0x0000.
  bool Take_text(std::u16string& text) {
    text.clear();
    for (WORD unit = 0; Take16(unit);) {
      if (unit == 0) return true;
      text += static_cast<char16_t>(unit);
    }
    return false;
  }
  // A text, or 0xFFFF and a number (then `number` is set and `text` empty).
  bool Take_text_or_number(std::u16string& text, WORD& number) {
    const std::size_t start = at_;
    WORD first = 0;
    if (!Take16(first)) return false;
    if (first == 0xFFFF) {
      text.clear();
      return Take16(number);
    }
    at_ = start;
    number = 0;
    return Take_text(text);
  }
  bool Take_bytes(std::size_t count, std::vector<BYTE>& out) {
    if (at_ > bytes_.size() || count > bytes_.size() - at_) return false;
    out.assign(bytes_.begin() + static_cast<std::ptrdiff_t>(at_),
               bytes_.begin() + static_cast<std::ptrdiff_t>(at_ + count));
    at_ += count;
    return true;
  }
  void Align4() { at_ += (4 - at_ % 4) % 4; }

 private:
  std::span<const BYTE> bytes_;
  std::size_t at_ = 0;
};

struct Class_name {
  std::string_view name;
  WORD atom;
};
constexpr std::array<Class_name, 6> CLASS_NAMES = {{{"BUTTON", ATOM_BUTTON},
                                                    {"EDIT", ATOM_EDIT},
                                                    {"STATIC", ATOM_STATIC},
                                                    {"LISTBOX", ATOM_LISTBOX},
                                                    {"SCROLLBAR", ATOM_SCROLLBAR},
                                                    {"COMBOBOX", ATOM_COMBOBOX}}};

// The atom of a predefined class given by name; 0 for any other.
WORD Atom_of(const std::u16string& name) {
  std::string ascii;
  for (const char16_t unit : name) ascii += unit < 0x80 ? static_cast<char>(unit) : '?';
  for (const Class_name& known : CLASS_NAMES) {
    if (Same_ignoring_case(ascii, known.name)) return known.atom;
  }
  return 0;
}

bool Take_place(Reader& in, std::int16_t& x, std::int16_t& y, std::int16_t& cx, std::int16_t& cy) {
  return in.Take16(x) && in.Take16(y) && in.Take16(cx) && in.Take16(cy) && cx >= 0 && cy >= 0;
}

bool Take_class(Reader& in, WORD& atom) {
  std::u16string name;
  if (!in.Take_text_or_number(name, atom)) return false;
  if (atom == 0) atom = Atom_of(name);
  return atom >= ATOM_BUTTON && atom <= ATOM_COMBOBOX;
}

// The creation data's first word is its size in bytes, itself included; 0 means none.
bool Take_creation_data(Reader& in, std::vector<BYTE>& data) {
  WORD size = 0;
  if (!in.Take16(size)) return false;
  return size == 0 || (size >= 2 && in.Take_bytes(size - 2u, data));
}

bool Take_item(Reader& in, Dialog_item_model& item) {
  in.Align4();
  WORD ordinal = 0;
  return in.Take32(item.style) && in.Take32(item.extended_style) &&
         Take_place(in, item.x, item.y, item.cx, item.cy) && in.Take16(item.id) &&
         Take_class(in, item.class_atom) && in.Take_text_or_number(item.text, ordinal) &&
         Take_creation_data(in, item.creation_data);
}

// The header up to the item count; false for an extended template.
bool Take_header(Reader& in, Dialog_model& dialog, WORD& count) {
  WORD menu = 0;
  WORD dialog_class = 0;
  const bool read = in.Take32(dialog.style) && in.Take32(dialog.extended_style) && in.Take16(count) &&
                    Take_place(in, dialog.x, dialog.y, dialog.cx, dialog.cy) && in.Take16(menu) &&
                    in.Take16(dialog_class) && in.Take_text(dialog.title);
  // An extended template starts with the words 1 and 0xFFFF, read here as the style.
  return read && dialog.style != 0xFFFF0001u && menu == 0 && dialog_class == 0;
}

}  // namespace

std::optional<Dialog_model> Parse_dialog_template(std::span<const BYTE> bytes) {
  Reader in(bytes);
  Dialog_model dialog{};
  WORD count = 0;
  if (!Take_header(in, dialog, count)) return std::nullopt;
  if ((dialog.style & DS_SETFONT) != 0 && !(in.Take16(dialog.point_size) && in.Take_text(dialog.typeface))) {
    return std::nullopt;
  }
  for (WORD i = 0; i < count; ++i) {
    Dialog_item_model item{};
    if (!Take_item(in, item)) return std::nullopt;
    dialog.items.push_back(std::move(item));
  }
  return dialog;
}

}  // namespace lirko::platform

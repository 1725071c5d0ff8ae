/*
 * Checks byte by byte the layout that New_template and Add_item write. The header holds a style,
 * the item count as a word at offset 8, the size, a UTF-16 title, a point size and a typeface.
 * Each item starts on a four-byte boundary and holds a style, a position, an id, a class atom and
 * a UTF-16 title. The small helpers build the expected little-endian bytes and read words back out
 * of the template's buffer. The last test checks that a title or an item that would pass
 * LAST_OFFSET throws CONSTRAINT_ERROR and leaves the buffer, the length and the count as they
 * were.
 */
#include "dialogs/dialog_templates.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "support/common_types.hpp"

namespace lirko::dialog_templates {
namespace {

using Bytes = std::vector<std::uint8_t>;

// a is taken by value, so chaining expected runs with + never changes the operands.
Bytes operator+(Bytes a, const Bytes& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}
// Low byte first: Le16(0x1234) gives {0x34, 0x12}.
Bytes Le16(std::uint16_t v) { return {static_cast<std::uint8_t>(v), static_cast<std::uint8_t>(v >> 8)}; }
Bytes Le32(std::uint32_t v) {
  return Le16(static_cast<std::uint16_t>(v)) + Le16(static_cast<std::uint16_t>(v >> 16));
}
// ASCII text as UTF-16LE with its terminator.
Bytes Utf16(std::string_view text) {
  // Casting each char through uint8_t stops it from sign-extending, so a byte above 127 becomes
  // 0x0080 to 0x00FF.
  Bytes out;
  for (char c : text) out = out + Le16(static_cast<std::uint8_t>(c));
  return out + Le16(0);
}
Bytes Slice(const Template& t, std::int32_t from, std::int32_t to) {
  return Bytes(t.buffer.begin() + from, t.buffer.begin() + to);
}
std::uint16_t Word_at(const Template& t, std::int32_t offset) {
  // Reads a little-endian word, with no bounds check: offset + 1 must lie inside the buffer.
  return static_cast<std::uint16_t>(t.buffer[offset] | t.buffer[offset + 1] << 8);
}
std::uint32_t Style_at(const Template& t, std::int32_t offset) {
  return Word_at(t, offset) | static_cast<std::uint32_t>(Word_at(t, offset + 2)) << 16;
}

TEST(Dialog_templates, The_options_header_is_66_bytes_and_its_first_item_starts_at_68) {
  Template_access dialog = New_template(230, 150, "Options");
  // The header is 4 style + 10 zero + 4 size (230 = 0xE6, 150 = 0x96) + 4 zero + 16 title + 2
  // point size + 26 typeface = 66 bytes.
  const Bytes header = Bytes{0x40, 0x00, 0xC4, 0x10} + Bytes(10, 0) + Bytes{0xE6, 0x00, 0x96, 0x00} +
                       Bytes(4, 0) + Utf16("Options") + Bytes{0x08, 0x00} + Utf16("MS Shell Dlg");
  ASSERT_EQ(header.size(), 66u);
  EXPECT_EQ(dialog->length, 66);
  EXPECT_EQ(Slice(*dialog, 0, 66), header);

  Add_item(*dialog, 30, 125, 40, 16, 1, "OK", Item_class::BUTTON);
  // The item is 18 bytes of style, extended style, rectangle and id, then 4 bytes of 0xFFFF and
  // the atom, 6 bytes of title, and the final empty creation-data word: 30 bytes.
  const Bytes item = Le32(0x50010001) + Le32(0) + Le16(30) + Le16(125) + Le16(40) + Le16(16) + Le16(1) +
                     Bytes{0xFF, 0xFF, 0x80, 0x00} + Utf16("OK") + Le16(0);
  ASSERT_EQ(item.size(), 30u);
  // 66 is rounded up to the next multiple of four, so two zero bytes come before the item.
  EXPECT_EQ(Slice(*dialog, 66, 68), Bytes(2, 0));  // padding
  EXPECT_EQ(Slice(*dialog, 68, 98), item);
  EXPECT_EQ(dialog->length, 98);
  EXPECT_EQ(Word_at(*dialog, 8), 1);  // item count
  Free_template(dialog);
  // Free_template takes the access by reference and leaves it null.
  EXPECT_EQ(dialog, nullptr);
}

TEST(Dialog_templates, Each_class_has_its_style_and_atom_and_only_a_first_button_is_the_default) {
  const struct {
    std::vector<Item_class> items;
    std::vector<std::uint32_t> styles;
  } cases[] = {
      {{Item_class::BUTTON, Item_class::BUTTON}, {0x50010001, 0x50010000}},
      {{Item_class::STATIC, Item_class::BUTTON}, {0x50000000, 0x50010000}},
      {{Item_class::EDIT, Item_class::STATIC, Item_class::LIST_BOX, Item_class::SCROLL_BAR,
        Item_class::COMBO_BOX},
       {0x50010000, 0x50000000, 0x50010000, 0x50000001, 0x50010002}},
  };
  for (const auto& c : cases) {
    Template_access dialog = New_template(100, 50, "T");
    std::vector<std::int32_t> starts;
    for (const Item_class item_class : c.items) {
      // Predicts where each item starts: a length of 66 gives (4 - 2) % 4 = 2, so 68; a length of
      // 68 gives (4 - 0) % 4 = 0, so it stays at 68.
      starts.push_back(dialog->length + (4 - dialog->length % 4) % 4);
      Add_item(*dialog, 1, 2, 3, 4, 5, "x", item_class);
    }
    for (std::size_t i = 0; i < c.items.size(); ++i) {
      EXPECT_EQ(Style_at(*dialog, starts[i]), c.styles[i]) << i;
      // The atom word sits 20 bytes into the item, after 4 style, 4 extended style, 8 rectangle, 2
      // id and the 2-byte 0xFFFF marker.
      EXPECT_EQ(Word_at(*dialog, starts[i] + 20), 0x80 + static_cast<int>(c.items[i])) << i;
    }
    EXPECT_EQ(Word_at(*dialog, 8), c.items.size());
  }
}

// The title of the first item begins at 68 + 22; the combo box gets only a terminator even for
// "Skin", and the byte 0x80 becomes the word 0x20AC.
TEST(Dialog_templates, Item_titles_are_windows_1252_with_empty_ones_for_combo_boxes_and_empty_texts) {
  const struct {
    std::string text;
    Item_class item_class;
    Bytes title;
  } cases[] = {
      {"Skin", Item_class::COMBO_BOX, Le16(0)},
      {"", Item_class::STATIC, Le16(0)},
      {"\xE9\x80", Item_class::STATIC, Le16(0x00E9) + Le16(0x20AC) + Le16(0)},
      {"Launch \"Sound Volume\"", Item_class::BUTTON, Utf16("Launch \"Sound Volume\"")},
  };
  for (const auto& c : cases) {
    Template_access dialog = New_template(230, 150, "Options");
    Add_item(*dialog, 0, 0, 10, 10, 7, c.text, c.item_class);
    EXPECT_EQ(Slice(*dialog, 68 + 22, 68 + 22 + static_cast<std::int32_t>(c.title.size())), c.title) << c.text;
    // The length ends 2 bytes past the title, for the empty creation-data word.
    EXPECT_EQ(dialog->length, 68 + 22 + static_cast<std::int32_t>(c.title.size()) + 2) << c.text;
  }
}

TEST(Dialog_templates, Items_and_titles_that_do_not_fit_fail_before_writing_past_the_end) {
  // A 49-character title still fits the header; one more character throws.
  EXPECT_NO_THROW(New_template(1, 1, std::string(49, 'a')));
  EXPECT_THROW(New_template(1, 1, std::string(50, 'a')), common_types::CONSTRAINT_ERROR);

  Template_access dialog = New_template(230, 150, "Melody track selection");
  const std::string label(100, 'x');  // 22 + 202 + 2 bytes an item: 226
  std::int32_t items = 0;
  // Each label item takes 22 + 202 + 2 = 226 bytes, plus up to 2 bytes of padding, so items are
  // added only while 228 more bytes stay within LAST_OFFSET.
  while (dialog->length + 228 <= LAST_OFFSET + 1) {
    Add_item(*dialog, 0, 0, 1, 1, 2, label, Item_class::STATIC);
    ++items;
  }
  // A copy taken before the failing call shows that the throw left nothing half written.
  const Template before = *dialog;
  EXPECT_THROW(Add_item(*dialog, 0, 0, 1, 1, 2, label, Item_class::STATIC), common_types::CONSTRAINT_ERROR);
  EXPECT_EQ(dialog->buffer, before.buffer);
  EXPECT_EQ(dialog->length, before.length);
  EXPECT_EQ(Word_at(*dialog, 8), items);
  // A shorter one still fits; lengths stay even, so the last one ends at 8192.
  const std::int32_t room = LAST_OFFSET - (dialog->length + 3) / 4 * 4;
  const std::string last(static_cast<std::size_t>((room - 26) / 2), 'y');
  Add_item(*dialog, 0, 0, 1, 1, 2, last, Item_class::STATIC);
  EXPECT_EQ(dialog->length, LAST_OFFSET);
}

}  // namespace
}  // namespace lirko::dialog_templates

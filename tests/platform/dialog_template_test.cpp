/*
 * Builds classic dialog templates byte by byte and checks which ones Parse_dialog_template
 * accepts. Parts holds every field a case may change, and its defaults form one valid dialog with
 * a single static item. Build lays the parts out in template order, padding to a four-byte
 * boundary before the item. Each test changes some parts, builds, and then checks either the
 * parsed model or that parsing failed.
 */
#include "platform/system/dialog_template.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace lirko::platform {
namespace {

using Bytes = std::vector<BYTE>;

// Writes the word little-endian, as the template's binary layout stores it.
void Word(Bytes& b, WORD w) {
  b.push_back(static_cast<BYTE>(w));
  b.push_back(static_cast<BYTE>(w >> 8));
}
// Writes UTF-16 text followed by its zero terminator, so u"T" takes four bytes.
void Text(Bytes& b, std::u16string_view text) {
  for (char16_t c : text) Word(b, c);
  Word(b, 0);
}

// A one-item template, every part of which a case may replace.
struct Parts {
  // The low byte holds DS_SETFONT (0x40), so the font part follows the title; the named case
  // clears this bit and the font together.
  DWORD style = 0x10C40040;
  WORD menu = 0;
  WORD dialog_class = 0;
  std::int16_t cx = 100;
  Bytes font = [] {
    Bytes b;
    Word(b, 8);
    Text(b, u"MS Shell Dlg");
    return b;
  }();
  std::int16_t item_cy = 12;
  // 0xFFFF followed by an atom: 0x0082 is read back as ATOM_STATIC.
  Bytes item_class = {0xFF, 0xFF, 0x82, 0x00};
  // "Hi" as UTF-16 with its zero terminator.
  Bytes item_text = {'H', 0, 'i', 0, 0, 0};
  // A size word of zero means there is no creation data.
  Bytes creation_data = {0, 0};
};

Bytes Build(const Parts& p) {
  Bytes b;
  Word(b, static_cast<WORD>(p.style));
  Word(b, static_cast<WORD>(p.style >> 16));
  // Extended style 0, item count 1, then x = 0 and y = 0.
  b.insert(b.end(), {0, 0, 0, 0, 1, 0, 0, 0, 0, 0});  // extended style, one item, x, y
  Word(b, static_cast<WORD>(p.cx));
  Word(b, 50);
  Word(b, p.menu);
  Word(b, p.dialog_class);
  Text(b, u"T");
  b.insert(b.end(), p.font.begin(), p.font.end());
  while (b.size() % 4 != 0) b.push_back(0);
  // Item style 0x50000000 and extended style 0, then x = 1, y = 2 and cx = 30, each as a
  // little-endian word.
  b.insert(b.end(), {0, 0, 0, 0x50, 0, 0, 0, 0, 1, 0, 2, 0, 30, 0});  // style ... cx
  Word(b, static_cast<WORD>(p.item_cy));
  Word(b, 7);  // id
  b.insert(b.end(), p.item_class.begin(), p.item_class.end());
  b.insert(b.end(), p.item_text.begin(), p.item_text.end());
  b.insert(b.end(), p.creation_data.begin(), p.creation_data.end());
  return b;
}

TEST(Dialog_template, Accepted_forms_give_their_model) {
  Parts plain;
  auto model = Parse_dialog_template(Build(plain));
  ASSERT_TRUE(model);
  EXPECT_EQ(model->items.at(0).class_atom, ATOM_STATIC);
  EXPECT_EQ(model->items.at(0).text, u"Hi");

  Parts named;  // a class by name, a text by resource number, creation data, no font
  named.style &= ~DS_SETFONT;
  named.font.clear();
  named.item_class.clear();
  Text(named.item_class, u"ComboBox");
  // 0xFFFF followed by 5 names a resource number, which the model gives as empty text.
  named.item_text = {0xFF, 0xFF, 0x05, 0x00};
  // The size word 4 counts itself, so only the two bytes AB CD are data.
  named.creation_data = {4, 0, 0xAB, 0xCD};
  model = Parse_dialog_template(Build(named));
  ASSERT_TRUE(model);
  EXPECT_EQ(model->point_size, 0);
  EXPECT_EQ(model->typeface, u"");
  EXPECT_EQ(model->items.at(0).class_atom, ATOM_COMBOBOX);
  EXPECT_EQ(model->items.at(0).text, u"");
  EXPECT_EQ(model->items.at(0).creation_data, (Bytes{0xAB, 0xCD}));
}

TEST(Dialog_template, Forms_the_manager_cannot_build_are_refused) {
  const struct {
    const char* what;
    void (*change)(Parts&);
  } cases[] = {
      {"extended template", [](Parts& p) { p.style = 0xFFFF0001; }},
      {"menu", [](Parts& p) { p.menu = 0xFFFF; }},
      {"private dialog class", [](Parts& p) { p.dialog_class = 'X'; }},
      {"negative width", [](Parts& p) { p.cx = -1; }},
      {"negative item height", [](Parts& p) { p.item_cy = -12; }},
      {"unknown class atom",
       [](Parts& p) {
         // 0x0086 is not one of the atoms the parser knows.
         p.item_class = {0xFF, 0xFF, 0x86, 0x00};
       }},
      {"unknown class name",
       [](Parts& p) {
         // "X" and a terminator: a class name the parser does not know.
         p.item_class = {'X', 0, 0, 0};
       }},
      {"creation data longer than the template",
       [](Parts& p) {
         // A size of 9 claims more bytes than remain in the template.
         p.creation_data = {9, 0, 1};
       }},
      {"creation data size of one byte",
       [](Parts& p) {
         // A size of 1 is smaller than the two-byte size word itself.
         p.creation_data = {1, 0};
       }},
  };
  for (const auto& c : cases) {
    Parts parts;
    c.change(parts);
    // Every case changes one part of a template that is otherwise accepted, so the refusal comes
    // from that part alone.
    EXPECT_FALSE(Parse_dialog_template(Build(parts))) << c.what;
  }
}

}  // namespace
}  // namespace lirko::platform

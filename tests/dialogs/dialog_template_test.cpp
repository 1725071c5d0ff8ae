// The dialog manager reads back exactly what the template builder writes.
#include "platform/system/dialog_template.hpp"

#include <gtest/gtest.h>

#include <tuple>

#include "dialogs/dialog_templates.hpp"

namespace lirko::dialog_templates {
namespace {

using platform::DWORD;
using platform::Parse_dialog_template;
using platform::WORD;

// Builds a four-item template with a button, a static, a combo box and an edit, so that both tests
// share one layout; the edit's id of -1 and its byte 0xE9 test how the id and the text read back.
Template_access Options_like() {
  Template_access dialog = New_template(230, 150, "Options");
  Add_item(*dialog, 30, 125, 40, 16, 1, "OK", Item_class::BUTTON);
  Add_item(*dialog, 12, 15, 80, 12, 200, "Automatic volume", Item_class::STATIC);
  Add_item(*dialog, 100, 15, 40, 36, 300, "ignored", Item_class::COMBO_BOX);
  Add_item(*dialog, 40, 80, 150, 16, -1, "Caf\xE9", Item_class::EDIT);
  return dialog;
}

TEST(Dialog_template, A_built_template_reads_back_as_its_model) {
  const Template_access dialog = Options_like();
  // The whole buffer is handed to the parser, and the model must still match what was written.
  const auto model = Parse_dialog_template({dialog->buffer.data(), dialog->buffer.size()});
  ASSERT_TRUE(model.has_value());
  EXPECT_EQ(model->style, 0x10C40040u);
  EXPECT_EQ(model->cx, 230);
  EXPECT_EQ(model->cy, 150);
  EXPECT_EQ(model->title, u"Options");
  EXPECT_EQ(model->point_size, 8);
  EXPECT_EQ(model->typeface, u"MS Shell Dlg");
  ASSERT_EQ(model->items.size(), 4u);
  // The combo box was given "ignored" but reads back with an empty text, and the edit's id -1
  // reads back as 0xFFFF in the unsigned id word.
  const struct {
    DWORD style;
    std::int16_t x, y, cx, cy;
    WORD id;
    WORD atom;
    std::u16string text;
  } expected[] = {
      {0x50010001, 30, 125, 40, 16, 1, platform::ATOM_BUTTON, u"OK"},
      {0x50000000, 12, 15, 80, 12, 200, platform::ATOM_STATIC, u"Automatic volume"},
      {0x50010002, 100, 15, 40, 36, 300, platform::ATOM_COMBOBOX, u""},
      {0x50010000, 40, 80, 150, 16, 0xFFFF, platform::ATOM_EDIT, u"Caf\u00E9"},
  };
  for (std::size_t i = 0; i < 4; ++i) {
    const platform::Dialog_item_model& item = model->items[i];
    EXPECT_EQ(item.style, expected[i].style) << i;
    EXPECT_EQ(std::tie(item.x, item.y, item.cx, item.cy),
              std::tie(expected[i].x, expected[i].y, expected[i].cx, expected[i].cy))
        << i;
    EXPECT_EQ(item.id, expected[i].id) << i;
    EXPECT_EQ(item.class_atom, expected[i].atom) << i;
    EXPECT_EQ(item.text, expected[i].text) << i;
    // No item carries creation data; the builder writes only the empty word that ends each item.
    EXPECT_TRUE(item.creation_data.empty()) << i;
  }
}

// Every prefix shorter than length is refused, from zero bytes up to one byte short, so a cut in
// the header, in the padding or in any item is caught; the full length is accepted.
TEST(Dialog_template, Every_cut_short_template_is_refused) {
  const Template_access dialog = Options_like();
  for (std::int32_t size = 0; size < dialog->length; ++size) {
    EXPECT_FALSE(Parse_dialog_template({dialog->buffer.data(), static_cast<std::size_t>(size)})) << size;
  }
  EXPECT_TRUE(Parse_dialog_template({dialog->buffer.data(), static_cast<std::size_t>(dialog->length)}));
}

}  // namespace
}  // namespace lirko::dialog_templates

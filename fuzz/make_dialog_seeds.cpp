// Writes the seed corpus of the dialog template target: the track selection box
// the program builds, for one, two and six candidates, and a box with one item
// of every class. Run it again after changing the template layout:
//   cmake --build build-fuzz --target lirko-make-dialog-seeds
//   build-fuzz/fuzz/lirko-make-dialog-seeds fuzz/corpus/dialog_template
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "dialogs/dialogs.hpp"
#include "dialogs/dialog_templates.hpp"

using namespace lirko;

namespace {

void Write(const std::string& path, const dialog_templates::Template& dialog) {
  std::ofstream(path, std::ios::binary)
      .write(reinterpret_cast<const char*>(dialog.buffer.data()), dialog.length);
}

std::vector<song::Candidate> Candidates(int count) {
  std::vector<song::Candidate> rows;
  for (int i = 1; i <= count; ++i) {
    rows.push_back(
        {i + 1, " " + std::to_string(i + 1) + ": Voice " + std::to_string(i), "Acoustic Grand Piano", " 87 %"});
  }
  return rows;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fputs("usage: lirko-make-dialog-seeds FOLDER\n", stderr);
    return 2;
  }
  const std::string folder = argv[1];
  for (int count : {1, 2, 6}) {
    const auto dialog = dialogs::Track_selection_template(Candidates(count));
    Write(folder + "/track_selection_" + std::to_string(count) + ".dlg", *dialog);
  }
  using dialog_templates::Item_class;
  auto dialog = dialog_templates::New_template(200, 120, "Every class");
  int id = 100;
  for (auto item_class : {Item_class::BUTTON, Item_class::EDIT, Item_class::STATIC, Item_class::LIST_BOX,
                          Item_class::SCROLL_BAR, Item_class::COMBO_BOX}) {
    dialog_templates::Add_item(*dialog, 10, static_cast<std::int16_t>(id - 90), 80, 12,
                               static_cast<std::int16_t>(id), "Item \xe9t\xe9", item_class);
    ++id;
  }
  Write(folder + "/every_class.dlg", *dialog);
  return 0;
}

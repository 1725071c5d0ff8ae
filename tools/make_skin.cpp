// lirko-make-skin FOLDER: paints our second skin, "amber", into FOLDER
// (FOLDER/amber.skn and FOLDER/amber/*.bmp, 32-bit BMPs at 72 dpi) with the
// same painter as the built-in pictures and a warm palette. The result is kept
// in resources/skins; run it again after changing the painter or the palette.
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "skin/picture_painter.hpp"

namespace {

using namespace lirko::picture_painter;

constexpr Palette amber{
    .background = {240, 232, 218},
    .face_light = {250, 232, 198},
    .face_dark = {204, 158, 102},
    .border = {112, 72, 36},
    .highlight = {255, 200, 96},
    .groove = {124, 88, 52},
    .symbol = {52, 30, 12},
    .lamp = {214, 40, 30},
    .panel = {253, 248, 238},
    .radius = 10,
};

void Put(std::string& out, std::uint32_t value, int bytes) {
  for (int i = 0; i < bytes; ++i) out.push_back(static_cast<char>((value >> (8 * i)) & 0xFF));
}

// A 32-bit bottom-up BMP at 72 dpi, the only form a skin may use.
std::string Bmp_bytes(const Picture& p) {
  std::string out = "BM";
  Put(out, static_cast<std::uint32_t>(54 + p.pixels.size()), 4);
  Put(out, 0, 4);
  Put(out, 54, 4);
  for (const std::uint32_t field :
       {40u, static_cast<std::uint32_t>(p.width), static_cast<std::uint32_t>(p.height)}) {
    Put(out, field, 4);
  }
  Put(out, 1, 2);
  Put(out, 32, 2);
  for (const std::uint32_t field : {0u, static_cast<std::uint32_t>(p.pixels.size()), 2834u, 2834u, 0u, 0u}) {
    Put(out, field, 4);
  }
  out.append(p.pixels.begin(), p.pixels.end());
  return out;
}

// Entries in the order of the identifiers; a file name per picture, the record
// button sharing the large button's pictures except when off.
constexpr const char* skin_text = R"(; Amber: a warm skin for Lirko, painted by lirko-make-skin.
BACKGROUND background.bmp
MAIN_FRAME main_chg.bmp main_bh.bmp main_chd.bmp main_bd.bmp
           main_cbd.bmp main_bb.bmp main_cbg.bmp main_bg.bmp
DISPLAY_FRAME disp_chg.bmp disp_bh.bmp disp_chd.bmp disp_bd.bmp
              disp_cbd.bmp disp_bb.bmp disp_cbg.bmp disp_bg.bmp
THIN_FRAME fins_chg.bmp fins_bh.bmp fins_chd.bmp fins_bd.bmp
           fins_cbd.bmp fins_bb.bmp fins_cbg.bmp fins_bg.bmp
FADER fond_fader_1.bmp fond_fader_2.bmp fond_fader_3.bmp
      fader_curseur_off.bmp fader_curseur_on.bmp 4 4
BUTTON_LARGE but_1_off.bmp but_1_on.bmp but_1_clic.bmp but_1_inval.bmp 0 1
BUTTON_REC but_rec_off.bmp but_1_on.bmp but_1_clic.bmp but_1_inval.bmp 0 1
BUTTON_MEDIUM but_2_off.bmp but_2_on.bmp but_2_clic.bmp but_2_inval.bmp 0 0
BUTTON_SMALL but_3_off.bmp but_3_on.bmp but_3_clic.bmp but_3_inval.bmp 0 0
PLAYER bitmap_play.bmp bitmap_pause.bmp bitmap_stop.bmp bitmap_open.bmp
       voyant_rec.bmp loop_off.bmp loop_on.bmp
ZOOM plus.bmp moins.bmp
OFFSET_V tri_haut.bmp tri_bas.bmp
OFFSET_H tri_gauche.bmp tri_droite.bmp
TARGET cible.bmp
LIFT_H asc_h_g.bmp asc_h_c.bmp asc_h_d.bmp
       asc_h_curs_off.bmp asc_h_curs_on.bmp asc_h_curs_inval.bmp 4 4
LIFT_V asc_v_h.bmp asc_v_c.bmp asc_v_b.bmp
       asc_v_curs_off.bmp asc_v_curs_on.bmp asc_v_curs_inval.bmp 4 4
; fonts: face, height, weight code, colour as 0x00BBGGRR
FONT_BUTTON Arial 16 B 0C1E34
FONT_LABEL Arial 20 SB 0C1E34
)";

bool Write(const std::filesystem::path& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary);
  out << bytes;
  return static_cast<bool>(out);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fputs("usage: lirko-make-skin FOLDER\n", stderr);
    return 2;
  }
  const std::filesystem::path folder = argv[1];
  std::error_code error;
  std::filesystem::create_directories(folder / "amber", error);
  bool ok = !error && Write(folder / "amber.skn", skin_text);
  for (const Picture_kind& kind : Kinds()) {
    ok = ok && Write(folder / "amber" / (std::string(kind.name) + ".bmp"), Bmp_bytes(Paint(kind.name, amber)));
  }
  if (!ok) std::fprintf(stderr, "lirko-make-skin: cannot write into %s\n", argv[1]);
  return ok ? 0 : 1;
}

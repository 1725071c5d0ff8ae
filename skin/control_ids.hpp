// What the whole interface shares: the identifiers of every control and every
// bitmap, the built-in picture library the default skin is made of, and the
// fixed pens, brushes and fonts.
//
// Threads: main thread. The identifiers, their images and the built-in
// library are constant and may be read from any thread; the library is painted
// at its first use, once, whichever thread comes first.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string_view>

#include "platform/ui/gdi.hpp"

namespace lirko::control_ids {

// Controls, in their fixed order (one byte).
#define LIRKO_CONTROL_IDS(X)                                                               \
  X(NULL_ID) X(FADER_ID) X(VOL_MELODIE_ID) X(VOL_ACCOMP_ID) X(VOLUME_ID) X(SPECTRE_ID)       \
  X(PITCH_ID) X(NOM_ID) X(OCT_ID) X(SCORE_ID) X(TEXTE_ID) X(COMPTEUR_ID) X(NOM_FIC_ID)       \
  X(MESURES_ID) X(FREQ_ID) X(DEBUT_PLAYER_ID) X(FIN_PLAYER_ID) X(LAB_DECAL_ID)               \
  X(LAB_TRANS_ID) X(LAB_VOL_MEL_ID) X(LAB_VOL_AC_ID) X(SORTIE_ID) X(AIDE_ID)                 \
  X(GOTO_SITE_ID) X(PARAM_ID) X(REC_ID) X(FREEZE_ID) X(CLEAR_ID) X(OPTIONS_ID) X(LOAD_ID)    \
  X(PLAY_ID) X(PAUSE_ID) X(STOP_ID) X(ZOOM_PLUS_ID) X(ZOOM_MOINS_ID) X(SCROLL_PLUS_ID)       \
  X(SCROLL_MOINS_ID) X(HORIZ_PLUS_ID) X(HORIZ_MOINS_ID) X(CENTRER_ID) X(ASCENSEUR_H_ID)      \
  X(ASCENSEUR_V_ID) X(NUM_DECAL_ID) X(NUM_TRANS_ID) X(LOOP_ID) X(MESURE_DEBUT_ID)            \
  X(MESURE_FIN_ID)

// Bitmaps, in their fixed order (one byte); within a family the order is that
// of the file names of the family's skin entry.
#define LIRKO_BITMAP_IDS(X)                                                                 \
  X(NULL_ID) X(MAIN_BACKGROUND_ID)                                                          \
  X(MAIN_CHG_ID) X(MAIN_BH_ID) X(MAIN_CHD_ID) X(MAIN_BD_ID) X(MAIN_CBD_ID) X(MAIN_BB_ID)    \
  X(MAIN_CBG_ID) X(MAIN_BG_ID)                                                              \
  X(DISP_CHG_ID) X(DISP_BH_ID) X(DISP_CHD_ID) X(DISP_BD_ID) X(DISP_CBD_ID) X(DISP_BB_ID)    \
  X(DISP_CBG_ID) X(DISP_BG_ID)                                                              \
  X(THIN_CHG_ID) X(THIN_BH_ID) X(THIN_CHD_ID) X(THIN_BD_ID) X(THIN_CBD_ID) X(THIN_BB_ID)    \
  X(THIN_CBG_ID) X(THIN_BG_ID)                                                              \
  X(FADER_FOND_1_ID) X(FADER_FOND_2_ID) X(FADER_FOND_3_ID) X(FADER_CURSEUR_OFF_ID)          \
  X(FADER_CURSEUR_ON_ID)                                                                    \
  X(BUTTON_OFF_ID) X(BUTTON_ON_ID) X(BUTTON_CLIC_ID) X(BUTTON_INVAL_ID)                     \
  X(BUT_REC_OFF_ID) X(BUT_REC_ON_ID) X(BUT_REC_CLIC_ID) X(BUT_REC_INVAL_ID)                 \
  X(MOY_BUT_OFF_ID) X(MOY_BUT_ON_ID) X(MOY_BUT_CLIC_ID) X(MOY_BUT_INVAL_ID)                 \
  X(PET_BUT_OFF_ID) X(PET_BUT_ON_ID) X(PET_BUT_CLIC_ID) X(PET_BUT_INVAL_ID)                 \
  X(BMAP_PLAY_ID) X(BMAP_PAUSE_ID) X(BMAP_STOP_ID) X(BMAP_LOAD_ID) X(VOYANT_REC_ID)         \
  X(LOOP_OFF_ID) X(LOOP_ON_ID)                                                              \
  X(BMAP_PLUS_ID) X(BMAP_MOINS_ID)                                                          \
  X(BMAP_TRI_HAUT_ID) X(BMAP_TRI_BAS_ID) X(BMAP_TRI_GAUCHE_ID) X(BMAP_TRI_DROITE_ID)        \
  X(BMAP_CIBLE_ID)                                                                          \
  X(ASC_H_GAUCHE_ID) X(ASC_H_CENTRE_ID) X(ASC_H_DROITE_ID) X(ASC_H_CURS_OFF_ID)             \
  X(ASC_H_CURS_ON_ID) X(ASC_H_CURS_INVAL_ID)                                                \
  X(ASC_V_HAUT_ID) X(ASC_V_CENTRE_ID) X(ASC_V_BAS_ID) X(ASC_V_CURS_OFF_ID)                  \
  X(ASC_V_CURS_ON_ID) X(ASC_V_CURS_INVAL_ID)

#define LIRKO_ENUM_LITERAL(name) name,
enum class Control_id : std::uint8_t { LIRKO_CONTROL_IDS(LIRKO_ENUM_LITERAL) };
enum class Bitmap_id : std::uint8_t { LIRKO_BITMAP_IDS(LIRKO_ENUM_LITERAL) };
#undef LIRKO_ENUM_LITERAL

inline constexpr int Control_id_count = 47;
inline constexpr int Bitmap_id_count = 73;
inline constexpr Bitmap_id First_skin_bitmap = Bitmap_id::MAIN_BACKGROUND_ID;
inline constexpr Bitmap_id Last_skin_bitmap = Bitmap_id::ASC_V_CURS_INVAL_ID;

// The identifier at position `value` (what a control sends in a notification);
// a value outside 0 to 46 raises CONSTRAINT_ERROR.
Control_id To_control_id(std::int32_t value);
// The names as written in the source, upper case ("MESURE_FIN_ID"), for messages.
std::string_view Image(Control_id id);
std::string_view Image(Bitmap_id id);

// The 40-byte bitmap information header, field by field.
struct Bitmap_header {
  std::uint32_t size = 40;
  std::int32_t width = 0;
  std::int32_t height = 0;
  std::uint16_t planes = 1;
  std::uint16_t bit_count = 32;
  std::uint32_t compression = 0;
  std::uint32_t size_image = 0;
  std::int32_t x_pels_per_meter = 2834;  // 72 dpi
  std::int32_t y_pels_per_meter = 2834;
  std::uint32_t clr_used = 0;
  std::uint32_t clr_important = 0;
};

// A built-in picture: 4 bytes a pixel (blue, green, red, alpha), rows bottom-up.
struct Builtin_bitmap {
  Bitmap_header header;
  std::span<const std::uint8_t> pixels;
};

// The built-in picture with exactly this name (case counts). An unknown name
// gives a header of width and height 0, image size 0, and no pixels.
Builtin_bitmap Find_builtin(std::string_view name);
// The names of the 69 built-in pictures, in library order.
std::span<const std::string_view> Builtin_names();

// The pens, brushes and fonts that do not depend on the skin. Created at the first
// call, in this order, and never deleted. Main thread.
struct Drawing_resources {
  platform::HBRUSH Brush_green, Brush_red, Brush_white, Brush_black, Brush_grey, Brush_light_grey,
      Brush_cream, Brush_teal, Brush_dot, Brush_light_green;
  platform::HPEN Pen_green, Pen_red, Pen_grey, Pen_pitch, Pen_octave, Pen_semitone;
  platform::HFONT Font_huge, Font_large_bold, Font_bold, Font_normal, Font_small;
};
const Drawing_resources& Resources();

// A font as the program makes them all: face, height and weight; width 0, no
// italics, underline or strike-out, ANSI character set, default everything else.
platform::HFONT Create_font(std::string_view face, std::int32_t height, std::int32_t weight);

}  // namespace lirko::control_ids

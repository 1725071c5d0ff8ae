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
// clang-format off
#define LIRKO_CONTROL_IDS(X) \
  X(NULL_ID, "NULL_ID")                               \
  X(MICROPHONE_VOLUME_ID, "FADER_ID")                 \
  X(MELODY_VOLUME_ID, "VOL_MELODIE_ID")               \
  X(ACCOMPANIMENT_VOLUME_ID, "VOL_ACCOMP_ID")         \
  X(LEVEL_METER_ID, "VOLUME_ID")                      \
  X(SPECTRUM_ID, "SPECTRE_ID")                        \
  X(PITCH_ID, "PITCH_ID")                             \
  X(NOTE_NAME_ID, "NOM_ID")                           \
  X(OCTAVE_ID, "OCT_ID")                              \
  X(SCORE_ID, "SCORE_ID")                             \
  X(LYRICS_ID, "TEXTE_ID")                            \
  X(COUNTER_ID, "COMPTEUR_ID")                        \
  X(FILE_NAME_ID, "NOM_FIC_ID")                       \
  X(BAR_STRIP_ID, "MESURES_ID")                       \
  X(HERTZ_LABEL_ID, "FREQ_ID")                        \
  X(LOOP_FROM_LABEL_ID, "DEBUT_PLAYER_ID")            \
  X(LOOP_TO_LABEL_ID, "FIN_PLAYER_ID")                \
  X(OCTAVE_SHIFT_LABEL_ID, "LAB_DECAL_ID")            \
  X(TRANSPOSITION_LABEL_ID, "LAB_TRANS_ID")           \
  X(MELODY_VOLUME_LABEL_ID, "LAB_VOL_MEL_ID")         \
  X(ACCOMPANIMENT_VOLUME_LABEL_ID, "LAB_VOL_AC_ID")   \
  X(EXIT_ID, "SORTIE_ID")                             \
  X(HELP_ID, "AIDE_ID")                               \
  X(WEB_SITE_ID, "GOTO_SITE_ID")                      \
  X(PARAMETERS_ID, "PARAM_ID")                        \
  X(RECORD_ID, "REC_ID")                              \
  X(FREEZE_ID, "FREEZE_ID")                           \
  X(CLEAR_ID, "CLEAR_ID")                             \
  X(OPTIONS_ID, "OPTIONS_ID")                         \
  X(LOAD_ID, "LOAD_ID")                               \
  X(PLAY_ID, "PLAY_ID")                               \
  X(PAUSE_ID, "PAUSE_ID")                             \
  X(STOP_ID, "STOP_ID")                               \
  X(ZOOM_PLUS_ID, "ZOOM_PLUS_ID")                     \
  X(ZOOM_MINUS_ID, "ZOOM_MOINS_ID")                   \
  X(SCROLL_PLUS_ID, "SCROLL_PLUS_ID")                 \
  X(SCROLL_MINUS_ID, "SCROLL_MOINS_ID")               \
  X(TIME_ZOOM_PLUS_ID, "HORIZ_PLUS_ID")               \
  X(TIME_ZOOM_MINUS_ID, "HORIZ_MOINS_ID")             \
  X(CENTRE_ID, "CENTRER_ID")                          \
  X(HORIZONTAL_SCROLLBAR_ID, "ASCENSEUR_H_ID")        \
  X(VERTICAL_SCROLLBAR_ID, "ASCENSEUR_V_ID")          \
  X(OCTAVE_SHIFT_EDIT_ID, "NUM_DECAL_ID")             \
  X(TRANSPOSITION_EDIT_ID, "NUM_TRANS_ID")            \
  X(LOOP_ID, "LOOP_ID")                               \
  X(LOOP_START_BAR_ID, "MESURE_DEBUT_ID")             \
  X(LOOP_END_BAR_ID, "MESURE_FIN_ID")                 \
  X(CENTS_ID, "CENTS_ID")                             \
  X(MELODY_CENTS_ID, "MELODY_CENTS_ID")
// clang-format on

// Bitmaps, in their fixed order (one byte); within a family the order is that
// of the file names of the family's skin entry.
// clang-format off
#define LIRKO_BITMAP_IDS(X) \
  X(NULL_ID, "NULL_ID")                                              \
  X(MAIN_BACKGROUND_ID, "MAIN_BACKGROUND_ID")                        \
  X(MAIN_FRAME_TOP_LEFT_ID, "MAIN_CHG_ID")                           \
  X(MAIN_FRAME_TOP_ID, "MAIN_BH_ID")                                 \
  X(MAIN_FRAME_TOP_RIGHT_ID, "MAIN_CHD_ID")                          \
  X(MAIN_FRAME_RIGHT_ID, "MAIN_BD_ID")                               \
  X(MAIN_FRAME_BOTTOM_RIGHT_ID, "MAIN_CBD_ID")                       \
  X(MAIN_FRAME_BOTTOM_ID, "MAIN_BB_ID")                              \
  X(MAIN_FRAME_BOTTOM_LEFT_ID, "MAIN_CBG_ID")                        \
  X(MAIN_FRAME_LEFT_ID, "MAIN_BG_ID")                                \
  X(DISPLAY_FRAME_TOP_LEFT_ID, "DISP_CHG_ID")                        \
  X(DISPLAY_FRAME_TOP_ID, "DISP_BH_ID")                              \
  X(DISPLAY_FRAME_TOP_RIGHT_ID, "DISP_CHD_ID")                       \
  X(DISPLAY_FRAME_RIGHT_ID, "DISP_BD_ID")                            \
  X(DISPLAY_FRAME_BOTTOM_RIGHT_ID, "DISP_CBD_ID")                    \
  X(DISPLAY_FRAME_BOTTOM_ID, "DISP_BB_ID")                           \
  X(DISPLAY_FRAME_BOTTOM_LEFT_ID, "DISP_CBG_ID")                     \
  X(DISPLAY_FRAME_LEFT_ID, "DISP_BG_ID")                             \
  X(THIN_FRAME_TOP_LEFT_ID, "THIN_CHG_ID")                           \
  X(THIN_FRAME_TOP_ID, "THIN_BH_ID")                                 \
  X(THIN_FRAME_TOP_RIGHT_ID, "THIN_CHD_ID")                          \
  X(THIN_FRAME_RIGHT_ID, "THIN_BD_ID")                               \
  X(THIN_FRAME_BOTTOM_RIGHT_ID, "THIN_CBD_ID")                       \
  X(THIN_FRAME_BOTTOM_ID, "THIN_BB_ID")                              \
  X(THIN_FRAME_BOTTOM_LEFT_ID, "THIN_CBG_ID")                        \
  X(THIN_FRAME_LEFT_ID, "THIN_BG_ID")                                \
  X(FADER_TRACK_START_ID, "FADER_FOND_1_ID")                         \
  X(FADER_TRACK_MIDDLE_ID, "FADER_FOND_2_ID")                        \
  X(FADER_TRACK_END_ID, "FADER_FOND_3_ID")                           \
  X(FADER_THUMB_OFF_ID, "FADER_CURSEUR_OFF_ID")                      \
  X(FADER_THUMB_ON_ID, "FADER_CURSEUR_ON_ID")                        \
  X(LARGE_BUTTON_OFF_ID, "BUTTON_OFF_ID")                            \
  X(LARGE_BUTTON_ON_ID, "BUTTON_ON_ID")                              \
  X(LARGE_BUTTON_PRESSED_ID, "BUTTON_CLIC_ID")                       \
  X(LARGE_BUTTON_DISABLED_ID, "BUTTON_INVAL_ID")                     \
  X(RECORD_BUTTON_OFF_ID, "BUT_REC_OFF_ID")                          \
  X(RECORD_BUTTON_ON_ID, "BUT_REC_ON_ID")                            \
  X(RECORD_BUTTON_PRESSED_ID, "BUT_REC_CLIC_ID")                     \
  X(RECORD_BUTTON_DISABLED_ID, "BUT_REC_INVAL_ID")                   \
  X(MEDIUM_BUTTON_OFF_ID, "MOY_BUT_OFF_ID")                          \
  X(MEDIUM_BUTTON_ON_ID, "MOY_BUT_ON_ID")                            \
  X(MEDIUM_BUTTON_PRESSED_ID, "MOY_BUT_CLIC_ID")                     \
  X(MEDIUM_BUTTON_DISABLED_ID, "MOY_BUT_INVAL_ID")                   \
  X(SMALL_BUTTON_OFF_ID, "PET_BUT_OFF_ID")                           \
  X(SMALL_BUTTON_ON_ID, "PET_BUT_ON_ID")                             \
  X(SMALL_BUTTON_PRESSED_ID, "PET_BUT_CLIC_ID")                      \
  X(SMALL_BUTTON_DISABLED_ID, "PET_BUT_INVAL_ID")                    \
  X(PLAY_ICON_ID, "BMAP_PLAY_ID")                                    \
  X(PAUSE_ICON_ID, "BMAP_PAUSE_ID")                                  \
  X(STOP_ICON_ID, "BMAP_STOP_ID")                                    \
  X(LOAD_ICON_ID, "BMAP_LOAD_ID")                                    \
  X(RECORD_LAMP_ID, "VOYANT_REC_ID")                                 \
  X(LOOP_OFF_ID, "LOOP_OFF_ID")                                      \
  X(LOOP_ON_ID, "LOOP_ON_ID")                                        \
  X(PLUS_ICON_ID, "BMAP_PLUS_ID")                                    \
  X(MINUS_ICON_ID, "BMAP_MOINS_ID")                                  \
  X(UP_ARROW_ICON_ID, "BMAP_TRI_HAUT_ID")                            \
  X(DOWN_ARROW_ICON_ID, "BMAP_TRI_BAS_ID")                           \
  X(LEFT_ARROW_ICON_ID, "BMAP_TRI_GAUCHE_ID")                        \
  X(RIGHT_ARROW_ICON_ID, "BMAP_TRI_DROITE_ID")                       \
  X(TARGET_ICON_ID, "BMAP_CIBLE_ID")                                 \
  X(HORIZONTAL_SCROLLBAR_LEFT_ID, "ASC_H_GAUCHE_ID")                 \
  X(HORIZONTAL_SCROLLBAR_MIDDLE_ID, "ASC_H_CENTRE_ID")               \
  X(HORIZONTAL_SCROLLBAR_RIGHT_ID, "ASC_H_DROITE_ID")                \
  X(HORIZONTAL_SCROLLBAR_THUMB_OFF_ID, "ASC_H_CURS_OFF_ID")          \
  X(HORIZONTAL_SCROLLBAR_THUMB_ON_ID, "ASC_H_CURS_ON_ID")            \
  X(HORIZONTAL_SCROLLBAR_THUMB_DISABLED_ID, "ASC_H_CURS_INVAL_ID")   \
  X(VERTICAL_SCROLLBAR_TOP_ID, "ASC_V_HAUT_ID")                      \
  X(VERTICAL_SCROLLBAR_MIDDLE_ID, "ASC_V_CENTRE_ID")                 \
  X(VERTICAL_SCROLLBAR_BOTTOM_ID, "ASC_V_BAS_ID")                    \
  X(VERTICAL_SCROLLBAR_THUMB_OFF_ID, "ASC_V_CURS_OFF_ID")            \
  X(VERTICAL_SCROLLBAR_THUMB_ON_ID, "ASC_V_CURS_ON_ID")              \
  X(VERTICAL_SCROLLBAR_THUMB_DISABLED_ID, "ASC_V_CURS_INVAL_ID")
// clang-format on

#define LIRKO_ENUM_LITERAL(name, text) name,
enum class Control_id : std::uint8_t { LIRKO_CONTROL_IDS(LIRKO_ENUM_LITERAL) };
enum class Bitmap_id : std::uint8_t { LIRKO_BITMAP_IDS(LIRKO_ENUM_LITERAL) };
#undef LIRKO_ENUM_LITERAL

inline constexpr int Control_id_count = 49;
inline constexpr int Bitmap_id_count = 73;
inline constexpr Bitmap_id First_skin_bitmap = Bitmap_id::MAIN_BACKGROUND_ID;
inline constexpr Bitmap_id Last_skin_bitmap = Bitmap_id::VERTICAL_SCROLLBAR_THUMB_DISABLED_ID;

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
  std::uint16_t bits_per_pixel = 32;
  std::uint32_t compression = 0;
  std::uint32_t image_size = 0;
  std::int32_t x_pixels_per_metre = 2834;  // 72 dpi
  std::int32_t y_pixels_per_metre = 2834;
  std::uint32_t colours_used = 0;
  std::uint32_t important_colours = 0;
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
  platform::HBRUSH Brush_green, Brush_red, Brush_white, Brush_black, Brush_grey, Brush_light_grey, Brush_cream,
      Brush_teal, Brush_dot, Brush_light_green;
  platform::HPEN Pen_green, Pen_red, Pen_grey, Pen_pitch, Pen_octave, Pen_semitone;
  platform::HFONT Font_huge, Font_large_bold, Font_bold, Font_normal, Font_small;
};
const Drawing_resources& Resources();

// A font as the program makes them all: face, height and weight; width 0, no
// italics, underline or strike-out, ANSI character set, default everything else.
platform::HFONT Create_font(std::string_view face, std::int32_t height, std::int32_t weight);

}  // namespace lirko::control_ids

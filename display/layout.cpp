// Creation of the controls, their placement from the client area, and the
// window's size changes.
#include "display/layout.hpp"

#include <algorithm>
#include <string>
#include <string_view>

#include "platform/ui/gdi.hpp"
#include "platform/ui/windows.hpp"
#include "skin/bitmaps.hpp"
#include "skin/controls.hpp"
#include "skin/control_ids.hpp"
#include "skin/skin_file.hpp"
#include "support/common_types.hpp"
#include "support/error_report.hpp"

namespace lirko::layout {
namespace {

using controls::Alignment;
using controls::Control_record;
using controls::Frame;
using control_ids::Bitmap_id;
using control_ids::Control_id;
using ID = Control_id;

constexpr platform::COLORREF black = platform::RGB(0, 0, 0);
constexpr platform::COLORREF white = platform::RGB(255, 255, 255);

std::int32_t window_width = min_window_width;
std::int32_t window_height = min_window_height;
platform::RECT version_rectangle{};

// ---- Creation ----------------------------------------------------------------

// The bitmap `n` places after `first`: the pictures of a family follow each other.
Bitmap_id After(Bitmap_id first, int n) { return static_cast<Bitmap_id>(static_cast<int>(first) + n); }

// A frame's eight pieces, clockwise from the top-left corner as the family lists them.
Frame Frame_from(Bitmap_id top_left_corner) {
  Frame frame{};
  for (int piece = 0; piece < static_cast<int>(frame.size()); ++piece) frame[piece] = After(top_left_corner, piece);
  return frame;
}

const Frame display_frame = Frame_from(Bitmap_id::DISP_CHG_ID);
const Frame thin_frame = Frame_from(Bitmap_id::THIN_CHG_ID);
const Frame no_frame{};

const control_ids::Drawing_resources& Res() { return control_ids::Resources(); }
const skin_file::Settings& Skin() { return skin_file::Current(); }

void Create_volume_fader(ID id, std::int32_t max) {
  const skin_file::Number_pair& margins = Skin().fader;
  controls::Create_fader(id, false, false, Bitmap_id::FADER_FOND_1_ID, Bitmap_id::FADER_FOND_2_ID,
                            Bitmap_id::FADER_FOND_3_ID, Bitmap_id::FADER_CURSEUR_OFF_ID,
                            Bitmap_id::FADER_CURSEUR_ON_ID, Bitmap_id::FADER_CURSEUR_OFF_ID, 0, max, margins.first,
                            margins.second);
}

// A lift's six pictures follow each other: start, middle, end, then the cursor's three states.
void Create_lift(ID id, bool horizontal, Bitmap_id start_piece, const skin_file::Number_pair& margins) {
  controls::Create_fader(id, horizontal, true, start_piece, After(start_piece, 1), After(start_piece, 2),
                            After(start_piece, 3), After(start_piece, 4), After(start_piece, 5), 0, 1000,
                            margins.first, margins.second);
}

void Create_faders() {
  Create_volume_fader(ID::FADER_ID, 65535);
  Create_volume_fader(ID::VOL_MELODIE_ID, 100);
  Create_volume_fader(ID::VOL_ACCOMP_ID, 100);
  Create_lift(ID::ASCENSEUR_H_ID, true, Bitmap_id::ASC_H_GAUCHE_ID, Skin().lift_h);
  Create_lift(ID::ASCENSEUR_V_ID, false, Bitmap_id::ASC_V_HAUT_ID, Skin().lift_v);
}

// The note view's bar strip and the counter draw their texts over their own background.
platform::HDC Prepare_text_surface(ID id) {
  const platform::HDC surface = controls::Get_object(id)->memory_dc;
  platform::SetBkMode(surface, platform::TRANSPARENT);
  platform::SelectObject(surface, Res().Font_bold);
  return surface;
}

void Create_displays() {
  controls::Create_display(ID::VOLUME_ID, true, display_frame, 18, 100, Res().Brush_black, false);
  controls::Create_display(ID::SPECTRE_ID, true, display_frame, 280, 100, Res().Brush_black, false);
  controls::Create_display(ID::SCORE_ID, true, display_frame, 622, 275, Res().Brush_white, true);
  controls::Create_display(ID::MESURES_ID, true, display_frame, 622, 18, Res().Brush_white, true);
  Prepare_text_surface(ID::MESURES_ID);
  controls::Create_display(ID::TEXTE_ID, true, thin_frame, 125, 102, Res().Brush_cream, false);
  controls::Create_display(ID::COMPTEUR_ID, true, display_frame, 72, 45, Res().Brush_black, false);
  platform::SetTextColor(Prepare_text_surface(ID::COMPTEUR_ID), white);
}

void Create_read_out(ID id, std::int32_t width, std::int32_t height, std::int32_t capacity, platform::HFONT font,
                     Alignment alignment) {
  controls::Create_text(id, true, display_frame, width, height, capacity, font, black, Res().Brush_cream,
                           alignment);
}

// A label without frame or background, showing its text from the start.
void Create_label(ID id, std::string_view text, platform::HFONT font, platform::COLORREF colour) {
  controls::Create_text(id, false, no_frame, 35, 22, static_cast<std::int32_t>(text.size()), font, colour,
                           nullptr, Alignment::GAUCHE);
  controls::Set_text(id, text);
}

// A label as small as its text.
void Create_fitted_label(ID id, std::string_view text) {
  Create_label(id, text, Res().Font_small, Skin().label_colour);
  controls::Fit_text(id);
}

void Create_texts() {
  Create_read_out(ID::PITCH_ID, 78, 22, 7, Res().Font_large_bold, Alignment::DROITE);
  Create_read_out(ID::NOM_ID, 85, 45, 4, Res().Font_huge, Alignment::DROITE);
  Create_read_out(ID::OCT_ID, 30, 45, 1, Res().Font_huge, Alignment::GAUCHE);
  Create_read_out(ID::NOM_FIC_ID, 300, 16, 128, Res().Font_small, Alignment::GAUCHE);
  Create_label(ID::FREQ_ID, "Hz", Skin().label_font.handle, Skin().label_colour);
  Create_fitted_label(ID::LAB_TRANS_ID, "T:");
  Create_fitted_label(ID::LAB_DECAL_ID, "O:");
  Create_fitted_label(ID::LAB_VOL_MEL_ID, "M");
  Create_fitted_label(ID::LAB_VOL_AC_ID, "A");
}

struct Caption_button {
  ID id;
  std::string_view caption;
};

void Create_caption_buttons() {
  static constexpr Caption_button buttons[] = {
      {ID::SORTIE_ID, "Exit"},   {ID::AIDE_ID, "Help"},  {ID::GOTO_SITE_ID, "Web"},   {ID::PARAM_ID, "Param."},
      {ID::REC_ID, "REC."},      {ID::FREEZE_ID, "Freeze"}, {ID::CLEAR_ID, "Delete"}, {ID::OPTIONS_ID, "Options"},
  };
  const skin_file::Settings& skin = Skin();
  for (const Caption_button& b : buttons) {
    const Bitmap_id off = b.id == ID::REC_ID ? Bitmap_id::BUT_REC_OFF_ID : Bitmap_id::BUTTON_OFF_ID;
    controls::Create_text_button(b.id, off, After(off, 1), After(off, 2), After(off, 3), b.caption,
                                    skin.button_font.handle, skin.button_colour, skin.large_button.first,
                                    skin.large_button.second);
  }
}

struct Icon_button {
  ID id;
  Bitmap_id icon;
};

// Buttons of one size share their four faces, starting at `off`.
void Create_icon_buttons(std::initializer_list<Icon_button> buttons, Bitmap_id off,
                         const skin_file::Number_pair& offsets) {
  for (const Icon_button& b : buttons) {
    controls::Create_button(b.id, off, After(off, 1), After(off, 2), After(off, 3), b.icon, offsets.first,
                               offsets.second);
  }
}

void Create_buttons() {
  Create_caption_buttons();
  Create_icon_buttons({{ID::ZOOM_PLUS_ID, Bitmap_id::BMAP_PLUS_ID},
                       {ID::ZOOM_MOINS_ID, Bitmap_id::BMAP_MOINS_ID},
                       {ID::HORIZ_PLUS_ID, Bitmap_id::BMAP_PLUS_ID},
                       {ID::HORIZ_MOINS_ID, Bitmap_id::BMAP_MOINS_ID},
                       {ID::SCROLL_PLUS_ID, Bitmap_id::BMAP_TRI_HAUT_ID},
                       {ID::SCROLL_MOINS_ID, Bitmap_id::BMAP_TRI_BAS_ID},
                       {ID::CENTRER_ID, Bitmap_id::BMAP_CIBLE_ID}},
                      Bitmap_id::PET_BUT_OFF_ID, Skin().small_button);
  Create_icon_buttons({{ID::LOAD_ID, Bitmap_id::BMAP_LOAD_ID},
                       {ID::PLAY_ID, Bitmap_id::BMAP_PLAY_ID},
                       {ID::STOP_ID, Bitmap_id::BMAP_STOP_ID},
                       {ID::PAUSE_ID, Bitmap_id::BMAP_PAUSE_ID}},
                      Bitmap_id::MOY_BUT_OFF_ID, Skin().medium_button);
}

void Create_num_edit(ID id, std::int32_t min, std::int32_t max, std::int32_t value) {
  controls::Create_num_edit(id, 3, Res().Font_small, black, Res().Brush_cream, true, thin_frame, min, max, value);
}

void Create_loop_and_edits() {
  controls::Create_bistable(ID::LOOP_ID, Bitmap_id::LOOP_OFF_ID, Bitmap_id::LOOP_ON_ID);
  // The loop's bars are 1 to 1 until a song gives its bars.
  Create_num_edit(ID::MESURE_DEBUT_ID, 1, 1, 1);
  Create_num_edit(ID::MESURE_FIN_ID, 1, 1, 1);
  Create_fitted_label(ID::DEBUT_PLAYER_ID, "from:");
  Create_fitted_label(ID::FIN_PLAYER_ID, "to:");
  Create_num_edit(ID::NUM_DECAL_ID, -4, 4, 0);
  Create_num_edit(ID::NUM_TRANS_ID, -11, 11, 0);
}

// ---- Placement -----------------------------------------------------------------

// A control the layout needs; its absence is a programming error.
Control_record& Control(ID id) {
  Control_record* record = controls::Get_object(id);
  if (record == nullptr) {
    throw common_types::CONSTRAINT_ERROR("Layout_pkg: no control " + std::string(control_ids::Image(id)));
  }
  return *record;
}

// Bottom edges aligned unless `top`.
void Align_y(Control_record& a, const Control_record& b, bool top) {
  a.y = top ? b.y : b.y + b.height - a.height;
}

void Place_left_of(Control_record& a, const Control_record& b, std::int32_t gap, bool top = true) {
  a.x = b.x - a.width - gap;
  Align_y(a, b, top);
}

void Place_right_of(Control_record& a, const Control_record& b, std::int32_t gap, bool top = true) {
  a.x = b.x + b.width + gap;
  Align_y(a, b, top);
}

void Place_below(Control_record& a, const Control_record& b, std::int32_t gap) {
  a.x = b.x;
  a.y = b.y + b.height + gap;
}

void Centre_horizontally(Control_record& a, const Control_record& b) { a.x = b.x + (b.width - a.width) / 2; }

void Centre_vertically(Control_record& a, const Control_record& b) { a.y = b.y + (b.height - a.height) / 2; }

void Place_left_of_centred(Control_record& a, const Control_record& b, std::int32_t gap) {
  Place_left_of(a, b, gap);
  Centre_vertically(a, b);
}

// A fader lengthened by the layout needs a back buffer of its new size.
void Set_fader_height(Control_record& fader, std::int32_t height) {
  fader.height = height;
  controls::Resize_fader(fader);
}

// The running bottom line of the top band.
void Update(std::int32_t& m, const Control_record& placed) { m = std::max(m, placed.y + placed.height); }

// Level meter, spectrum and pitch read-outs; the version text below them.
void Place_top_left(Control_record& fader, std::int32_t& m) {
  fader.x = 15;
  fader.y = 15;
  Set_fader_height(fader, 100);
  Place_right_of(Control(ID::VOLUME_ID), fader, 3);
  Update(m, Control(ID::VOLUME_ID));
  Place_right_of(Control(ID::SPECTRE_ID), Control(ID::VOLUME_ID), 5);
  Update(m, Control(ID::SPECTRE_ID));
  Place_right_of(Control(ID::PITCH_ID), Control(ID::SPECTRE_ID), 5);
  Update(m, Control(ID::PITCH_ID));
  Control_record& nom = Control(ID::NOM_ID);
  Place_below(nom, Control(ID::PITCH_ID), 5);
  Update(m, nom);
  Place_right_of(Control(ID::OCT_ID), nom, 3);
  Update(m, Control(ID::OCT_ID));
  Place_right_of(Control(ID::FREQ_ID), Control(ID::PITCH_ID), 3);
  Update(m, Control(ID::FREQ_ID));
  const std::int32_t top = nom.y + nom.height + 5;
  version_rectangle = {nom.x, top, nom.x + 200, top + 24};
}

// Help, Param., Web and Options.
void Place_top_right(std::int32_t cw, std::int32_t& m) {
  Control_record& aide = Control(ID::AIDE_ID);
  aide.y = 15;
  aide.x = cw - 12 - aide.width;
  m = std::max(m, aide.height + 15);
  Place_left_of(Control(ID::PARAM_ID), aide, 3);
  Update(m, Control(ID::PARAM_ID));
  Place_below(Control(ID::GOTO_SITE_ID), aide, 3);
  Update(m, Control(ID::GOTO_SITE_ID));
  Place_left_of(Control(ID::OPTIONS_ID), Control(ID::GOTO_SITE_ID), 3);
}

// Zoom and scroll buttons right of the note view, below the top band.
void Place_right_column(std::int32_t cw, std::int32_t m) {
  Control_record& zoom_plus = Control(ID::ZOOM_PLUS_ID);
  zoom_plus.x = std::max(0, cw - 12 - zoom_plus.width);
  zoom_plus.y = m + 5;
  Place_below(Control(ID::ZOOM_MOINS_ID), zoom_plus, 3);
  Place_below(Control(ID::SCROLL_PLUS_ID), Control(ID::ZOOM_MOINS_ID), 5);
}

// A volume fader under its label.
void Place_volume(Control_record& fader, const Control_record& label) {
  Place_below(fader, label, 2);
  Centre_horizontally(fader, label);
}

struct Bottom_band {
  std::int32_t top;          // T
  std::int32_t volume_left;  // L
};

// Exit, lyrics and the two volume faders with their labels, right to left.
Bottom_band Place_volumes(std::int32_t cw, std::int32_t ch) {
  Control_record& sortie = Control(ID::SORTIE_ID);
  sortie.x = std::max(0, cw - sortie.width - 12);
  sortie.y = std::max(0, ch - sortie.height - 15);
  Control_record& texte = Control(ID::TEXTE_ID);
  Place_left_of(texte, sortie, 5, false);
  Control_record& melody = Control(ID::VOL_MELODIE_ID);
  Control_record& melody_label = Control(ID::LAB_VOL_MEL_ID);
  const std::int32_t v = std::max(melody.width, melody_label.width);
  Place_left_of(melody_label, texte, (v - melody_label.width) / 2 + 5);
  Place_volume(melody, melody_label);
  Set_fader_height(melody, texte.y + texte.height - melody.y);
  Control_record& accomp = Control(ID::VOL_ACCOMP_ID);
  Control_record& accomp_label = Control(ID::LAB_VOL_AC_ID);
  Place_left_of(accomp_label, melody_label, (v - accomp_label.width) / 2 + 5);
  Place_volume(accomp, accomp_label);
  Set_fader_height(accomp, melody.height);
  return {texte.y, accomp.x - (v - accomp.width) / 2};
}

// Octave and transposition edits, counter, loop row, player row and song name.
void Place_player(const Bottom_band& band) {
  Control_record& trans = Control(ID::NUM_TRANS_ID);
  trans.x = band.volume_left - trans.width - 5;
  const std::int32_t lift_row = std::max(Control(ID::ASCENSEUR_H_ID).height, Control(ID::HORIZ_PLUS_ID).height);
  trans.y = Control(ID::LAB_VOL_AC_ID).y + lift_row + 2;
  Place_below(Control(ID::NUM_DECAL_ID), trans, 5);
  Place_left_of_centred(Control(ID::LAB_DECAL_ID), Control(ID::NUM_DECAL_ID), 1);
  Place_left_of_centred(Control(ID::LAB_TRANS_ID), trans, 1);
  Control_record& compteur = Control(ID::COMPTEUR_ID);
  Place_left_of(compteur, Control(ID::LAB_TRANS_ID), 5);
  Place_left_of(Control(ID::MESURE_FIN_ID), compteur, 5);
  Place_left_of_centred(Control(ID::FIN_PLAYER_ID), Control(ID::MESURE_FIN_ID), 1);
  Place_left_of_centred(Control(ID::MESURE_DEBUT_ID), Control(ID::FIN_PLAYER_ID), 3);
  Place_left_of_centred(Control(ID::DEBUT_PLAYER_ID), Control(ID::MESURE_DEBUT_ID), 1);
  Place_left_of_centred(Control(ID::LOOP_ID), Control(ID::DEBUT_PLAYER_ID), 3);
  Place_left_of(Control(ID::STOP_ID), compteur, 3, false);
  Place_left_of(Control(ID::PLAY_ID), Control(ID::STOP_ID), 3);
  Place_left_of(Control(ID::PAUSE_ID), Control(ID::PLAY_ID), 3);
  Place_left_of(Control(ID::LOAD_ID), Control(ID::PAUSE_ID), 3);
  Control_record& nom_fic = Control(ID::NOM_FIC_ID);
  Place_below(nom_fic, Control(ID::LOAD_ID), 3);
  nom_fic.width = Control(ID::VOL_ACCOMP_ID).x - nom_fic.x - 5;
  controls::Update_inner_size(nom_fic);  // its text is drawn inside; nothing else resizes it
}

// Time zoom buttons, horizontal lift, Freeze, Delete and REC.; may raise the band's top.
void Place_bottom_left(Bottom_band& band) {
  Control_record& horiz_plus = Control(ID::HORIZ_PLUS_ID);
  horiz_plus.x = 15;
  horiz_plus.y = band.top;
  Control_record& horiz_moins = Control(ID::HORIZ_MOINS_ID);
  Place_right_of(horiz_moins, horiz_plus, 3);
  Control_record& lift = Control(ID::ASCENSEUR_H_ID);
  Place_right_of(lift, horiz_moins, 3);
  Centre_vertically(lift, horiz_moins);
  lift.width = band.volume_left - horiz_moins.width - horiz_moins.x - 5;
  band.top = std::min(band.top, lift.y);
  Place_below(Control(ID::FREEZE_ID), horiz_plus, 2);
  Place_right_of(Control(ID::CLEAR_ID), Control(ID::FREEZE_ID), 3);
  Place_below(Control(ID::REC_ID), Control(ID::FREEZE_ID), 2);
}

// The note view and its bar strip fill what is left; the vertical lift its column.
void Place_centre(std::int32_t band_top) {
  const Control_record& zoom_plus = Control(ID::ZOOM_PLUS_ID);
  Control_record& mesures = Control(ID::MESURES_ID);
  mesures.x = 15;
  mesures.y = std::max(0, band_top - mesures.height - 2);
  mesures.width = std::max(0, zoom_plus.x - 15 - 3);
  Control_record& score = Control(ID::SCORE_ID);
  score.x = 15;
  score.y = zoom_plus.y;
  score.width = std::max(0, zoom_plus.x - 18);
  score.height = std::max(0, mesures.y - score.y - 3);
  Control_record& scroll_moins = Control(ID::SCROLL_MOINS_ID);
  Place_right_of(scroll_moins, score, 3, false);
  Control_record& lift = Control(ID::ASCENSEUR_V_ID);
  Place_below(lift, Control(ID::SCROLL_PLUS_ID), 2);
  Centre_horizontally(lift, Control(ID::SCROLL_PLUS_ID));
  lift.height = std::max(0, scroll_moins.y - lift.y - 2);
  Control_record& centrer = Control(ID::CENTRER_ID);
  centrer.x = zoom_plus.x;
  Centre_vertically(centrer, mesures);
}

}  // namespace

void Create_objects() {
  Create_faders();
  Create_displays();
  Create_texts();
  Create_buttons();
  Create_loop_and_edits();
  Resize_window();
}

void Place_objects() {
  Control_record* fader = controls::Get_object(ID::FADER_ID);
  if (fader == nullptr) return;
  platform::RECT client{};
  platform::GetClientRect(error_report::Main_window(), &client);
  const std::int32_t cw = client.right - client.left;
  const std::int32_t ch = client.bottom - client.top;
  if (cw == 0 || ch == 0) return;
  std::int32_t m = 115;
  Place_top_left(*fader, m);
  Place_top_right(cw, m);
  Place_right_column(cw, m);
  Bottom_band band = Place_volumes(cw, ch);
  Place_player(band);
  Place_bottom_left(band);
  Place_centre(band.top);
}

void Resize_window() {
  const platform::HWND main = error_report::Main_window();
  platform::RECT outer{};
  platform::GetWindowRect(main, &outer);
  const std::int32_t width = outer.right - outer.left;
  const std::int32_t height = outer.bottom - outer.top;
  window_width = std::max(width, min_window_width);
  window_height = std::max(height, min_window_height);
  Place_objects();
  platform::MoveWindow(main, outer.left, outer.top, window_width, window_height, platform::TRUE);
  bitmaps::Stretch_background(window_width, window_height);
  controls::Move_all();
}

std::int32_t Window_width() { return window_width; }
std::int32_t Window_height() { return window_height; }
platform::RECT Version_rectangle() { return version_rectangle; }

void Reset_for_tests() {
  window_width = min_window_width;
  window_height = min_window_height;
  version_rectangle = {};
}

}  // namespace lirko::layout

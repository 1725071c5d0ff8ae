/*
 * Turns a skin's text into settings and bitmap references, loads the bitmaps into the bitmap store
 * and the settings into this module, and keeps the list of installed skins. Load_skin checks the
 * name and reads the file through Read_skin_file. Parse_skin_text tokenizes the text with
 * Token_reader, and Read_entry fills a Skin_text entry by entry from the entries table. Bitmaps
 * are then loaded in file order; only when they and the syntax are sound does Use_settings make
 * the described fonts and replace the shared settings. The module state, settings and skin_list,
 * lives in file-scope globals read by Current, List_skins and Skin_name.
 */
#include "skin/skin_file.hpp"

#include <array>
#include <initializer_list>
#include <limits>
#include <vector>

#include "platform/base/files.hpp"
#include "platform/system/folders.hpp"
#include "platform/ui/limits.hpp"
#include "skin/bitmaps.hpp"
#include "skin/control_ids.hpp"
#include "support/byte_io.hpp"
#include "support/common_types.hpp"
#include "support/conversions.hpp"
#include "support/log.hpp"
#include "support/error_report.hpp"

namespace lirko::skin_file {
namespace {

using control_ids::Bitmap_id;

// The reader's own failures; they never leave Load_skin.
LIRKO_EXCEPTION(SYNTAX_ERROR, "SKINS_PKG.LOAD_SKIN.SYNTAX_ERROR");

constexpr std::string_view caption = error_report::init_error_caption;
using error_report::line_break;
constexpr std::size_t longest_token = 256;

// The settings in force; in this file only Use_settings and Load_default_skin write them, and the
// two font handles held here are the live ones.
Settings settings;
// Skin names in listing order; List_skins rebuilds it and Skin_name reads it with indexes from 1.
std::vector<std::string> skin_list;

// ---- Numbers: decimal, based ("16#1F#"), underscores between digits, an exponent.

constexpr std::int64_t too_big = std::int64_t{std::numeric_limits<std::int32_t>::max()} + 1;

// Letters count from 10 in either case; any other character gives 99, which is above every base,
// so Numeral rejects it.
int Digit_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'z') return c - 'a' + 10;
  if (c >= 'A' && c <= 'Z') return c - 'A' + 10;
  return 99;
}

// Digits of `base` with single underscores between them; saturates at too_big.
std::optional<std::int64_t> Numeral(std::string_view text, int base) {
  // Because a trailing underscore is refused here, text[i + 1] below always exists when text[i] is
  // an underscore.
  if (text.empty() || text.front() == '_' || text.back() == '_') return std::nullopt;
  std::int64_t value = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '_') {
      if (text[i + 1] == '_') return std::nullopt;
      continue;
    }
    const int digit = Digit_value(text[i]);
    if (digit >= base) return std::nullopt;
    // Clamping at too_big keeps the 64-bit value from overflowing on long numerals; Integer_value
    // rejects anything that reached it, e.g. "2147483648".
    value = std::min(value * base + digit, too_big);
  }
  return value;
}

// "E" or "e", an optional "+", a decimal numeral; empty text means no exponent.
std::optional<std::int64_t> Exponent(std::string_view text) {
  // No exponent counts as E0. Only "+" is accepted, so a negative exponent fails, and "E" with no
  // digits fails in Numeral.
  if (text.empty()) return 0;
  if (text[0] != 'E' && text[0] != 'e') return std::nullopt;
  text.remove_prefix(1);
  if (!text.empty() && text[0] == '+') text.remove_prefix(1);
  return Numeral(text, 10);
}

}  // namespace

// Example: "16#1F#E2" gives base 16, mantissa "1F" = 31 and exponent 2, so 31 * 16 * 16 = 7936;
// "2E3" gives 2 * 10 * 10 * 10 = 2000.
std::optional<std::int32_t> Integer_value(std::string_view token) {
  std::int64_t base = 10;
  std::optional<std::int64_t> mantissa;
  std::string_view rest;
  const auto sharp = token.find('#');
  if (sharp == std::string_view::npos) {
    const auto e = token.find_first_of("Ee");
    mantissa = Numeral(token.substr(0, e), 10);
    rest = e == std::string_view::npos ? std::string_view{} : token.substr(e);
  } else {
    const auto closing = token.find('#', sharp + 1);
    const auto written_base = Numeral(token.substr(0, sharp), 10);
    // The base must be 2 to 16, and the mantissa needs its closing '#'.
    if (!written_base || *written_base < 2 || *written_base > 16 || closing == std::string_view::npos) {
      return std::nullopt;
    }
    base = *written_base;
    mantissa = Numeral(token.substr(sharp + 1, closing - sharp - 1), static_cast<int>(base));
    rest = token.substr(closing + 1);
  }
  const auto exponent = Exponent(rest);
  if (!mantissa || !exponent) return std::nullopt;
  std::int64_t value = *mantissa;
  // Each step multiplies by the base, not by 10; the loop stops early on zero, so "0E999" costs
  // nothing, or once the value has saturated.
  for (std::int64_t i = 0; i < *exponent && value != 0 && value < too_big; ++i) {
    value = std::min(value * base, too_big);
  }
  if (value >= too_big) return std::nullopt;
  return static_cast<std::int32_t>(value);
}

namespace {

// ---- The skin file as tokens.

class Token_reader {
 public:
  // `cut_short`: the lines are the start of a longer text, whose end is an error.
  Token_reader(std::vector<std::string> lines, bool cut_short)
      : lines_(std::move(lines)), cut_short_(cut_short) {}

  // The next token, or nothing at the end of the file.
  std::optional<std::string> Next() {
    while (true) {
      if (line_ == 0 || position_ >= Current_line().size()) {
        // When the text was truncated, reaching its end is the error, reported at the last line.
        if (line_ == lines_.size() && cut_short_) throw SYNTAX_ERROR("the skin file is too long");
        if (line_ == lines_.size()) return std::nullopt;
        ++line_;
        position_ = 0;
        continue;
      }
      const std::string& text = Current_line();
      const char c = text[position_];
      if (c == ' ' || c == '\t') {
        ++position_;
      } else if (c == '#' || c == '-' || c == '/' || c == ';') {
        position_ = text.size();  // a comment runs to the end of the line
      } else if (Starts_token(c)) {
        // A token starts with a letter or digit and runs to the next blank, so it may hold '#',
        // '_' or '.', as based numbers and file names need.
        const auto end = std::min(text.find_first_of(" \t", position_), text.size());
        std::string token = text.substr(position_, end - position_);
        position_ = end;
        if (token.size() > longest_token) throw SYNTAX_ERROR("token too long");
        return token;
      } else {
        throw SYNTAX_ERROR(std::string("unexpected character '") + c + "'");
      }
    }
  }

  // A token that must be there: the end of the file inside an entry is an error.
  std::string Required() {
    auto token = Next();
    if (!token) throw SYNTAX_ERROR("the file ends inside an entry");
    return *token;
  }

  // The line being read, counted from 1.
  std::size_t Line() const { return line_; }

 private:
  // Valid only once line_ is at least 1, which Next ensures before calling it.
  const std::string& Current_line() const { return lines_[line_ - 1]; }
  static bool Starts_token(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
  }

  std::vector<std::string> lines_;
  bool cut_short_;
  // line_ is the current line counted from 1 (0 before the first read); position_ is the byte
  // within it.
  std::size_t line_ = 0;
  std::size_t position_ = 0;
};

// Lines end with LF, CR LF or CR.
std::vector<std::string> Split_lines(std::string_view text) {
  std::vector<std::string> lines;
  std::string line;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\r' || text[i] == '\n') {
      // CR directly followed by LF ends one line, not two, so reported line numbers match the
      // file.
      if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
      lines.push_back(std::move(line));
      line.clear();
    } else {
      line.push_back(text[i]);
    }
  }
  // A last line without a terminator is kept; a terminator at the very end adds no empty line.
  if (!line.empty()) lines.push_back(std::move(line));
  return lines;
}

// Editors that save UTF-8 may put a byte-order mark first; it is no part of the skin.
constexpr std::string_view byte_order_mark = "\xEF\xBB\xBF";

// The file's text as far as a skin may run and one byte past it, or nothing when it
// cannot be opened or read.
std::optional<std::string> Read_skin_file(const std::string& path) {
  byte_io::File_type file{};
  try {
    file = byte_io::Open(path);
  } catch (const byte_io::FILE_NOT_FOUND&) {
    return std::nullopt;
  }
  std::optional<std::string> text;
  // A read failure leaves text empty, so the caller reports the file as unreadable; the file is
  // still closed below.
  try {
    // One byte past the mark plus longest_skin_text is enough for Parse_skin_text to tell that the
    // text is too long.
    const auto bytes = byte_io::Read_up_to(file, byte_order_mark.size() + longest_skin_text + 1);
    text.emplace(bytes.begin(), bytes.end());
  } catch (const byte_io::FILE_ERROR&) {
  }
  byte_io::Close(file);
  return text;
}

// ---- Paths. The name comes from the settings store and a skin file from anyone:
// neither may lead out of its folder.

bool Stays_in_folder(std::string_view name) {
  // Refusing both separators and ".." keeps the name to a single component inside its folder.
  return name.find('/') == std::string_view::npos && name.find('\\') == std::string_view::npos &&
         name.find("..") == std::string_view::npos;
}

struct Skin_paths {
  std::string shown_file;  // for messages, built from the name as given
  std::string file;
  std::string bitmap_folder;
};

// An unsafe name gets empty paths, which Load_skin reports as a file it cannot open; shown_file
// still names it for the message. The file and bitmap folder names go through Find_case_blind
// against the skins folder.
Skin_paths Paths_of(std::string_view name, std::string_view install_folder) {
  const std::string skins = std::string(install_folder) + "/skins";
  const std::string shown = skins + "/" + std::string(name) + ".skn";
  if (!Stays_in_folder(name)) return {shown, "", ""};
  return {shown, skins + "/" + platform::Find_case_blind(skins, std::string(name) + ".skn"),
          skins + "/" + platform::Find_case_blind(skins, std::string(name)) + "/"};
}

// ---- Entries.

enum class Numbers_go_to {
  // Which Settings pair an entry's two numbers fill; nowhere means they are read and dropped.
  nowhere,
  large_button,
  medium_button,
  small_button,
  fader,
  horizontal_scrollbar,
  vertical_scrollbar
};
enum class Font_goes_to { nowhere, button, label };

// One keyword of the skin grammar: after it come one file name per identifier in bitmaps, in that
// order, then two numbers when has_numbers, then a font description when font is not nowhere.
struct Entry {
  std::string_view keyword;
  std::initializer_list<Bitmap_id> bitmaps;
  bool has_numbers;
  Numbers_go_to numbers;
  Font_goes_to font;
};

using B = Bitmap_id;
// BUTTON_REC needs two valid numbers, but they go nowhere and are dropped.
const Entry entries[] = {
    {"BACKGROUND", {B::MAIN_BACKGROUND_ID}, false, Numbers_go_to::nowhere, Font_goes_to::nowhere},
    {"MAIN_FRAME",
     {B::MAIN_FRAME_TOP_LEFT_ID, B::MAIN_FRAME_TOP_ID, B::MAIN_FRAME_TOP_RIGHT_ID, B::MAIN_FRAME_RIGHT_ID,
      B::MAIN_FRAME_BOTTOM_RIGHT_ID, B::MAIN_FRAME_BOTTOM_ID, B::MAIN_FRAME_BOTTOM_LEFT_ID,
      B::MAIN_FRAME_LEFT_ID},
     false,
     Numbers_go_to::nowhere,
     Font_goes_to::nowhere},
    {"BUTTON_LARGE",
     {B::LARGE_BUTTON_OFF_ID, B::LARGE_BUTTON_ON_ID, B::LARGE_BUTTON_PRESSED_ID, B::LARGE_BUTTON_DISABLED_ID},
     true,
     Numbers_go_to::large_button,
     Font_goes_to::nowhere},
    {"BUTTON_REC",
     {B::RECORD_BUTTON_OFF_ID, B::RECORD_BUTTON_ON_ID, B::RECORD_BUTTON_PRESSED_ID,
      B::RECORD_BUTTON_DISABLED_ID},
     true,
     Numbers_go_to::nowhere,
     Font_goes_to::nowhere},
    {"BUTTON_MEDIUM",
     {B::MEDIUM_BUTTON_OFF_ID, B::MEDIUM_BUTTON_ON_ID, B::MEDIUM_BUTTON_PRESSED_ID,
      B::MEDIUM_BUTTON_DISABLED_ID},
     true,
     Numbers_go_to::medium_button,
     Font_goes_to::nowhere},
    {"BUTTON_SMALL",
     {B::SMALL_BUTTON_OFF_ID, B::SMALL_BUTTON_ON_ID, B::SMALL_BUTTON_PRESSED_ID, B::SMALL_BUTTON_DISABLED_ID},
     true,
     Numbers_go_to::small_button,
     Font_goes_to::nowhere},
    {"FONT_BUTTON", {}, false, Numbers_go_to::nowhere, Font_goes_to::button},
    {"FONT_LABEL", {}, false, Numbers_go_to::nowhere, Font_goes_to::label},
    {"FADER",
     {B::FADER_TRACK_START_ID, B::FADER_TRACK_MIDDLE_ID, B::FADER_TRACK_END_ID, B::FADER_THUMB_OFF_ID,
      B::FADER_THUMB_ON_ID},
     true,
     Numbers_go_to::fader,
     Font_goes_to::nowhere},
    {"LIFT_H",
     {B::HORIZONTAL_SCROLLBAR_LEFT_ID, B::HORIZONTAL_SCROLLBAR_MIDDLE_ID, B::HORIZONTAL_SCROLLBAR_RIGHT_ID,
      B::HORIZONTAL_SCROLLBAR_THUMB_OFF_ID, B::HORIZONTAL_SCROLLBAR_THUMB_ON_ID,
      B::HORIZONTAL_SCROLLBAR_THUMB_DISABLED_ID},
     true,
     Numbers_go_to::horizontal_scrollbar,
     Font_goes_to::nowhere},
    {"LIFT_V",
     {B::VERTICAL_SCROLLBAR_TOP_ID, B::VERTICAL_SCROLLBAR_MIDDLE_ID, B::VERTICAL_SCROLLBAR_BOTTOM_ID,
      B::VERTICAL_SCROLLBAR_THUMB_OFF_ID, B::VERTICAL_SCROLLBAR_THUMB_ON_ID,
      B::VERTICAL_SCROLLBAR_THUMB_DISABLED_ID},
     true,
     Numbers_go_to::vertical_scrollbar,
     Font_goes_to::nowhere},
    {"DISPLAY_FRAME",
     {B::DISPLAY_FRAME_TOP_LEFT_ID, B::DISPLAY_FRAME_TOP_ID, B::DISPLAY_FRAME_TOP_RIGHT_ID,
      B::DISPLAY_FRAME_RIGHT_ID, B::DISPLAY_FRAME_BOTTOM_RIGHT_ID, B::DISPLAY_FRAME_BOTTOM_ID,
      B::DISPLAY_FRAME_BOTTOM_LEFT_ID, B::DISPLAY_FRAME_LEFT_ID},
     false,
     Numbers_go_to::nowhere,
     Font_goes_to::nowhere},
    {"THIN_FRAME",
     {B::THIN_FRAME_TOP_LEFT_ID, B::THIN_FRAME_TOP_ID, B::THIN_FRAME_TOP_RIGHT_ID, B::THIN_FRAME_RIGHT_ID,
      B::THIN_FRAME_BOTTOM_RIGHT_ID, B::THIN_FRAME_BOTTOM_ID, B::THIN_FRAME_BOTTOM_LEFT_ID,
      B::THIN_FRAME_LEFT_ID},
     false,
     Numbers_go_to::nowhere,
     Font_goes_to::nowhere},
    {"PLAYER",
     {B::PLAY_ICON_ID, B::PAUSE_ICON_ID, B::STOP_ICON_ID, B::LOAD_ICON_ID, B::RECORD_LAMP_ID, B::LOOP_OFF_ID,
      B::LOOP_ON_ID},
     false,
     Numbers_go_to::nowhere,
     Font_goes_to::nowhere},
    {"ZOOM", {B::PLUS_ICON_ID, B::MINUS_ICON_ID}, false, Numbers_go_to::nowhere, Font_goes_to::nowhere},
    {"OFFSET_H",
     {B::LEFT_ARROW_ICON_ID, B::RIGHT_ARROW_ICON_ID},
     false,
     Numbers_go_to::nowhere,
     Font_goes_to::nowhere},
    {"OFFSET_V",
     {B::UP_ARROW_ICON_ID, B::DOWN_ARROW_ICON_ID},
     false,
     Numbers_go_to::nowhere,
     Font_goes_to::nowhere},
    {"TARGET", {B::TARGET_ICON_ID}, false, Numbers_go_to::nowhere, Font_goes_to::nowhere},
};

// Keywords are matched without regard to case.
const Entry& Entry_of(const std::string& keyword) {
  const std::string lower = conversions::Lower_Ascii(keyword);
  for (const Entry& entry : entries) {
    if (conversions::Lower_Ascii(entry.keyword) == lower) return entry;
  }
  // An unknown keyword is a syntax error at the line it is on.
  throw SYNTAX_ERROR("unknown keyword " + keyword);
}

// Null for nowhere, which Read_entry takes as numbers to discard.
Number_pair* Pair_of(Settings& given, Numbers_go_to where) {
  switch (where) {
    case Numbers_go_to::large_button: return &given.large_button;
    case Numbers_go_to::medium_button: return &given.medium_button;
    case Numbers_go_to::small_button: return &given.small_button;
    case Numbers_go_to::fader: return &given.fader;
    case Numbers_go_to::horizontal_scrollbar: return &given.horizontal_scrollbar;
    case Numbers_go_to::vertical_scrollbar: return &given.vertical_scrollbar;
    case Numbers_go_to::nowhere: break;
  }
  return nullptr;
}

std::int32_t Number(Token_reader& reader) {
  const std::string token = reader.Required();
  const auto value = Integer_value(token);
  if (!value) throw SYNTAX_ERROR("not a number: " + token);
  return *value;
}

// A font description value that does not convert is logged before it fails the entry.
template <typename T>
T Font_part(const std::optional<T>& value, std::string_view log_text) {
  if (!value) {
    log::Timed_Line(log_text);
    throw SYNTAX_ERROR(std::string(log_text));
  }
  return *value;
}

// Codes map to weights 100 to 900 in steps of 100, matched without regard to case; e.g. "SB" gives
// 600.
std::optional<std::int32_t> Weight_of(const std::string& code) {
  static constexpr std::array<std::pair<std::string_view, std::int32_t>, 9> weights{{{"t", 100},
                                                                                     {"et", 200},
                                                                                     {"l", 300},
                                                                                     {"n", 400},
                                                                                     {"m", 500},
                                                                                     {"sb", 600},
                                                                                     {"b", 700},
                                                                                     {"eb", 800},
                                                                                     {"h", 900}}};
  const std::string lower = conversions::Lower_Ascii(code);
  for (const auto& [name, weight] : weights) {
    if (name == lower) return weight;
  }
  return std::nullopt;
}

// Creates the font and puts it in place of the previous one of its kind, which is deleted.
void Replace_font(Skin_font& font, Skin_font replacement) {
  replacement.handle = control_ids::Create_font(replacement.face, replacement.height, replacement.weight);
  // The handle is null before the first font of a kind, so nothing is deleted then.
  if (font.handle != nullptr) platform::DeleteObject(font.handle);
  font = std::move(replacement);
}

// A height no screen can show does not convert either.
std::optional<std::int32_t> Font_height(const std::string& token) {
  const auto height = Integer_value(token);
  if (!height || *height > platform::max_font_height) return std::nullopt;
  return height;
}

// The font is described with no handle: it is made once the whole skin has been read.
void Read_font(Token_reader& reader, Font_goes_to where, Settings& given) {
  Skin_font font;
  font.face = reader.Required();
  if (font.face.size() > 255) throw SYNTAX_ERROR("face name too long");
  // Face, height, weight code and colour follow in this order, each a required token.
  font.height = Font_part(Font_height(reader.Required()), "Invalide font height");
  font.weight = Font_part(Weight_of(reader.Required()), "Invalide font weight");
  // The colour is written as bare hex digits and read as a base-16 number wrapped in "16#...#":
  // "FF" gives 255.
  const auto colour = static_cast<platform::COLORREF>(
      Font_part(Integer_value("16#" + reader.Required() + "#"), "Invalid color"));
  (where == Font_goes_to::button ? given.button_font : given.label_font) = std::move(font);
  (where == Font_goes_to::button ? given.button_colour : given.label_colour) = colour;
}

void Read_entry(Token_reader& reader, const Entry& entry, Skin_text& skin) {
  for (const Bitmap_id id : entry.bitmaps) {
    // Each file is checked before it is recorded; the line kept is that of its own token, which
    // Load_skin reports if that bitmap fails.
    const std::string file = reader.Required();
    if (!Stays_in_folder(file)) throw SYNTAX_ERROR("bitmap file outside the skin folder: " + file);
    skin.bitmaps.push_back({file, id, static_cast<std::int32_t>(reader.Line())});
  }
  if (entry.has_numbers) {
    // Braced initialisation evaluates left to right, so the first number read becomes first.
    const Number_pair pair{Number(reader), Number(reader)};
    if (Number_pair* target = Pair_of(skin.settings, entry.numbers)) *target = pair;
  }
  if (entry.font != Font_goes_to::nowhere) Read_font(reader, entry.font, skin.settings);
}

// Loads the bitmaps in the order the skin names them; the line of the first that
// fails (it has shown its own message), or 0.
std::int32_t Load_bitmaps(const std::vector<Bitmap_reference>& bitmaps, const std::string& folder) {
  for (const Bitmap_reference& bitmap : bitmaps) {
    try {
      bitmaps::Load_bitmap_file(folder + platform::Find_case_blind(folder, bitmap.file), bitmap.id);
    } catch (...) {
      return bitmap.line;
    }
  }
  return 0;
}

// Takes the settings a skin gave, making the fonts it described.
void Use_settings(Settings given) {
  // A font this skin described (a face but no handle) replaces the current one; then the given
  // copy takes the current font, so given and the module settings carry the same live handle.
  for (auto [font, current] : {std::pair{&given.button_font, &settings.button_font},
                               std::pair{&given.label_font, &settings.label_font}}) {
    if (font->handle == nullptr && !font->face.empty()) Replace_font(*current, std::move(*font));
    *font = *current;
  }
  settings = std::move(given);
}

// The first bitmap identifier the store lacks, if any.
std::optional<Bitmap_id> First_missing_bitmap() {
  // Every identifier from First_skin_bitmap to Last_skin_bitmap must be in the store; the first
  // gap is named in Load_skin's message.
  for (int id = static_cast<int>(control_ids::First_skin_bitmap);
       id <= static_cast<int>(control_ids::Last_skin_bitmap); ++id) {
    if (bitmaps::Find_bitmap(static_cast<Bitmap_id>(id)) == nullptr) return static_cast<Bitmap_id>(id);
  }
  return std::nullopt;
}

// The built-in picture of every bitmap identifier, from MAIN_BACKGROUND_ID on. The
// record button has a picture of its own only when off.
constexpr std::array<std::string_view, control_ids::Bitmap_id_count - 1> default_pictures{
    "background",  "main_chg",     "main_bh",      "main_chd",       "main_bd",           "main_cbd",
    "main_bb",     "main_cbg",     "main_bg",      "disp_chg",       "disp_bh",           "disp_chd",
    "disp_bd",     "disp_cbd",     "disp_bb",      "disp_cbg",       "disp_bg",           "fins_chg",
    "fins_bh",     "fins_chd",     "fins_bd",      "fins_cbd",       "fins_bb",           "fins_cbg",
    "fins_bg",     "fond_fader_1", "fond_fader_2", "fond_fader_3",   "fader_curseur_off", "fader_curseur_on",
    "but_1_off",   "but_1_on",     "but_1_clic",   "but_1_inval",    "but_rec_off",       "but_1_on",
    "but_1_clic",  "but_1_inval",  "but_2_off",    "but_2_on",       "but_2_clic",        "but_2_inval",
    "but_3_off",   "but_3_on",     "but_3_clic",   "but_3_inval",    "bitmap_play",       "bitmap_pause",
    "bitmap_stop", "bitmap_open",  "voyant_rec",   "loop_off",       "loop_on",           "plus",
    "moins",       "tri_haut",     "tri_bas",      "tri_gauche",     "tri_droite",        "cible",
    "asc_h_g",     "asc_h_c",      "asc_h_d",      "asc_h_curs_off", "asc_h_curs_on",     "asc_h_curs_inval",
    "asc_v_h",     "asc_v_c",      "asc_v_b",      "asc_v_curs_off", "asc_v_curs_on",     "asc_v_curs_inval",
};

// A listed skin name: the file name without its extension, capitals lowered.
std::string Listed_name(std::string_view file_name) {
  // Drops the four characters of ".skn"; the names come from the "*.skn" search.
  return platform::Case_blind(file_name.substr(0, file_name.size() - 4));
}

}  // namespace

const Settings& Current() { return settings; }

Skin_text Parse_skin_text(std::string_view text, const Settings& base) {
  // The mark is removed before the length check, so it does not count against longest_skin_text.
  if (text.starts_with(byte_order_mark)) text.remove_prefix(byte_order_mark.size());
  const bool too_long = text.size() > longest_skin_text;
  // Only the first longest_skin_text bytes are split into lines; too_long makes the reader fail on
  // reaching their end, even in the middle of a token.
  Token_reader reader(Split_lines(text.substr(0, longest_skin_text)), too_long);
  // Starting from base means values the text does not set keep theirs.
  Skin_text skin{base, {}, 0};
  try {
    while (const auto keyword = reader.Next()) Read_entry(reader, Entry_of(*keyword), skin);
  } catch (const SYNTAX_ERROR&) {
    // The error is placed at the line being read when it was thrown; entries and bitmaps read
    // before it stay in skin.
    skin.error_line = static_cast<std::int32_t>(reader.Line());
  }
  return skin;
}

bool Load_skin(std::string_view name, std::string_view install_folder) {
  // Lower_Ascii makes "Default" or "DEFAULT" pick the built-in skin too.
  if (name.empty() || conversions::Lower_Ascii(name) == "default") {
    Load_default_skin();
    return true;
  }
  const Skin_paths paths = Paths_of(name, install_folder);
  // An empty path, from an unsafe name, skips reading and is reported as a file that cannot be
  // opened.
  const auto text = paths.file.empty() ? std::nullopt : Read_skin_file(paths.file);
  if (!text) {
    error_report::Error_box(caption,
                            "Unable to open the skin file:" + std::string(line_break) + paths.shown_file);
    return false;
  }
  // Parsing starts from the settings in force, so a kind the skin leaves out keeps its current
  // values.
  const Skin_text skin = Parse_skin_text(*text, settings);
  std::int32_t error_line = Load_bitmaps(skin.bitmaps, paths.bitmap_folder);
  // A failing bitmap is reported ahead of a syntax error; only bitmaps named before the error are
  // listed, so its line is never later.
  if (error_line == 0) error_line = skin.error_line;
  if (error_line != 0) {
    error_report::Error_box(caption, "There is an error in the skin file at line" + log::Image(error_line) +
                                         std::string(line_break) + std::string(line_break) + paths.shown_file);
    return false;
  }
  // Settings and fonts are taken here, before the completeness check below.
  Use_settings(skin.settings);
  if (const auto missing = First_missing_bitmap()) {
    error_report::Error_box(caption, "Invalid skin, a file is missing for" + std::string(line_break) +
                                         std::string(control_ids::Image(*missing)));
    return false;
  }
  return true;
}

void Load_default_skin() {
  // Every loaded bitmap is freed first, then the store is refilled from the built-in pictures.
  bitmaps::Free_bitmaps();
  // Times bold (weight 700), 18 for buttons and 24 for labels; colours 0, button offsets zero,
  // fader and scrollbar offsets 4.
  Replace_font(settings.button_font, {"Times", 18, 700, nullptr});
  Replace_font(settings.label_font, {"Times", 24, 700, nullptr});
  settings.button_colour = 0;
  settings.label_colour = 0;
  settings.large_button = settings.medium_button = settings.small_button = {0, 0};
  settings.fader = settings.horizontal_scrollbar = settings.vertical_scrollbar = {4, 4};
  for (std::size_t i = 0; i < default_pictures.size(); ++i) {
    // Picture i goes under identifier i + 1, so identifier 0 gets none.
    bitmaps::Load_builtin_bitmap(default_pictures[i], static_cast<Bitmap_id>(i + 1));
  }
}

std::int32_t List_skins(std::string_view install_folder) {
  // The list always begins with "default", so index 1 names it and the count is at least 1 even
  // when the search finds nothing.
  skin_list.assign(1, "default");
  const std::string pattern = std::string(install_folder) + "/skins/*.skn";
  platform::WIN32_FIND_DATAA found{};
  const platform::HANDLE search = platform::FindFirstFileA(pattern.c_str(), &found);
  if (search != platform::INVALID_HANDLE_VALUE) {
    do {
      skin_list.push_back(Listed_name(conversions::To_Text(found.cFileName)));
    } while (platform::FindNextFileA(search, &found));
    platform::FindClose(search);
  }
  return static_cast<std::int32_t>(skin_list.size());
}

std::string Skin_name(std::int32_t index) {
  // Widening to 64 bits before subtracting keeps the lowest 32-bit index from overflowing; index 1
  // maps to element 0.
  return skin_list[checked::Index(std::int64_t{index} - 1, skin_list.size())];
}

}  // namespace lirko::skin_file

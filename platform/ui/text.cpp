/*
 * Draws and measures single-byte text with FreeType faces found through fontconfig. A Font's face
 * is loaded on first use (Face_of, then Load_face with Match and Size_face) and is kept with the
 * font. Its 256 Glyph slots keep advances for the face's life, while rendered coverage goes
 * through one shared Glyph_cache that lets the least recently drawn glyphs go when it is over
 * budget. Measuring (Advance_of, Text_width) never renders. Drawing takes Rendered_glyph and
 * blends its coverage into the context's surface inside its visible rectangles. DrawTextA splits
 * lines, strips '&' marks and places each line before Draw_line draws it.
 */
#include "platform/ui/text.hpp"

#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_SYNTHESIS_H
#include FT_TRUETYPE_TABLES_H

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <list>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/ui/internal/dc.hpp"
#include "platform/base/files.hpp"
#include "platform/ui/limits.hpp"
#include "platform/ui/rects.hpp"

namespace lirko::platform {

// A glyph's measures are kept for the face's life; its rendered coverage only
// while the glyph cache holds it.
struct Glyph {
  // Set even when loading fails, so a glyph that cannot load is tried only once and measures 0.
  bool measured = false;  // the advance is known
  int advance = 0;
  // Set before rendering, so a glyph that renders empty, such as a space, is not loaded again.
  bool boxed = false;  // the bitmap's box below is known
  int left = 0;        // bitmap's left edge from the pen position
  int top = 0;         // bitmap's top row above the baseline
  int width = 0;
  int rows = 0;
  std::vector<std::uint8_t> coverage;  // width x rows, while cached
  // Where the glyph sits in the cache's list; empty while its coverage is not held.
  std::optional<std::list<std::pair<Font_face*, unsigned char>>::iterator> cached;
};

struct Font_face {
  // nullptr when no font file could be opened; Selected_face then returns nullptr, so the text
  // calls fail.
  FT_Face face = nullptr;
  // Set when a bold weight is asked of a file that is not bold itself; FreeType then thickens each
  // glyph as it loads.
  bool embolden = false;
  // In pixels, from the Windows ascent and descent; their sum is the line and cell height.
  int ascent = 0;
  int descent = 0;
  // The cell height less the em: the room inside the cell above the em.
  int internal_leading = 0;
  int average_width = 0;
  int weight = FW_NORMAL;
  bool italic = false;
  // One slot per byte; bytes 0-31 never load a glyph and so measure 0.
  std::array<Glyph, 256> glyphs;
  ~Font_face();
};

namespace {

// Rendered glyphs of every face within a budget of coverage bytes, the least
// recently drawn let go first: glyphs of a large font are large, and a face's
// 224 glyphs are not all needed at once. The glyph just rendered stays even when
// it alone is over the budget.
class Glyph_cache {
 public:
  // A new entry goes to the front and the oldest entries leave from the back until the total fits;
  // the loop stops at one entry, so the glyph just added always stays.
  void Keep(Font_face& face, unsigned char byte) {
    Glyph& glyph = face.glyphs[byte];
    glyph.cached = used_.insert(used_.begin(), {&face, byte});
    bytes_ += glyph.coverage.size();
    while (bytes_ > glyph_cache_budget && used_.size() > 1) {
      const auto [oldest_face, oldest_byte] = used_.back();
      Forget(oldest_face->glyphs[oldest_byte]);
    }
  }
  // Moves a used glyph to the front in constant time; it is only called for a glyph that is
  // cached.
  void Touch(const Glyph& glyph) { used_.splice(used_.begin(), used_, *glyph.cached); }
  void Forget(Glyph& glyph) {
    if (!glyph.cached) return;
    bytes_ -= glyph.coverage.size();
    used_.erase(*glyph.cached);
    glyph.cached.reset();
    // Swapping with an empty vector gives the memory back, which clear alone would not.
    std::vector<std::uint8_t>().swap(glyph.coverage);
  }
  std::size_t Bytes() const { return bytes_; }

 private:
  std::list<std::pair<Font_face*, unsigned char>> used_;  // most recent first
  std::size_t bytes_ = 0;
};

// Never destroyed: faces may go after the program's statics.
Glyph_cache& The_cache() {
  static auto* cache = new Glyph_cache;
  return *cache;
}

}  // namespace

Font_face::~Font_face() {
  // Each glyph leaves the cache first, so the cache holds no pointer to this face once it is gone.
  for (Glyph& glyph : glyphs) The_cache().Forget(glyph);
  if (face != nullptr) FT_Done_Face(face);
}

std::size_t Glyph_cache_bytes() { return The_cache().Bytes(); }

namespace {

// Windows-1252 bytes 0x80..0x9F; the rest are Latin-1.
constexpr std::array<char32_t, 32> kHigh = {0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                                            0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,
                                            0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                                            0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

// Bytes 0x80 to 0x9F are looked up in kHigh; every other byte is its own code point, e.g. 0x41
// stays 0x41.
char32_t Unicode_of(unsigned char byte) { return byte >= 0x80 && byte < 0xA0 ? kHigh[byte - 0x80] : byte; }

FT_Library Library() {
  // Initialised once, on first use, and shared by every face.
  static FT_Library library = [] {
    FT_Library l = nullptr;
    FT_Init_FreeType(&l);
    return l;
  }();
  return library;
}

// Halves round away from zero: 2.5 gives 3 and -2.5 gives -3.
int Round(double v) { return static_cast<int>(std::lround(v)); }

// The file and face index fontconfig offers for a request.
std::optional<std::pair<std::string, int>> Match(const std::string& family, int weight, bool italic) {
  // An empty family asks for a default name, and the weight is clamped to 1..1000 before it is
  // turned into fontconfig's scale. Config and default substitutions run before matching, and a
  // match that names no file gives nullopt.
  FcInit();
  FcPattern* pattern = FcPatternCreate();
  FcPatternAddString(pattern, FC_FAMILY,
                     reinterpret_cast<const FcChar8*>(family.empty() ? "Arial" : family.c_str()));
  FcPatternAddInteger(pattern, FC_WEIGHT, FcWeightFromOpenType(std::clamp(weight, 1, 1000)));
  FcPatternAddInteger(pattern, FC_SLANT, italic ? FC_SLANT_ITALIC : FC_SLANT_ROMAN);
  FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
  FcDefaultSubstitute(pattern);
  FcResult result;
  FcPattern* found = FcFontMatch(nullptr, pattern, &result);
  FcPatternDestroy(pattern);
  if (found == nullptr) return std::nullopt;
  FcChar8* file = nullptr;
  int index = 0;
  std::optional<std::pair<std::string, int>> out;
  if (FcPatternGetString(found, FC_FILE, 0, &file) == FcResultMatch) {
    // A match without an index keeps 0, the file's first face.
    FcPatternGetInteger(found, FC_INDEX, 0, &index);
    out.emplace(reinterpret_cast<const char*>(file), index);
  }
  FcPatternDestroy(found);
  return out;
}

// Sizes the face so that its cell (Windows ascent + descent) is `height` pixels,
// or its em is -height pixels.
void Size_face(Font_face& f, int asked) {
  // Worked case: units_per_EM 1000, win ascent 900, win descent 300, asked 16. The cell is 1200
  // units and the em is 16 x 1000 / 1200 = 13.3, so 13 pixels. The ascent is 900 x 0.013 = 11.7,
  // so 12, and the descent is forced to 16 - 12 = 4, leaving an internal leading of 16 - 13 = 3.
  // Asked -12 sets a 12-pixel em, and asked 0 counts as 16.
  FT_Face face = f.face;
  const auto* os2 = static_cast<const TT_OS2*>(FT_Get_Sfnt_Table(face, FT_SFNT_OS2));
  const double up = face->units_per_EM;
  const double win_ascent = os2 != nullptr ? os2->usWinAscent : face->ascender;
  // Without an OS/2 table, the face's own ascender and descender take their place; the descender
  // is negative, hence the sign.
  const double win_descent = os2 != nullptr ? os2->usWinDescent : -face->descender;
  const double cell_units = win_ascent + win_descent;
  if (asked == 0) asked = 16;
  const double em = asked > 0 ? asked * up / cell_units : -asked;
  FT_Set_Pixel_Sizes(face, 0, static_cast<FT_UInt>(std::max(1, Round(em))));
  // Scaled by the rounded em, the size FreeType was actually given, so the metrics agree with the
  // rendered glyphs.
  const double scale = Round(em) / up;
  f.ascent = Round(win_ascent * scale);
  f.descent = Round(win_descent * scale);
  // A positive request fixes the cell height exactly, whatever the rounding of the two parts gave.
  if (asked > 0) f.descent = asked - f.ascent;
  f.internal_leading = f.ascent + f.descent - Round(em);
  // 0 when the table gives no average width; GetTextMetricsA then measures 'x' instead.
  f.average_width = os2 != nullptr && os2->xAvgCharWidth > 0 ? Round(os2->xAvgCharWidth * scale) : 0;
}

std::shared_ptr<Font_face> Load_face(const Font& font) {
  auto f = std::make_shared<Font_face>();
  f->weight = font.weight;
  f->italic = font.italic;
  auto file = Match(font.face_name, font.weight, font.italic);
  // A face that fails to load is still returned and kept with the font, so later calls do not ask
  // fontconfig again.
  if (!file || FT_New_Face(Library(), file->first.c_str(), file->second, &f->face) != 0) {
    f->face = nullptr;
    return f;
  }
  const bool face_is_bold = (f->face->style_flags & FT_STYLE_FLAG_BOLD) != 0;
  // A request of weight 600 or more on a face that is not bold is drawn emboldened.
  f->embolden = font.weight >= 600 && !face_is_bold;
  Size_face(*f, font.height);
  return f;
}

Font_face& Face_of(HFONT font) {
  // Loaded on the font's first use and kept in it for later calls.
  if (!font->face) font->face = Load_face(*font);
  return *font->face;
}

// Loads the glyph of `byte` into the face's slot, emboldened as the font asks.
bool Load_glyph(Font_face& f, unsigned char byte) {
  // Control bytes below 32 never load.
  if (f.face == nullptr || byte < 32 || FT_Load_Char(f.face, Unicode_of(byte), FT_LOAD_DEFAULT) != 0)
    return false;
  if (f.embolden) FT_GlyphSlot_Embolden(f.face->glyph);
  return true;
}

// The advance, without rendering: measuring text costs no coverage.
int Advance_of(Font_face& f, unsigned char byte) {
  Glyph& g = f.glyphs[byte];
  // The 26.6 fixed-point advance is rounded to whole pixels: 600 sixty-fourths gives (600 + 32) >>
  // 6 = 9.
  if (!g.measured && Load_glyph(f, byte)) g.advance = static_cast<int>((f.face->glyph->advance.x + 32) >> 6);
  g.measured = true;
  return g.advance;
}

// The glyph with its box and coverage, rendered again when the cache let it go.
const Glyph& Rendered_glyph(Font_face& f, unsigned char byte) {
  // The advance is settled first, so anyone given the glyph can always use it.
  Advance_of(f, byte);
  Glyph& g = f.glyphs[byte];
  if (g.cached) {
    The_cache().Touch(g);
    return g;
  }
  // A glyph already known to be empty returns without being loaded again.
  if (g.boxed && g.width * g.rows == 0) return g;
  g.boxed = true;
  // A failed load or render leaves boxed set with a zero box, so it is not tried again.
  if (!Load_glyph(f, byte) || FT_Render_Glyph(f.face->glyph, FT_RENDER_MODE_NORMAL) != 0) return g;
  const FT_GlyphSlot slot_ft = f.face->glyph;
  g.left = slot_ft->bitmap_left;
  g.top = slot_ft->bitmap_top;
  g.width = static_cast<int>(slot_ft->bitmap.width);
  g.rows = static_cast<int>(slot_ft->bitmap.rows);
  if (g.width * g.rows == 0) return g;
  g.coverage.resize(static_cast<std::size_t>(g.width) * g.rows);
  for (int y = 0; y < g.rows; ++y) {
    // Copied row by row because FreeType's pitch may differ from the bitmap's width.
    std::memcpy(g.coverage.data() + static_cast<std::size_t>(y) * g.width,
                slot_ft->bitmap.buffer + static_cast<std::ptrdiff_t>(y) * slot_ft->bitmap.pitch,
                static_cast<std::size_t>(g.width));
  }
  // Only glyphs with coverage enter the cache; Keep may let other glyphs go, but never this one.
  The_cache().Keep(f, byte);
  return g;
}

Font_face* Selected_face(HDC dc) {
  // nullptr for a bad context, for no selected font or for a face that failed to load; callers
  // then return FALSE or 0.
  if (!gdi::Is_dc(dc) || dc->font == nullptr) return nullptr;
  Font_face& f = Face_of(dc->font);
  return f.face != nullptr ? &f : nullptr;
}

int Text_width(Font_face& f, const char* text, int count) {
  int width = 0;
  // A plain sum of advances, with no kerning between pairs.
  for (int i = 0; i < count; ++i) width += Advance_of(f, static_cast<unsigned char>(text[i]));
  return width;
}

// Each channel is the colour weighted by coverage out of 255, then rounded: under 0, colour 255
// and coverage 128 give (255 x 128 + 127) / 255 = 128. The top byte of the result is always 0.
std::uint32_t Blend(std::uint32_t under, std::uint32_t colour, unsigned coverage) {
  std::uint32_t out = 0;
  for (int shift = 0; shift < 24; shift += 8) {
    const unsigned d = (under >> shift) & 0xFF;
    const unsigned s = (colour >> shift) & 0xFF;
    out |= ((d * (255 - coverage) + s * coverage + 127) / 255) << shift;
  }
  return out;
}

// Blends one glyph with its pen at (x, baseline), context coordinates.
void Put_glyph(const gdi::Target& t, const Glyph& g, int x, int baseline, std::uint32_t colour,
               const RECT* clip) {
  // The glyph box in surface coordinates: the pen plus the bitmap's left bearing, and the baseline
  // less its top.
  const int left = x + g.left + t.origin.x;
  const int top = baseline - g.top + t.origin.y;
  RECT box{left, top, left + g.width, top + g.rows};
  if (clip != nullptr) {
    RECT c = *clip;
    OffsetRect(&c, t.origin.x, t.origin.y);
    // The optional clip is in context coordinates, so it is moved by the same origin before it
    // cuts the box.
    IntersectRect(&box, &box, &c);
  }
  // Pixels are drawn only where the box meets the target's visible rectangles.
  for (const RECT& visible : t.clip) {
    RECT r;
    if (!IntersectRect(&r, &visible, &box)) continue;
    for (int y = r.top; y < r.bottom; ++y) {
      // Offsets from the box's unclipped top and left pick the right coverage byte even after
      // clipping.
      const std::uint8_t* cov = g.coverage.data() + static_cast<std::size_t>(y - top) * g.width;
      std::uint32_t* row = t.surface->Row(y);
      for (int px = r.left; px < r.right; ++px) {
        const unsigned c = cov[px - left];
        if (c != 0) row[px] = Blend(row[px], colour, c);
      }
    }
  }
}

// A line of text ready to draw: its bytes and the positions of underlined ones.
struct Line {
  std::string bytes;
  std::vector<std::size_t> underlined;
};

// Draws a line with its cell's top-left at (x, y), clipped to `clip` when given.
void Draw_line(HDC dc, Font_face& f, const Line& line, int x, int y, const RECT* clip) {
  const gdi::Target t = gdi::Target_of(dc);
  if (t.surface == nullptr) return;
  const int width = Text_width(f, line.bytes.data(), static_cast<int>(line.bytes.size()));
  // An opaque background fills the whole cell of the text, its width by ascent plus descent,
  // before any glyph is drawn.
  if (dc->bk_mode == OPAQUE) {
    RECT cell{x, y, x + width, y + f.ascent + f.descent};
    if (clip != nullptr) IntersectRect(&cell, &cell, clip);
    gdi::Fill(t, cell, Pixel_of(dc->bk_colour));
  }
  const std::uint32_t colour = Pixel_of(dc->text_colour);
  const int baseline = y + f.ascent;
  int pen = x;
  for (std::size_t i = 0; i < line.bytes.size(); ++i) {
    const Glyph& g = Rendered_glyph(f, static_cast<unsigned char>(line.bytes[i]));
    Put_glyph(t, g, pen, baseline, colour, clip);
    if (std::find(line.underlined.begin(), line.underlined.end(), i) != line.underlined.end()) {
      // One pixel row just below the baseline, as wide as the glyph's advance.
      RECT under{pen, baseline + 1, pen + g.advance, baseline + 2};
      if (clip != nullptr) IntersectRect(&under, &under, clip);
      gdi::Fill(t, under, colour);
    }
    pen += g.advance;
  }
}

// Takes out the '&' marks ("&&" is one '&').
Line Without_prefixes(const std::string& text, bool prefixes) {
  Line line;
  for (std::size_t i = 0; i < text.size(); ++i) {
    // '&File' gives 'File' with byte 0 underlined, 'A&&B' gives 'A&B' with nothing underlined, and
    // a lone '&' at the end is dropped.
    if (prefixes && text[i] == '&' && i + 1 < text.size()) {
      ++i;
      if (text[i] != '&') line.underlined.push_back(line.bytes.size());
    } else if (prefixes && text[i] == '&') {
      continue;
    }
    line.bytes += text[i];
  }
  return line;
}

// Splits at line ends (unless single line) and between words to fit `width`.
std::vector<std::string> Split(Font_face& f, const std::string& text, UINT format, int width) {
  std::vector<std::string> paragraphs;
  if ((format & DT_SINGLELINE) != 0) {
    paragraphs.push_back(text);
  } else {
    std::string current;
    for (std::size_t i = 0; i < text.size(); ++i) {
      if (text[i] == '\r' || text[i] == '\n') {
        // CR LF counts as one break, and a lone CR or LF is a break as well.
        if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
        paragraphs.push_back(std::exchange(current, {}));
      } else {
        current += text[i];
      }
    }
    paragraphs.push_back(current);
  }
  // Word breaking applies only to multi-line text.
  if ((format & DT_WORDBREAK) == 0 || (format & DT_SINGLELINE) != 0) return paragraphs;
  std::vector<std::string> lines;
  for (const std::string& p : paragraphs) {
    std::string line;
    std::size_t at = 0;
    // Text splits at every single space, so a word wider than `width` stays whole on its own line,
    // and `<=` lets an empty paragraph still give one empty line. At 10 pixels a character and
    // width 40, 'ab cd' tries 'ab cd' at 50, so it gives 'ab' and then 'cd'.
    while (at <= p.size()) {
      std::size_t end = p.find(' ', at);
      if (end == std::string::npos) end = p.size();
      const std::string word = p.substr(at, end - at);
      const std::string tried = line.empty() ? word : line + ' ' + word;
      if (!line.empty() && Text_width(f, tried.data(), static_cast<int>(tried.size())) > width) {
        lines.push_back(line);
        line = word;
      } else {
        line = tried;
      }
      at = end + 1;
    }
    lines.push_back(line);
  }
  return lines;
}

int Line_x(const RECT& r, int line_width, UINT format) {
  // Centred with integer halving: a 30-wide line in left 0, right 100 starts at 35.
  if ((format & DT_CENTER) != 0) return (r.left + r.right - line_width) / 2;
  if ((format & DT_RIGHT) != 0) return r.right - line_width;
  return r.left;
}

}  // namespace

HFONT Default_font() {
  // Made once and never deleted; it is marked stock.
  static Font* font = [] {
    auto* f = new Font;
    f->stock = true;
    f->face_name = "Arial";
    f->height = 16;
    return f;
  }();
  return font;
}

HFONT CreateFontA(int height, int, int, int, int weight, DWORD italic, DWORD, DWORD, DWORD, DWORD, DWORD, DWORD,
                  DWORD, const char* face) {
  auto* font = new Font;
  font->face_name = face != nullptr ? face : "";
  // The height is clamped to plus or minus max_font_height, so outside input cannot ask for a huge
  // font, and weight 0 means FW_NORMAL; the arguments without names are not used.
  font->height = std::clamp(height, -max_font_height, max_font_height);
  font->weight = weight == 0 ? FW_NORMAL : weight;
  font->italic = italic != 0;
  gdi::Track_object(font);
  return font;
}

int AddFontResourceExA(const char* path, DWORD, void*) {
  if (path == nullptr) return 0;
  FcInit();
  // Adds the file to fontconfig's application fonts, so later Match calls can find it; the result
  // is 1 on success.
  if (!FcConfigAppFontAddFile(nullptr, reinterpret_cast<const FcChar8*>(path))) return 0;
  return 1;
}

BOOL GetTextMetricsA(HDC dc, TEXTMETRICA* metrics) {
  Font_face* f = Selected_face(dc);
  if (f == nullptr || metrics == nullptr) return FALSE;
  int widest = 0;
  // Every byte from 32 up is measured to find the widest advance; each glyph loads once, but none
  // is rendered.
  for (int c = 32; c < 256; ++c) widest = std::max(widest, Advance_of(*f, static_cast<unsigned char>(c)));
  TEXTMETRICA m{};
  m.tmHeight = f->ascent + f->descent;
  m.tmAscent = f->ascent;
  m.tmDescent = f->descent;
  m.tmInternalLeading = f->internal_leading;
  m.tmAveCharWidth = f->average_width > 0 ? f->average_width : Advance_of(*f, 'x');
  m.tmMaxCharWidth = widest;
  m.tmWeight = f->weight;
  m.tmDigitizedAspectX = m.tmDigitizedAspectY = 96;
  m.tmFirstChar = 32;
  m.tmLastChar = 255;
  m.tmDefaultChar = 31;
  m.tmBreakChar = 32;
  m.tmItalic = f->italic ? 1 : 0;
  m.tmCharSet = ANSI_CHARSET;
  *metrics = m;
  return TRUE;
}

BOOL GetCharABCWidthsA(HDC dc, UINT first, UINT last, ABC* widths) {
  Font_face* f = Selected_face(dc);
  if (f == nullptr || widths == nullptr || first > last || last > 255) return FALSE;
  for (UINT c = first; c <= last; ++c) {
    // Each glyph is rendered for its box, so its coverage enters the cache.
    const Glyph& g = Rendered_glyph(*f, static_cast<unsigned char>(c));
    ABC& abc = widths[c - first];
    if (g.width == 0) {  // blank: all of it is the advance
      abc = ABC{0, static_cast<UINT>(g.advance), 0};
    } else {
      // A is the left bearing, B the bitmap width and C what remains of the advance: advance 10,
      // left 1 and width 7 give C = 2.
      abc = ABC{g.left, static_cast<UINT>(g.width), g.advance - g.left - g.width};
    }
  }
  return TRUE;
}

BOOL GetCharWidth32A(HDC dc, UINT first, UINT last, int* widths) {
  Font_face* f = Selected_face(dc);
  if (f == nullptr || widths == nullptr || first > last || last > 255) return FALSE;
  for (UINT c = first; c <= last; ++c) widths[c - first] = Advance_of(*f, static_cast<unsigned char>(c));
  return TRUE;
}

BOOL GetCharWidthA(HDC dc, UINT first, UINT last, int* widths) {
  return GetCharWidth32A(dc, first, last, widths);
}

BOOL GetTextExtentPoint32A(HDC dc, const char* text, int count, SIZE* size) {
  Font_face* f = Selected_face(dc);
  if (f == nullptr || size == nullptr || (text == nullptr && count > 0) || count < 0) return FALSE;
  *size = SIZE{Text_width(*f, text, count), f->ascent + f->descent};
  return TRUE;
}

BOOL TextOutA(HDC dc, int x, int y, const char* text, int count) {
  Font_face* f = Selected_face(dc);
  if (f == nullptr || (text == nullptr && count > 0) || count < 0) return FALSE;
  // Drawn with the cell's top-left at (x, y), with no '&' handling and no clip.
  Draw_line(dc, *f, Line{std::string(text, static_cast<std::size_t>(count)), {}}, x, y, nullptr);
  return TRUE;
}

int DrawTextA(HDC dc, const char* text, int count, RECT* rect, UINT format) {
  Font_face* f = Selected_face(dc);
  if (f == nullptr || rect == nullptr || text == nullptr) return 0;
  // A negative count means the text ends at its first zero byte.
  const std::string all = count < 0 ? std::string(text) : std::string(text, static_cast<std::size_t>(count));
  const bool prefixes = (format & DT_NOPREFIX) == 0;
  const int line_height = f->ascent + f->descent;
  std::vector<Line> lines;
  int widest = 0;
  for (const std::string& piece : Split(*f, all, format, rect->right - rect->left)) {
    lines.push_back(Without_prefixes(piece, prefixes));
    widest = std::max(widest,
                      Text_width(*f, lines.back().bytes.data(), static_cast<int>(lines.back().bytes.size())));
  }
  const int height = line_height * static_cast<int>(lines.size());
  // Only measures: the rect takes the widest line and the total height, and nothing is drawn.
  if ((format & DT_CALCRECT) != 0) {
    rect->right = rect->left + widest;
    rect->bottom = rect->top + height;
    return height;
  }
  int top = rect->top;
  const bool single = (format & DT_SINGLELINE) != 0;
  // Halves taken apart, as Windows does: a 13-pixel line in 18 pixels starts 3 down.
  if (single && (format & DT_VCENTER) != 0) top = rect->top + (rect->bottom - rect->top) / 2 - height / 2;
  // DT_BOTTOM puts the last line's bottom on the rect's bottom, and it wins over DT_VCENTER when
  // both are set.
  if (single && (format & DT_BOTTOM) != 0) top = rect->bottom - height;
  const RECT* clip = (format & DT_NOCLIP) != 0 ? nullptr : rect;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    const int width = Text_width(*f, lines[i].bytes.data(), static_cast<int>(lines[i].bytes.size()));
    // Each line is placed by its own width, so DT_CENTER and DT_RIGHT align every line on its own.
    Draw_line(dc, *f, lines[i], Line_x(*rect, width, format), top + static_cast<int>(i) * line_height, clip);
  }
  // The result is how far the text's bottom lies below the rect's top: a 13-pixel line centred in
  // 18 starts at 3 and gives 3 + 13 = 16.
  if (single && (format & (DT_VCENTER | DT_BOTTOM)) != 0) return top + height - rect->top;
  return height;
}

}  // namespace lirko::platform

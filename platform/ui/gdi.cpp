/*
 * Implements device contexts and GDI objects on top of Surface pictures, with a process-wide
 * registry of live context and object handles that calls check before acting on a handle. Each
 * object counts the contexts that select it. DeleteObject on a selected object defers the free
 * until the last context lets it go, and stock objects are never freed. Every drawing call first
 * turns its context into a Target (picture, origin and clip rectangles) through Target_of, then
 * clips each primitive once per clip rectangle before writing pixels. StretchBlt is the shared
 * copy path: BitBlt forwards SRCCOPY to it, and it builds a Mapping of source rows and columns for
 * Copy_pixels.
 */
#include "platform/ui/gdi.hpp"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <unordered_set>
#include <utility>

#include "platform/ui/internal/dc.hpp"
#include "platform/base/files.hpp"
#include "platform/ui/limits.hpp"
#include "platform/ui/rects.hpp"
#include "platform/ui/internal/window_tree.hpp"

namespace lirko::platform {
namespace {

// Handles currently alive: Is_dc accepts only members of contexts, and Is_live accepts only
// members of objects or stock objects.
struct Registry {
  std::unordered_set<HDC> contexts;
  std::unordered_set<HGDIOBJ> objects;
};

// A function-local static, built on first use, so the registry exists whenever any handle is
// created or checked.
Registry& The_registry() {
  static Registry registry;
  return registry;
}

// Stock objects are never freed by DeleteObject and pass Is_live without being in the registry.
template <typename T>
T* Make_stock(T* object) {
  object->stock = true;
  return object;
}

// Stock brushes and pens are built once, by the static table in GetStockObject.
Brush* Stock_brush(COLORREF colour, bool hollow) {
  auto* brush = Make_stock(new Brush);
  brush->colour = colour;
  brush->hollow = hollow;
  return brush;
}

Pen* Stock_pen(int style, COLORREF colour) {
  auto* pen = Make_stock(new Pen);
  pen->style = style;
  pen->colour = colour;
  return pen;
}

// One shared 1x1 bitmap that every new memory context starts with, so such a context has a surface
// before a real bitmap is selected.
Bitmap* Stock_bitmap() {
  static Bitmap* bitmap = [] {
    auto* b = Make_stock(new Bitmap);
    b->surface.Allocate(1, 1, false);
    return b;
  }();
  return bitmap;
}

bool Is_live(HGDIOBJ object) {
  return object != nullptr && (object->stock || The_registry().objects.count(object) != 0);
}

// Registers a newly created object; apart from stock objects, only registered ones pass Is_live.
template <typename T>
T* Track(T* object) {
  The_registry().objects.insert(object);
  return object;
}

// Erases the handle before deleting it, so the freed address no longer validates.
void Free(HGDIOBJ object) {
  The_registry().objects.erase(object);
  delete object;
}

// Drops one selection and frees an object whose DeleteObject was deferred once no context holds
// it. The null check covers a window context's empty bitmap slot.
void Let_go(HGDIOBJ object) {
  if (object == nullptr) return;
  --object->selections;
  if (object->selections == 0 && object->delete_later) Free(object);
}

void Hold(HGDIOBJ object) { ++object->selections; }

// A new context starts with the white brush, black pen and default font, plus the stock bitmap
// when it has no window. Each is held once, so the Let_go calls in Free_dc balance these holds.
HDC New_dc(HWND window) {
  auto* dc = new Device_context;
  dc->window = window;
  dc->brush = static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH));
  dc->pen = static_cast<HPEN>(GetStockObject(BLACK_PEN));
  dc->font = Default_font();
  dc->bitmap = window == nullptr ? Stock_bitmap() : nullptr;
  for (HGDIOBJ o : {static_cast<HGDIOBJ>(dc->brush), static_cast<HGDIOBJ>(dc->pen),
                    static_cast<HGDIOBJ>(dc->font), static_cast<HGDIOBJ>(dc->bitmap)}) {
    if (o != nullptr) Hold(o);
  }
  The_registry().contexts.insert(dc);
  return dc;
}

// Removes the handle from the registry first, then releases every slot, which may free objects
// whose deletion was deferred.
void Free_dc(HDC dc) {
  The_registry().contexts.erase(dc);
  Let_go(dc->brush);
  Let_go(dc->pen);
  Let_go(dc->font);
  Let_go(dc->bitmap);
  delete dc;
}

// Moves the point from context to picture coordinates and returns its pixel only if some clip
// rectangle contains it. Otherwise it returns null, which SetPixel and GetPixel report as
// CLR_INVALID.
std::uint32_t* Pixel_at(const gdi::Target& t, int x, int y) {
  const POINT p{x + t.origin.x, y + t.origin.y};
  for (const RECT& r : t.clip) {
    if (PtInRect(&r, p)) return t.surface->Row(p.y) + p.x;
  }
  return nullptr;
}

// Calls draw(part) for each visible part of `box` (picture coordinates): a
// primitive is clipped once, not pixel by pixel.
template <typename Draw>
void For_each_part(const gdi::Target& t, const RECT& box, Draw&& draw) {
  for (const RECT& clip : t.clip) {
    RECT part;
    if (IntersectRect(&part, &clip, &box)) draw(part);
  }
}

// The pixels from a towards b, b left out, as a half-open range.
std::pair<int, int> Towards(int a, int b) { return a <= b ? std::pair{a, b} : std::pair{b + 1, a + 1}; }

// One-pixel line from (x0, y0) towards (x1, y1), the end point left out.
void Thin_line(const gdi::Target& t, int x0, int y0, int x1, int y1, std::uint32_t pixel) {
  if (x0 == x1 || y0 == y1) {  // a row or a column: a filled rectangle
    // Example: from x 5 to x 2 on one row, Towards(5, 2) gives {3, 6}, so columns 3, 4 and 5 are
    // filled and the end point 2 is left out.
    const auto [left, right] = x0 == x1 ? std::pair{x0, x0 + 1} : Towards(x0, x1);
    const auto [top, bottom] = y0 == y1 ? std::pair{y0, y0 + 1} : Towards(y0, y1);
    // When both points are equal, the line has zero length and nothing is drawn.
    if (x0 != x1 || y0 != y1) gdi::Fill(t, RECT{left, top, right, bottom}, pixel);
    return;
  }
  // The bounding box includes both end points and is moved into picture coordinates so it can be
  // clipped against the picture-space clip rectangles.
  RECT box{std::min(x0, x1), std::min(y0, y1), std::max(x0, x1) + 1, std::max(y0, y1) + 1};
  OffsetRect(&box, t.origin.x, t.origin.y);
  const int dx = std::abs(x1 - x0);
  // Bresenham with dy negated, so a single error term, starting at dx + dy, covers all eight
  // octants.
  const int dy = -std::abs(y1 - y0);
  const int sx = x0 < x1 ? 1 : -1;
  const int sy = y0 < y1 ? 1 : -1;
  // Each part repeats the whole walk from the start and writes only the pixels inside it, so the
  // pixels drawn do not depend on how the clip is split.
  For_each_part(t, box, [&](const RECT& part) {
    int x = x0 + t.origin.x;
    int y = y0 + t.origin.y;
    const int end_x = x1 + t.origin.x;
    const int end_y = y1 + t.origin.y;
    int error = dx + dy;
    // The walk stops on reaching the end point before writing it. Example: (0,0) to (2,1) gives dx
    // 2, dy -1 and error 1, and it writes (0,0) and (1,1), then stops at (2,1).
    while (x != end_x || y != end_y) {
      if (PtInRect(&part, POINT{x, y})) t.surface->Row(y)[x] = pixel;
      const int e2 = 2 * error;
      if (e2 >= dy) {
        error += dy;
        x += sx;
      }
      if (e2 <= dx) {
        error += dx;
        y += sy;
      }
    }
  });
}

// A wide pen: every pixel whose centre lies within half the width of the
// segment (round ends).
void Wide_line(const gdi::Target& t, int x0, int y0, int x1, int y1, int width, std::uint32_t pixel) {
  const double r = width / 2.0;
  // The box is padded by ceil(width / 2) so the round ends fit. Example: width 3 gives r 1.5 and a
  // padding of 2.
  const int reach = static_cast<int>(std::ceil(r));
  const double vx = x1 - x0;
  const double vy = y1 - y0;
  const double length2 = vx * vx + vy * vy;
  RECT box{std::min(x0, x1) - reach, std::min(y0, y1) - reach, std::max(x0, x1) + reach + 1,
           std::max(y0, y1) + reach + 1};
  OffsetRect(&box, t.origin.x, t.origin.y);
  For_each_part(t, box, [&](const RECT& part) {
    // The loops run in context coordinates for the distance test. The row pointer is pre-shifted
    // by origin.x, so row[x] is picture column x + origin.x.
    for (int y = part.top - t.origin.y; y < part.bottom - t.origin.y; ++y) {
      std::uint32_t* row = t.surface->Row(y + t.origin.y) + t.origin.x;
      for (int x = part.left - t.origin.x; x < part.right - t.origin.x; ++x) {
        // u is where the pixel projects onto the segment, clamped to [0, 1] so the nearest point
        // stays on the segment, which gives round ends. A zero-length segment uses u 0 and draws a
        // disc around (x0, y0).
        double u = length2 > 0 ? ((x - x0) * vx + (y - y0) * vy) / length2 : 0.0;
        u = std::clamp(u, 0.0, 1.0);
        const double ex = x0 + u * vx - x;
        const double ey = y0 + u * vy - y;
        // Squared distances are compared, so no square root is needed.
        if (ex * ex + ey * ey <= r * r) row[x] = pixel;
      }
    }
  });
}

// Source position of the i-th of `length` destination pixels taken from
// `source_length` ones starting at `start`.
int Source_at(int start, int i, int length, int source_length, bool flip) {
  const int k = flip ? length - 1 - i : i;
  // The 64-bit product keeps k * source_length from overflowing before the division. Example:
  // start 10, length 4, source_length 2 gives 10, 10, 11, 11, and flipped i 0 gives 11.
  return start + static_cast<int>(static_cast<long long>(k) * source_length / length);
}

// Copies pixels of `from` into the visible parts of `dest` (both in picture
// coordinates). Column x of dest takes source column columns[x - dest.left]
// (straight: dest.left's own column + shift); rows spread the source rows
// from row_start over the destination's.
struct Mapping {
  // Used only when straight is false: one source column per destination column, indexed from
  // dest.left.
  std::vector<int> columns;
  // Straight means equal widths and no horizontal flip, so every column maps by the same shift and
  // a row can be copied with memcpy.
  bool straight = false;
  // Source column minus destination column, both in picture coordinates.
  int shift = 0;
  int row_start = 0;
  int source_height = 0;
  bool flip_y = false;
};

void Copy_pixels(const gdi::Target& to, const RECT& dest, const Surface& from, const Mapping& map) {
  For_each_part(to, dest, [&](RECT r) {
    if (map.straight) {  // keep the columns whose source exists, then one block copy a row
      // Keeps only the columns x with 0 <= x + shift < from.width. Example: shift -3 and source
      // width 10 keep x in [3, 13).
      r.left = std::max<LONG>(r.left, -map.shift);
      r.right = std::min<LONG>(r.right, from.width - map.shift);
      if (r.right <= r.left) return;
    }
    for (int y = r.top; y < r.bottom; ++y) {
      // The row is indexed from dest.top, not from the part's top, so rows line up across all clip
      // parts.
      const int sy =
          Source_at(map.row_start, y - dest.top, dest.bottom - dest.top, map.source_height, map.flip_y);
      // Rows whose source lies outside the picture are skipped, and the destination keeps its
      // pixels there.
      if (sy < 0 || sy >= from.height) continue;
      const std::uint32_t* src = from.Row(sy);
      std::uint32_t* dst = to.surface->Row(y);
      if (map.straight) {
        // Four bytes per pixel.
        std::memcpy(dst + r.left, src + r.left + map.shift, static_cast<std::size_t>(r.right - r.left) * 4);
        continue;
      }
      for (int x = r.left; x < r.right; ++x) {
        const int sx = map.columns[x - dest.left];
        // Columns whose source lies outside the picture are skipped in the same way.
        if (sx >= 0 && sx < from.width) dst[x] = src[sx];
      }
    }
  });
}

// Source positions for `length` destination pixels taken from `source_length` ones.
std::vector<int> Spread(int start, int length, int source_length, bool flip) {
  // Computed once per copy, so Copy_pixels does a table lookup per pixel instead of a division.
  std::vector<int> out(static_cast<std::size_t>(length));
  for (int i = 0; i < length; ++i) out[i] = Source_at(start, i, length, source_length, flip);
  return out;
}

// The part of a picture inside `area` (clipped to the picture), in a picture of its own.
Surface Cut(const Surface& picture, RECT& area) {
  const RECT bounds{0, 0, picture.width, picture.height};
  // Clips area in place; StretchBlt reads the adjusted area to rebase its source coordinates, and
  // it returns early if the part is empty.
  IntersectRect(&area, &area, &bounds);
  Surface part;
  part.Allocate(area.right - area.left, area.bottom - area.top, false);
  for (int y = area.top; y < area.bottom; ++y) {
    std::memcpy(part.Row(y - area.top), picture.Row(y) + area.left, static_cast<std::size_t>(part.width) * 4);
  }
  return part;
}

gdi::Target Checked_target(HDC dc) {
  // An invalid context sets ERROR_INVALID_HANDLE and yields a Target with no surface, which every
  // drawing call treats as failure.
  if (!gdi::Is_dc(dc)) {
    SetLastError(ERROR_INVALID_HANDLE);
    return {};
  }
  return gdi::Target_of(dc);
}

}  // namespace

// --- Internal ----------------------------------------------------------------

namespace gdi {

bool Is_dc(HDC dc) { return dc != nullptr && The_registry().contexts.count(dc) != 0; }

// Lets code outside this file register objects it creates, so they pass Is_live.
void Track_object(HGDIOBJ object) { Track(object); }

Target Target_of(HDC dc) {
  Target t;
  std::vector<RECT>& clip = dc->clip;  // refilled in place: no allocation once it has grown
  clip.clear();
  // A memory context draws into its selected bitmap's whole surface at origin zero. With no bitmap
  // it gets no surface.
  if (dc->window == nullptr) {
    if (dc->bitmap == nullptr) return t;
    t.surface = &dc->bitmap->surface;
    clip.push_back(RECT{0, 0, t.surface->width, t.surface->height});
    t.clip = clip;
    return t;
  }
  // The window's place is cached and looked up again only when the window tree's generation
  // changes.
  if (dc->generation != window_tree::Generation()) {
    dc->place = window_tree::Place(dc->window);
    dc->generation = window_tree::Generation();
  }
  t.surface = dc->place.picture;
  t.origin = dc->place.origin;
  // paint_clip is in window coordinates and is moved into picture coordinates to match the visible
  // rectangles.
  RECT paint = dc->paint_clip;
  OffsetRect(&paint, t.origin.x, t.origin.y);
  for (const RECT& r : dc->place.visible) {
    RECT common;
    // Outside painting, the visible rectangles are used as they are; during painting, each is cut
    // to the paint clip and those that miss it are dropped.
    if (!dc->painting) {
      clip.push_back(r);
    } else if (IntersectRect(&common, &r, &paint)) {
      clip.push_back(common);
    }
  }
  t.clip = clip;
  // The window is marked drawn only when some part of it can be drawn.
  if (!clip.empty()) window_tree::Mark_drawn(dc->window);
  return t;
}

void Fill(const Target& target, RECT rect, std::uint32_t pixel) {
  if (target.surface == nullptr) return;
  // rect is in context coordinates and is moved into picture coordinates before clipping.
  OffsetRect(&rect, target.origin.x, target.origin.y);
  For_each_part(target, rect, [&](const RECT& r) {  // one row filled, the others copied from it
    std::uint32_t* first = target.surface->Row(r.top) + r.left;
    const auto width = static_cast<std::size_t>(r.right - r.left);
    std::fill_n(first, width, pixel);
    for (int y = r.top + 1; y < r.bottom; ++y) std::memcpy(target.surface->Row(y) + r.left, first, width * 4);
  });
}

}  // namespace gdi

// --- Device contexts -----------------------------------------------------------

HDC GetDC(HWND window) {
  // No window gives a new context like a memory context, holding the stock bitmap.
  if (window == nullptr) return New_dc(nullptr);
  if (!window_tree::Exists(window)) return nullptr;
  // Without a context of its own, each call makes a new context, which ReleaseDC frees.
  if (!window_tree::Has_own_dc(window)) return New_dc(window);
  HDC dc = window_tree::Own_dc(window);
  // A window with its own context gets it on the first call. It is marked own and stored on the
  // window, and later calls return the same context.
  if (dc == nullptr) {
    dc = New_dc(window);
    dc->own = true;
    window_tree::Set_own_dc(window, dc);
  }
  return dc;
}

int ReleaseDC(HWND, HDC dc) {
  if (!gdi::Is_dc(dc)) return 0;
  // An own context stays alive but is still reported as released.
  if (!dc->own) Free_dc(dc);
  return 1;
}

HDC CreateCompatibleDC(HDC) { return New_dc(nullptr); }

BOOL DeleteDC(HDC dc) {
  // Own contexts cannot be deleted here; only Delete_own_dc frees them.
  if (!gdi::Is_dc(dc) || dc->own) return FALSE;
  Free_dc(dc);
  return TRUE;
}

namespace gdi {
void Delete_own_dc(HDC dc) {
  // Frees the context whatever its own flag, unlike ReleaseDC and DeleteDC.
  if (gdi::Is_dc(dc)) Free_dc(dc);
}
}  // namespace gdi

// --- Objects -------------------------------------------------------------------

HBITMAP CreateCompatibleBitmap(HDC, int width, int height) {
  // Zero width or height is accepted; Fits_screen bounds the size.
  if (width < 0 || height < 0 || !Fits_screen(width, height)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  auto* bitmap = Track(new Bitmap);
  bitmap->surface.Allocate(width, height, false);
  return bitmap;
}

HBITMAP CreateDIBSection(HDC, const BITMAPINFO* info, UINT, void** bits, void*, DWORD) {
  // *bits is cleared first, so every failure leaves it null.
  if (bits != nullptr) *bits = nullptr;
  if (info == nullptr || info->bmiHeader.biBitCount != 32 || info->bmiHeader.biCompression != BI_RGB ||
      info->bmiHeader.biWidth <= 0 || info->bmiHeader.biHeight == 0 ||
      !Fits_screen(info->bmiHeader.biWidth, std::abs(std::int64_t{info->bmiHeader.biHeight}))) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  const LONG height = info->bmiHeader.biHeight;
  auto* bitmap = Track(new Bitmap);
  // A positive height means bottom-up rows, which the last argument passes on.
  bitmap->surface.Allocate(info->bmiHeader.biWidth, std::abs(height), height > 0);
  if (bits != nullptr) *bits = bitmap->surface.storage.data();
  return bitmap;
}

HBRUSH CreateSolidBrush(COLORREF colour) {
  auto* brush = Track(new Brush);
  // The top byte is masked off, so only 0x00BBGGRR is stored.
  brush->colour = colour & 0x00FFFFFF;
  return brush;
}

HPEN CreatePen(int style, int width, COLORREF colour) {
  auto* pen = Track(new Pen);
  pen->style = style;
  // Width 0 or below becomes 1, which LineTo draws as a thin line.
  pen->width = std::max(width, 1);
  pen->colour = colour & 0x00FFFFFF;
  return pen;
}

HGDIOBJ GetStockObject(int which) {
  // Built once, on the first call; the index is the stock constant, from WHITE_BRUSH (0) to
  // NULL_PEN (8).
  static HGDIOBJ const objects[] = {
      Stock_brush(0xFFFFFF, false),  Stock_brush(0xC0C0C0, false),  Stock_brush(0x808080, false),
      Stock_brush(0x404040, false),  Stock_brush(0x000000, false),  Stock_brush(0, true),
      Stock_pen(PS_SOLID, 0xFFFFFF), Stock_pen(PS_SOLID, 0x000000), Stock_pen(PS_NULL, 0)};
  if (which >= 0 && which <= NULL_PEN) return objects[which];
  // Both font constants return the same default font; any other value gives null.
  if (which == SYSTEM_FONT || which == DEFAULT_GUI_FONT) return Default_font();
  return nullptr;
}

HGDIOBJ SelectObject(HDC dc, HGDIOBJ object) {
  // Objects whose deletion was deferred can no longer be selected.
  if (!gdi::Is_dc(dc) || !Is_live(object) || object->delete_later) return nullptr;
  auto swap_in = [&](auto*& slot, auto* replacement) -> HGDIOBJ {
    HGDIOBJ previous = slot;
    // Selecting the object already in the slot changes no counts.
    if (previous == replacement) return previous;
    Hold(replacement);
    slot = replacement;
    Let_go(previous);
    return previous;
  };
  // The object's dynamic type chooses the slot it replaces.
  if (auto* brush = dynamic_cast<Brush*>(object)) return swap_in(dc->brush, brush);
  if (auto* pen = dynamic_cast<Pen*>(object)) return swap_in(dc->pen, pen);
  if (auto* font = dynamic_cast<Font*>(object)) return swap_in(dc->font, font);
  auto* bitmap = dynamic_cast<Bitmap*>(object);
  // Bitmaps go only into memory contexts, which have no window.
  if (bitmap == nullptr || dc->window != nullptr) return nullptr;
  // A non-stock bitmap already selected into another context is refused; the stock bitmap can be
  // shared by any number.
  if (bitmap != dc->bitmap && bitmap->selections > 0 && !bitmap->stock) return nullptr;
  return swap_in(dc->bitmap, bitmap);
}

BOOL DeleteObject(HGDIOBJ object) {
  if (!Is_live(object)) return FALSE;
  if (object->stock) return TRUE;
  // A selected bitmap refuses deletion. Other selected objects are flagged and freed by Let_go
  // when the last context releases them.
  if (object->selections > 0) {
    if (dynamic_cast<Bitmap*>(object) != nullptr) return FALSE;
    object->delete_later = true;
    return TRUE;
  }
  Free(object);
  return TRUE;
}

int GetObjectA(HGDIOBJ object, int size, void* out) {
  auto* bitmap = Is_live(object) ? dynamic_cast<Bitmap*>(object) : nullptr;
  // Only bitmaps are described; out must have room for a whole BITMAP.
  if (bitmap == nullptr || out == nullptr || size < static_cast<int>(sizeof(BITMAP))) return 0;
  const Surface& s = bitmap->surface;
  // Rows are width * 4 bytes, one plane at 32 bits, and bmBits is null when the surface has no
  // storage.
  BITMAP info{0,
              s.width,
              s.height,
              s.width * 4,
              1,
              32,
              s.storage.empty() ? nullptr : const_cast<std::uint32_t*>(s.storage.data())};
  std::memcpy(out, &info, sizeof info);
  return sizeof info;
}

HGDIOBJ GetCurrentObject(HDC dc, UINT kind) {
  if (!gdi::Is_dc(dc)) return nullptr;
  switch (kind) {
    case OBJ_PEN: return dc->pen;
    case OBJ_BRUSH: return dc->brush;
    case OBJ_FONT: return dc->font;
    // Null for a window context, which has no bitmap.
    case OBJ_BITMAP: return dc->bitmap;
    default: return nullptr;
  }
}

// --- State ---------------------------------------------------------------------

COLORREF SetTextColor(HDC dc, COLORREF colour) {
  if (!gdi::Is_dc(dc)) return CLR_INVALID;
  // Returns the previous colour and stores the new one with its top byte masked off.
  return std::exchange(dc->text_colour, colour & 0x00FFFFFF);
}

COLORREF GetTextColor(HDC dc) { return gdi::Is_dc(dc) ? dc->text_colour : CLR_INVALID; }

COLORREF SetBkColor(HDC dc, COLORREF colour) {
  if (!gdi::Is_dc(dc)) return CLR_INVALID;
  return std::exchange(dc->bk_colour, colour & 0x00FFFFFF);
}

int SetBkMode(HDC dc, int mode) {
  // An unknown mode returns 0 and leaves the context unchanged.
  if (!gdi::Is_dc(dc) || (mode != TRANSPARENT && mode != OPAQUE)) return 0;
  return std::exchange(dc->bk_mode, mode);
}

int GetBkMode(HDC dc) { return gdi::Is_dc(dc) ? dc->bk_mode : 0; }

// --- Drawing -------------------------------------------------------------------

int FillRect(HDC dc, const RECT* rect, HBRUSH brush) {
  // The rect and brush are checked before the context. A hollow brush succeeds without drawing.
  if (rect == nullptr || !Is_live(brush)) return 0;
  const gdi::Target t = Checked_target(dc);
  if (t.surface == nullptr) return 0;
  if (!brush->hollow) gdi::Fill(t, *rect, Pixel_of(brush->colour));
  return 1;
}

BOOL Rectangle(HDC dc, int left, int top, int right, int bottom) {
  const gdi::Target t = Checked_target(dc);
  if (t.surface == nullptr) return FALSE;
  const bool outline = dc->pen->style != PS_NULL;
  // The pen width is the border thickness; a null pen draws no border.
  const int inset = outline ? dc->pen->width : 0;
  if (!dc->brush->hollow) {
    // Example (0,0,10,10): with a 1-wide pen the inside is (1,1,9,9); with no pen it is (0,0,9,9),
    // one less on the right and bottom.
    const RECT inside = outline ? RECT{left + inset, top + inset, right - inset, bottom - inset}
                                : RECT{left, top, right - 1, bottom - 1};
    gdi::Fill(t, inside, Pixel_of(dc->brush->colour));
  }
  if (outline) {
    const std::uint32_t p = Pixel_of(dc->pen->colour);
    // Four bands of pen thickness, the corners filled twice.
    gdi::Fill(t, RECT{left, top, right, top + inset}, p);
    gdi::Fill(t, RECT{left, bottom - inset, right, bottom}, p);
    gdi::Fill(t, RECT{left, top, left + inset, bottom}, p);
    gdi::Fill(t, RECT{right - inset, top, right, bottom}, p);
  }
  return TRUE;
}

BOOL MoveToEx(HDC dc, int x, int y, POINT* previous) {
  if (!gdi::Is_dc(dc)) return FALSE;
  if (previous != nullptr) *previous = dc->current;
  dc->current = POINT{x, y};
  return TRUE;
}

BOOL LineTo(HDC dc, int x, int y) {
  const gdi::Target t = Checked_target(dc);
  if (t.surface == nullptr) return FALSE;
  // The current position moves to the end even with a null pen, so the next LineTo continues from
  // there; an invalid context leaves it unchanged.
  const POINT from = std::exchange(dc->current, POINT{x, y});
  const Pen& pen = *dc->pen;
  if (pen.style == PS_NULL) return TRUE;
  // Width 1 uses the Bresenham walk; wider pens use the distance test.
  if (pen.width <= 1) {
    Thin_line(t, from.x, from.y, x, y, Pixel_of(pen.colour));
  } else {
    Wide_line(t, from.x, from.y, x, y, pen.width, Pixel_of(pen.colour));
  }
  return TRUE;
}

COLORREF SetPixel(HDC dc, int x, int y, COLORREF colour) {
  const gdi::Target t = Checked_target(dc);
  std::uint32_t* p = t.surface != nullptr ? Pixel_at(t, x, y) : nullptr;
  if (p == nullptr) return CLR_INVALID;
  *p = Pixel_of(colour & 0x00FFFFFF);
  // Returns the masked colour that was set, not a value read back from the pixel.
  return colour & 0x00FFFFFF;
}

COLORREF GetPixel(HDC dc, int x, int y) {
  const gdi::Target t = Checked_target(dc);
  std::uint32_t* p = t.surface != nullptr ? Pixel_at(t, x, y) : nullptr;
  return p != nullptr ? Colour_of(*p) : CLR_INVALID;
}

BOOL BitBlt(HDC dest, int x, int y, int width, int height, HDC source, int source_x, int source_y, DWORD rop) {
  // Other operations ignore the source; only PATCOPY, BLACKNESS and WHITENESS succeed, and PATCOPY
  // with a hollow brush draws nothing.
  if (rop != SRCCOPY) {
    const gdi::Target t = Checked_target(dest);
    if (t.surface == nullptr) return FALSE;
    const RECT r{x, y, x + width, y + height};
    if (rop == PATCOPY && !dest->brush->hollow) gdi::Fill(t, r, Pixel_of(dest->brush->colour));
    if (rop == BLACKNESS) gdi::Fill(t, r, 0);
    if (rop == WHITENESS) gdi::Fill(t, r, 0x00FFFFFF);
    return rop == PATCOPY || rop == BLACKNESS || rop == WHITENESS;
  }
  // SRCCOPY is a stretch with equal source and destination sizes.
  return StretchBlt(dest, x, y, width, height, source, source_x, source_y, width, height, rop);
}

BOOL StretchBlt(HDC dest, int x, int y, int width, int height, HDC source, int source_x, int source_y,
                int source_width, int source_height, DWORD rop) {
  const gdi::Target to = Checked_target(dest);
  // Copying within one context reuses its target instead of building it twice.
  const gdi::Target from = source == dest ? to : Checked_target(source);
  if (to.surface == nullptr || from.surface == nullptr || rop != SRCCOPY) return FALSE;
  // Any zero extent succeeds without drawing.
  if (width == 0 || height == 0 || source_width == 0 || source_height == 0) return TRUE;
  // Mirroring: normalise both rectangles and remember the flips.
  const bool flip_x = (width < 0) != (source_width < 0);
  // A mirror in one rectangle alone flips the copy; a mirror in both rectangles cancels out.
  const bool flip_y = (height < 0) != (source_height < 0);
  // A negative extent runs from the origin backwards, the origin included.
  auto normalise = [](int& origin, int& extent) {
    if (extent < 0) {
      // Example: origin 10 and extent -3 become origin 8 and extent 3, covering 8, 9 and 10.
      origin += extent + 1;
      extent = -extent;
    }
  };
  normalise(x, width);
  normalise(y, height);
  normalise(source_x, source_width);
  normalise(source_y, source_height);
  // From here on, all positions are in picture coordinates.
  const int dx = x + to.origin.x;
  const int dy = y + to.origin.y;
  int sx = source_x + from.origin.x;
  int sy = source_y + from.origin.y;
  const Surface* picture = from.surface;
  Surface part;
  if (from.surface == to.surface) {  // overlapping copies read the source as it was
    RECT area{sx, sy, sx + source_width, sy + source_height};
    // Cut copies the source area first, so writes to the same picture cannot feed later reads.
    part = Cut(*from.surface, area);
    if (part.width == 0 || part.height == 0) return TRUE;
    picture = &part;
    // Rebases the source onto the cut part. If Cut clipped the area, sx or sy goes negative, and
    // Copy_pixels skips the rows and columns it cannot map.
    sx -= area.left;
    sy -= area.top;
  }
  Mapping map;
  map.row_start = sy;
  map.source_height = source_height;
  map.flip_y = flip_y;
  map.straight = width == source_width && !flip_x;
  map.shift = sx - dx;
  // Columns are mapped through a table only when the copy is stretched or flipped.
  if (!map.straight) map.columns = Spread(sx, width, source_width, flip_x);
  Copy_pixels(to, RECT{dx, dy, dx + width, dy + height}, *picture, map);
  return TRUE;
}

}  // namespace lirko::platform

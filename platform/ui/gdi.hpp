// Our own GDI: device contexts, bitmaps, brushes, pens and the drawing
// operations, on 32-bit BGRA pictures. Colours are COLORREF 0x00BBGGRR;
// pixels in memory are B, G, R, A bytes. Rectangles exclude their right and
// bottom edges; a line does not colour its end point.
//
// A window's device context draws into its top-level window's picture,
// clipped to the window (and to the siblings above it with WS_CLIPSIBLINGS);
// a class with CS_OWNDC keeps one context per window for its whole life.
//
// Threads: main thread only.
#pragma once

#include <memory>
#include <string>

#include "platform/ui/surface.hpp"
#include "platform/base/types.hpp"

namespace lirko::platform {

struct Gdi_object {
  virtual ~Gdi_object() = default;
  int selections = 0;         // device contexts it is selected into
  bool delete_later = false;  // deleted while selected: freed when let go
  bool stock = false;
};

struct Bitmap : Gdi_object {
  Surface surface;
};

struct Brush : Gdi_object {
  COLORREF colour = 0;
  bool hollow = false;
};

struct Pen : Gdi_object {
  int style = 0;
  int width = 1;
  COLORREF colour = 0;
};

struct Font_face;  // the rendering side, in text.cpp
struct Font : Gdi_object {
  std::string face_name;
  int height = 0;  // as asked: > 0 cell height, < 0 character height, 0 default
  int weight = 400;
  bool italic = false;
  std::shared_ptr<Font_face> face;  // found on first use
};

inline constexpr int TRANSPARENT = 1;
inline constexpr int OPAQUE = 2;

inline constexpr DWORD SRCCOPY = 0x00CC0020;
inline constexpr DWORD PATCOPY = 0x00F00021;
inline constexpr DWORD BLACKNESS = 0x00000042;
inline constexpr DWORD WHITENESS = 0x00FF0062;

inline constexpr int PS_SOLID = 0;
inline constexpr int PS_NULL = 5;

inline constexpr int WHITE_BRUSH = 0;
inline constexpr int LTGRAY_BRUSH = 1;
inline constexpr int GRAY_BRUSH = 2;
inline constexpr int DKGRAY_BRUSH = 3;
inline constexpr int BLACK_BRUSH = 4;
inline constexpr int NULL_BRUSH = 5;
inline constexpr int WHITE_PEN = 6;
inline constexpr int BLACK_PEN = 7;
inline constexpr int NULL_PEN = 8;
inline constexpr int SYSTEM_FONT = 13;
inline constexpr int DEFAULT_GUI_FONT = 17;

inline constexpr DWORD BI_RGB = 0;
inline constexpr UINT DIB_RGB_COLORS = 0;
inline constexpr COLORREF CLR_INVALID = 0xFFFFFFFF;

struct BITMAPINFOHEADER {
  DWORD biSize;
  LONG biWidth;
  LONG biHeight;  // positive: rows bottom-up; negative: top-down
  WORD biPlanes;
  WORD biBitCount;
  DWORD biCompression;
  DWORD biSizeImage;
  LONG biXPelsPerMeter;
  LONG biYPelsPerMeter;
  DWORD biClrUsed;
  DWORD biClrImportant;
};

struct RGBQUAD {
  BYTE rgbBlue;
  BYTE rgbGreen;
  BYTE rgbRed;
  BYTE rgbReserved;
};

struct BITMAPINFO {
  BITMAPINFOHEADER bmiHeader;
  RGBQUAD bmiColors[1];
};

struct BITMAP {
  LONG bmType;
  LONG bmWidth;
  LONG bmHeight;
  LONG bmWidthBytes;
  WORD bmPlanes;
  WORD bmBitsPixel;
  void* bmBits;
};

// Device contexts. GetDC(nullptr) is a context of the screen (drawing into it
// goes nowhere).
HDC GetDC(HWND window);
int ReleaseDC(HWND window, HDC dc);
HDC CreateCompatibleDC(HDC dc);
BOOL DeleteDC(HDC dc);

// Objects.
HBITMAP CreateCompatibleBitmap(HDC dc, int width, int height);
// 32 bits per pixel, BI_RGB only; *bits receives the first row in memory.
HBITMAP CreateDIBSection(HDC dc, const BITMAPINFO* info, UINT usage, void** bits, void* section, DWORD offset);
HBRUSH CreateSolidBrush(COLORREF colour);
HPEN CreatePen(int style, int width, COLORREF colour);
HGDIOBJ GetStockObject(int which);
// Returns the object of the same kind selected before; a bitmap goes into a
// memory context only and into one context at a time.
HGDIOBJ SelectObject(HDC dc, HGDIOBJ object);
// An object still selected is freed once no context holds it (a bitmap refuses).
BOOL DeleteObject(HGDIOBJ object);
int GetObjectA(HGDIOBJ object, int size, void* out);  // BITMAP of a bitmap
HGDIOBJ GetCurrentObject(HDC dc, UINT kind);
inline constexpr UINT OBJ_PEN = 1;
inline constexpr UINT OBJ_BRUSH = 2;
inline constexpr UINT OBJ_FONT = 6;
inline constexpr UINT OBJ_BITMAP = 7;

// State.
COLORREF SetTextColor(HDC dc, COLORREF colour);
COLORREF GetTextColor(HDC dc);
COLORREF SetBkColor(HDC dc, COLORREF colour);
int SetBkMode(HDC dc, int mode);
int GetBkMode(HDC dc);

// Drawing.
int FillRect(HDC dc, const RECT* rect, HBRUSH brush);
BOOL Rectangle(HDC dc, int left, int top, int right, int bottom);  // pen outline, brush inside
BOOL MoveToEx(HDC dc, int x, int y, POINT* previous);
BOOL LineTo(HDC dc, int x, int y);
COLORREF SetPixel(HDC dc, int x, int y, COLORREF colour);
COLORREF GetPixel(HDC dc, int x, int y);
BOOL BitBlt(HDC dest, int x, int y, int width, int height, HDC source, int source_x, int source_y, DWORD rop);
// Nearest pixel; a negative width or height mirrors.
BOOL StretchBlt(HDC dest, int x, int y, int width, int height, HDC source, int source_x, int source_y,
                int source_width, int source_height, DWORD rop);

// The pixel value of a colour (alpha 0) and back.
constexpr std::uint32_t Pixel_of(COLORREF c) { return ((c & 0xFF) << 16) | (c & 0xFF00) | ((c >> 16) & 0xFF); }
constexpr COLORREF Colour_of(std::uint32_t pixel) { return Pixel_of(pixel & 0xFFFFFF); }

}  // namespace lirko::platform

// Fonts and text on our GDI. Fonts are asked by face, height and weight;
// fontconfig finds an installed face ("Times" and "Arial" resolve to their
// metric-compatible Liberation faces), FreeType renders it, anti-aliased.
// Text bytes are Windows-1252.
//
// Threads: main thread only.
#pragma once

#include <cstddef>

#include "platform/ui/gdi.hpp"

namespace lirko::platform {

inline constexpr int FW_NORMAL = 400;
inline constexpr int FW_BOLD = 700;
inline constexpr DWORD ANSI_CHARSET = 0;
inline constexpr DWORD DEFAULT_CHARSET = 1;
inline constexpr DWORD OUT_DEFAULT_PRECIS = 0;
inline constexpr DWORD CLIP_DEFAULT_PRECIS = 0;
inline constexpr DWORD DEFAULT_QUALITY = 0;
inline constexpr DWORD ANTIALIASED_QUALITY = 4;
inline constexpr DWORD DEFAULT_PITCH = 0;
inline constexpr DWORD FF_DONTCARE = 0;

// DrawTextA formats.
inline constexpr UINT DT_TOP = 0x0000;
inline constexpr UINT DT_LEFT = 0x0000;
inline constexpr UINT DT_CENTER = 0x0001;
inline constexpr UINT DT_RIGHT = 0x0002;
inline constexpr UINT DT_VCENTER = 0x0004;
inline constexpr UINT DT_BOTTOM = 0x0008;
inline constexpr UINT DT_WORDBREAK = 0x0010;
inline constexpr UINT DT_SINGLELINE = 0x0020;
inline constexpr UINT DT_NOCLIP = 0x0100;
inline constexpr UINT DT_CALCRECT = 0x0400;
inline constexpr UINT DT_NOPREFIX = 0x0800;

// AddFontResourceExA.
inline constexpr DWORD FR_PRIVATE = 0x10;

struct TEXTMETRICA {
  LONG tmHeight;
  LONG tmAscent;
  LONG tmDescent;
  LONG tmInternalLeading;
  LONG tmExternalLeading;
  LONG tmAveCharWidth;
  LONG tmMaxCharWidth;
  LONG tmWeight;
  LONG tmOverhang;
  LONG tmDigitizedAspectX;
  LONG tmDigitizedAspectY;
  BYTE tmFirstChar;
  BYTE tmLastChar;
  BYTE tmDefaultChar;
  BYTE tmBreakChar;
  BYTE tmItalic;
  BYTE tmUnderlined;
  BYTE tmStruckOut;
  BYTE tmPitchAndFamily;
  BYTE tmCharSet;
};

struct ABC {
  int abcA;
  UINT abcB;
  int abcC;
};

// height > 0: cell height (ascent + descent) in pixels; height < 0: character
// height (cell minus internal leading); 0: a default size. A height beyond what a
// screen shows (max_font_height, platform/ui/limits.hpp) is taken as that bound. Width, angles,
// underline, strike-out and the precision fields are accepted and ignored.
// A face that is not installed falls back to fontconfig's nearest match.
HFONT CreateFontA(int height, int width, int escapement, int orientation, int weight, DWORD italic,
                  DWORD underline, DWORD strike_out, DWORD charset, DWORD out_precision, DWORD clip_precision,
                  DWORD quality, DWORD pitch_and_family, const char* face);
// Makes the faces of a font file available to CreateFontA; returns the number of faces added.
int AddFontResourceExA(const char* path, DWORD flags, void* reserved);

// Rendered glyphs of all fonts are kept within this many bytes of coverage, the
// least recently drawn let go first; measuring text renders nothing.
inline constexpr std::size_t glyph_cache_budget = std::size_t{16} << 20;
// The coverage bytes the glyph cache holds now (for tests).
std::size_t Glyph_cache_bytes();

// Metrics of the font selected in the context.
BOOL GetTextMetricsA(HDC dc, TEXTMETRICA* metrics);
BOOL GetCharABCWidthsA(HDC dc, UINT first, UINT last, ABC* widths);
BOOL GetCharWidth32A(HDC dc, UINT first, UINT last, int* widths);
BOOL GetCharWidthA(HDC dc, UINT first, UINT last, int* widths);
BOOL GetTextExtentPoint32A(HDC dc, const char* text, int count, SIZE* size);

// Text at (x, y) = the top-left of its cell, in the text colour; an opaque
// background mode first fills the cell with the background colour.
BOOL TextOutA(HDC dc, int x, int y, const char* text, int count);
// As on Windows: lines break at CR LF, LF or CR unless DT_SINGLELINE, and
// between words with DT_WORDBREAK; DT_VCENTER and DT_BOTTOM only act with
// DT_SINGLELINE; '&' marks the next character (underlined) unless
// DT_NOPREFIX. A count of -1 means up to the terminating zero. Returns the
// text's height (with DT_VCENTER or DT_BOTTOM: the offset from the top of
// the rectangle to the bottom of the text), 0 on failure.
int DrawTextA(HDC dc, const char* text, int count, RECT* rect, UINT format);

}  // namespace lirko::platform

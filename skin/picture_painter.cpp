#include "skin/picture_painter.hpp"

#include <algorithm>
#include <array>
#include <cmath>

namespace lirko::picture_painter {
namespace {

struct Colour {
  float r, g, b, a;
};

Colour From(Rgb c, float alpha = 1.0f) {
  return {static_cast<float>(c.r), static_cast<float>(c.g), static_cast<float>(c.b), alpha};
}

Rgb Mix(Rgb a, Rgb b, float t) {
  const auto one = [t](std::uint8_t x, std::uint8_t y) {
    return static_cast<std::uint8_t>(std::lround(x + (y - x) * std::clamp(t, 0.0f, 1.0f)));
  };
  return {one(a.r, b.r), one(a.g, b.g), one(a.b, b.b)};
}

constexpr Rgb white{255, 255, 255};
constexpr Rgb black{0, 0, 0};

// Positive amounts lighten, negative ones darken.
Rgb Lit(Rgb base, float amount) { return amount >= 0 ? Mix(base, white, amount) : Mix(base, black, -amount); }

Rgb Grey_out(Rgb c, const Palette& p) {
  const auto grey = static_cast<std::uint8_t>((c.r * 3 + c.g * 6 + c.b) / 10);
  return Mix(Mix(c, Rgb{grey, grey, grey}, 0.6f), p.background, 0.45f);
}

// The same float as std::hypot gives (the products of two floats are exact in
// double), without the library call: it is taken 16 times a pixel. Inside a
// rounded box, most of the time, one side is 0 and no root is needed.
float Length(float x, float y) {
  if (x == 0) return std::abs(y);
  if (y == 0) return std::abs(x);
  return static_cast<float>(std::sqrt(static_cast<double>(x) * x + static_cast<double>(y) * y));
}

// Signed distance from (x, y) to a rounded box: negative inside.
float Box_distance(float x, float y, float x0, float y0, float x1, float y1, float r) {
  const float qx = std::abs(x - (x0 + x1) / 2) - (x1 - x0) / 2 + r;
  const float qy = std::abs(y - (y0 + y1) / 2) - (y1 - y0) / 2 + r;
  return Length(std::max(qx, 0.0f), std::max(qy, 0.0f)) + std::min(std::max(qx, qy), 0.0f) - r;
}

// Shapes are calls (x, y) -> bool, shaders (x, y) -> Rgb, in pixels from the
// top left; they are templates' arguments so that each sample is an inline call.

auto Rounded_box(float x0, float y0, float x1, float y1, float r) {
  return [=](float x, float y) { return Box_distance(x, y, x0, y0, x1, y1, r) <= 0; };
}

auto Box(float x0, float y0, float x1, float y1) {
  return [=](float x, float y) { return x >= x0 && x < x1 && y >= y0 && y < y1; };
}

auto Disc(float cx, float cy, float r) {
  return [=](float x, float y) { return Length(x - cx, y - cy) <= r; };
}

struct Point {
  float x, y;
};

auto Triangle(Point a, Point b, Point c) {
  return [=](float x, float y) {
    const auto side = [&](Point p, Point q) { return (q.x - p.x) * (y - p.y) - (q.y - p.y) * (x - p.x); };
    const float s1 = side(a, b), s2 = side(b, c), s3 = side(c, a);
    return (s1 >= 0 && s2 >= 0 && s3 >= 0) || (s1 <= 0 && s2 <= 0 && s3 <= 0);
  };
}

auto Either(auto a, auto b) {
  return [=](float x, float y) { return a(x, y) || b(x, y); };
}

auto Plain(Rgb c) {
  return [=](float, float) { return c; };
}

auto Vertical(Rgb top, Rgb bottom, float y0, float y1) {
  return [=](float, float y) { return Mix(top, bottom, (y - y0) / (y1 - y0)); };
}

constexpr int samples = 4;  // per axis, for soft edges

// Straight-alpha pixels, painted top-down, turned into the bottom-up layout at
// the end. A canvas shows [left, left + width) x [top, top + height) of the
// plane shapes and shaders are drawn on: a piece of a larger drawing is painted alone.
class Canvas {
 public:
  Canvas(int width, int height, int left = 0, int top = 0)
      : width_(width), height_(height), left_(left), top_(top), pixels_(width * height, Colour{}) {}

  int Width() const { return width_; }
  int Height() const { return height_; }

  // Paints `shade` over what is there, weighted by how much of each pixel `inside` covers.
  void Paint(const auto& inside, const auto& shade, float opacity = 1) {
    For_each_pixel([&](int x, int y, Colour& target) {
      int hits = 0;
      Sample(x, y, [&](float sx, float sy) { hits += inside(sx, sy) ? 1 : 0; });
      if (hits == 0) return;
      Over(target, From(shade(x + 0.5f, y + 0.5f), opacity * hits / float(samples * samples)));
    });
  }

  // Sets every pixel, opaque, to the average of `shade` over the pixel.
  void Shade(const auto& shade) {
    For_each_pixel([&](int x, int y, Colour& target) {
      Colour sum{0, 0, 0, 1};
      Sample(x, y, [&](float sx, float sy) {
        const Rgb c = shade(sx, sy);
        sum.r += c.r;
        sum.g += c.g;
        sum.b += c.b;
      });
      const float n = samples * samples;
      target = {sum.r / n, sum.g / n, sum.b / n, 1};
    });
  }

  Canvas Transposed() const {
    Canvas t(height_, width_);
    for (int row = 0; row < height_; ++row) {
      for (int col = 0; col < width_; ++col) t.At(row, col) = At(col, row);
    }
    return t;
  }

  // Fully transparent pixels take the background colour, so that an opaque copy looks right too.
  Picture Finish(Rgb background) const {
    Picture picture{width_, height_, std::vector<std::uint8_t>(width_ * height_ * 4)};
    for (int row = 0; row < height_; ++row) {
      for (int col = 0; col < width_; ++col) {
        Colour c = At(col, row);
        const auto alpha = static_cast<std::uint8_t>(std::lround(c.a * 255));
        if (alpha == 0) c = From(background, 0);
        std::uint8_t* out = &picture.pixels[((height_ - 1 - row) * width_ + col) * 4];
        out[0] = static_cast<std::uint8_t>(std::lround(c.b));
        out[1] = static_cast<std::uint8_t>(std::lround(c.g));
        out[2] = static_cast<std::uint8_t>(std::lround(c.r));
        out[3] = alpha;
      }
    }
    return picture;
  }

 private:
  Colour& At(int x, int y) { return pixels_[y * width_ + x]; }
  const Colour& At(int x, int y) const { return pixels_[y * width_ + x]; }

  // `f` gets the pixel's place in the plane.
  template <typename F>
  void For_each_pixel(F f) {
    for (int y = 0; y < height_; ++y) {
      for (int x = 0; x < width_; ++x) f(left_ + x, top_ + y, At(x, y));
    }
  }

  template <typename F>
  static void Sample(int x, int y, F f) {
    for (int j = 0; j < samples; ++j) {
      for (int i = 0; i < samples; ++i) f(x + (i + 0.5f) / samples, y + (j + 0.5f) / samples);
    }
  }

  static void Over(Colour& d, Colour s) {
    const float a = s.a + d.a * (1 - s.a);
    if (a <= 0) return;
    const auto mix = [&](float sc, float dc) { return (sc * s.a + dc * d.a * (1 - s.a)) / a; };
    d = {mix(s.r, d.r), mix(s.g, d.g), mix(s.b, d.b), a};
  }

  int width_;
  int height_;
  int left_;
  int top_;
  std::vector<Colour> pixels_;
};

// ---- Frames: a band profile across the frame's thickness, lit from the top left.

struct Band {
  float until;  // depth from the outer edge where the band ends
  Rgb base;
  float light;  // how much the top-left light brightens it (negative: sunken)
};

struct Frame_style {
  int thickness;
  float radius;
  std::array<Band, 5> bands;
};

Frame_style Frame_of(std::string_view family, const Palette& p) {
  const Rgb face = Mix(p.face_light, p.face_dark, 0.35f);
  if (family == "main") {
    return {10,
            6,
            {{{1, p.border, 0.1f},
              {3.5f, face, 0.55f},
              {8, face, 0.12f},
              {9, Mix(face, p.border, 0.3f), -0.35f},
              {10, Mix(p.border, p.background, 0.35f), 0}}}};
  }
  if (family == "disp") {
    return {
        4,
        3,
        {{{1, p.face_light, 0.2f}, {3, face, -0.45f}, {4, p.border, 0}, {4, p.border, 0}, {4, p.border, 0}}}};
  }
  return {2,
          0.5f,
          {{{1, Mix(p.border, p.face_dark, 0.4f), 0},
            {2, Mix(p.face_light, white, 0.4f), 0},
            {2, p.border, 0},
            {2, p.border, 0},
            {2, p.border, 0}}}};
}

// A framed box of 2T + 2 pixels, lit from the top left; the eight pieces are
// parts of it, so that each side gets its own shading and the corners meet the edges.
// `part` is the canvas of the piece, placed on the box.
void Frame_box(Canvas& part, const Frame_style& s, const Palette& p) {
  const float n = 2.0f * s.thickness + 2;
  const auto distance = [&](float x, float y) { return Box_distance(x, y, 0, 0, n, n, s.radius); };
  part.Shade([&](float x, float y) {
    const float inside = -distance(x, y);
    if (inside < 0) return p.background;
    const float e = 0.05f;
    const float nx = distance(x + e, y) - distance(x - e, y);
    const float ny = distance(x, y + e) - distance(x, y - e);
    const float light = (-nx - ny) / std::max(Length(nx, ny), 1e-6f) / std::sqrt(2.0f);
    for (const Band& band : s.bands) {
      if (inside < band.until) return Lit(band.base, light * band.light);
    }
    return s.bands.back().base;
  });
}

// Frame pieces are named family_piece ("main_chg"), clockwise from the top-left corner.
Picture Frame(const Picture_kind& kind, const Palette& p) {
  const auto underscore = kind.name.find('_');
  const std::string_view piece = kind.name.substr(underscore + 1);
  const Frame_style s = Frame_of(kind.name.substr(0, underscore), p);
  const int t = s.thickness, far = t + 2;
  struct Place {
    std::string_view piece;
    int x, y;
  };
  constexpr int edge = -1;  // where an edge starts: just after the corner
  const std::array<Place, 8> places{{{"chg", 0, 0},
                                     {"bh", edge, 0},
                                     {"chd", far, 0},
                                     {"bd", far, edge},
                                     {"cbd", far, far},
                                     {"bb", edge, far},
                                     {"cbg", 0, far},
                                     {"bg", 0, edge}}};
  for (const Place& place : places) {
    if (place.piece != piece) continue;
    const int x = place.x == edge ? t : place.x == far ? 2 * t + 2 - kind.width : 0;
    const int y = place.y == edge ? t : place.y == far ? 2 * t + 2 - kind.height : 0;
    Canvas piece_canvas(kind.width, kind.height, x, y);
    Frame_box(piece_canvas, s, p);
    return piece_canvas.Finish(p.background);
  }
  return {};
}

// ---- Controls.

enum class State { off, on, pressed, disabled };

State State_of(std::string_view name) {
  if (name.ends_with("_on")) return State::on;
  if (name.ends_with("_clic")) return State::pressed;
  if (name.ends_with("_inval")) return State::disabled;
  return State::off;
}

struct Face {
  Rgb border, top, bottom;
};

Face Face_of(State state, const Palette& p) {
  switch (state) {
    case State::on:
      return {Mix(p.border, p.highlight, 0.3f), Mix(p.face_light, p.highlight, 0.5f),
              Mix(p.face_dark, p.highlight, 0.45f)};
    case State::pressed: return {Lit(p.border, -0.2f), Lit(p.face_dark, -0.1f), p.face_light};
    case State::disabled: return {Grey_out(p.border, p), Grey_out(p.face_light, p), Grey_out(p.face_dark, p)};
    case State::off: break;
  }
  return {p.border, p.face_light, p.face_dark};
}

// A raised face with an outline inside [0, w) x [0, h); a pressed one has its shadow at the top.
void Raised_face(Canvas& c, Face f, State state, float radius) {
  const float w = static_cast<float>(c.Width()), h = static_cast<float>(c.Height());
  c.Paint(Rounded_box(0.5f, 0.5f, w - 0.5f, h - 0.5f, radius), Plain(f.border));
  c.Paint(Rounded_box(1.5f, 1.5f, w - 1.5f, h - 1.5f, std::max(radius - 1, 0.5f)),
          Vertical(f.top, f.bottom, 1.5f, h - 1.5f));
  if (state == State::pressed) {
    c.Paint(Box(2, 1.5f, w - 2, 3), Plain(black), 0.18f);
  } else if (state != State::disabled) {
    c.Paint(Rounded_box(2.5f, 2, w - 2.5f, 2 + (h - 4) * 0.45f, std::max(radius - 1.5f, 0.5f)), Plain(white),
            0.35f);
  }
}

Picture Button(const Picture_kind& kind, const Palette& p) {
  const State state = State_of(kind.name);
  Face face = Face_of(state, p);
  if (kind.name.starts_with("but_rec")) {
    face.top = Mix(face.top, p.lamp, 0.12f);
    face.bottom = Mix(face.bottom, p.lamp, 0.12f);
  }
  Canvas c(kind.width, kind.height);
  c.Shade(Plain(p.background));
  Raised_face(c, face, state, p.radius * std::min(kind.width, kind.height) / 30.0f);
  return c.Finish(p.background);
}

// Knobs of faders and lifts: transparent around their rounded outline, with grip lines.
Canvas Knob(int w, int h, State state, bool grip_across, const Palette& p) {
  Canvas c(w, h);
  Raised_face(c, Face_of(state, p), state, 2.5f);
  const Rgb dark = Face_of(state, p).border;
  const float fw = static_cast<float>(w), fh = static_cast<float>(h);
  if (grip_across) {
    c.Paint(Box(2, fh / 2 - 1, fw - 2, fh / 2), Plain(dark), 0.7f);
    c.Paint(Box(2, fh / 2, fw - 2, fh / 2 + 1), Plain(white), 0.6f);
  } else {
    for (const float x : {fw / 2 - 3, fw / 2, fw / 2 + 3}) {
      c.Paint(Box(x - 1, 3.5f, x, fh - 3.5f), Plain(dark), 0.7f);
      c.Paint(Box(x, 3.5f, x + 1, fh - 3.5f), Plain(white), 0.6f);
    }
  }
  return c;
}

// A sunken slot on the window's ground.
auto Slot(float x0, float y0, float x1, float y1, float r, const Palette& p) {
  return [=, &p](float x, float y) {
    const float d = Box_distance(x, y, x0, y0, x1, y1, r);
    if (d > 0) return d < 1 ? Lit(p.background, 0.5f) : p.background;
    const float depth = std::min(-d, 2.0f) / 2.0f;
    return Mix(Lit(p.groove, -0.3f), Mix(p.groove, p.face_dark, 0.4f), depth);
  };
}

Picture Fader(const Picture_kind& kind, const Palette& p) {
  if (kind.name.starts_with("fader_curseur")) {
    return Knob(kind.width, kind.height, State_of(kind.name), true, p).Finish(p.background);
  }
  // The track: top end rows 0-9, stretched middle rows 10-12, bottom end rows 13-22.
  const int top = kind.name.ends_with('1') ? 0 : kind.name.ends_with('2') ? 10 : 13;
  Canvas track(kind.width, kind.height, 0, top);
  track.Shade(Slot(7, 2, 13, 21, 3, p));
  return track.Finish(p.background);
}

// Horizontal lift pieces; the vertical ones are the same pictures turned over the diagonal.
Canvas Horizontal_scrollbar_piece(std::string_view piece, const Palette& p) {
  if (piece.starts_with("curs")) return Knob(16, 13, State_of(piece), false, p);
  // The track is 9 by 18 pixels: ends of 4 columns and a middle one.
  const int left = piece == "g" || piece == "h" ? 0 : piece == "c" ? 4 : 5;
  Canvas track(piece == "c" ? 1 : 4, 18, left, 0);
  track.Shade(Slot(0.5f, 4, 8.5f, 14, 3.5f, p));
  return track;
}

Picture Scrollbar(const Picture_kind& kind, const Palette& p) {
  const std::string_view piece = kind.name.substr(6);  // after "asc_h_" or "asc_v_"
  const Canvas h = Horizontal_scrollbar_piece(piece, p);
  return (kind.name[4] == 'v' ? h.Transposed() : h).Finish(p.background);
}

// ---- Symbols, black on transparent ground.

// Calls `paint` with the shape of the symbol of that name.
void With_symbol_shape(std::string_view name, const auto& paint) {
  if (name == "plus") return paint(Either(Box(1, 3.5f, 8, 5.5f), Box(3.5f, 1, 5.5f, 8)));
  if (name == "moins") return paint(Box(1, 3.5f, 8, 5.5f));
  if (name == "tri_haut") return paint(Triangle({0.5f, 7}, {8.5f, 7}, {4.5f, 2}));
  if (name == "tri_bas") return paint(Triangle({0.5f, 2}, {8.5f, 2}, {4.5f, 7}));
  if (name == "tri_gauche") return paint(Triangle({7, 0.5f}, {7, 8.5f}, {2, 4.5f}));
  if (name == "tri_droite") return paint(Triangle({2, 0.5f}, {2, 8.5f}, {7, 4.5f}));
  if (name == "cible") {
    const auto square = [](float x, float y) {
      return Box(3, 3, 17, 17)(x, y) && !Box(4.5f, 4.5f, 15.5f, 15.5f)(x, y);
    };
    return paint(Either(square, Either(Box(1, 9, 19, 11), Box(9, 1, 11, 19))));
  }
  if (name == "bitmap_play") return paint(Triangle({2, 0.5f}, {2, 10.5f}, {13.5f, 5.5f}));
  if (name == "bitmap_pause") return paint(Either(Box(1.5f, 1, 4.5f, 10), Box(6.5f, 1, 9.5f, 10)));
  if (name == "bitmap_stop") return paint(Rounded_box(1, 1, 10, 10, 1));
  paint(Either(Triangle({0.5f, 8}, {10.5f, 8}, {5.5f, 2}), Box(0.5f, 10, 10.5f, 13)));  // open
}

Picture Symbol(const Picture_kind& kind, const Palette& p) {
  Canvas c(kind.width, kind.height);
  With_symbol_shape(kind.name, [&](const auto& shape) { c.Paint(shape, Plain(p.symbol)); });
  return c.Finish(p.background);
}

Picture Record_lamp(const Picture_kind& kind, const Palette& p) {
  Canvas c(kind.width, kind.height);
  c.Paint(Disc(7, 7, 6.5f), Plain(Lit(p.lamp, -0.45f)));
  c.Paint(Disc(7, 7, 5.6f), [&p](float x, float y) {
    return Mix(Lit(p.lamp, 0.45f), Lit(p.lamp, -0.2f), Length(x - 5, y - 5) / 8);
  });
  c.Paint(Disc(5, 4.8f, 1.8f), Plain(white), 0.55f);
  // The lamp is copied opaque onto the counter, whose ground is black.
  return c.Finish(Rgb{0, 0, 0});
}

// A looping arrow on a light panel: red when the loop is on.
Picture Loop(const Picture_kind& kind, const Palette& p) {
  Canvas c(kind.width, kind.height);
  c.Paint(Rounded_box(0.5f, 0.5f, 29.5f, 16.5f, 3), Plain(Mix(p.border, p.panel, 0.6f)));
  c.Paint(Rounded_box(1.5f, 1.5f, 28.5f, 15.5f, 2),
          Vertical(p.panel, Mix(p.panel, p.face_light, 0.5f), 1.5f, 15.5f));
  const auto ring = [](float x, float y) {
    const bool gap = x > 13 && x < 18.5f && y < 8.5f;
    return std::abs(Box_distance(x, y, 6, 4, 24, 13, 4.5f)) <= 0.8f && !gap;
  };
  const Rgb arrow = kind.name == "loop_on" ? p.lamp : p.symbol;
  c.Paint(Either(ring, Triangle({13, 1.2f}, {13, 6.8f}, {17.5f, 4})), Plain(arrow));
  return c.Finish(p.background);
}

Picture Background(const Picture_kind& kind, const Palette& p) {
  Canvas c(kind.width, kind.height);
  c.Shade(Plain(p.background));
  return c.Finish(p.background);
}

using Painter = Picture (*)(const Picture_kind&, const Palette&);

struct Entry {
  Picture_kind kind;
  Painter paint;
};

// clang-format off
constexpr Entry library[] = {
    {{"background", 2, 2}, Background},
    {{"main_chg", 10, 10}, Frame}, {{"main_bh", 1, 10}, Frame}, {{"main_chd", 10, 10}, Frame},
    {{"main_bd", 10, 1}, Frame}, {{"main_cbd", 10, 10}, Frame}, {{"main_bb", 1, 10}, Frame},
    {{"main_cbg", 10, 10}, Frame}, {{"main_bg", 10, 1}, Frame},
    {{"disp_chg", 4, 4}, Frame}, {{"disp_bh", 1, 4}, Frame}, {{"disp_chd", 4, 4}, Frame},
    {{"disp_bd", 4, 1}, Frame}, {{"disp_cbd", 4, 4}, Frame}, {{"disp_bb", 1, 4}, Frame},
    {{"disp_cbg", 4, 4}, Frame}, {{"disp_bg", 4, 1}, Frame},
    {{"fins_chg", 2, 2}, Frame}, {{"fins_bh", 2, 2}, Frame}, {{"fins_chd", 2, 2}, Frame},
    {{"fins_bd", 2, 2}, Frame}, {{"fins_cbd", 2, 2}, Frame}, {{"fins_bb", 2, 2}, Frame},
    {{"fins_cbg", 2, 2}, Frame}, {{"fins_bg", 2, 2}, Frame},
    {{"fond_fader_1", 20, 10}, Fader}, {{"fond_fader_2", 20, 3}, Fader},
    {{"fond_fader_3", 20, 10}, Fader}, {{"fader_curseur_off", 12, 18}, Fader},
    {{"fader_curseur_on", 12, 18}, Fader},
    {{"but_1_off", 60, 40}, Button}, {{"but_1_on", 60, 40}, Button},
    {{"but_1_clic", 60, 40}, Button}, {{"but_1_inval", 60, 40}, Button},
    {{"but_rec_off", 60, 40}, Button},
    {{"but_2_off", 30, 30}, Button}, {{"but_2_on", 30, 30}, Button},
    {{"but_2_clic", 30, 30}, Button}, {{"but_2_inval", 30, 30}, Button},
    {{"but_3_off", 20, 20}, Button}, {{"but_3_on", 20, 20}, Button},
    {{"but_3_clic", 20, 20}, Button}, {{"but_3_inval", 20, 20}, Button},
    {{"bitmap_play", 15, 11}, Symbol}, {{"bitmap_pause", 11, 11}, Symbol},
    {{"bitmap_stop", 11, 11}, Symbol}, {{"bitmap_open", 11, 15}, Symbol},
    {{"voyant_rec", 14, 14}, Record_lamp}, {{"loop_off", 30, 17}, Loop}, {{"loop_on", 30, 17}, Loop},
    {{"plus", 9, 9}, Symbol}, {{"moins", 9, 9}, Symbol},
    {{"tri_haut", 9, 9}, Symbol}, {{"tri_bas", 9, 9}, Symbol},
    {{"tri_gauche", 9, 9}, Symbol}, {{"tri_droite", 9, 9}, Symbol},
    {{"cible", 20, 20}, Symbol},
    {{"asc_h_g", 4, 18}, Scrollbar}, {{"asc_h_c", 1, 18}, Scrollbar}, {{"asc_h_d", 4, 18}, Scrollbar},
    {{"asc_h_curs_off", 16, 13}, Scrollbar}, {{"asc_h_curs_on", 16, 13}, Scrollbar},
    {{"asc_h_curs_inval", 16, 13}, Scrollbar},
    {{"asc_v_h", 18, 4}, Scrollbar}, {{"asc_v_c", 18, 1}, Scrollbar}, {{"asc_v_b", 18, 4}, Scrollbar},
    {{"asc_v_curs_off", 13, 16}, Scrollbar}, {{"asc_v_curs_on", 13, 16}, Scrollbar},
    {{"asc_v_curs_inval", 13, 16}, Scrollbar},
};
// clang-format on

constexpr auto Make_kinds() {
  std::array<Picture_kind, std::size(library)> kinds{};
  for (std::size_t i = 0; i < kinds.size(); ++i) kinds[i] = library[i].kind;
  return kinds;
}

constexpr auto kinds = Make_kinds();

constexpr Palette blue_grey{
    .background = {228, 233, 240},
    .face_light = {214, 222, 234},
    .face_dark = {150, 166, 190},
    .border = {72, 86, 110},
    .highlight = {150, 196, 248},
    .groove = {88, 102, 126},
    .symbol = {0, 0, 0},
    .lamp = {222, 32, 40},
    .panel = {246, 248, 251},
    .radius = 6,
};

}  // namespace

const Palette& Blue_grey() { return blue_grey; }

std::span<const Picture_kind> Kinds() { return kinds; }

Picture Paint(std::string_view name, const Palette& palette) {
  for (const Entry& entry : library) {
    if (entry.kind.name == name) return entry.paint(entry.kind, palette);
  }
  return {};
}

}  // namespace lirko::picture_painter

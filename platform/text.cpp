/*
 * Hands out one shared stock font of height 16, made at the first call.
 */
#include "platform/text.hpp"

#include "platform/dc.hpp"

namespace lirko::platform {

HFONT Default_font() {
  static Font* font = [] {
    auto* f = new Font;
    f->stock = true;
    f->height = 16;
    return f;
  }();
  return font;
}

}  // namespace lirko::platform

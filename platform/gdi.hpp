// Our own GDI: device contexts, bitmaps, brushes, pens, fonts and the
// drawing operations, on 32-bit BGRA pictures.
#pragma once

#include "platform/types.hpp"

namespace lirko::platform {}

// Fonts and text.
#pragma once

#include "platform/gdi.hpp"

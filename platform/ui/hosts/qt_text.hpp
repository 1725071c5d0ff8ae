// Texts between the program and Qt: the program's bytes are Windows-1252 and
// its line breaks LF CR.
#pragma once

#include <QString>

#include <string>
#include <string_view>

namespace lirko::platform::qt_text {

// LF CR shows as one line break.
QString From_ansi(std::string_view text);
// Characters that Windows-1252 cannot hold become '?'.
std::string To_ansi(const QString& text);

}  // namespace lirko::platform::qt_text

/*
 * Converts between the program's single bytes and QString one character at a time through
 * Ansi_to_utf16.
 */
#include "platform/ui/hosts/qt_text.hpp"

#include "platform/system/code_page.hpp"

namespace lirko::platform::qt_text {

QString From_ansi(std::string_view text) {
  QString out;
  out.reserve(static_cast<qsizetype>(text.size()));
  for (const char byte : text) out.append(QChar(Ansi_to_utf16(byte)));
  // Only LF CR pairs collapse; a lone CR or LF stays as it is.
  out.replace(QStringLiteral("\n\r"), QStringLiteral("\n"));
  return out;
}

std::string To_ansi(const QString& text) {
  std::string out;
  out.reserve(static_cast<std::size_t>(text.size()));
  for (const QChar c : text) {
    char byte = '?';
    // Each character searches all 256 bytes, and the lowest byte that maps to it wins.
    for (int b = 0; b < 256; ++b) {
      if (Ansi_to_utf16(static_cast<char>(b)) == c.unicode()) {
        byte = static_cast<char>(b);
        break;
      }
    }
    out += byte;
  }
  return out;
}

}  // namespace lirko::platform::qt_text

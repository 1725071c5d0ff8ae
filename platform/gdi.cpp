/*
 * BeginPaint fills the paint structure from the window tree's update rectangle and erase flag but
 * returns no device context; EndPaint and Delete_own_dc do nothing.
 */
#include "platform/gdi.hpp"

#include "platform/window_tree.hpp"
#include "platform/windows.hpp"

namespace lirko::platform {

HDC BeginPaint(HWND window, PAINTSTRUCT* paint) {
  bool erase = false;
  paint->rcPaint = window_tree::Take_update(window, &erase);
  paint->fErase = erase ? TRUE : FALSE;
  paint->hdc = nullptr;
  return nullptr;
}

BOOL EndPaint(HWND, const PAINTSTRUCT*) { return TRUE; }

namespace window_tree {
void Delete_own_dc(HDC) {}
}  // namespace window_tree

}  // namespace lirko::platform

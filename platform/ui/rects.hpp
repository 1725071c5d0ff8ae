// Rectangle arithmetic. Right and bottom edges are excluded. Any thread.
#pragma once

#include <algorithm>
#include <vector>

#include "platform/base/types.hpp"

namespace lirko::platform {

inline BOOL SetRect(RECT* r, int left, int top, int right, int bottom) {
  *r = RECT{left, top, right, bottom};
  return TRUE;
}
inline BOOL IsRectEmpty(const RECT* r) { return r->right <= r->left || r->bottom <= r->top; }
inline BOOL OffsetRect(RECT* r, int dx, int dy) {
  *r = RECT{r->left + dx, r->top + dy, r->right + dx, r->bottom + dy};
  return TRUE;
}
inline BOOL PtInRect(const RECT* r, POINT p) {
  return p.x >= r->left && p.x < r->right && p.y >= r->top && p.y < r->bottom;
}
// FALSE (and an empty result) when they do not overlap.
inline BOOL IntersectRect(RECT* out, const RECT* a, const RECT* b) {
  RECT r{std::max(a->left, b->left), std::max(a->top, b->top), std::min(a->right, b->right),
         std::min(a->bottom, b->bottom)};
  if (IsRectEmpty(&r)) {
    *out = RECT{0, 0, 0, 0};
    return FALSE;
  }
  *out = r;
  return TRUE;
}
// The bounding rectangle; an empty operand does not count.
inline BOOL UnionRect(RECT* out, const RECT* a, const RECT* b) {
  if (IsRectEmpty(a)) {
    *out = IsRectEmpty(b) ? RECT{0, 0, 0, 0} : *b;
  } else if (IsRectEmpty(b)) {
    *out = *a;
  } else {
    *out = RECT{std::min(a->left, b->left), std::min(a->top, b->top), std::max(a->right, b->right),
                std::max(a->bottom, b->bottom)};
  }
  return !IsRectEmpty(out);
}

// Appends to `out` the parts of `a` outside `b` (at most four rectangles).
inline void Subtract_rect(const RECT& a, const RECT& b, std::vector<RECT>& out) {
  RECT common;
  if (!IntersectRect(&common, &a, &b)) {
    if (!IsRectEmpty(&a)) out.push_back(a);
    return;
  }
  if (a.top < common.top) out.push_back(RECT{a.left, a.top, a.right, common.top});
  if (common.bottom < a.bottom) out.push_back(RECT{a.left, common.bottom, a.right, a.bottom});
  if (a.left < common.left) out.push_back(RECT{a.left, common.top, common.left, common.bottom});
  if (common.right < a.right) out.push_back(RECT{common.right, common.top, a.right, common.bottom});
}

// Removes `b` from every rectangle of a region.
inline void Subtract_from_region(std::vector<RECT>& region, const RECT& b) {
  std::vector<RECT> rest;
  for (const RECT& r : region) Subtract_rect(r, b, rest);
  region.swap(rest);
}

}  // namespace lirko::platform

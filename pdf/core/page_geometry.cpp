/*
 * Finds the page height by taking MediaBox corners from the open page, then up through its Pages
 * nodes, then a 595 x 841 default, and uses it to turn the caller's top-down y into PDF's
 * bottom-up y.
 */
#include "core/page_geometry.h"

#include "core/document_context.h"

namespace docforge {

void GetPageSize(const DocumentContext& ctx, float* width, float* height) {
  const Box& media = ctx.page.media;
  if (ctx.page_open && media.v[2] != 0 && media.v[3] != 0) {
    *width = media.v[2];
    *height = media.v[3];
    return;
  }
  GetNodeSize(ctx.page_open ? ctx.page.parent : ctx.pages.get(), width, height);
}

void GetNodeSize(const PagesNode* node, float* width, float* height) {
  for (; node; node = node->parent.get()) {
    if (node->media.v[2] != 0 && node->media.v[3] != 0) {
      *width = node->media.v[2];
      *height = node->media.v[3];
      return;
    }
  }
  *width = 595;
  *height = 841;
}

void FlipY(const DocumentContext& ctx, float* y) {
  if (ctx.flags & kInsideDefinition) return;
  ContentTarget* target = ctx.current_target();
  if (!target || !target->current()) return;
  // With no matrix set, y = 100 on an 841-high page becomes 741; once a matrix is set, y is only
  // negated.
  if (target->current()->cm_count == 0) {
    float w, h;
    GetPageSize(ctx, &w, &h);
    *y = h - *y;
  } else {
    *y = -*y;
  }
}

}  // namespace docforge

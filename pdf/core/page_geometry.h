// The page size and the conversion of y coordinates from the caller's top-down space.
#pragma once

namespace docforge {

struct DocumentContext;
struct PagesNode;

// The open page's MediaBox corner, else the nearest Pages node's up to the root, else
// 595 x 841.
void GetPageSize(const DocumentContext& ctx, float* width, float* height);
// A Pages node's MediaBox corner, else the nearest one's above it, else 595 x 841.
void GetNodeSize(const PagesNode* node, float* width, float* height);
// y := page height - y (or -y once the caller set a matrix); nothing inside a form or
// pattern definition.
void FlipY(const DocumentContext& ctx, float* y);

}  // namespace docforge

// The page tree: Pages nodes opened and closed by the caller, pages under the current
// node, their boxes, and the /Pages and /Page objects.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "core/error_codes.h"
#include "core/object_writer.h"
#include "core/content_target.h"

namespace docforge {

struct DocumentContext;

// x0, y0, x1, y1. Set when any coordinate differs from 0 by more than 0.001.
struct Box {
  std::array<float, 4> v{};
  bool IsSet() const;
  bool Equals(const Box& other) const;  // every coordinate within 0.001
};

// The smaller x0 and y0 and the larger x1 and y1 of two boxes.
Box UnionBoxes(const Box& a, const Box& b);

// How many levels below the root a Pages node may be opened.
constexpr int kMaxPagesNesting = 63;

struct PagesNode {
  ObjectRef object;
  Box media, crop, bleed, trim, art;
  std::vector<ObjectRef> kids;
  int32_t count = 0;
  ObjectRef parent_ref;
  std::unique_ptr<PagesNode> parent;  // the node owns the chain above it
};

// The open page.
struct PageState {
  ObjectRef object;
  Box media, crop_extent, bleed_extent, crop, bleed, trim, art;
  PagesNode* parent = nullptr;
  ObjectRef parent_ref;
  // What is drawn on the page, collected until the page closes and then written as one
  // whole stream object.
  std::vector<uint8_t> content;
  bool content_open = false;
  // Text was placed glyph by glyph (TJ arrays with adjustments, as a driver shows each
  // character at its own place): zlib's deeper match search compresses such content
  // smaller than the one-pass compressor, so its stream goes through zlib.
  bool glyph_placed_text = false;
  std::vector<ObjectRef> contents;  // the page's content streams
  ContentTarget target;
};

ErrorCode CreatePagesNode(DocumentContext& ctx);
ErrorCode ClosePagesNode(DocumentContext& ctx);
ErrorCode CreatePage(DocumentContext& ctx);
ErrorCode ClosePage(DocumentContext& ctx, bool keep_annotations);

// Page boxes of the open page (nothing without one). A value, or a box edge it gives,
// that no reader takes is refused with 3046 (not recorded here) and changes nothing.
ErrorCode SetPagePaper(DocumentContext& ctx, float width, float height);
ErrorCode SetCropOffset(DocumentContext& ctx, float top, float right, float bottom, float left);
ErrorCode SetBleedOffset(DocumentContext& ctx, float top, float right, float bottom, float left);

// "[x0 y0 x1 y1]" and a line feed, without a separator before it.
ErrorCode PutBoxArray(DocumentContext& ctx, const Box& box);

// The /Resources dictionary of a page, form, pattern or appearance.
ErrorCode WriteResources(DocumentContext& ctx, const ResourceSet& resources);

}  // namespace docforge

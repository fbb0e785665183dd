// The graphics subsystem's part of the writer: the content gate's pending output before
// a stream ends, the /ExtGState, /ColorSpace, /Pattern and /Shading entries of a
// /Resources dictionary, and the document-level resources written at close. It owns the
// document's graphics store.
#pragma once

#include "core/document_services.h"
#include "graphics/resources/graphics_store.h"

namespace docforge {

class GraphicsResources : public GraphicsServices {
 public:
  ErrorCode FlushPendingContent(DocumentContext& ctx) override;
  ErrorCode WriteDocumentResources(DocumentContext& ctx) override;
  ErrorCode WriteResourceEntries(DocumentContext& ctx, const ResourceSet& resources) override;

  GraphicsStore store;
};

}  // namespace docforge

// The graphics subsystem's part of the writer: the /ExtGState, /ColorSpace, /Pattern and
// /Shading entries of a /Resources dictionary, and the document-level resources written
// at close. It owns the document's graphics store.
#pragma once

#include "core/document_services.h"
#include "graphics/resources/graphics_store.h"

namespace docforge {

class GraphicsResources : public GraphicsResourceServices {
 public:
  ErrorCode WriteDocumentResources(DocumentContext& ctx) override;
  ErrorCode WriteResourceEntries(DocumentContext& ctx, const ResourceSet& resources) override;

  GraphicsStore store;
};

}  // namespace docforge

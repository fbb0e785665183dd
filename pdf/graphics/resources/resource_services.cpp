#include "graphics/resources/resource_services.h"

#include "core/document_context.h"
#include "graphics/paint/ext_gstate.h"

namespace docforge {

GraphicsStore& Store(DocumentContext& ctx) { return static_cast<GraphicsResources&>(*ctx.graphics_resources).store; }

ErrorCode GraphicsResources::WriteDocumentResources(DocumentContext&) { return kOk; }

ErrorCode GraphicsResources::WriteResourceEntries(DocumentContext& ctx, const ResourceSet& resources) {
  return WriteExtGStateEntries(ctx, resources);
}

}  // namespace docforge

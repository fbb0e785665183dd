#include "graphics/resources/resource_services.h"

#include "core/document_context.h"
#include "graphics/color/color_space_writer.h"
#include "graphics/color/function_store.h"
#include "graphics/paint/ext_gstate.h"

namespace docforge {

GraphicsStore& Store(DocumentContext& ctx) { return static_cast<GraphicsResources&>(*ctx.graphics_resources).store; }

ErrorCode GraphicsResources::WriteDocumentResources(DocumentContext& ctx) {
  if (ErrorCode rc = WriteColorSpaces(ctx)) return rc;
  return WriteFunctions(ctx);
}

ErrorCode GraphicsResources::WriteResourceEntries(DocumentContext& ctx, const ResourceSet& resources) {
  if (ErrorCode rc = WriteColorSpaceEntries(ctx, resources)) return rc;
  return WriteExtGStateEntries(ctx, resources);
}

}  // namespace docforge

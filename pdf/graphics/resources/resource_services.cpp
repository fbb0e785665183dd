/*
 * Carries the graphics subsystem's part of document writing, and holds the document's graphics
 * store. Store reaches that store through a static_cast of ctx.graphics, so it holds only when
 * those services were made by MakeGraphicsServices. The close step writes document-level
 * resources, and the per-dictionary step writes the graphics keys of one /Resources dictionary.
 */
#include "graphics/resources/resource_services.h"

#include "core/document_context.h"
#include "graphics/color/color_space_writer.h"
#include "graphics/color/function_store.h"
#include "graphics/content_gate.h"
#include "graphics/images/image_samples.h"
#include "graphics/paint/ext_gstate.h"
#include "graphics/patterns/pattern_writer.h"
#include "graphics/patterns/shading_writer.h"

namespace docforge {

GraphicsStore& Store(DocumentContext& ctx) { return static_cast<GraphicsResources&>(*ctx.graphics).store; }

std::unique_ptr<GraphicsServices> MakeGraphicsServices() { return std::make_unique<GraphicsResources>(); }

ErrorCode GraphicsResources::FlushPendingContent(DocumentContext& ctx) { return FlushPendingTextForClose(ctx); }

ErrorCode GraphicsResources::WriteDocumentResources(DocumentContext& ctx) {
  // Objects are written in the order they refer to one another: shadings name colour spaces and
  // functions, and shading patterns name shadings.
  if (ErrorCode rc = WritePendingImageMasks(ctx)) return rc;
  if (ErrorCode rc = WriteColorSpaces(ctx)) return rc;
  if (ErrorCode rc = WriteFunctions(ctx)) return rc;
  if (ErrorCode rc = WriteShadings(ctx)) return rc;
  return WriteShadingPatterns(ctx);
}

ErrorCode GraphicsResources::WriteResourceEntries(DocumentContext& ctx, const ResourceSet& resources) {
  // The keys come in a fixed order, and the Pattern and Shading entries add nothing when no listed
  // record qualifies.
  if (ErrorCode rc = WriteColorSpaceEntries(ctx, resources)) return rc;
  if (ErrorCode rc = WriteExtGStateEntries(ctx, resources)) return rc;
  if (ErrorCode rc = WritePatternEntries(ctx, resources)) return rc;
  return WriteShadingEntries(ctx, resources);
}

}  // namespace docforge

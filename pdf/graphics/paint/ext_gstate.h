// Graphics-state parameter dictionaries (ExtGState): de-duplicated per content target,
// selected with "/GS<n> gs", written as objects with the target's resources.
#pragma once

#include <cstdint>

#include "core/error_codes.h"
#include "docforge.h"
#include "core/content_target.h"

namespace docforge {

struct DocumentContext;

// The blend mode's name for an index 0..15, or null outside the table.
const char* BlendModeName(int32_t index);

// pl_SetGraphState: refuses a blend index or intent outside its table (nothing written);
// writes nothing at PDF 1.3 or without a mask bit below 512; else finds or adds the
// record in the current target and selects it.
ErrorCode ApplyExtGState(DocumentContext& ctx, const ExtGStateParams& params);
// The index of an equal record of the current target, or of a new one with a fresh
// object number.
ErrorCode FindOrAddExtGState(DocumentContext& ctx, const ExtGStateParams& params, int32_t* index);
// "/GS<index+1> gs" unless the graphics state already selects it.
ErrorCode EmitExtGState(DocumentContext& ctx, int32_t index);
// The /ExtGState entry of a /Resources dictionary; each record's object is queued.
ErrorCode WriteExtGStateEntries(DocumentContext& ctx, const ResourceSet& resources);

}  // namespace docforge

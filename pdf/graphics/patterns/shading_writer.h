// Shadings in the file: the /Shading entry of a /Resources dictionary and, at close,
// every shading that is painted or used by a pattern, as a dictionary (types 1 to 3) or
// as a stream of its vertex data (mesh types 4 to 7).
#pragma once

#include <string>
#include <vector>

#include "core/error_codes.h"
#include "core/content_target.h"

namespace docforge {

struct DocumentContext;
struct ShadingRecord;

// The dictionary keys of a shading, without the closing ">>" of a mesh shading, whose
// stream follows; 3057 for an unknown function.
ErrorCode ShadingDictionary(DocumentContext& ctx, const ShadingRecord& shading, std::string* text);
// Whether all six values are those of the identity within 0.01.
bool NearIdentity(const std::vector<float>& matrix);

ErrorCode WriteShadingEntries(DocumentContext& ctx, const ResourceSet& resources);
ErrorCode WriteShadings(DocumentContext& ctx);

}  // namespace docforge

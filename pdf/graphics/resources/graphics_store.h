// Everything page graphics keeps per document: the form registry and redirection
// stack, the colour spaces, functions, shadings, patterns and ICC profiles.
#pragma once

#include "graphics/color/color_space_store.h"
#include "graphics/color/function_store.h"
#include "graphics/color/icc_profile_store.h"
#include "graphics/forms/form_registry.h"
#include "graphics/patterns/pattern_store.h"
#include "graphics/patterns/shading_store.h"

namespace docforge {

struct DocumentContext;

struct GraphicsStore {
  FormRegistry forms;
  ColorSpaceStore color_spaces;
  IccProfileStore icc_profiles;
  FunctionStore functions;
  ShadingStore shadings;
  PatternStore patterns;
};

// The document's graphics store (held by its graphics resource services).
GraphicsStore& Store(DocumentContext& ctx);

}  // namespace docforge

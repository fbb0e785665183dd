// Defining colour spaces from a caller's parameters, their de-duplication in the
// document, their use by the current content (so they reach its /Resources) and their
// selection for filling or stroking.
#pragma once

#include <cstdint>

#include "core/error_codes.h"
#include "docforge.h"
#include "graphics/color/color_space_store.h"

namespace docforge {

struct DocumentContext;

// pl_LoadColorSpace: checks the values (3043 white point, 3044 black point, 3045 gamma,
// 3046 range, 3052 a space not allowed there, 3056 an unknown kind, 3057 an unknown tint
// function) and gives the id of an equal or new space; the space is not yet used.
ErrorCode DefineColorSpace(DocumentContext& ctx, const ColorSpaceParams& params, int32_t* id);
// An equal space of the current target or of the document, or a new one (ICCBased
// spaces are checked against their profile first).
ErrorCode FindOrAddColorSpace(DocumentContext& ctx, const ColorSpaceRecord& record, int32_t* id);
ErrorCode AddColorSpace(DocumentContext& ctx, const ColorSpaceRecord& record, int32_t* id, bool use);
// Marks the space (and the spaces it rests on) used by the current target.
ErrorCode UseColorSpace(DocumentContext& ctx, int32_t id);
// 18 cs, 19 CS; another operator code writes nothing.
ErrorCode SelectColorSpace(DocumentContext& ctx, int32_t id, int32_t operator_code);
// 0 DefaultGray, 1 DefaultRGB, 2 DefaultCMYK of the current target; 3052 for a Lab or
// Pattern space or a component count that does not fit.
ErrorCode SetDefaultColorSpace(DocumentContext& ctx, int32_t which, int32_t id);
// A Separation colorant name as PDF name bytes: UTF-8 with #xx escapes.
std::string MakeColorantName(std::u16string_view text);

}  // namespace docforge

// The two halves of an operator written through the content gate, for emitters whose
// operands are not all reals of three decimals (integers, names, arrays).
#pragma once

#include <cstdint>

#include "core/error_codes.h"

namespace docforge {

struct DocumentContext;

// Names the operator and passes the order check; the operands follow.
ErrorCode BeginOperator(DocumentContext& ctx, int32_t code, const char** name);
// The operator's name after its operands.
ErrorCode EndOperator(DocumentContext& ctx, const char* name);

}  // namespace docforge

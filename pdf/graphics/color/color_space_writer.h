// Colour spaces in the file: the /ColorSpace entry of a /Resources dictionary and, at
// close, every used space that is an object, with its dictionary, profile stream or
// tint function.
#pragma once

#include <cstdint>
#include <span>
#include <string>

#include "core/error_codes.h"
#include "core/content_target.h"

namespace docforge {

struct DocumentContext;

// Reals with `precision` decimals, trailing zeros dropped, separated by single spaces.
std::string RealList(std::span<const float> values, int precision = 3);
// A space as an operand of another object: the reference of a space written as an
// object, or "/DeviceRGB" and its kin for a device space given by id or by kind.
std::string ColorSpaceOperand(DocumentContext& ctx, int32_t id, int32_t kind);

ErrorCode WriteColorSpaceEntries(DocumentContext& ctx, const ResourceSet& resources);
// Also frees the bytes of the loaded ICC profiles, after a failure too.
ErrorCode WriteColorSpaces(DocumentContext& ctx);

}  // namespace docforge

// Named destinations: pl_SetNames fills the map, the close writes it as the /Dests name
// tree of the catalog's /Names.
#pragma once

#include <map>
#include <string>

#include "core/document_options.h"
#include "core/error_codes.h"

namespace docforge {

struct DocumentContext;

// Names compare bytewise.
using NamedDestinationMap = std::map<std::string, Destination>;

// Names per leaf of the tree.
inline constexpr size_t kNameTreeLeafSize = 64;

// 3032 when a destination leads to a page that was not written.
ErrorCode CheckNamedDestinationPages(DocumentContext& ctx, const NamedDestinationMap& names);

// "/Names n 0 R" and the tree behind it; nothing for an empty map.
ErrorCode WriteNamesEntry(DocumentContext& ctx, const NamedDestinationMap& names);

}  // namespace docforge

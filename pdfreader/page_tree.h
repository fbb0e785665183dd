// The page tree walk: leaf pages in document order with the attributes each inherits
// from its own ancestors.
#pragma once

#include <set>
#include <vector>

#include "source_file.h"

namespace FOLIANT {

// Walks the catalog's /Pages tree; 0 or 1001 (a node of another type, or no tree).
// `tree_objects` receives every page and /Pages node met.
int WalkPageTree(CSourFile& source, std::vector<PageInfo>& pages, std::set<ObjectId>& tree_objects);

}  // namespace FOLIANT

// The page tree walk: leaf pages in document order with the attributes each inherits
// from its own ancestors.
#pragma once

#include <set>
#include <string>
#include <vector>

#include "source_file.h"

namespace FOLIANT {

// Walks the catalog's /Pages tree; 0 or 1001 (no tree, or a root that is neither a node
// nor a page; a kid that is neither a page nor a node, or cannot be read; a node among
// its own descendants; a tree naming more kids than its file could), `why` then saying
// what was met. A page named twice is two pages, as a node named twice gives its pages
// twice. `tree_objects` receives every page and /Pages node met by reference.
int WalkPageTree(CSourFile& source, std::vector<PageInfo>& pages, std::set<ObjectId>& tree_objects,
                 std::string& why);

}  // namespace FOLIANT

// The objects a selected page depends on: its content streams in /Contents order, its
// (inherited) resources, and every object reachable from them and from the page's
// other entries, never another page or a /Pages node.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "foliant_page.h"
#include "page_boxes.h"
#include "source_file.h"

namespace FOLIANT {

// Reference flags of a dependency; one object may carry several.
enum DependencyFlag : std::uint32_t {
  kDepPlain = 0x1,       // reached through an ordinary reference: renumbered and copied
  kDepContents = 0x10,   // a content stream or /Contents array
  kDepResources = 0x20,  // the page's indirect resource dictionary
  kDepNames = 0x40,      // named by the catalog's /Names: copied with every page, not followed
};

struct PageSelection {
  const PageInfo* page = nullptr;
  PageBoxes boxes;
  std::map<ObjectId, std::uint32_t> dependencies;
  std::vector<ObjectId> contents;  // content streams in /Contents order
  // Why the page's contents, or the other objects it uses (its resources and what they
  // name), cannot be read: the object and what was found where its entry points; empty
  // when every one was read.
  std::string contents_fault;
  std::string resources_fault;
  bool has_unreadable() const { return !contents_fault.empty() || !resources_fault.empty(); }
};

// Fills `selection` for `page`; 0, or 5000 through an allocation failure.
void CollectPageDependencies(CSourFile& source, const PageInfo& page, PageSelection& selection);

// Fills `selection` (without a page) with the object `id` and everything reachable from
// it, never a page or a /Pages node.
void CollectObjectDependencies(CSourFile& source, ObjectId id, PageSelection& selection);

}  // namespace FOLIANT

#include "page_tree.h"

#include <utility>

#include "foliant_page.h"

namespace FOLIANT {

namespace {

constexpr std::size_t kMaxTreeDepth = 256;

struct Inherited {
  PdfObject media_box, crop_box, rotate, resources;
};

void Override(const PdfObject& node, const char* key, PdfObject& slot) {
  const PdfObject& v = node.Get(key);
  if (!v.IsNull()) slot = v;
}

struct PendingNode {
  ObjectId id;
  Inherited inherited;
  std::size_t depth;
};

}  // namespace

int WalkPageTree(CSourFile& source, std::vector<PageInfo>& pages, std::set<ObjectId>& tree_objects) {
  const PdfObject& root = source.catalog().Get("Pages");
  if (root.kind != ObjKind::kRef) return kReaderBadStructure;
  // Depth first in document order with an explicit stack: kids are pushed in reverse.
  std::vector<PendingNode> stack{{root.ref, {}, 0}};
  // No tree can hold more nodes than the file has objects.
  const std::size_t max_nodes = source.xref().size() + 1;
  while (!stack.empty()) {
    PendingNode pending = std::move(stack.back());
    stack.pop_back();
    if (!tree_objects.insert(pending.id).second) continue;  // a node met twice is a cycle
    if (tree_objects.size() > max_nodes) return kReaderBadStructure;
    PdfObject node;
    if (!source.LoadObject(pending.id, node)) return kReaderBadStructure;
    if (node.IsNull()) continue;  // a missing kid is no page
    if (node.kind != ObjKind::kDict) return kReaderBadStructure;
    const PdfObject& type = node.Get("Type");
    const PdfObject kids = source.Resolve(node.Get("Kids"));
    const bool is_node = type.IsName("Pages") || (type.IsNull() && kids.kind == ObjKind::kArray);
    const bool is_page = type.IsName("Page") || (type.IsNull() && !is_node);
    Inherited inherited = pending.inherited;
    Override(node, "MediaBox", inherited.media_box);
    Override(node, "CropBox", inherited.crop_box);
    Override(node, "Rotate", inherited.rotate);
    Override(node, "Resources", inherited.resources);
    if (is_page) {
      pages.push_back({pending.id, node, inherited.media_box, inherited.crop_box, inherited.rotate,
                       inherited.resources});
      continue;
    }
    if (!is_node) return kReaderBadStructure;
    if (kids.kind != ObjKind::kArray) continue;
    if (pending.depth + 1 >= kMaxTreeDepth) return kReaderBadStructure;
    const auto& items = kids.array->items;
    for (auto it = items.rbegin(); it != items.rend(); ++it)
      if (it->kind == ObjKind::kRef) stack.push_back({it->ref, inherited, pending.depth + 1});
  }
  return kReaderOk;
}

}  // namespace FOLIANT

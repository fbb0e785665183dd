#include "page_tree.h"

#include <utility>

#include "foliant_page.h"

namespace FOLIANT {

namespace {

constexpr std::size_t kMaxTreeDepth = 256;

using Attributes = std::shared_ptr<const InheritedAttributes>;

// `parent` with the node's own entries laid over it; the parent's record itself when the
// node sets none, so siblings share one.
Attributes Inherit(const PdfObject& node, const Attributes& parent) {
  static const char* const kKeys[] = {"MediaBox", "CropBox", "Rotate", "Resources"};
  bool changes = false;
  for (const char* key : kKeys) changes |= !node.Get(key).IsNull();
  if (!changes && parent) return parent;
  auto own = parent ? std::make_shared<InheritedAttributes>(*parent) : std::make_shared<InheritedAttributes>();
  PdfObject* slots[] = {&own->media_box, &own->crop_box, &own->rotate, &own->resources};
  for (int i = 0; i < 4; ++i) {
    const PdfObject& v = node.Get(kKeys[i]);
    if (!v.IsNull()) *slots[i] = v;
  }
  return own;
}

// A /Pages node being walked: its kids are taken one at a time, so the walk holds one
// entry per level, never one per kid.
struct OpenNode {
  std::shared_ptr<PdfArray> kids;
  std::size_t next = 0;
  Attributes inherited;
};

}  // namespace

int WalkPageTree(CSourFile& source, std::vector<PageInfo>& pages, std::set<ObjectId>& tree_objects) {
  const PdfObject& root = source.catalog().Get("Pages");
  if (root.kind != ObjKind::kRef) return kReaderBadStructure;
  // No tree can hold more nodes than the file has objects.
  const std::size_t max_nodes = source.xref().size() + 1;
  std::vector<OpenNode> path;
  // Visits one node: a page joins the list, a /Pages node opens a new level. Depth first
  // in document order.
  auto visit = [&](ObjectId id, const Attributes& parent) -> int {
    if (!tree_objects.insert(id).second) return kReaderOk;  // a node met twice is a cycle
    if (tree_objects.size() > max_nodes) return kReaderBadStructure;
    PdfObject node;
    if (!source.LoadObject(id, node)) return kReaderBadStructure;
    if (node.IsNull()) return kReaderOk;  // a missing kid is no page
    if (node.kind != ObjKind::kDict) return kReaderBadStructure;
    const PdfObject& type = node.Get("Type");
    const PdfObject kids = source.Resolve(node.Get("Kids"));
    const bool is_node = type.IsName("Pages") || (type.IsNull() && kids.kind == ObjKind::kArray);
    const bool is_page = type.IsName("Page") || (type.IsNull() && !is_node);
    Attributes inherited = Inherit(node, parent);
    if (is_page) {
      pages.push_back({id, std::move(node), std::move(inherited)});
      return kReaderOk;
    }
    if (!is_node) return kReaderBadStructure;
    // The root's /Count sizes the page list once, when no more pages than objects are
    // claimed, so that the list is not copied while it grows.
    const PdfObject& count = node.Get("Count");
    if (path.empty() && pages.empty() && count.kind == ObjKind::kInt && count.integer > 0 &&
        std::uint64_t(count.integer) <= max_nodes)
      pages.reserve(std::size_t(count.integer));
    if (kids.kind != ObjKind::kArray || !kids.array) return kReaderOk;
    if (path.size() + 1 >= kMaxTreeDepth) return kReaderBadStructure;
    path.push_back({kids.array, 0, std::move(inherited)});
    return kReaderOk;
  };
  if (int rc = visit(root.ref, nullptr); rc != kReaderOk) return rc;
  while (!path.empty()) {
    OpenNode& top = path.back();
    if (top.next >= top.kids->size()) {
      path.pop_back();
      continue;
    }
    const PdfObject kid = top.kids->at(top.next++);
    if (kid.kind != ObjKind::kRef) continue;
    // visit may grow `path`; the attributes are held by value across it.
    const Attributes parent = top.inherited;
    if (int rc = visit(kid.ref, parent); rc != kReaderOk) return rc;
  }
  return kReaderOk;
}

}  // namespace FOLIANT

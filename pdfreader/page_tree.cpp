#include "page_tree.h"

#include <algorithm>
#include <map>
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
  ObjectId id;  // {0, 0} for a node written directly in its parent's /Kids
};

// Each kid a tree names takes at least two bytes of the file unless a /Pages node is named
// again elsewhere: a tree naming more kids than that, or more pages than this (a page
// list of about 160 MB), inflates itself and is refused.
constexpr std::size_t kMaxPages = std::size_t(1) << 22;

}  // namespace

int WalkPageTree(CSourFile& source, std::vector<PageInfo>& pages, std::set<ObjectId>& tree_objects,
                 std::string& why) {
  why.clear();
  const PdfObject& root = source.catalog().Get("Pages");
  if (root.kind != ObjKind::kRef) {
    why = "its catalog names no page tree (/Pages)";
    return kReaderBadStructure;
  }
  const std::size_t max_kids = std::min(kMaxPages, source.data().size() / 2 + 1);
  std::size_t kids_named = 0;
  std::vector<OpenNode> path;
  // The /Pages nodes open on the path: a node met again among its own descendants is a
  // loop, while one named again anywhere else is read again, each naming adding pages.
  std::set<ObjectId> ancestors;
  std::map<ObjectId, std::shared_ptr<const PdfObject>> page_objects;
  // Visits one node, read from `id` or written directly (`direct`): a page joins the
  // list, a /Pages node opens a new level. Depth first in document order. Every kid
  // must be a page or a node: anything else fails the walk rather than shift the pages.
  auto refuse = [&why](ObjectId id, const std::string& what) {
    why = (id.num == 0 ? std::string("a node of its page tree")
                       : "object " + std::to_string(id.num) + " " + std::to_string(id.gen) + " of its page tree") +
          what;
    return int(kReaderBadStructure);
  };
  // `parent_node` is the /Pages node whose /Kids name this one ({0, 0} for the root or
  // below a node written directly).
  auto visit = [&](ObjectId id, const PdfObject* direct, const Attributes& parent, ObjectId parent_node) -> int {
    if (++kids_named > max_kids) {
      why = "its page tree names more kids than the file could hold";
      return kReaderBadStructure;
    }
    PdfObject node;
    if (direct) {
      node = *direct;
    } else {
      if (ancestors.count(id)) return refuse(id, " is among its own descendants");
      tree_objects.insert(id);
      if (!source.LoadObject(id, node)) return refuse(id, " cannot be read: " + source.read_fault(id));
    }
    if (node.kind != ObjKind::kDict) return refuse(id, node.IsNull() ? " is missing" : " is no dictionary");
    const PdfObject& type = node.Get("Type");
    // A /Pages node's /Kids of another kind would hide its pages; a kid without /Type and
    // without a /Kids array is no node.
    PdfObject kids;
    if (!type.IsName("Pages")) kids = source.Resolve(node.Get("Kids"));
    else if (!source.Require(node.Get("Kids"), CSourFile::Want::kArray, id, "/Kids", kids))
      return refuse(id, ": " + source.read_fault(id));
    const bool is_node = type.IsName("Pages") || (type.IsNull() && kids.kind == ObjKind::kArray);
    // A kid without /Type or /Kids is a page, as readers repair it, when it holds what a
    // page holds: its /Parent names the node that lists it, or it has /Contents. Anything
    // else there (a catalog or a graphics state listed by mistake) would be a blank page
    // that moves every page after it. The root (the one node visited without a parent's
    // record) without them is no tree, in which readers find no page.
    const bool is_root = !parent;
    const PdfObject& parent_entry = node.Get("Parent");
    const bool holds_a_page = (parent_node.num != 0 && parent_entry.kind == ObjKind::kRef &&
                               parent_entry.ref == parent_node) ||
                              !node.Get("Contents").IsNull();
    const bool is_page = type.IsName("Page") || (type.IsNull() && !is_node && !is_root && holds_a_page);
    Attributes inherited = Inherit(node, parent);
    if (is_page) {
      std::shared_ptr<const PdfObject> object;
      if (direct) {
        object = std::make_shared<const PdfObject>(std::move(node));
      } else {
        auto& known = page_objects[id];
        if (!known) known = std::make_shared<const PdfObject>(std::move(node));
        object = known;
      }
      pages.push_back({direct ? ObjectId{} : id, std::move(object), std::move(inherited)});
      return kReaderOk;
    }
    if (!is_node) return refuse(id, " is neither a page nor a /Pages node");
    // The root's /Count sizes the page list once, when the file could hold that many
    // kids, so that the list is not copied while it grows.
    const PdfObject& count = node.Get("Count");
    if (path.empty() && pages.empty() && count.kind == ObjKind::kInt && count.integer > 0 &&
        std::uint64_t(count.integer) <= max_kids)
      pages.reserve(std::size_t(count.integer));
    if (kids.kind != ObjKind::kArray) return kReaderOk;
    if (path.size() + 1 >= kMaxTreeDepth) return refuse(id, " lies deeper than pages are looked for");
    const ObjectId own = direct ? ObjectId{} : id;
    if (!direct) ancestors.insert(own);
    path.push_back({kids.array, 0, std::move(inherited), own});
    return kReaderOk;
  };
  if (int rc = visit(root.ref, nullptr, nullptr, ObjectId{}); rc != kReaderOk) return rc;
  while (!path.empty()) {
    OpenNode& top = path.back();
    if (top.next >= top.kids->size()) {
      if (top.id.num != 0) ancestors.erase(top.id);
      path.pop_back();
      continue;
    }
    const PdfObject kid = top.kids->at(top.next++);
    // visit may grow `path`; the attributes are held by value across it.
    const Attributes parent = top.inherited;
    int rc = kReaderOk;
    const ObjectId parent_node = top.id;
    if (kid.kind == ObjKind::kRef) rc = visit(kid.ref, nullptr, parent, parent_node);
    else if (kid.kind == ObjKind::kDict) rc = visit(ObjectId{}, &kid, parent, parent_node);
    else rc = refuse(top.id, " names a kid that is neither a reference nor a dictionary");
    if (rc != kReaderOk) return rc;
  }
  return kReaderOk;
}

}  // namespace FOLIANT

#include "page_dependencies.h"

#include <deque>
#include <set>
#include <string_view>

namespace FOLIANT {

namespace {

// Page entries whose references are not the page's own dependencies: the tree, the
// annotations (not imported), thumbnails, beads (other pages' threads), application
// data, the content (collected on its own) and the inherited attributes.
bool SkippedPageKey(std::string_view key) {
  return key == "Parent" || key == "Annots" || key == "Thumb" || key == "B" || key == "Illustrator" ||
         key == "Contents" || key == "Resources";
}

class DependencyWalk {
 public:
  DependencyWalk(CSourFile& source, PageSelection& selection) : source_(source), sel_(selection) {}

  void AddReferencesOf(const PdfObject& value, int depth) {
    if (depth > kMaxNesting) return;
    switch (value.kind) {
      case ObjKind::kRef:
        AddPlain(value.ref);
        break;
      case ObjKind::kArray:
        value.array->ForEach([&](const PdfObject& item) { AddReferencesOf(item, depth + 1); });
        break;
      case ObjKind::kDict:
      case ObjKind::kStream:
        for (const auto& [key, item] : value.dict->entries) {
          // A stream's length is written directly by the copy.
          if (value.kind == ObjKind::kStream && key == "Length") continue;
          AddReferencesOf(item, depth + 1);
        }
        break;
      default:
        break;
    }
  }

  void AddPlain(ObjectId id) {
    if (source_.IsPageTreeObject(id)) return;
    std::uint32_t& flags = sel_.dependencies[id];
    if (flags & kDepPlain) return;
    flags |= kDepPlain;
    queue_.push_back(id);
  }

  // Follows every queued object; each object is loaded once.
  void Run() {
    while (!queue_.empty()) {
      const ObjectId id = queue_.front();
      queue_.pop_front();
      PdfObject object;
      if (!source_.LoadObject(id, object)) continue;  // the source keeps why
      if (object.IsNull()) {
        // Missing or free: it reads as null and is written as null.
        sel_.dependencies.erase(id);
        continue;
      }
      AddReferencesOf(object, 0);
    }
  }

  // Adds the content streams that `value` names, in order; an element may itself be an
  // array, direct or indirect, each object counted once. Nesting deeper than any writer
  // produces makes the page unreadable instead of losing content silently.
  void AddContents(const PdfObject& value, int depth) {
    if (value.kind == ObjKind::kArray) {
      if (depth > kMaxContentsNesting) {
        if (sel_.contents_fault.empty())
          sel_.contents_fault = "its /Contents nest arrays deeper than " + std::to_string(kMaxContentsNesting);
        return;
      }
      value.array->ForEach([&](const PdfObject& item) { AddContents(item, depth + 1); });
      return;
    }
    if (value.kind != ObjKind::kRef || source_.IsPageTreeObject(value.ref)) return;
    if (!contents_seen_.insert(value.ref).second) return;
    PdfObject object;
    if (!source_.LoadObject(value.ref, object) || object.IsNull()) return;
    sel_.dependencies[value.ref] |= kDepContents;
    if (object.kind == ObjKind::kArray) {
      AddContents(object, depth + 1);
    } else if (object.kind == ObjKind::kStream) {
      sel_.contents.push_back(value.ref);
    }
  }

 private:
  static constexpr int kMaxContentsNesting = 8;

  CSourFile& source_;
  PageSelection& sel_;
  std::deque<ObjectId> queue_;
  std::set<ObjectId> contents_seen_;
};

// Every object read while `collect` runs must be sound: the first that is not (its
// entry damaged, or its text unparsable) becomes `fault`, unless one is known already.
template <typename Collect>
void CollectChecked(CSourFile& source, std::string& fault, Collect collect) {
  source.ClearReadFault();
  collect();
  if (fault.empty() && source.has_read_fault()) fault = source.read_fault();
}

}  // namespace

void CollectPageDependencies(CSourFile& source, const PageInfo& page, PageSelection& selection) {
  selection = PageSelection();
  selection.page = &page;
  DependencyWalk walk(source, selection);
  for (const ObjectId& id : source.names().references) selection.dependencies[id] |= kDepNames;
  CollectChecked(source, selection.contents_fault, [&] { walk.AddContents(page.dict().Get("Contents"), 0); });
  CollectChecked(source, selection.resources_fault, [&] {
    if (page.resources().kind == ObjKind::kRef) {
      if (!source.IsPageTreeObject(page.resources().ref)) {
        PdfObject resources;
        if (source.LoadObject(page.resources().ref, resources) && !resources.IsNull()) {
          selection.dependencies[page.resources().ref] |= kDepResources;
          walk.AddReferencesOf(resources, 0);
        }
      }
    } else {
      walk.AddReferencesOf(page.resources(), 0);
    }
    if (page.dict().dict) {
      for (const auto& [key, value] : page.dict().dict->entries)
        if (!SkippedPageKey(key)) walk.AddReferencesOf(value, 0);
    }
    walk.Run();
  });
}

void CollectObjectDependencies(CSourFile& source, ObjectId id, PageSelection& selection) {
  selection = PageSelection();
  DependencyWalk walk(source, selection);
  CollectChecked(source, selection.resources_fault, [&] {
    walk.AddPlain(id);
    walk.Run();
  });
}

}  // namespace FOLIANT

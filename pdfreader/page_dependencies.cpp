#include "page_dependencies.h"

#include <deque>
#include <set>
#include <string_view>

#include "found_text.h"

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
  // array, direct or indirect, each object counted once. Anything else there (a number, a
  // string, a font, the page itself) is damage the page is refused for, as is nesting
  // deeper than any writer produces.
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
    PdfObject object;
    if (value.kind == ObjKind::kRef) {
      if (!contents_seen_.insert(value.ref).second) return;
      if (!source_.LoadObject(value.ref, object)) return;
      if (object.kind == ObjKind::kArray) {
        sel_.dependencies[value.ref] |= kDepContents;
        AddContents(object, depth + 1);
        return;
      }
    }
    const ObjectId page = sel_.page ? sel_.page->id : ObjectId{};
    if (!source_.Require(value, CSourFile::Want::kStream, page, "/Contents", object) || object.IsNull()) return;
    sel_.dependencies[value.ref] |= kDepContents;
    sel_.contents.push_back(value.ref);
  }

 private:
  static constexpr int kMaxContentsNesting = 8;

  CSourFile& source_;
  PageSelection& sel_;
  std::deque<ObjectId> queue_;
  std::set<ObjectId> contents_seen_;
};

// The resource categories, each a dictionary; those whose entries are dictionaries
// (fonts and graphics states) have their entries checked too.
struct ResourceCategory {
  const char* key;
  bool entries_are_dictionaries;
};
constexpr ResourceCategory kResourceCategories[] = {
    {"Font", true},     {"ExtGState", true}, {"XObject", false},    {"ColorSpace", false},
    {"Pattern", false}, {"Shading", false},  {"Properties", false},
};

// Checks the kinds of a page's resource dictionary `resources` (written in `holder`
// under `path`, or itself the object `holder` when `path` is empty) and of its
// categories: a font or graphics state of the wrong kind would leave the page without
// what its contents draw. The first wrong kind becomes the read fault.
void CheckResourceKinds(CSourFile& source, const PdfObject& resources, ObjectId holder, const std::string& path) {
  for (const ResourceCategory& category : kResourceCategories) {
    const PdfObject& raw = resources.Get(category.key);
    const std::string key = path + (path.empty() ? "/" : " /") + category.key;
    PdfObject entries;
    if (!source.Require(raw, CSourFile::Want::kDict, holder, key, entries)) return;
    if (!category.entries_are_dictionaries || !entries.dict) continue;
    const bool indirect = raw.kind == ObjKind::kRef;
    for (const auto& [name, value] : entries.dict->entries) {
      PdfObject entry;
      if (!source.Require(value, CSourFile::Want::kDict, indirect ? raw.ref : holder,
                          (indirect ? std::string() : key + " ") + ShownName(name), entry))
        return;
    }
  }
}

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
    const PdfObject& raw = page.resources();
    const std::string key = page.dict().Get("Resources").IsNull() ? "inherited /Resources" : "/Resources";
    PdfObject resources;
    if (!source.Require(raw, CSourFile::Want::kDict, page.id, key, resources)) return;
    if (raw.kind == ObjKind::kRef) {
      if (!source.IsPageTreeObject(raw.ref) && !resources.IsNull()) {
        selection.dependencies[raw.ref] |= kDepResources;
        CheckResourceKinds(source, resources, raw.ref, "");
        walk.AddReferencesOf(resources, 0);
      }
    } else {
      CheckResourceKinds(source, resources, page.id, key);
      walk.AddReferencesOf(raw, 0);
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

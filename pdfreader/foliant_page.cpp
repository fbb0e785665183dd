// The exported page reader: every method catches what the reading code may throw, so
// nothing leaves the library; allocation failure is 5000.
#include "foliant_page.h"

#include <new>
#include <optional>
#include <set>
#include <string_view>
#include <stdexcept>
#include <utility>

#include "object_copier.h"
#include "object_parser.h"
#include "page_boxes.h"
#include "page_dependencies.h"
#include "reader_guard.h"
#include "source_file.h"

namespace FOLIANT {

namespace {

// Plain dependencies and the objects of the catalog's /Names numbered from `start` in
// (number, generation) order, keeping their generations.
std::map<ObjectId, ObjectId> Renumbering(const PageSelection& selection, std::uint32_t start) {
  std::map<ObjectId, ObjectId> map;
  std::uint32_t next = start;
  for (const auto& [id, flags] : selection.dependencies)
    if (flags & (kDepPlain | kDepNames)) map.emplace(id, ObjectId{next++, id.gen});
  return map;
}

// Adds the references `value` holds (itself, or the items of an array) to `ids`.
void NoteReferences(const PdfObject& value, std::set<ObjectId>& ids) {
  if (value.kind == ObjKind::kRef) ids.insert(value.ref);
  if (value.kind == ObjKind::kArray && value.array)
    value.array->ForEach([&](const PdfObject& item) {
      if (item.kind == ObjKind::kRef) ids.insert(item.ref);
    });
}

// The objects `object` names where content chooses optional content: its /OC, a
// membership dictionary's /OCGs, and the /Properties of its own resources or of the
// resource dictionary it is.
void NoteContentGroups(CSourFile& source, const PdfObject& object, std::set<ObjectId>& ids) {
  if (!object.IsDictLike()) return;
  NoteReferences(object.Get("OC"), ids);
  if (object.Get("Type").IsName("OCMD")) NoteReferences(object.Get("OCGs"), ids);
  for (const PdfObject* resources : {&object, &object.Get("Resources")}) {
    const PdfObject holder = source.Resolve(*resources);
    const PdfObject properties = source.Resolve(holder.Get("Properties"));
    if (properties.kind == ObjKind::kDict && properties.dict)
      for (const auto& entry : properties.dict->entries) NoteReferences(entry.second, ids);
  }
}

// The source's optional-content groups as the imported page has them: those its
// /OCProperties /OCGs lists or its content chooses (a dictionary that merely says /Type
// /OCG, such as a group's /Usage in some writers' files, is none), and the default
// configuration's /BaseState (ON unless OFF) with the groups its /ON or /OFF array names
// as exceptions to it.
struct OptionalContent {
  bool base_off = false;
  std::set<ObjectId> exceptions;
  std::set<ObjectId> groups;

  OptionalContent(CSourFile& source, const PageSelection& selection) {
    const PdfObject properties = source.Resolve(source.catalog().Get("OCProperties"));
    NoteReferences(source.Resolve(properties.Get("OCGs")), groups);
    const PdfObject config = source.Resolve(properties.Get("D"));
    base_off = source.Resolve(config.Get("BaseState")).IsName("OFF");
    NoteReferences(source.Resolve(config.Get(base_off ? "ON" : "OFF")), exceptions);
    if (selection.page) {
      NoteContentGroups(source, selection.page->dict(), groups);
      NoteContentGroups(source, source.Resolve(selection.page->resources()), groups);
    }
    for (const auto& [id, flags] : selection.dependencies) {
      PdfObject object;
      if (source.LoadObject(id, object)) NoteContentGroups(source, object, groups);
    }
  }
  bool IsGroup(ObjectId id, const PdfObject& object) const {
    return object.kind == ObjKind::kDict && object.Get("Type").IsName("OCG") && groups.count(id);
  }
  bool Shown(ObjectId group) const { return base_off == (exceptions.count(group) != 0); }
};

// The first "n g R" in `text`; with `at_start`, only one right at its start.
std::optional<std::pair<std::uint32_t, std::uint32_t>> FirstReference(std::string_view text, bool at_start) {
  ObjectParser parser(text);
  PdfObject value;
  while (parser.pos() < text.size()) {
    const std::size_t before = parser.pos();
    Token token;
    parser.tokenizer().Next(token);
    if (token.kind == TokenKind::kInteger) {
      parser.Seek(before);
      if (parser.ParseObject(value) && value.kind == ObjKind::kRef) return std::make_pair(value.ref.num, value.ref.gen);
      parser.Seek(before);
      parser.tokenizer().Next(token);
    }
    if (at_start || token.kind == TokenKind::kEnd) break;
  }
  return std::nullopt;
}

// A stream whose /Filter and /DecodeParms (and their array items) are direct values: the
// 7-bit copy puts /ASCII85Decode in front of them, which only a direct name or array
// allows, and a reference left inside the new array would name no filter.
PdfObject WithDirectFilterEntries(CSourFile& source, const PdfObject& stream) {
  if (stream.kind != ObjKind::kStream || !stream.dict) return stream;
  PdfObject copy = stream;
  copy.dict = std::make_shared<PdfDict>(*stream.dict);
  for (auto& [key, value] : copy.dict->entries) {
    if (key != "Filter" && key != "DecodeParms") continue;
    value = source.Resolve(value);
    if (value.kind == ObjKind::kArray && value.array) {
      auto items = std::make_shared<PdfArray>();
      value.array->ForEach([&](const PdfObject& item) { items->push_back(source.Resolve(item)); });
      value.array = std::move(items);
    }
  }
  return copy;
}

}  // namespace

CFoliantPage::CFoliantPage(const char* path) : path_(path ? path : "") {}

CFoliantPage::~CFoliantPage() = default;

int CFoliantPage::init() {
  fault_ = SourceFault::kNone;
  fault_detail_.clear();
  const int rc = Guarded([&] {
    selection_.reset();
    current_page_ = 0;
    RecycleTexts();
    source_ = std::make_unique<CSourFile>(path_);
    if (int rc = source_->Open(); rc != kReaderOk) {
      version_ = source_->declared_version();
      fault_ = source_->fault();
      fault_detail_ = source_->fault_detail();
      source_.reset();
      return rc;
    }
    version_ = source_->version();
    return int(kReaderOk);
  });
  if (rc == kReaderNoMemory) {
    source_.reset();
    fault_ = SourceFault::kNoMemory;
  } else if (rc != kReaderOk && fault_ == SourceFault::kNone) {
    source_.reset();
    // The reading code threw past its own checks.
    fault_ = SourceFault::kDamaged;
    fault_detail_ = "its structure cannot be read";
  }
  return rc;
}

unsigned CFoliantPage::getPageCount() const { return source_ ? unsigned(source_->pages().size()) : 0; }

const char* CFoliantPage::getVersion() const { return version_.c_str(); }

int CFoliantPage::getSecurity(PASSWORD_TYPE& type, int& P) const {
  type = NO_PASSWORD;
  P = -4;
  if (source_ && source_->security().encrypted()) {
    type = source_->security().mode();
    P = source_->security().permissions();
  }
  return kReaderOk;
}

int CFoliantPage::setEncryptKey(const unsigned char* key, unsigned length) {
  if (!key || length < 5 || length > 16) return kReaderBadKeyLength;
  return Guarded([&] {
    output_key_.assign(reinterpret_cast<const char*>(key), length);
    return int(kReaderOk);
  });
}

int CFoliantPage::setPageNo(unsigned n) {
  if (n != 0 && n == current_page_ && selection_) return kReaderOk;
  page_fault_.clear();
  return Guarded([&] {
    RecycleTexts();
    selection_.reset();
    current_page_ = 0;
    if (!source_) return int(kReaderBadStructure);
    if (n == 0 || n > source_->pages().size()) return int(kReaderBadPageNo);
    // Past its budget the cache lets the previous page's objects go.
    source_->ReleaseObjects();
    auto selection = std::make_unique<PageSelection>();
    const PageInfo& page = source_->pages()[n - 1];
    CollectPageDependencies(*source_, page, *selection);
    // A box or rotation read through a damaged entry would give the page another shape.
    source_->ClearReadFault();
    selection->boxes = ComputePageBoxes(*source_, page);
    if (source_->has_read_fault()) return RefusePage(kReaderBadObject, source_->read_fault());
    selection_ = std::move(selection);
    current_page_ = n;
    return int(kReaderOk);
  });
}

int CFoliantPage::getPageRotate(int& r) const {
  r = selection_ ? selection_->boxes.rotate : 0;
  return kReaderOk;
}

int CFoliantPage::setBoxOption(EBox box) {
  box_option_ = box;
  return kReaderOk;
}

int CFoliantPage::getPageBox(EBox box, float& x1, float& y1, float& x2, float& y2) const {
  if (!selection_) return kReaderBadPageNo;
  if (box < MEDIA_BOX || box > ART_BOX) return kReaderOk;
  const Box& b = selection_->boxes.boxes[box];
  x1 = float(b.x1);
  y1 = float(b.y1);
  x2 = float(b.x2);
  y2 = float(b.y2);
  return kReaderOk;
}

int CFoliantPage::RefusePage(int code, std::string why) {
  page_fault_ = std::move(why);
  return code;
}

int CFoliantPage::setStartObjNo(int n) {
  page_fault_.clear();
  return Guarded([&] {
    RecycleTexts();
    if (!selection_ || !source_) return int(kReaderBadPageNo);
    if (n < 1) return int(kReaderBadObject);
    if (source_->security().encrypted() && !source_->security().key_valid()) return int(kReaderBadStructure);
    // The contents are the business of getPageContents, which names them.
    if (!selection_->resources_fault.empty()) return RefusePage(kReaderBadObject, selection_->resources_fault);
    start_number_ = n;
    const auto renumbering = Renumbering(*selection_, std::uint32_t(n));
    std::optional<OptionalContent> optional_content;
    if (std::uint64_t(n) + renumbering.size() > 0x7FFFFFFFu) return int(kReaderBadObject);
    source_->ClearReadFault();
    for (const auto& [old_id, new_id] : renumbering) {
      PdfObject object;
      if (!source_->LoadObject(old_id, object)) {
        RecycleTexts();
        return RefusePage(kReaderBadObject, source_->read_fault());
      }
      if (object.kind == ObjKind::kDict && object.Get("Type").IsName("OCG")) {
        if (!optional_content) optional_content.emplace(*source_, *selection_);
        if (optional_content->IsGroup(old_id, object))
          optional_groups_.emplace_back(std::make_pair(new_id.num, new_id.gen), optional_content->Shown(old_id));
      }
      if (ascii_output_) object = WithDirectFilterEntries(*source_, object);
      std::string text = TakeSpareText();
      WriteObjectBody(object, CopyTarget{&renumbering, output_key_, new_id, ascii_output_}, text);
      emplace(std::make_pair(new_id.num, new_id.gen), std::move(text));
    }
    // A filter entry or an optional-content setting read on the way counts as much.
    if (source_->has_read_fault()) {
      RecycleTexts();
      return RefusePage(kReaderBadObject, source_->read_fault());
    }
    return int(kReaderOk);
  });
}

int CFoliantPage::getPageRes(const std::string** out, unsigned owner_number, unsigned owner_generation) {
  page_fault_.clear();
  return Guarded([&] {
    if (!selection_ || !source_) return int(kReaderBadPageNo);
    // Without the key, strings would come out still encrypted.
    if (source_->security().encrypted() && !source_->security().key_valid()) return int(kReaderBadStructure);
    resources_.clear();
    const PdfObject& raw = selection_->page->resources();
    PdfObject resources;
    if (raw.kind == ObjKind::kRef) {
      source_->ClearReadFault();
      if (!source_->LoadObject(raw.ref, resources)) return RefusePage(kReaderBadObject, source_->read_fault());
    } else {
      resources = raw;
    }
    if (resources.kind == ObjKind::kDict) {
      const auto renumbering = Renumbering(*selection_, std::uint32_t(start_number_));
      const ObjectId owner{owner_number, owner_generation};
      WriteValue(resources, CopyTarget{&renumbering, owner_number ? std::string_view(output_key_) : std::string_view(),
                                       owner, ascii_output_},
                 resources_);
    } else {
      resources_ = "<< >>";
    }
    if (out) *out = &resources_;
    return int(kReaderOk);
  });
}

int CFoliantPage::getPageContents(const std::string** out) {
  page_fault_.clear();
  return Guarded([&] {
    if (!selection_ || !source_) return int(kReaderBadPageNo);
    if (source_->security().encrypted() && !source_->security().key_valid()) return int(kReaderBadStructure);
    // A content stream (or /Contents array) that could not be read would be missing.
    if (!selection_->contents_fault.empty()) return RefusePage(kReaderBadObject, selection_->contents_fault);
    contents_.clear();
    std::string decoded, why;
    for (const ObjectId& id : selection_->contents) {
      PdfObject stream;
      source_->ClearReadFault();
      if (!source_->LoadObject(id, stream)) return RefusePage(kReaderBadObject, source_->read_fault());
      if (int rc = source_->DecodeStream(stream, decoded, &why); rc != kReaderOk)
        return RefusePage(rc, ObjectName(id) + ": " + why);
      // Its /Filter or /Length read through a damaged entry would decode the wrong bytes.
      if (source_->has_read_fault()) return RefusePage(kReaderBadObject, source_->read_fault());
      // Each stream ends in one carriage return right after its last token: white space
      // there separates nothing, and a reader that looks past a closing EI for the next
      // operator must meet either one or the end of the contents.
      std::size_t used = decoded.size();
      while (used > 0 && IsPdfWhite(static_cast<unsigned char>(decoded[used - 1]))) --used;
      if (contents_.size() + used + 1 > source_->decode_cap())
        return RefusePage(kReaderBadFilterData, "its content streams together decode past the reader's limit of " +
                                                    std::to_string(source_->decode_cap()) + " bytes");
      contents_.append(decoded, 0, used);
      contents_ += '\r';
    }
    if (out) *out = &contents_;
    return int(kReaderOk);
  });
}

void CFoliantPage::RecycleTexts() {
  // The texts' buffers are kept for the next page, which mostly names the same objects
  // in the same order: allocating and returning them page after page made the allocator
  // hand memory back to the system and fault it in again each time.
  spare_texts_.clear();
  optional_groups_.clear();
  for (auto& [key, text] : *this) {
    text.clear();
    spare_texts_.push_back(std::move(text));
  }
  clear();
  next_spare_ = 0;
}

std::string CFoliantPage::TakeSpareText() {
  if (next_spare_ >= spare_texts_.size()) return {};
  return std::move(spare_texts_[next_spare_++]);
}

int CFoliantPage::next(ImportObjectMap::iterator& it) {
  ++it;
  return kReaderOk;
}

int CFoliantPage::next(ImportObjectMap::const_iterator& it) const {
  ++it;
  return kReaderOk;
}

bool CFoliantPage::check(ImportObjectMap::iterator it) {
  if (it == end()) return false;
  if (it->second.find(">>\nstream\r\n") != std::string::npos) return false;
  lengthObjectFilt();
  if (length_objects_.count(it->first)) return false;
  return it->first.second == 0;
}

void CFoliantPage::lengthObjectFilt() {
  if (length_filter_done_) return;
  length_filter_done_ = true;
  // The copy writes every stream length directly, so length objects come only from text
  // a caller put into the map; each chain is followed once, the set bounding it.
  try {
    for (const auto& [key, text] : *this) {
      const std::size_t at = text.find("/Length ");
      auto ref = at == std::string::npos ? std::nullopt : FirstReference(text.substr(at + 8, 64), true);
      while (ref && length_objects_.insert(*ref).second) {
        const auto target = find(*ref);
        if (target == end()) break;
        ref = FirstReference(target->second, false);
      }
    }
  } catch (...) {
    // A set that could not grow stays as it is; check() then keeps more objects.
  }
}

int CFoliantPage::getPageSize(float& w, float& h) const {
  float x = 0, y = 0;
  const int rc = getPageSizeEx(x, y, w, h);
  if (rc == kReaderOk && selection_ && (selection_->boxes.rotate / 90) % 2 == 1) std::swap(w, h);
  return rc;
}

int CFoliantPage::getPageSizeEx(float& x, float& y, float& w, float& h) const {
  if (!selection_) return kReaderBadPageNo;
  const PageBoxes& b = selection_->boxes;
  const Box& crop = b.boxes[1];
  const bool use_crop = b.has_crop && crop.x2 - crop.x1 > 0.00001 && crop.y2 - crop.y1 > 0.0001;
  const Box& chosen = use_crop ? crop : b.boxes[0];
  x = float(chosen.x1);
  y = float(chosen.y1);
  w = float(chosen.x2 - chosen.x1);
  h = float(chosen.y2 - chosen.y1);
  return kReaderOk;
}

CFoliantPage_Encode::CFoliantPage_Encode(const char* path) : CFoliantPage(path) { ascii_output_ = true; }

CFoliantPage_Encode::~CFoliantPage_Encode() = default;

int CFoliantPage_Encode::setStartObjNo(int n) { return CFoliantPage::setStartObjNo(n); }

}  // namespace FOLIANT

#include "dest_file.h"

#include <atomic>
#include <chrono>
#include <charconv>
#include <cmath>
#include <string_view>

#include "core/security/md5_digest.h"
#include "foliant_page.h"
#include "object_copier.h"
#include "page_boxes.h"
#include "page_dependencies.h"
#include "reader_guard.h"
#include "source_file.h"

namespace FOLIANT {

namespace {

constexpr std::uint32_t kMaxObjectNumber = 8388607;  // the largest number readers accept
constexpr std::uint32_t kMaxGeneration = 65534;

std::string ValidVersion(const std::string& version) {
  if (version.size() == 8 && version.compare(0, 7, "%PDF-1.") == 0 && version[7] >= '0' && version[7] <= '7')
    return version;
  return "%PDF-1.4";
}

void AppendNumber(double value, std::string& out) {
  if (value == std::floor(value) && std::fabs(value) < 1e15) {
    WriteInteger(static_cast<std::int64_t>(value), out);
    return;
  }
  char buf[32];
  auto r = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::fixed, 4);
  out.append(buf, r.ptr);
}

void AppendBox(const char* key, const Box& box, std::string& out) {
  out += key;
  out += '[';
  AppendNumber(box.x1, out);
  out += ' ';
  AppendNumber(box.y1, out);
  out += ' ';
  AppendNumber(box.x2, out);
  out += ' ';
  AppendNumber(box.y2, out);
  out += ']';
}

// Page entries the writer sets itself, and those whose objects are not brought along
// (the tree, annotations, thumbnails, beads, application data).
bool WrittenByPageWriter(std::string_view key) {
  return key == "Type" || key == "Parent" || key == "Contents" || key == "MediaBox" || key == "CropBox" ||
         key == "Rotate" || key == "Resources" || key == "Annots" || key == "Thumb" || key == "B" ||
         key == "Illustrator";
}

FileIdentifier MakeFileIdentifier(const std::string& version, const void* self) {
  static std::atomic<unsigned> counter{0};
  std::string seed = version;
  seed += std::to_string(std::chrono::system_clock::now().time_since_epoch().count());
  seed += std::to_string(std::chrono::steady_clock::now().time_since_epoch().count());
  seed += std::to_string(reinterpret_cast<std::uintptr_t>(self));
  seed += std::to_string(counter.fetch_add(1));
  return docforge::Md5Digest({reinterpret_cast<const std::uint8_t*>(seed.data()), seed.size()});
}

}  // namespace

CDestFile::CDestFile(std::string version) : version_(ValidVersion(version)) {
  // The comment of four high bytes marks the file as binary for transfer programs.
  text_ = version_ + "\n%\xE2\xE3\xCF\xD3\n";
  ids_[0] = ids_[1] = MakeFileIdentifier(version_, this);
}

CDestFile::~CDestFile() = default;

int CDestFile::AddSource(const std::string& path, int& index) {
  index = -1;
  return Guarded([&] {
    if (finished_) return int(kReaderBadObject);
    Source source;
    source.file = std::make_unique<CSourFile>(path);
    if (int rc = source.file->Open(); rc != kReaderOk) return rc;
    // Without its key an encrypted source would be copied as garbage.
    if (source.file->security().encrypted() && !source.file->security().key_valid())
      return int(kReaderBadStructure);
    sources_.push_back(std::move(source));
    index = int(sources_.size() - 1);
    return int(kReaderOk);
  });
}

int CDestFile::SetEncryption(const OutputEncryptionOptions& options) {
  return Guarded([&] {
    // Objects already written would stay unencrypted.
    if (finished_ || !offsets_.empty()) return int(kReaderBadObject);
    return encryption_.Setup(options, version_, ids_[0]);
  });
}

int CDestFile::FindSource(int index, Source*& out) {
  out = nullptr;
  if (finished_ || index < 0 || std::size_t(index) >= sources_.size()) return kReaderBadObject;
  out = &sources_[std::size_t(index)];
  return kReaderOk;
}

std::uint32_t CDestFile::Allocate() {
  if (next_number_ > kMaxObjectNumber) return 0;
  return next_number_++;
}

void CDestFile::BeginObject(ObjectId id, std::string& out, std::map<std::uint32_t, WrittenObject>& offsets,
                            std::size_t base) {
  offsets[id.num] = WrittenObject{base + out.size(), id.gen};
  WriteInteger(id.num, out);
  out += ' ';
  WriteInteger(id.gen, out);
  out += " obj\n";
}

void CDestFile::Commit(std::string& buffer, std::map<std::uint32_t, WrittenObject>& offsets) {
  text_ += buffer;
  offsets_.insert(offsets.begin(), offsets.end());
}

int CDestFile::CopyDependencies(Source& source, const PageSelection& selection, std::string& buffer,
                                std::map<std::uint32_t, WrittenObject>& offsets, std::vector<ObjectId>& added) {
  for (const auto& [id, flags] : selection.dependencies) {
    // Objects only the catalog's /Names names belong to no page of the new document.
    if (flags == kDepNames) continue;
    if (source.renumbering.count(id)) continue;  // shared with a page written before
    const std::uint32_t number = Allocate();
    if (number == 0) return kReaderBadObject;
    source.renumbering.emplace(id, ObjectId{number, id.gen <= kMaxGeneration ? id.gen : 0});
    added.push_back(id);
  }
  for (const ObjectId& id : added) {
    PdfObject object;
    if (!source.file->LoadObject(id, object)) return kReaderBadObject;
    const ObjectId written = source.renumbering.at(id);
    BeginObject(written, buffer, offsets, text_.size());
    WriteObjectBody(object, CopyTarget{&source.renumbering, encryption_.key(), written, false}, buffer);
    buffer += "endobj\n";
  }
  return kReaderOk;
}

void CDestFile::Rollback(Source& source, const std::vector<ObjectId>& added, std::uint32_t next_number) {
  for (const ObjectId& id : added) source.renumbering.erase(id);
  next_number_ = next_number;
}

int CDestFile::WritePage(int index, unsigned page_number) {
  Source* source = nullptr;
  if (int rc = FindSource(index, source); rc != kReaderOk) return rc;
  std::vector<ObjectId> added;
  const std::uint32_t next_number = next_number_;
  const int rc = Guarded([&] {
    CSourFile& file = *source->file;
    if (page_number == 0 || page_number > file.pages().size()) return int(kReaderBadPageNo);
    const PageInfo& page = file.pages()[page_number - 1];
    // Past its budget the cache lets the previous page's objects go.
    file.ReleaseObjects();
    PageSelection selection;
    CollectPageDependencies(file, page, selection);
    if (selection.has_unreadable()) return int(kReaderBadObject);
    // A malformed MediaBox, or a box behind damage, would give the page another shape.
    file.ClearReadFault();
    const PageBoxes boxes = ComputePageBoxes(file, page);
    if (file.has_read_fault()) return int(kReaderBadObject);

    std::string buffer;
    std::map<std::uint32_t, WrittenObject> offsets;
    if (int copied = CopyDependencies(*source, selection, buffer, offsets, added); copied != kReaderOk)
      return copied;
    const bool new_run = runs_.empty() || runs_.back().source != index;
    const std::uint32_t node = new_run ? Allocate() : runs_.back().node;
    const std::uint32_t number = Allocate();
    if (node == 0 || number == 0) return int(kReaderBadObject);

    const ObjectId id{number, 0};
    const CopyTarget target{&source->renumbering, encryption_.key(), id, false};
    BeginObject(id, buffer, offsets, text_.size());
    buffer += "<</Type/Page/Parent ";
    WriteReference(ObjectId{node, 0}, buffer);
    AppendBox("/MediaBox", boxes.boxes[0], buffer);
    if (boxes.has_crop) AppendBox("/CropBox", boxes.boxes[1], buffer);
    if (boxes.rotate != 0) {
      buffer += "/Rotate ";
      WriteInteger(boxes.rotate, buffer);
    }
    if (!page.resources().IsNull()) {
      buffer += "/Resources ";
      WriteValue(page.resources(), target, buffer);
    }
    if (!selection.contents.empty()) {
      buffer += "/Contents[";
      for (std::size_t i = 0; i < selection.contents.size(); ++i) {
        const ObjectId& stream = source->renumbering.at(selection.contents[i]);
        if (i) buffer += ' ';
        WriteReference(stream, buffer);
      }
      buffer += ']';
    }
    if (page.dict().dict) {
      for (const auto& [key, value] : page.dict().dict->entries) {
        if (WrittenByPageWriter(key)) continue;
        WriteName(key, buffer);
        buffer += ' ';
        WriteValue(value, target, buffer);
      }
    }
    buffer += ">>\nendobj\n";

    Commit(buffer, offsets);
    if (new_run) runs_.push_back(PageRun{index, node, {}});
    runs_.back().kids.push_back(number);
    // Later copies that name this page point to its first copy; a page written directly
    // in its parent's /Kids has no identity to be named by.
    if (page.id.num != 0) source->renumbering.emplace(page.id, id);
    ++page_count_;
    return int(kReaderOk);
  });
  if (rc != kReaderOk) Rollback(*source, added, next_number);
  return rc;
}

int CDestFile::WriteObject(int index, ObjectId id, ObjectId& written) {
  written = ObjectId();
  Source* source = nullptr;
  if (int rc = FindSource(index, source); rc != kReaderOk) return rc;
  std::vector<ObjectId> added;
  const std::uint32_t next_number = next_number_;
  const int rc = Guarded([&] {
    PageSelection selection;
    CollectObjectDependencies(*source->file, id, selection);
    // Pages are written by WritePage; a missing or free object is no object.
    if (!selection.dependencies.count(id) || selection.has_unreadable()) return int(kReaderBadObject);
    std::string buffer;
    std::map<std::uint32_t, WrittenObject> offsets;
    if (int copied = CopyDependencies(*source, selection, buffer, offsets, added); copied != kReaderOk)
      return copied;
    Commit(buffer, offsets);
    written = source->renumbering.at(id);
    return int(kReaderOk);
  });
  if (rc != kReaderOk) Rollback(*source, added, next_number);
  return rc;
}

int CDestFile::AddFormField(int index, ObjectId field) {
  ObjectId written;
  if (int rc = WriteObject(index, field, written); rc != kReaderOk) return rc;
  return Guarded([&] {
    for (const ObjectId& known : fields_)
      if (known == written) return int(kReaderOk);
    fields_.push_back(written);
    return int(kReaderOk);
  });
}

int CDestFile::Finish() {
  if (finished_) return kReaderBadObject;
  const std::uint32_t next_number = next_number_;
  const int rc = Guarded([&] {
    std::string buffer;
    std::map<std::uint32_t, WrittenObject> offsets;
    auto begin = [&](std::uint32_t number) { BeginObject(ObjectId{number, 0}, buffer, offsets, text_.size()); };
    for (const PageRun& run : runs_) {
      begin(run.node);
      buffer += "<</Type/Pages/Count ";
      WriteInteger(std::int64_t(run.kids.size()), buffer);
      buffer += "/Kids[";
      for (std::size_t i = 0; i < run.kids.size(); ++i) {
        if (i) buffer += ' ';
        WriteReference(ObjectId{run.kids[i], 0}, buffer);
      }
      buffer += "]\n/Parent ";
      WriteReference(ObjectId{root_pages_, 0}, buffer);
      buffer += ">>\nendobj\n";
    }
    begin(root_pages_);
    buffer += "<</Type/Pages/Count ";
    WriteInteger(std::int64_t(page_count_), buffer);
    buffer += "/Kids[";
    for (std::size_t i = 0; i < runs_.size(); ++i) {
      if (i) buffer += ' ';
      WriteReference(ObjectId{runs_[i].node, 0}, buffer);
    }
    buffer += "]\n>>\nendobj\n";

    std::uint32_t form = 0;
    if (!fields_.empty()) {
      if ((form = Allocate()) == 0) return int(kReaderBadObject);
      begin(form);
      buffer += "<</Fields[";
      for (std::size_t i = 0; i < fields_.size(); ++i) {
        if (i) buffer += ' ';
        WriteReference(fields_[i], buffer);
      }
      buffer += "]>>\nendobj\n";
    }
    TrailerEntries trailer;
    trailer.ids = ids_;
    const std::uint32_t catalog = Allocate();
    const std::uint32_t info = Allocate();
    const std::uint32_t encrypt = encryption_.on() ? Allocate() : 1;
    if (catalog == 0 || info == 0 || encrypt == 0) return int(kReaderBadObject);
    begin(catalog);
    buffer += "<</Type/Catalog/Pages ";
    WriteReference(ObjectId{root_pages_, 0}, buffer);
    if (form) {
      buffer += "/AcroForm ";
      WriteReference(ObjectId{form, 0}, buffer);
    }
    buffer += ">>\nendobj\n";
    trailer.root = ObjectId{catalog, 0};

    begin(info);
    info_.Write(encryption_.key(), ObjectId{info, 0}, buffer);
    buffer += "\nendobj\n";
    trailer.has_info = true;
    trailer.info = ObjectId{info, 0};

    if (encryption_.on()) {
      begin(encrypt);
      encryption_.WriteDictionary(buffer);
      buffer += "\nendobj\n";
      trailer.has_encrypt = true;
      trailer.encrypt = ObjectId{encrypt, 0};
    }
    Commit(buffer, offsets);
    AppendXrefAndTrailer(offsets_, trailer, text_);
    finished_ = true;
    return int(kReaderOk);
  });
  if (rc != kReaderOk) next_number_ = next_number;
  return rc;
}

}  // namespace FOLIANT

#include "database/face_cache.h"

#include <cstdio>
#include <utility>

namespace zuf {

namespace {

constexpr char kMagic[4] = {'F', 'W', 'F', 'C'};
// Raised whenever the record below, what GetInfo puts into it or the files a folder scan
// lists change.
constexpr uint32_t kFormatVersion = 5;
constexpr size_t kMaxPathBytes = 4096;
constexpr uint32_t kMaxFacesPerFile = 64;
constexpr uint32_t kMaxStringUnits = 0x10000;
constexpr size_t kMaxCacheBytes = 16u << 20;

// Every field of the record is written below; a new field must be added there (and the
// format version raised) before this size is changed.
static_assert(sizeof(FS_FACEINFO) == 576, "FS_FACEINFO changed: update the face cache's record");

// FNV-1a: the checksum and the file names need no more than a well-spread 64-bit hash.
uint64_t Fnv1a(std::string_view bytes) {
  uint64_t hash = 0xcbf29ce484222325ull;
  for (char c : bytes) {
    hash ^= static_cast<uint8_t>(c);
    hash *= 0x100000001b3ull;
  }
  return hash;
}

class Writer {
 public:
  void U8(uint8_t v) { out_.push_back(static_cast<char>(v)); }
  void U32(uint32_t v) {
    for (int i = 0; i < 4; ++i) U8(static_cast<uint8_t>(v >> (8 * i)));
  }
  void U64(uint64_t v) {
    for (int i = 0; i < 8; ++i) U8(static_cast<uint8_t>(v >> (8 * i)));
  }
  void I32(int32_t v) { U32(static_cast<uint32_t>(v)); }
  void I64(int64_t v) { U64(static_cast<uint64_t>(v)); }
  void Bytes(std::string_view text) {
    U32(static_cast<uint32_t>(text.size()));
    out_.append(text);
  }
  void String(const CFS_DualString& s) {
    U8(s.IsNull() ? 1 : 0);
    if (s.IsNull()) return;
    U32(static_cast<uint32_t>(s.view().size()));
    for (char16_t c : s.view()) {
      U8(static_cast<uint8_t>(c));
      U8(static_cast<uint8_t>(c >> 8));
    }
  }
  std::string& out() { return out_; }

 private:
  std::string out_;
};

// Reads fields from the bytes present; every read past the end fails the reader, and
// the caller checks `ok()` before using what it read.
class Reader {
 public:
  explicit Reader(std::string_view bytes) : in_(bytes) {}
  bool ok() const { return ok_; }
  size_t left() const { return in_.size(); }
  uint8_t U8() {
    if (!Need(1)) return 0;
    const uint8_t v = static_cast<uint8_t>(in_[0]);
    in_.remove_prefix(1);
    return v;
  }
  uint32_t U32() {
    if (!Need(4)) return 0;
    uint32_t v = 0;
    for (int i = 0; i < 4; ++i) v |= uint32_t(static_cast<uint8_t>(in_[size_t(i)])) << (8 * i);
    in_.remove_prefix(4);
    return v;
  }
  uint64_t U64() {
    if (!Need(8)) return 0;
    uint64_t v = 0;
    for (int i = 0; i < 8; ++i) v |= uint64_t(static_cast<uint8_t>(in_[size_t(i)])) << (8 * i);
    in_.remove_prefix(8);
    return v;
  }
  int32_t I32() { return static_cast<int32_t>(U32()); }
  int64_t I64() { return static_cast<int64_t>(U64()); }
  uint8_t Flag() {
    const uint8_t v = U8();
    if (v > 1) ok_ = false;
    return v;
  }
  bool Bytes(size_t max, std::string& out) {
    const uint32_t n = U32();
    if (!ok_ || n == 0 || n > max || !Need(n)) return ok_ = false;
    out.assign(in_.data(), n);
    in_.remove_prefix(n);
    return true;
  }
  CFS_DualString String() {
    if (Flag() != 0 || !ok_) return CFS_DualString();
    const uint32_t n = U32();
    if (!ok_ || n > kMaxStringUnits || !Need(size_t(n) * 2)) {
      ok_ = false;
      return CFS_DualString();
    }
    std::u16string text(n, u'\0');
    for (char16_t& c : text) c = static_cast<char16_t>(U8() | (U8() << 8));
    return CFS_DualString(std::u16string_view(text));
  }

 private:
  bool Need(size_t n) {
    if (!ok_ || in_.size() < n) ok_ = false;
    return ok_;
  }

  std::string_view in_;
  bool ok_ = true;
};

void WriteFace(Writer& w, const DescribedFace& d) {
  const FS_FACEINFO& f = d.face;
  w.I32(f.fontType);
  w.U8(f.embeddable);
  w.String(f.familyName);
  w.String(f.fullName);
  w.String(f.postScriptName);
  w.String(f.localFamilyName);
  w.String(f.instanceFamilyName);
  w.I32(f.faceLocator);
  w.I32(f.weight);
  w.I32(f.keyWeight);
  w.U8(f.italic);
  w.U8(f.keyItalic);
  w.I32(f.height);
  w.I32(f.ascent);
  w.I32(f.descent);
  w.U8(f.metricsValid);
  for (int v : f.reserved) w.I32(v);
  for (uint32_t v : f.unicodeRange) w.U32(v);
  for (uint32_t v : f.codePageRange) w.U32(v);
  w.I32(f.type1CharSet);
  w.U8(f.symbol);
  w.I32(f.cjk);
  w.U8(f.thai);
  w.U32(f.languageMask);
  w.U8(f.reservedFlag);
  w.U8(f.alias);
  w.U8(d.symbol ? 1 : 0);
}

DescribedFace ReadFace(Reader& r) {
  DescribedFace d;
  FS_FACEINFO& f = d.face;
  f.fontType = r.I32();
  f.embeddable = r.U8();
  f.familyName = r.String();
  f.fullName = r.String();
  f.postScriptName = r.String();
  f.localFamilyName = r.String();
  f.instanceFamilyName = r.String();
  f.faceLocator = r.I32();
  f.weight = r.I32();
  f.keyWeight = r.I32();
  f.italic = r.U8();
  f.keyItalic = r.U8();
  f.height = r.I32();
  f.ascent = r.I32();
  f.descent = r.I32();
  f.metricsValid = r.U8();
  for (int& v : f.reserved) v = r.I32();
  for (uint32_t& v : f.unicodeRange) v = r.U32();
  for (uint32_t& v : f.codePageRange) v = r.U32();
  f.type1CharSet = r.I32();
  f.symbol = r.U8();
  f.cjk = r.I32();
  f.thai = r.U8();
  f.languageMask = r.U32();
  f.reservedFlag = r.U8();
  f.alias = r.U8();
  d.symbol = r.Flag() != 0;
  return d;
}

// Only the kinds the database describes through GetInfo are ever kept.
bool KnownKind(const DescribedFace& d) {
  return d.face.fontType == FS_RECORD_TRUETYPE || d.face.fontType == FS_RECORD_OPENTYPE_CFF;
}

// The widest values the sfnt reader gives: an OS/2 weight class of at least 100, and a
// 16-bit metric at one unit per em in 1/32 em.
constexpr int kMinWeight = 100;
constexpr int kMaxWeight = 0xFFFF;
constexpr int kMaxMetric = 0xFFFF * 32;
// The sfnt header a face's locator points at.
constexpr uint64_t kSfntHeaderBytes = 12;

bool IsFlag(uint8_t v) { return v <= 1; }

// A cached face holds only what the font object could have said of a file of
// `fileSize` bytes, as the sfnt reader checks it: a value no font file gives (a weight
// that cannot be negated, a locator outside the file) would reach the database unchecked.
bool PlausibleFace(const DescribedFace& d, uint64_t fileSize) {
  const FS_FACEINFO& f = d.face;
  if (!KnownKind(d)) return false;
  if (f.weight < kMinWeight || f.weight > kMaxWeight) return false;
  if (!IsFlag(f.embeddable) || !IsFlag(f.italic) || !IsFlag(f.thai) || (f.cjk != 0 && f.cjk != 1)) return false;
  if (f.metricsValid != 1 || f.ascent < 0 || f.ascent > kMaxMetric || f.descent < 0 || f.descent > kMaxMetric ||
      f.height != f.ascent + f.descent)
    return false;
  if (f.faceLocator < 0 || static_cast<uint64_t>(f.faceLocator) + kSfntHeaderBytes > fileSize) return false;
  if (f.localFamilyName.IsNull() && f.languageMask != 0) return false;
  // What the registering code fills in later is still as the description left it.
  return f.keyWeight == 0 && f.keyItalic == 0 && f.alias == 0 && f.symbol == 0 && f.reservedFlag == 0 &&
         f.type1CharSet == 0 && f.reserved[0] == 0 && f.reserved[1] == 0;
}

// The smallest encoded face: every string null.
constexpr size_t kMinFaceBytes = 4 + 1 + 4 * 1 + 4 * 3 + 2 + 4 * 3 + 1 + 8 + 16 + 8 + 4 + 1 + 4 + 1 + 4 + 1 + 1 + 1;
// The smallest encoded file entry: a one-byte name and no face.
constexpr size_t kMinFileBytes = 4 + 1 + 8 + 8 + 8 + 4;

}  // namespace

uint64_t FaceCacheChecksum(std::string_view body) { return Fnv1a(body); }

std::string EncodeFaceCacheFolder(const FaceCacheFolder& folder) {
  Writer w;
  w.out().append(kMagic, sizeof kMagic);
  w.U32(kFormatVersion);
  w.Bytes(folder.path);
  w.I64(folder.modified);
  w.U32(static_cast<uint32_t>(folder.files.size()));
  for (const auto& [name, file] : folder.files) {
    w.Bytes(name);
    w.U64(file.stamp.size);
    w.I64(file.stamp.modified);
    w.I64(file.stamp.changed);
    w.U32(static_cast<uint32_t>(file.faces.size()));
    for (const DescribedFace& face : file.faces) WriteFace(w, face);
  }
  w.U64(Fnv1a(w.out()));
  return std::move(w.out());
}

bool DecodeFaceCacheFolder(std::string_view bytes, FaceCacheFolder& folder) {
  folder = FaceCacheFolder();
  if (bytes.size() < sizeof kMagic + 8 || bytes.size() > kMaxCacheBytes) return false;
  if (bytes.substr(0, sizeof kMagic) != std::string_view(kMagic, sizeof kMagic)) return false;
  // The checksum first: a damaged file is refused whole before anything is built from it.
  const std::string_view body = bytes.substr(0, bytes.size() - 8);
  Reader sum(bytes.substr(body.size()));
  if (sum.U64() != Fnv1a(body)) return false;

  Reader r(body.substr(sizeof kMagic));
  FaceCacheFolder out;
  if (r.U32() != kFormatVersion) return false;
  if (!r.Bytes(kMaxPathBytes, out.path)) return false;
  out.modified = r.I64();
  const uint32_t count = r.U32();
  if (!r.ok() || count > r.left() / kMinFileBytes) return false;
  for (uint32_t i = 0; i < count; ++i) {
    std::string name;
    if (!r.Bytes(kMaxPathBytes, name)) return false;
    FaceCacheFolder::File file;
    file.stamp.size = r.U64();
    file.stamp.modified = r.I64();
    file.stamp.changed = r.I64();
    const uint32_t faces = r.U32();
    if (!r.ok() || faces > kMaxFacesPerFile || faces > r.left() / kMinFaceBytes) return false;
    for (uint32_t k = 0; k < faces; ++k) {
      DescribedFace face = ReadFace(r);
      if (!r.ok() || !PlausibleFace(face, file.stamp.size)) return false;
      file.faces.push_back(std::move(face));
    }
    // Names are written in order, each once.
    if (!out.files.empty() && !(out.files.rbegin()->first < name)) return false;
    out.files.emplace_hint(out.files.end(), std::move(name), std::move(file));
  }
  if (!r.ok() || r.left() != 0) return false;
  folder = std::move(out);
  return true;
}

CFS_FaceCache::CFS_FaceCache(std::string location) : location_(std::move(location)), folder_(location_) {
  // Without a folder that only this user and root may change there is no cache: what the
  // files say is then read from the fonts themselves.
  if (!folder_.held())
    std::fprintf(stderr, "fontwell: the font cache is not used: %s\n",
                 folder_.why().empty() ? location_.c_str() : folder_.why().c_str());
}

std::string CFS_FaceCache::FileNameFor(const std::string& folderPath) {
  char name[40];
  std::snprintf(name, sizeof name, "faces-%016llx.bin", static_cast<unsigned long long>(Fnv1a(folderPath)));
  return name;
}

CFS_FaceCache::Folder& CFS_FaceCache::Load(const std::string& folderPath) {
  auto [it, added] = folders_.try_emplace(folderPath);
  Folder& folder = it->second;
  if (!added) return folder;
  winfonts::FileStamp stamp;
  if (!winfonts::GetFileStamp(folderPath, stamp)) return folder;
  folder.known = true;
  std::string bytes;
  FaceCacheFolder kept;
  // A cache file of another folder (the names collide), an older state of this one or
  // one that cannot be read is replaced by what this process reads.
  if (folder_.Read(FileNameFor(folderPath), kMaxCacheBytes, bytes) &&
      DecodeFaceCacheFolder(bytes, kept) && kept.path == folderPath && kept.modified == stamp.modified) {
    folder.data = std::move(kept);
  } else {
    folder.data.path = folderPath;
    folder.data.modified = stamp.modified;
    folder.dirty = true;
  }
  return folder;
}

namespace {

std::pair<std::string, std::string> SplitNative(const std::string& nativePath) {
  const size_t slash = nativePath.rfind('/');
  if (slash == std::string::npos) return {};
  return {nativePath.substr(0, slash + 1), nativePath.substr(slash + 1)};
}

}  // namespace

const FileDescription* CFS_FaceCache::Find(const std::string& nativePath, const winfonts::FileStamp& stamp) {
  const auto [folderPath, name] = SplitNative(nativePath);
  if (folderPath.empty() || name.empty()) return nullptr;
  Folder& folder = Load(folderPath);
  if (!folder.known) return nullptr;
  auto it = folder.data.files.find(name);
  if (it == folder.data.files.end() || !(it->second.stamp == stamp)) return nullptr;
  return &it->second.faces;
}

void CFS_FaceCache::Store(const std::string& nativePath, const winfonts::FileStamp& stamp, FileDescription faces) {
  const auto [folderPath, name] = SplitNative(nativePath);
  if (folderPath.empty() || name.empty() || name.size() > kMaxPathBytes || folderPath.size() > kMaxPathBytes)
    return;
  if (faces.size() > kMaxFacesPerFile) return;
  Folder& folder = Load(folderPath);
  if (!folder.known) return;
  for (DescribedFace& face : faces) face.face.filePath = CFS_DualString();
  folder.data.files[name] = FaceCacheFolder::File{stamp, std::move(faces)};
  folder.dirty = true;
}

void CFS_FaceCache::Save() {
  bool wrote = false;
  for (auto& [path, folder] : folders_) {
    if (!folder.known || !folder.dirty) continue;
    wrote |= folder_.Replace(FileNameFor(path), EncodeFaceCacheFolder(folder.data));
    folder.dirty = false;
  }
  if (wrote) Prune();
}

void CFS_FaceCache::Prune() {
  // Runs only when something changed, so the common start reads no other cache file.
  for (const std::string& name : folder_.Find("faces-????????????????.bin")) {
    std::string bytes;
    FaceCacheFolder kept;
    if (!folder_.Read(name, kMaxCacheBytes, bytes) || !DecodeFaceCacheFolder(bytes, kept) ||
        FileNameFor(kept.path) != name || !winfonts::FileExists(kept.path.c_str()))
      folder_.Remove(name);
  }
  // Temporary files of writers that died before renaming them; one of a writer still at
  // work only costs that writer its rename.
  for (const std::string& name : folder_.Find("faces-????????????????.bin.*.tmp")) folder_.Remove(name);
}

}  // namespace zuf

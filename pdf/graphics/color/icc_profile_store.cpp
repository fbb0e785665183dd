/*
 * Loads ICC profiles into the document's store and answers questions about them.
 * LoadIccProfileFile reads the whole file, opens it from memory with Little CMS and copies the
 * header's version, device class, colour space and channel count into an entry. When an entry with
 * equal bytes already exists, it returns that entry's id instead of adding another. The check and
 * query functions look up an entry by id (index + 1) and test those copied values, recording a
 * failure only when `report` is set. ReleaseIccProfileBytes empties the byte buffers that the
 * equality search in LoadIccProfileFile compares against.
 */
#include "graphics/color/icc_profile_store.h"

#include <lcms2.h>

#include <algorithm>
#include <cstring>
#include <mutex>

#include "core/document_context.h"
#include "core/error_report.h"
#include "core/file_io.h"
#include "graphics/resources/graphics_store.h"

namespace docforge {
namespace {

// Little CMS reports through a process-wide handler; failures are ours to report.
void SilentLogger(cmsContext, cmsUInt32Number, const char*) {}

// The Little CMS error handler is process-wide, so call_once installs the silent one exactly once,
// however many documents or threads load profiles.
void InstallSilentLogger() {
  static std::once_flag once;
  std::call_once(once, [] { cmsSetLogErrorHandler(SilentLogger); });
}

// The single switch between a recorded error and a bare code: with `report` unset, the code is
// returned without calling RecordCodeError.
ErrorCode Fail(DocumentContext& ctx, ErrorCode code, bool report) {
  return report ? RecordCodeError(ctx, code) : code;
}

// Packs four characters big-endian, with the first character in the top byte, to match the
// signatures Little CMS returns; for example, "mntr" puts 'm' in bits 24..31.
constexpr uint32_t Signature(const char (&s)[5]) {
  return (uint32_t(uint8_t(s[0])) << 24) | (uint32_t(uint8_t(s[1])) << 16) | (uint32_t(uint8_t(s[2])) << 8) |
         uint32_t(uint8_t(s[3]));
}

// Indexed by the document's level after clamping; a profile passes only when its version class is
// below the entry, so class 3 fails at the first limit and passes at the second and third.
constexpr int32_t kLevelLimits[] = {3, 4, 6};  // version class must be below, per PDF 1.3, 1.4, 1.5

// A file that cannot be opened is no profile (3055, recorded only when `report` is set):
// checking a missing profile must not cost the document.
ErrorCode ReadWholeFile(DocumentContext& ctx, const std::string& path, std::vector<uint8_t>* bytes, bool report) {
  FileHandle file(rk_open(path.c_str(), "rb"));
  if (!file) return Fail(ctx, kLoadIccProfile, report);
  // The size comes from seeking to the end and back; a negative tell is recorded as a read error
  // whatever `report` says, unlike a file that cannot be opened.
  FileSeek(file.get(), 0, SEEK_END);
  int64_t size = FileTell(file.get());
  FileSeek(file.get(), 0, SEEK_SET);
  if (size < 0) return RecordDetailError(ctx, kFileReadError, kMsgFileName, u"");
  // An empty file skips the read and leaves the byte buffer empty.
  bytes->resize(static_cast<size_t>(size));
  if (size > 0) {
    if (ErrorCode rc = FileRead(ctx, bytes->data(), 1, bytes->size(), file.get(), path)) return rc;
  }
  return kOk;
}

}  // namespace

void IccHandleCloser::operator()(void* profile) const {
  if (profile) cmsCloseProfile(profile);
}

// Worked examples: a 2.1 word 0x02100000 has bits 25 and 20 set, giving class 2; 2.2 (0x02200000)
// has bit 21 but not bit 20, giving class 3; a 4.x word has neither bit 25 nor bit 24, giving
// class 5.
int32_t IccVersionClass(uint32_t version) {
  if (!(version & (1u << 25))) return (version & (1u << 24)) ? 4 : 5;
  return ((version & (1u << 20)) || !(version & (1u << 21))) ? 2 : 3;
}

ErrorCode LoadIccProfileFile(DocumentContext& ctx, const std::string& path, int32_t* id, bool report) {
  InstallSilentLogger();
  IccProfileEntry entry;
  if (ErrorCode rc = ReadWholeFile(ctx, path, &entry.bytes, report)) return rc;
  // The entry owns the handle through IccHandle, so on an early return, or when a duplicate is
  // found, the profile just opened is closed as the entry is destroyed.
  entry.profile.reset(cmsOpenProfileFromMem(entry.bytes.data(), static_cast<cmsUInt32Number>(entry.bytes.size())));
  if (!entry.profile) return Fail(ctx, kLoadIccProfile, report);
  entry.version = cmsGetEncodedICCversion(entry.profile.get());
  entry.device_class = cmsGetDeviceClass(entry.profile.get());
  entry.color_space = cmsGetColorSpace(entry.profile.get());
  entry.components = static_cast<int32_t>(cmsChannelsOf(cmsGetColorSpace(entry.profile.get())));
  auto& entries = Store(ctx).icc_profiles.entries;
  // Equality is by full byte content in a linear pass; the first match wins and the new entry is
  // discarded.
  for (size_t i = 0; i < entries.size(); ++i) {
    if (entries[i].bytes == entry.bytes) {
      *id = static_cast<int32_t>(i) + 1;
      return kOk;
    }
  }
  entries.push_back(std::move(entry));
  *id = static_cast<int32_t>(entries.size());
  return kOk;
}

ErrorCode FindIccProfile(DocumentContext& ctx, int32_t id, IccProfileEntry** entry, bool report) {
  auto& entries = Store(ctx).icc_profiles.entries;
  // Ids are 1-based, so 0 and negative ids fail the same way as ids past the count.
  if (id < 1 || static_cast<size_t>(id) > entries.size()) return Fail(ctx, kEmptyColorProfile, report);
  *entry = &entries[id - 1];
  return kOk;
}

ErrorCode CheckIccVersion(DocumentContext& ctx, const IccProfileEntry& entry, bool report) {
  // Levels below kPdf13 use the first limit and levels above kPdf15 use the last.
  int32_t level = std::clamp<int32_t>(ctx.version_level, kPdf13, kPdf15);
  if (IccVersionClass(entry.version) < kLevelLimits[level]) return kOk;
  return Fail(ctx, kIccVersion, report);
}

ErrorCode CheckIccDeviceClass(DocumentContext& ctx, const IccProfileEntry& entry, bool report) {
  for (uint32_t sig : {Signature("scnr"), Signature("prtr"), Signature("mntr"), Signature("spac")}) {
    if (entry.device_class == sig) return kOk;
  }
  return Fail(ctx, kIccDeviceClass, report);
}

ErrorCode CheckIccColorSpace(DocumentContext& ctx, const IccProfileEntry& entry, bool report) {
  for (uint32_t sig : {Signature("Lab "), Signature("RGB "), Signature("GRAY"), Signature("CMYK")}) {
    if (entry.color_space == sig) return kOk;
  }
  return Fail(ctx, kIccColorSpace, report);
}

std::vector<float> IccRange(const IccProfileEntry& entry) {
  if (entry.color_space == Signature("Lab ")) {
    // The a and b upper bound is 127.996 for every class below 5 and 127 for class 5.
    if (IccVersionClass(entry.version) < 5) return {0, 100, -128, 127.996f, -128, 127.996f};
    return {0, 100, -128, 127, -128, 127};
  }
  if (entry.color_space == Signature("GRAY")) return {0, 1};
  if (entry.color_space == Signature("RGB ")) return {0, 1, 0, 1, 0, 1};
  if (entry.color_space == Signature("CMYK")) return {0, 1, 0, 1, 0, 1, 0, 1};
  // Any other colour space has no row, so the range is empty and QueryIccProfile writes nothing
  // past out[3].
  return {};
}

ErrorCode QueryIccProfile(DocumentContext& ctx, int32_t id, uint8_t mask, uint32_t* out, bool report) {
  IccProfileEntry* entry = nullptr;
  if (ErrorCode rc = FindIccProfile(ctx, id, &entry, report)) return rc;
  // Each bit fills only its own slot; slots whose bit is clear keep what the caller put there.
  if (mask & kIccQueryVersion) out[0] = entry->version;
  if (mask & kIccQueryDeviceClass) out[1] = entry->device_class;
  if (mask & kIccQueryColorSpace) out[2] = entry->color_space;
  if (mask & kIccQueryComponents) out[3] = static_cast<uint32_t>(entry->components);
  if (mask & kIccQueryRange) {
    std::vector<float> range = IccRange(*entry);
    // Float bits are copied with memcpy into the uint32 slots, and the copy stops at the smaller
    // of the range length and out[3].
    for (size_t i = 0; i < range.size() && i < out[3]; ++i) std::memcpy(&out[4 + i], &range[i], sizeof(float));
  }
  return kOk;
}

void ReleaseIccProfileBytes(DocumentContext& ctx) {
  // Swapping with an empty vector frees the capacity as well as the size; the Little CMS handles
  // stay open.
  for (IccProfileEntry& entry : Store(ctx).icc_profiles.entries) std::vector<uint8_t>().swap(entry.bytes);
}

}  // namespace docforge

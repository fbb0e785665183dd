// Images over the document's colour-space and ICC-profile stores.
#include "core/document_context.h"
#include "core/output_sink.h"
#include "graphics/color/color_space_definition.h"
#include "graphics/color/color_space_store.h"
#include "graphics/color/icc_profile_store.h"
#include "graphics/images/image_color_access.h"

namespace docforge {
namespace {

// " n g R" and a line feed for a space that is an object, " [/Name]" for a device space.
ErrorCode PutSpaceRef(DocumentContext& ctx, const ColorSpaceRecord& record) {
  // Object number 0 marks a device space with no object of its own: the kind's offset from
  // kDeviceRGB picks the name (0 DeviceRGB, 1 DeviceGray, 2 DeviceCMYK), and any other kind is
  // written as DeviceRGB.
  if (record.object.number == 0) {
    static constexpr const char* kDeviceNames[] = {"DeviceRGB", "DeviceGray", "DeviceCMYK"};
    int32_t index = record.kind - kDeviceRGB;
    return OutPrintf(ctx, " [/%s]\n", index >= 0 && index < 3 ? kDeviceNames[index] : "DeviceRGB");
  }
  // Any other space is referenced as its indirect object, number then generation.
  return OutPrintf(ctx, " %u %u R\n", record.object.number, record.object.generation);
}

class ColorStoreAccess : public ImageColorAccess {
 public:
  ErrorCode LoadProfile(DocumentContext& ctx, const std::string& path, int32_t* id, bool report) override {
    return LoadIccProfileFile(ctx, path, id, report);
  }
  ErrorCode ProfileColorSpace(DocumentContext& ctx, int32_t id, uint32_t* signature) override {
    IccProfileEntry* entry = nullptr;
    // Lookup, version check, colour-space check and query run in that order, and the first failing
    // code is returned as it stands.
    if (ErrorCode rc = FindIccProfile(ctx, id, &entry, false)) return rc;
    if (ErrorCode rc = CheckIccVersion(ctx, *entry, false)) return rc;
    if (ErrorCode rc = CheckIccColorSpace(ctx, *entry, false)) return rc;
    uint32_t out[5] = {};
    if (ErrorCode rc = QueryIccProfile(ctx, id, kIccQueryColorSpace, out, false)) return rc;
    *signature = out[2];
    return kOk;
  }
  ErrorCode WriteIccSpaceRef(DocumentContext& ctx, int32_t profile_id) override {
    ColorSpaceRecord space;
    space.kind = kICCBased;
    space.profile_id = profile_id;
    int32_t id = 0;
    // The profile first gets an ICCBased space record; its id then goes through WriteSpaceRef, so
    // the reference is written as for any defined space.
    if (ErrorCode rc = AddColorSpace(ctx, space, &id, true)) return rc;
    return WriteSpaceRef(ctx, id);
  }
  ErrorCode SpaceKind(DocumentContext& ctx, int32_t id, int32_t* kind) override {
    ColorSpaceRecord* record = nullptr;
    if (ErrorCode rc = GetColorSpace(ctx, id, &record)) return rc;
    *kind = record->kind;
    return kOk;
  }
  ErrorCode UseSpace(DocumentContext& ctx, int32_t id) override { return UseColorSpace(ctx, id); }
  ErrorCode WriteSpaceRef(DocumentContext& ctx, int32_t id) override {
    ColorSpaceRecord* record = nullptr;
    if (ErrorCode rc = GetColorSpace(ctx, id, &record)) return rc;
    return PutSpaceRef(ctx, *record);
  }
};

}  // namespace

// Installs ColorStoreAccess on first use; a store already set on the context is kept and returned.
ImageColorAccess& ImageColors(DocumentContext& ctx) {
  if (!ctx.images.colors) ctx.images.colors = std::make_shared<ColorStoreAccess>();
  return *ctx.images.colors;
}

}  // namespace docforge

#include "import/imported_page.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <new>
#include <string_view>

#include "core/document_context.h"
#include "core/error_report.h"
#include "core/number_range.h"
#include "core/serializer.h"
#include "core/u16_string.h"
#include "foliant_page.h"
#include "graphics/color/color_space_definition.h"
#include "graphics/color/color_space_store.h"
#include "graphics/graphics_state_stack.h"
#include "graphics/images/image_placement.h"
#include "graphics/paint/color_emitters.h"
#include "graphics/paint/line_style.h"
#include "graphics/paint/state_operators.h"
#include "graphics/patterns/tiling_pattern.h"
#include "text/text_state_ops.h"

namespace docforge {

ImportedPage::ImportedPage() = default;
ImportedPage::~ImportedPage() = default;

ImportState& Imports(DocumentContext& ctx) {
  if (!ctx.imports) ctx.imports = std::make_unique<ImportState>();
  return static_cast<ImportState&>(*ctx.imports);
}

ImportedPage* FindImport(DocumentContext& ctx, const void* handle) {
  if (!handle || !ctx.imports) return nullptr;
  auto& open = Imports(ctx).open;
  auto it = open.find(static_cast<const ImportedPage*>(handle));
  return it == open.end() ? nullptr : it->second.get();
}

namespace {

// Why the page reader refused a source at its opening, as the line under "File name is : "
// says it: the code it costs and the sentence, whose %ls takes what the reader found.
struct SourceRefusal {
  FOLIANT::SourceFault fault;
  ErrorCode code;
  std::u16string_view reason;
};
constexpr SourceRefusal kSourceRefusals[] = {
    {FOLIANT::SourceFault::kNoFile, kImportedFile, u"The file cannot be read: %ls."},
    {FOLIANT::SourceFault::kNotPdf, kImportedFile, u"The file is not a PDF: %ls."},
    {FOLIANT::SourceFault::kHeaderTooDeep, kImportedFile,
     u"Its PDF header lies too deep: %ls; the page reader looks for it in the first 12 lines only."},
    // No version setting takes a later source, so the line says what the reader takes.
    {FOLIANT::SourceFault::kLaterVersion, kImportVersionTooLow,
     u"The file is PDF %ls; the page reader takes PDF 1.0 to 1.5 only."},
    {FOLIANT::SourceFault::kEncrypted, kRestrictedImport,
     u"The file is encrypted with %ls, which the page reader does not decrypt."},
    {FOLIANT::SourceFault::kDamaged, kImportedFile, u"The file is damaged: %ls."},
    {FOLIANT::SourceFault::kNoMemory, kImportedFile, u"Memory ran out while the file was read."},
};
constexpr std::u16string_view kNoPagesReason = u"The file holds no pages.";
constexpr std::u16string_view kEncryptedReason =
    u"The file is encrypted, and a page of an encrypted file is not imported: import a copy saved without "
    u"encryption.";

// Keeps the failure just recorded as the handle's sticky error, message and all.
ErrorCode KeepAsSticky(DocumentContext& ctx, ImportedPage& page, ErrorCode code) {
  page.sticky = code;
  page.sticky_message = ctx.last_message;
  return code;
}

// Records `code` with its message, the file's name and `reason` under it.
ErrorCode ReportSourceError(DocumentContext& ctx, ImportedPage& page, ErrorCode code, std::u16string_view reason) {
  RecordError(ctx, code, kFormatFileOpen,
              {ErrorMessage(MessageEntryForCode(code)), ErrorMessage(kMsgFileName), MbsToU16(page.path), reason});
  return KeepAsSticky(ctx, page, code);
}

// The versions by level, as a message names them and as a program asks for them.
struct VersionName {
  std::u16string_view number;
  std::u16string_view level;
};
constexpr VersionName kVersionNames[] = {
    {u"1.3", u"PL_PDF13"}, {u"1.4", u"PL_PDF14"}, {u"1.5", u"PL_PDF15"}};

// The line under a refusal of a source of a later version than the document's: both
// versions, and the call that lets the next document take the source.
std::u16string LaterVersionReason(int32_t document_level, int32_t source_level) {
  auto name = [](int32_t level) { return kVersionNames[std::clamp<int32_t>(level, kPdf13, kPdf15)]; };
  return FormatMessageText(u"The file is PDF %ls and this document PDF %ls: call pl_SetPdfVersion(h, %ls) before "
                           u"pl_OpenPdf to import its pages.",
                           {name(source_level).number, name(document_level).number, name(source_level).level});
}

// The line under a page number the file does not hold.
std::u16string NoSuchPageReason(uint32_t number, uint32_t page_count) {
  return FormatMessageText(u"The file has no page %ls: its pages are numbered 1 to %ls.",
                           {MbsToU16(std::to_string(number)), MbsToU16(std::to_string(page_count))});
}

// The refusal of a source the reader could not open, by the fault it names.
ErrorCode ReportSourceRefusal(DocumentContext& ctx, ImportedPage& page, const FOLIANT::CFoliantPage& reader) {
  auto find = [](FOLIANT::SourceFault fault) {
    return std::find_if(std::begin(kSourceRefusals), std::end(kSourceRefusals),
                        [fault](const SourceRefusal& r) { return r.fault == fault; });
  };
  // A refusal without a fault of its own is the reader's failure to read the file at all.
  auto refusal = find(reader.getSourceFault());
  if (refusal == std::end(kSourceRefusals)) refusal = find(FOLIANT::SourceFault::kDamaged);
  const std::u16string reason = FormatMessageText(refusal->reason, {MbsToU16(reader.getSourceFaultDetail())});
  return ReportSourceError(ctx, page, refusal->code, reason);
}

}  // namespace

ErrorCode ReportImportError(DocumentContext& ctx, ImportedPage& page, ErrorCode code, std::u16string_view reason) {
  if (reason.empty()) RecordCodeError(ctx, code);
  else RecordReasonError(ctx, code, reason);
  return KeepAsSticky(ctx, page, code);
}

ErrorCode RepeatImportError(DocumentContext& ctx, const ImportedPage& page) {
  return RecordError(ctx, page.sticky, kFormatMessage, {page.sticky_message});
}

ErrorCode OpenImport(DocumentContext& ctx, const char* path, ImportedPage** out) {
  auto page = std::make_unique<ImportedPage>();
  page->path = path;
  if (ctx.ascii_filter) {
    page->reader = std::make_unique<FOLIANT::CFoliantPage_Encode>(path);
  } else {
    page->reader = std::make_unique<FOLIANT::CFoliantPage>(path);
  }
  FOLIANT::CFoliantPage& reader = *page->reader;
  if (reader.init() != 0) return ReportSourceRefusal(ctx, *page, reader);
  page->page_count = reader.getPageCount();
  if (page->page_count == 0) return ReportSourceError(ctx, *page, kImportedFile, kNoPagesReason);
  const char* version = reader.getVersion();
  if (std::strstr(version, "PDF-1.5")) {
    page->source_level = kPdf15;
  } else if (std::strstr(version, "PDF-1.4")) {
    page->source_level = kPdf14;
  }
  FOLIANT::PASSWORD_TYPE type = FOLIANT::NO_PASSWORD;
  int permissions = -4;
  if (reader.getSecurity(type, permissions) != 0) return ReportImportError(ctx, *page, kImportedFile);
  page->owner_flag = type == FOLIANT::OWNER_PASSWORD;
  page->user_flag = type == FOLIANT::USER_PASSWORD;
  page->permissions = permissions;
  if (ctx.security) {
    std::span<const uint8_t> key = ctx.security->FileKey();
    if (reader.setEncryptKey(key.data(), static_cast<unsigned>(key.size())) != 0)
      return ReportImportError(ctx, *page, kImportedFile);
  }
  ImportedPage* handle = page.get();
  Imports(ctx).open.emplace(handle, std::move(page));
  *out = handle;
  return kOk;
}

ErrorCode CheckImport(DocumentContext& ctx, ImportedPage& page) {
  if (page.sticky) return RepeatImportError(ctx, page);
  if (ctx.version_level < page.source_level)
    return ReportSourceError(ctx, page, kImportVersionTooLow, LaterVersionReason(ctx.version_level, page.source_level));
  if (page.owner_flag || page.user_flag || page.permissions != -4)
    return ReportSourceError(ctx, page, kRestrictedImport, kEncryptedReason);
  if (InsideTilingPattern(ctx)) return ReportImportError(ctx, page, kImportInPattern);
  return kOk;
}

namespace {

bool Finite(const std::array<float, 4>& box) {
  for (float v : box)
    if (!std::isfinite(v)) return false;
  return true;
}

bool HasArea(float width, float height) {
  return std::isfinite(width) && std::isfinite(height) && std::fabs(width) >= 0.001f &&
         std::fabs(height) >= 0.001f;
}

}  // namespace

ErrorCode SelectImportBoxSize(DocumentContext& ctx, ImportedPage& page) {
  const int32_t mode = page.box_mode >= kCropBox && page.box_mode <= kArtBox ? page.box_mode : kMediaBox;
  const auto& box = page.boxes[mode];
  // The region starts at the box's lower-left corner, so a box away from the origin
  // places the area the box shows.
  page.region = {box[0], box[1], box[2] - box[0], box[3] - box[1]};
  if (!Finite(box) || !HasArea(page.region.width, page.region.height)) {
    constexpr std::u16string_view kBoxNames[] = {u"MediaBox", u"CropBox", u"BleedBox", u"TrimBox", u"ArtBox"};
    return ReportImportError(ctx, page, kImportedPage,
                             FormatMessageText(u"The page's %ls has no area: choose another box with "
                                               u"pl_ImpPdf_SetBoxMode.",
                                               {kBoxNames[mode]}));
  }
  return kOk;
}

ErrorCode SelectImportPage(DocumentContext& ctx, ImportedPage& page, uint32_t number) {
  if (page.sticky) return RepeatImportError(ctx, page);
  FOLIANT::CFoliantPage& reader = *page.reader;
  if (number == 0 || number > page.page_count)
    return ReportImportError(ctx, page, kImportedPage, NoSuchPageReason(number, page.page_count));
  if (reader.setPageNo(number) != 0) {
    // The page's shape cannot be read: a malformed MediaBox, or a box behind damage.
    const std::string& detail = reader.getPageFaultDetail();
    if (detail.empty()) return ReportImportError(ctx, page, kImportedPage);
    return ReportSourceError(ctx, page, kImportedPage,
                             FormatMessageText(u"Page %ls cannot be selected: %ls.",
                                               {MbsToU16(std::to_string(number)), MbsToU16(detail)}));
  }
  page.page_number = number;
  for (int32_t box = kMediaBox; box <= kArtBox; ++box) {
    auto& b = page.boxes[box];
    if (reader.getPageBox(static_cast<FOLIANT::CFoliantPage::EBox>(box), b[0], b[1], b[2], b[3]) != 0)
      return ReportImportError(ctx, page, kImportedPage);
  }
  if (ErrorCode rc = SelectImportBoxSize(ctx, page)) return rc;
  int rotation = 0;
  if (reader.getPageRotate(rotation) != 0) return ReportImportError(ctx, page, kImportedPage);
  page.rotation = rotation;
  return kOk;
}

bool ImportTurnsOnSide(int32_t rotation) { return rotation % 90 == 0 && (rotation / 90) % 2 != 0; }

std::array<double, 6> ImportFormMatrix(const ImportRegion& region, int32_t rotation) {
  // The page turned as a viewer shows its /Rotate, inside the unit square. Quarter turns
  // are exact, so a turned page's zero entries stay zero.
  int32_t q = (rotation / 90) % 4;
  double ra = 1, rb = 0;
  if (rotation % 90 != 0) {
    const double theta = -rotation * 0.017453292519943295;
    ra = std::cos(theta);
    rb = std::sin(theta);
  } else if (q == 1 || q == -3) {
    ra = 0, rb = -1;
  } else if (q == 2 || q == -2) {
    ra = -1, rb = 0;
  } else if (q == 3 || q == -1) {
    ra = 0, rb = 1;
  }
  const double rc = -rb, rd = ra;
  double re = 0, rf = 0;
  if (q == 1 || q == -3) {
    rf = 1;
  } else if (q == 2 || q == -2) {
    re = 1;
    rf = 1;
  } else if (q == 3 || q == -1) {
    re = 1;
  }
  // In double: the placement scales the unit square back by the page's own size, so
  // the error of each entry grows with the page.
  const double sa = 1 / double(region.width), sd = 1 / double(region.height);
  const double se = -double(region.x) * sa, sf = -double(region.y) * sd;
  return {sa * ra, sa * rb, sd * rc, sd * rd, se * ra + sf * rc + re, se * rb + sf * rd + rf};
}

std::string FormatMatrixEntry(double value) {
  // Ten significant digits whatever the entry's size, which keeps a page of 14,400 pt
  // within a thousandth of a point once the placement scales it back; never fewer than
  // six decimals, never an exponent.
  int decimals = 6;
  if (value != 0 && std::isfinite(value))
    decimals = std::clamp(9 - static_cast<int>(std::floor(std::log10(std::fabs(value)))), 6, 17);
  return FormatReal(value, decimals);
}

namespace {

// The form's /BBox and /Matrix as they will be written: numbers a reader takes, and a
// matrix that stays invertible once its entries are written.
bool FormGeometryWritable(const ImportRegion& r, int32_t rotation) {
  for (float v : {r.x, r.y, r.x + r.width, r.y + r.height})
    if (!IsWritableNumber(v)) return false;
  const std::array<double, 6> m = ImportFormMatrix(r, rotation);
  double written[6];
  for (int i = 0; i < 6; ++i) {
    if (!IsWritableNumber(m[i])) return false;
    // Read back as a reader would, whatever the host's numeric locale.
    const std::string text = FormatMatrixEntry(m[i]);
    written[i] = 0;
    std::from_chars(text.data(), text.data() + text.size(), written[i]);
  }
  return written[0] * written[3] - written[1] * written[2] != 0;
}

// The state a placed page starts from: no dash, black in DeviceGray on both sides and
// the default text state.
ErrorCode EmitImportResets(DocumentContext& ctx) {
  if (ErrorCode rc = EmitDash(ctx, DashPattern{})) return rc;
  ContentTarget* target = ctx.current_target();
  if (!target->resources.color_spaces.empty()) {
    ColorSpaceRecord gray;
    gray.kind = kDeviceGray;
    int32_t id = 0;
    if (ErrorCode rc = FindOrAddColorSpace(ctx, gray, &id)) return rc;
    if (ErrorCode rc = UseColorSpace(ctx, id)) return rc;
    if (ErrorCode rc = SelectColorSpace(ctx, id, 18)) return rc;
    if (ErrorCode rc = SelectColorSpace(ctx, id, 19)) return rc;
  }
  if (ErrorCode rc = EmitGray(ctx, PaintSide::kFill, 0)) return rc;
  if (ErrorCode rc = EmitGray(ctx, PaintSide::kStroke, 0)) return rc;
  if (ErrorCode rc = PutRenderMode(ctx, 0)) return rc;
  if (ErrorCode rc = PutCharSpacing(ctx, 0)) return rc;
  if (ErrorCode rc = PutWordSpacing(ctx, 0)) return rc;
  if (ErrorCode rc = PutTextRise(ctx, 0)) return rc;
  if (ErrorCode rc = PutLeading(ctx, 0)) return rc;
  return PutHorizScaling(ctx, 100);
}

}  // namespace

ErrorCode PlaceImportedPage(DocumentContext& ctx, ImportedPage& page, float x, float y, float w, float h) {
  if (ErrorCode rc = CheckImport(ctx, page)) return rc;
  if (page.page_number == 0)
    return ReportImportError(ctx, page, kImportedPage,
                             u"No page of the file is chosen: call pl_ImpPdf_SetPgNo with its number first.");
  if (!HasArea(page.region.width, page.region.height) || !std::isfinite(page.region.x) ||
      !std::isfinite(page.region.y))
    return ReportImportError(ctx, page, kImportedPage);
  if (!FormGeometryWritable(page.region, page.rotation)) return ReportImportError(ctx, page, kImportedPage);
  if (ErrorCode rc = CheckNumbers(ctx, {x, y, w, h}, kInvalidRange)) return rc;
  if (!ctx.current_target() || !ctx.current_target()->current()) return RecordCodeError(ctx, kEmptyPageParameters);

  ImportState& imports = Imports(ctx);
  const ImportedPageKey key{page.path,     page.page_number,  page.region.x,
                            page.region.y, page.region.width, page.region.height};
  auto cached = imports.cache.find(key);
  const bool first = cached == imports.cache.end();
  ImportedPageTexts texts;
  if (first) {
    // Read first: a page the reader refuses leaves the document as it was.
    const uint32_t form_number = ObjectCount(ctx);
    if (ErrorCode rc = ReadImportedPageObjects(ctx, page, form_number, &texts)) return rc;
    page.form = XObjectEntry{};
    page.form.object = {NewObjectNumber(ctx), 0};
    ReserveObjectNumbers(ctx, static_cast<uint32_t>(page.reader->size()));
    page.form.image_number = ++ctx.images.image_counter;
  } else {
    page.form = cached->second;
  }
  page.writing = true;
  if (ErrorCode rc = RegisterImageResource(ctx, &page.form)) return rc;

  // q and Q through the graphics-state stack, so the state recorded after the placement
  // is again the one in force before it.
  if (ErrorCode rc = PushGraphicsState(ctx)) return rc;
  ErrorCode rc = EmitConcatMatrix(ctx, {w, 0, 0, h, x, y});
  if (rc == kOk) rc = EmitImportResets(ctx);
  if (rc == kOk) rc = EmitXObject(ctx, "I" + std::to_string(page.form.resource_index));
  if (ErrorCode pop = PopGraphicsState(ctx); rc == kOk) rc = pop;
  if (rc != kOk) return rc;

  if (!first) return kOk;
  rc = WriteOutsideCapture(ctx, [&] { return WriteImportedPageObjects(ctx, page, std::move(texts)); });
  if (rc != kOk) return rc;
  imports.cache.emplace(key, page.form);
  return kOk;
}

}  // namespace docforge

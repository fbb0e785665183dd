/*
 * Writes the file header and the document-level dictionaries: the catalog, with its page mode,
 * layout, viewer preferences, page labels and base URI, and the info dictionary. WriteCatalog
 * emits its entries in a fixed order and asks the interactive and import subsystems for their own
 * entries. It gives the viewer preferences and the base URI objects of their own, whose bodies
 * WriteViewerPreferences and WriteBaseUri write when WriteObject runs them. Entries that need a
 * later PDF version are left out below that version, so the context's version level must be set
 * before these writers run.
 */
#include <cstdio>
#include <iterator>

#include "core/document_context.h"
#include "core/document_writer.h"
#include "core/output_sink.h"
#include "core/serializer.h"
#include "core/text_encoding.h"

namespace docforge {
namespace {

constexpr const char* kBoxNames[] = {"CropBox", "MediaBox", "BleedBox", "TrimBox", "ArtBox"};
constexpr const char* kLabelStyles[] = {"", "D", "R", "r", "A", "a"};

// Indexes kBoxNames; any number outside 0-4 gives null, which callers take as no box.
const char* BoxName(int32_t n) { return n >= 0 && n < 5 ? kBoxNames[n] : nullptr; }

ErrorCode WritePageModeAndLayout(DocumentContext& ctx, bool has_outlines) {
  bool pdf15 = ctx.version_level >= kPdf15;
  const char* mode = nullptr;
  // Mode 0 names outlines only when WriteOutlinesEntry found some; mode 1 and any unlisted value
  // write no /PageMode, and mode 5 is dropped below PDF 1.5.
  switch (ctx.page_mode) {
    case 0: mode = has_outlines ? "UseOutlines" : nullptr; break;
    case 2: mode = "UseOutlines"; break;
    case 3: mode = "UseThumbs"; break;
    case 4: mode = "FullScreen"; break;
    case 5: mode = pdf15 ? "UseOC" : nullptr; break;
  }
  if (mode) {
    if (ErrorCode rc = OutPrintf(ctx, "/PageMode /%s \n", mode)) return rc;
  }
  static constexpr const char* kLayouts[] = {nullptr,          "SinglePage",  "OneColumn",
                                             "TwoColumnLeft",  "TwoColumnRight", "TwoPageLeft",
                                             "TwoPageRight"};
  int32_t layout = ctx.page_layout;
  // Layouts 1-4 are written at any level and 5-6 only from PDF 1.5; e.g. layout 5 at 1.4 writes
  // nothing, as do 0 and out-of-range values.
  if (layout >= 1 && layout <= 6 && (layout <= 4 || pdf15))
    return OutPrintf(ctx, "/PageLayout /%s \n", kLayouts[layout]);
  return kOk;
}

// A child object of the catalog: a new number, "/Key n 0 R" and the queued object.
ErrorCode PutCatalogChild(DocumentContext& ctx, const char* key, int32_t kind, ObjectBodyWriter writer) {
  // The number is taken before the reference is printed, so the reference and the object written
  // under it agree.
  uint32_t number = NewObjectNumber(ctx);
  if (ErrorCode rc = OutPrintf(ctx, "/%s %u 0 R\n", key, number)) return rc;
  return WriteObject(ctx, kind, number, std::move(writer), 0);
}

}  // namespace

ErrorCode WriteHeader(DocumentContext& ctx) {
  static constexpr const char* kVersions[] = {"1.3", "1.4", "1.5"};
  // A level outside the three known ones falls back to kPdf14, which keeps the index within
  // kVersions.
  int32_t level = ctx.version_level >= 0 && ctx.version_level <= 2 ? ctx.version_level : kPdf14;
  if (ErrorCode rc = OutPrintf(ctx, "%%PDF-%s\n", kVersions[level])) return rc;
  ErrorCode rc = OutPrintf(ctx, "%%%s\r\n", "\xE2\xE3\xCF\xD3");
  // The header's raw lines leave the output at a line start, so the serializer's column is reset.
  ctx.column = 0;
  return rc;
}

ErrorCode WriteCatalog(DocumentContext& ctx) {
  if (ErrorCode rc = OutPrintf(ctx, "<<\n/Type /Catalog\n")) return rc;
  ctx.column = 0;
  if (ErrorCode rc = PutName(ctx, "Pages")) return rc;
  if (ErrorCode rc = PutReference(ctx, ctx.pages->object.number, ctx.pages->object.generation)) return rc;
  if (ErrorCode rc = PutNewline(ctx)) return rc;
  // has_outlines is filled by the outlines entry and read by the page mode, so those two calls
  // must keep this order.
  bool has_outlines = false;
  if (ErrorCode rc = ctx.interactive->WriteOutlinesEntry(ctx, &has_outlines)) return rc;
  // The preferences dictionary is made only when some preference is set.
  if (ctx.viewer_prefs.Any()) {
    if (ErrorCode rc = PutCatalogChild(ctx, "ViewerPreferences", kKindViewerPreferences, WriteViewerPreferences))
      return rc;
  }
  if (ErrorCode rc = WritePageModeAndLayout(ctx, has_outlines)) return rc;
  if (ErrorCode rc = ctx.interactive->WriteOpenActionEntry(ctx)) return rc;
  if (ErrorCode rc = ctx.interactive->WriteAcroFormEntry(ctx)) return rc;
  if (!ctx.base_uri.empty()) {
    if (ErrorCode rc = PutCatalogChild(ctx, "URI", kKindBaseUri, WriteBaseUri)) return rc;
  }
  if (ErrorCode rc = WritePageLabels(ctx)) return rc;
  if (ErrorCode rc = ctx.interactive->WriteNamesEntry(ctx)) return rc;
  // The optional content entry is asked for only when the document has an imports subsystem.
  if (ctx.imports) {
    if (ErrorCode rc = ctx.imports->WriteOptionalContentEntry(ctx)) return rc;
  }
  return OutPrintf(ctx, ">>\n");
}

ErrorCode WriteViewerPreferences(DocumentContext& ctx) {
  const ViewerPreferences& vp = ctx.viewer_prefs;
  bool pdf14 = ctx.version_level >= kPdf14;
  // All entries are gathered in one string and printed at once; flags 1-16 are written at any
  // level.
  std::string text = "<<\n";
  static constexpr std::pair<int32_t, const char*> kFlags[] = {
      {1, "/HideToolbar true\n"}, {2, "/HideMenubar true\n"}, {4, "/HideWindowUI true\n"},
      {8, "/FitWindow true\n"},   {16, "/CenterWindow true\n"}};
  for (const auto& [bit, line] : kFlags) {
    if (vp.flags & bit) text += line;
  }
  // The non-full-screen mode is written only when the page mode is FullScreen (4), and value 3
  // also needs PDF 1.5.
  if (ctx.page_mode == 4) {
    if (vp.non_full_screen_mode == 1) text += "/NonFullScreenPageMode /UseOutlines \n";
    if (vp.non_full_screen_mode == 2) text += "/NonFullScreenPageMode /UseThumbs \n";
    if (vp.non_full_screen_mode == 3 && ctx.version_level >= kPdf15)
      text += "/NonFullScreenPageMode /UseOC \n";
  }
  if (vp.direction == 1) text += "/Direction /R2L\n";
  // DisplayDocTitle (flag 32) and the four area and clip boxes are written only from PDF 1.4.
  if (pdf14) {
    if (vp.flags & 32) text += "/DisplayDocTitle true\n";
    const std::pair<const char*, int32_t> areas[] = {{"ViewArea", vp.view_area},
                                                     {"ViewClip", vp.view_clip},
                                                     {"PrintArea", vp.print_area},
                                                     {"PrintClip", vp.print_clip}};
    for (const auto& [key, box] : areas) {
      // Box numbers outside 0-4 are not written.
      if (box > 0 && BoxName(box)) text += std::string("/") + key + " /" + BoxName(box) + " \n";
    }
  }
  text += ">>\n";
  return OutPrintf(ctx, "%s", text.c_str());
}

ErrorCode WritePageLabels(DocumentContext& ctx) {
  if (ctx.page_labels.empty()) return kOk;
  // When no range starts at page 0, a range is inserted there; this changes ctx.page_labels
  // itself, so later calls find it in place.
  if (ctx.page_labels.begin()->first != 0) ctx.page_labels.emplace(0, PageLabelRange{0, 1, u"", 1});
  int32_t last_page = ctx.page_count - 1;
  bool any = false;
  for (const auto& [first, range] : ctx.page_labels) {
    // Ranges come in ascending first page, so the first range starting past the last page ends the
    // loop; e.g. with 3 pages and ranges at 0 and 5, only the first is written. With no pages,
    // last_page is -1 and nothing is written.
    if (first > last_page) break;
    // The opening of the dictionary and array comes before the first range kept, and a newline
    // comes before each later range.
    if (ErrorCode rc = OutPrintf(ctx, any ? "\n" : "/PageLabels\n<< /Nums [")) return rc;
    ctx.column = 0;
    any = true;
    if (ErrorCode rc = PutInteger(ctx, first)) return rc;
    if (ErrorCode rc = OutPrintf(ctx, " <<")) return rc;
    // Styles outside 0-5 are written as no style.
    if (range.style > 0 && range.style < static_cast<int32_t>(std::size(kLabelStyles))) {
      // Styles 1-5 pick D, R, r, A and a; style 0 writes no /S.
      if (ErrorCode rc = PutName(ctx, "S")) return rc;
      if (ErrorCode rc = PutName(ctx, kLabelStyles[range.style])) return rc;
    }
    if (!range.prefix.empty()) {
      if (ErrorCode rc = PutName(ctx, "P")) return rc;
      if (ErrorCode rc = PutTextStringU16(ctx, range.prefix)) return rc;
    }
    // /St is left out at its default of 1.
    if (range.start != 1) {
      if (ErrorCode rc = PutName(ctx, "St")) return rc;
      if (ErrorCode rc = PutInteger(ctx, range.start)) return rc;
    }
    if (ErrorCode rc = OutPrintf(ctx, " >>")) return rc;
  }
  // The array and dictionary are closed only if some range opened them.
  if (any) return OutPrintf(ctx, " ] >>\n");
  return kOk;
}

ErrorCode WriteBaseUri(DocumentContext& ctx) {
  if (ctx.base_uri.empty()) return kOk;
  if (ErrorCode rc = PutKeyword(ctx, "<<", KeywordMode::kSeparatedLine)) return rc;
  if (ErrorCode rc = PutName(ctx, "Base")) return rc;
  // The base URI is percent-encoded before it is written as a string.
  if (ErrorCode rc = PutTextString(ctx, PercentEncodeUri(ctx.base_uri))) return rc;
  return PutKeyword(ctx, ">>", KeywordMode::kSeparatedLine);
}

ErrorCode WriteInfo(DocumentContext& ctx) {
  const DocumentInfo& info = ctx.doc_info;
  auto text_entry = [&](const char* key, const std::u16string& value) -> ErrorCode {
    if (value.empty()) return kOk;
    if (ErrorCode rc = PutName(ctx, key)) return rc;
    if (ErrorCode rc = PutTextStringU16(ctx, value)) return rc;
    return PutNewline(ctx);
  };
  // Unlike text entries, byte entries are written even when empty; the Producer is always the
  // fixed kProducer.
  auto byte_entry = [&](const char* key, const std::string& value) -> ErrorCode {
    if (ErrorCode rc = PutName(ctx, key)) return rc;
    if (ErrorCode rc = PutTextString(ctx, value)) return rc;
    return PutNewline(ctx);
  };
  if (ErrorCode rc = PutKeyword(ctx, "<<", KeywordMode::kSeparatedLine)) return rc;
  if (ErrorCode rc = text_entry("Author", info.author)) return rc;
  if (ErrorCode rc = byte_entry("CreationDate", info.creation_date)) return rc;
  if (ErrorCode rc = byte_entry("ModDate", info.mod_date)) return rc;
  if (ErrorCode rc = text_entry("Creator", info.creator)) return rc;
  if (ErrorCode rc = byte_entry("Producer", kProducer)) return rc;
  if (ErrorCode rc = text_entry("Keywords", info.keywords)) return rc;
  if (ErrorCode rc = text_entry("Title", info.title)) return rc;
  if (ErrorCode rc = text_entry("Subject", info.subject)) return rc;
  return PutKeyword(ctx, ">>", KeywordMode::kSeparatedLine);
}

}  // namespace docforge

// The form XObject of an imported page and the objects it depends on, as the reader
// hands them over: renumbered from the next free number, already encrypted for this file
// and, with the ASCII option, already 7-bit.
#include <string>
#include <utility>

#include "core/ascii85_encoder.h"
#include "core/document_context.h"
#include "core/error_messages.h"
#include "core/error_report.h"
#include "core/output_sink.h"
#include "core/serializer.h"
#include "core/u16_string.h"
#include "foliant_page.h"
#include "import/imported_page.h"

namespace docforge {
namespace {

// Object kinds of imported pages; both are written directly, never packed.
constexpr int32_t kKindImportedPageForm = 22;
constexpr int32_t kKindImportedObject = 24;

std::string NumberList(std::initializer_list<float> values, int precision) {
  std::string text;
  for (float v : values) text += (text.empty() ? "" : " ") + FormatReal(v, precision);
  return text;
}

ErrorCode WritePageForm(DocumentContext& ctx, const ImportRegion& r, int32_t rotation, const std::string& resources,
                        const std::string& contents) {
  const std::array<double, 6> m = ImportFormMatrix(r, rotation);
  std::string matrix;
  for (double v : m) matrix += (matrix.empty() ? "" : " ") + FormatMatrixEntry(v);
  std::string head = "<<\n/Type /XObject\n/Subtype /Form\n/BBox [" +
                     NumberList({r.x, r.y, r.x + r.width, r.y + r.height}, 3) + "]\n/Matrix [" + matrix +
                     "]\n/Resources " + resources + " \n";
  if (ErrorCode rc = PutRawBytes(ctx, head.data(), head.size())) return rc;
  ctx.column = 0;
  FilterList filters;
  if (ctx.compression_mode == 1) filters.push_back(StreamFilter::kFlate);
  if (ctx.ascii_filter) filters.push_back(StreamFilter::kASCII85);
  if (ctx.ascii_filter && ctx.compression_mode != 1) {
    // Without Flate the output sink does not encode, so the text is encoded here.
    std::string encoded;
    Ascii85Encode(reinterpret_cast<const uint8_t*>(contents.data()), contents.size(), Ascii85End::kEndOfData,
                  &encoded);
    return WriteStreamObject(ctx, reinterpret_cast<const uint8_t*>(encoded.data()), encoded.size(), filters);
  }
  return WriteStreamObject(ctx, reinterpret_cast<const uint8_t*>(contents.data()), contents.size(), filters);
}

// A part of the page the reader could not read, as the line under "File name is : "
// says it: %ls takes the page number, then the object and what was found there.
ErrorCode ReportUnreadPart(DocumentContext& ctx, ImportedPage& page, ErrorCode code) {
  const std::u16string_view sentence = code == kImportedPageContents
                                           ? std::u16string_view(u"The contents of page %ls cannot be read: %ls.")
                                           : std::u16string_view(u"The resources of page %ls cannot be read: %ls.");
  const std::string& detail = page.reader->getPageFaultDetail();
  if (detail.empty()) return ReportImportError(ctx, page, code);
  page.sticky = code;
  const std::u16string reason =
      FormatMessageText(sentence, {MbsToU16(std::to_string(page.page_number)), MbsToU16(detail)});
  return RecordError(ctx, code, kFormatFileOpen,
                     {ErrorMessage(MessageEntryForCode(code)), ErrorMessage(kMsgFileName), MbsToU16(page.path),
                      reason});
}

}  // namespace

ErrorCode ReadImportedPageObjects(DocumentContext& ctx, ImportedPage& page, uint32_t form_number,
                                  ImportedPageTexts* out) {
  FOLIANT::CFoliantPage& reader = *page.reader;
  // The objects the page depends on take the numbers right after its form's.
  if (reader.setStartObjNo(static_cast<int>(form_number + 1)) != 0)
    return ReportUnreadPart(ctx, page, kImportedPageResource);
  const std::string* resources = nullptr;
  // Strings of the resource dictionary are encrypted under the form that holds them.
  const unsigned owner = ctx.security ? form_number : 0;
  if (reader.getPageRes(&resources, owner, 0) != 0 || !resources)
    return ReportUnreadPart(ctx, page, kImportedPageResource);
  const std::string* contents = nullptr;
  if (reader.getPageContents(&contents) != 0 || !contents)
    return ReportUnreadPart(ctx, page, kImportedPageContents);
  out->resources = *resources;
  out->contents = *contents;
  return kOk;
}

ErrorCode WriteImportedPageObjects(DocumentContext& ctx, ImportedPage& page, ImportedPageTexts texts) {
  FOLIANT::CFoliantPage& reader = *page.reader;
  for (const auto& [id, shown] : reader.optionalContentGroups()) Imports(ctx).optional_groups.emplace(id, shown);
  // The writer may run later (queued behind an open object), after the handle has moved
  // to another region or been finished: it keeps its own region and texts.
  ErrorCode rc = WriteObject(
      ctx, kKindImportedPageForm, page.form.object.number,
      [region = page.region, rotation = page.rotation, res = std::move(texts.resources),
       data = std::move(texts.contents)](DocumentContext& c) { return WritePageForm(c, region, rotation, res, data); },
      page.form.object.generation);
  if (rc != kOk) return rc;
  for (auto it = reader.begin(); it != reader.end(); reader.next(it)) {
    if (it->second.empty()) continue;
    rc = WriteObject(
        ctx, kKindImportedObject, it->first.first,
        [text = std::move(it->second)](DocumentContext& c) {
          ErrorCode written = PutRawBytes(c, text.data(), text.size());
          if (!text.empty() && text.back() == '\n') c.column = 0;
          return written;
        },
        it->first.second);
    if (rc != kOk) return rc;
  }
  return kOk;
}

ErrorCode ImportState::WriteOptionalContentEntry(DocumentContext& ctx) {
  if (optional_groups.empty()) return kOk;
  std::string groups, hidden;
  for (const auto& [id, shown] : optional_groups) {
    const std::string ref = std::to_string(id.first) + " " + std::to_string(id.second) + " R";
    groups += (groups.empty() ? "" : " ") + ref;
    if (!shown) hidden += (hidden.empty() ? "" : " ") + ref;
  }
  std::string entry = "/OCProperties << /OCGs [" + groups + "] /D << /Order [" + groups + "]";
  if (!hidden.empty()) entry += " /OFF [" + hidden + "]";
  entry += " >> >>\n";
  ErrorCode rc = PutRawBytes(ctx, entry.data(), entry.size());
  ctx.column = 0;
  return rc;
}

}  // namespace docforge

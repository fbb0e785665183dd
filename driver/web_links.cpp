// Web addresses in printed text become link annotations over their characters.
#include "pdf_calls.h"
#include "text_output.h"

namespace printbridge {

namespace {

constexpr int32_t kLinkAnnotation = 0;
constexpr int32_t kCurrentPage = 0;
// pl_Annot_SetLinkOther's kind for a URI (2 would launch a file) and its window flag.
constexpr int32_t kUriLink = 3;
constexpr int32_t kNewWindow = 2;

}  // namespace

std::vector<TextSpan> PdfAddUrlLink(PdfOutputContext* ctx, std::u16string_view text,
                                    const TextPoint* positions, const LinkDetection& record) {
  std::vector<TextSpan> spans = FindWebAddresses(text);
  for (const TextSpan& span : spans) {
    std::u16string address(text.substr(span.start, span.end - span.start));
    // An address found by its "www." has no scheme, and a URI without one is a reference
    // relative to the document, which a reader may open as a file beside it.
    if (!address.starts_with(u"http")) address.insert(0, u"http://");
    AnnotCommonParams common{};
    common.rect[0] = positions[span.start].x;
    common.rect[1] = record.bottom;
    common.rect[2] = span.end < text.size() ? positions[span.end].x : record.right;
    common.rect[3] = record.top;
    // A failed link is recorded like any PDF failure; the text is shown all the same.
    PDF_RECORD(ctx, Annot_Bgn, kLinkAnnotation, kCurrentPage);
    PDF_RECORD(ctx, Annot_SetCommData, static_cast<const AnnotCommonParams*>(&common));
    PDF_RECORD(ctx, Annot_SetLinkOther, address.c_str(), kUriLink, kNewWindow);
    PDF_RECORD(ctx, Annot_End);
  }
  return spans;
}

}  // namespace printbridge

// The interactive subsystem's hooks into page close and document close.
#include <string>

#include "core/document_context.h"
#include "core/error_report.h"
#include "core/output_sink.h"
#include "core/u16_string.h"
#include "interactive/interactive_document.h"
#include "interactive/annot_kind_writer.h"
#include "interactive/destination.h"
#include "interactive/link_writer.h"
#include "interactive/text_field.h"

namespace docforge {
namespace {

// " n g R" for every reference of every record that /Annots lists.
std::string ReferenceList(const std::vector<ObjectRef>& refs) {
  std::string text;
  // Each reference becomes " n g R"; for example {12,0},{15,0} gives " 12 0 R 15 0 R", and an
  // empty list gives an empty string.
  for (const ObjectRef& r : refs) text += " " + std::to_string(r.number) + " " + std::to_string(r.generation) + " R";
  return text;
}

std::vector<ObjectRef> ListedReferences(const std::vector<AnnotRecord>& records) {
  std::vector<ObjectRef> refs;
  for (const AnnotRecord& r : records) {
    // A keyed link's destination end writes no annotation, so it adds nothing to /Annots.
    if (r.link && r.link->IsDestinationEnd()) continue;
    refs.insert(refs.end(), r.references.begin(), r.references.end());
  }
  return refs;
}

}  // namespace

InteractiveDocument& Interactive(DocumentContext& ctx) {
  // ctx.interactive must hold the InteractiveSubsystem made by MakeInteractiveServices, because
  // this downcast is unchecked.
  return static_cast<InteractiveSubsystem&>(*ctx.interactive).doc;
}

std::unique_ptr<InteractiveServices> MakeInteractiveServices() {
  return std::make_unique<InteractiveSubsystem>();
}

ErrorCode WriteAnnotList(DocumentContext& ctx, std::vector<AnnotRecord>& list) {
  for (AnnotRecord& record : list) {
    // Link records go to the link writer and every other kind goes to the general annotation
    // writer; the first failure stops the loop, and later records stay unwritten.
    ErrorCode rc = record.kind == kAnnotLink ? WriteLinkAnnot(ctx, record) : WriteAnnotation(ctx, record);
    if (rc) return rc;
  }
  return kOk;
}

ErrorCode InteractiveSubsystem::WritePageAnnots(DocumentContext& ctx) {
  if (doc.page_annots.empty()) return kOk;
  // The forms come before the annotations, so no annotation object is split by one.
  for (AnnotRecord& record : doc.page_annots) {
    if (ErrorCode rc = DrawFreeTextAppearance(ctx, record)) return rc;
    if (ErrorCode rc = DrawTextFieldAppearance(ctx, record)) return rc;
  }
  // Link records append their object references to record.references while they are written, and
  // ListedReferences reads those references for /Annots.
  return WriteAnnotList(ctx, doc.page_annots);
}

ErrorCode InteractiveSubsystem::WritePageAnnotsEntry(DocumentContext& ctx, bool keep) {
  if (!keep) {
    // An unkept page with no records writes no /Annots key at all.
    if (doc.page_annots.empty()) return kOk;
    return OutPrintf(ctx, "/Annots [%s]\n", ReferenceList(ListedReferences(doc.page_annots)).c_str());
  }
  // The array waits for the links added to this page until the document closes.
  KeptPageAnnots entry;
  // The array's object number is reserved now so the page dictionary can refer to it;
  // WriteKeptAnnotArrays writes the object itself when the document closes.
  entry.array = {NewObjectNumber(ctx), 0};
  entry.references = ListedReferences(doc.page_annots);
  if (ErrorCode rc = OutPrintf(ctx, "/Annots %u %u R\n", entry.array.number, entry.array.generation))
    return rc;
  // ctx.page_index + 1 is this page's 1-based number; keeping the same number again replaces the
  // entry.
  doc.kept_pages[ctx.page_index + 1] = std::move(entry);
  return kOk;
}

ErrorCode InteractiveSubsystem::WriteKeptPageAnnots(DocumentContext& ctx) {
  for (auto& [page, entry] : doc.kept_pages) {
    // Only records added after the page was kept are written here; the references of the page's
    // own annotations were stored when it was kept.
    if (entry.records.empty()) continue;
    if (ErrorCode rc = WriteAnnotList(ctx, entry.records)) return rc;
    std::vector<ObjectRef> added = ListedReferences(entry.records);
    // The new references follow the page's own, so the array lists them in that order.
    entry.references.insert(entry.references.end(), added.begin(), added.end());
  }
  return kOk;
}

ErrorCode InteractiveSubsystem::WritePendingLinkActions(DocumentContext& ctx) {
  return WriteUnresolvedLinkSources(ctx);
}

ErrorCode InteractiveSubsystem::WriteKeptAnnotArrays(DocumentContext& ctx) {
  for (const auto& [page, entry] : doc.kept_pages) {
    // refs is built here and captured by value, so the callback does not depend on the map entry.
    std::string refs = ReferenceList(entry.references);
    ErrorCode rc = WriteObject(
        ctx, kKindAnnotsArray, entry.array.number,
        [refs](DocumentContext& c) { return OutPrintf(c, "[%s ]\n", refs.c_str()); },
        entry.array.generation);
    if (rc) return rc;
  }
  return kOk;
}

// Every page a destination names must have been written: a reference to a page that
// never came would point at a free object. A name a link or outline item goes to must
// be defined, or the reader finds no destination.
ErrorCode InteractiveSubsystem::ReplayOutlines(DocumentContext& ctx) {
  // The base message for kInvalidLinkDestPage comes first in every detail below.
  const std::u16string_view message = ErrorMessage(MessageEntryForCode(kInvalidLinkDestPage));
  // highest_link_page grows with each explicit GoTo written; for example a link to page 7 in a
  // 5-page document fails here.
  if (doc.highest_link_page > ctx.page_index) {
    return RecordError(ctx, kInvalidLinkDestPage,
                       u"%ls\na link leads to page %d, and the document has %d page(s): give a page from 1 to the "
                       u"last, or 0 for the page being drawn",
                       {message, doc.highest_link_page, ctx.page_index});
  }
  // The open action is checked against the same range, except that page 0 is refused as well.
  if (ctx.open_action && (ctx.open_action->page_number < 1 || ctx.open_action->page_number > ctx.page_index)) {
    return RecordError(ctx, kInvalidLinkDestPage,
                       u"%ls\npl_PutOpenAction leads to page %d, and the document has %d page(s): give a page from 1 "
                       u"to the last",
                       {message, ctx.open_action->page_number, ctx.page_index});
  }
  // The pages of the named destinations are checked before the names that links refer to.
  if (ErrorCode rc = CheckNamedDestinationPages(ctx, doc.named_destinations)) return rc;
  // Only the first undefined name is reported, and it is cut to 80 bytes before conversion.
  for (const std::string& name : doc.link_names) {
    if (doc.named_destinations.count(name)) continue;
    return RecordError(ctx, kInvalidLinkDestPage,
                       u"%ls\na link leads to the destination name \"%ls\", which no pl_SetNames call defined: define "
                       u"the name, or give the link a page",
                       {message, MbsToU16(std::string_view(name).substr(0, 80))});
  }
  // Outline items are replayed only after every check has passed.
  return docforge::ReplayOutlines(ctx, doc.outline, doc.named_destinations);
}

ErrorCode InteractiveSubsystem::WriteOutlinesEntry(DocumentContext& ctx, bool* outlines) {
  *outlines = doc.outline.root.number != 0;
  // An outline root number of 0 means no outline was built; the flag tells the caller that no
  // /Outlines entry was written.
  if (!*outlines) return kOk;
  return OutPrintf(ctx, "/Outlines %u %u R\n", doc.outline.root.number, doc.outline.root.generation);
}

ErrorCode InteractiveSubsystem::WriteNamesEntry(DocumentContext& ctx) {
  return docforge::WriteNamesEntry(ctx, doc.named_destinations);
}

ErrorCode InteractiveSubsystem::WriteAcroFormEntry(DocumentContext& ctx) { return docforge::WriteAcroFormEntry(ctx); }

ErrorCode InteractiveSubsystem::WriteOpenActionEntry(DocumentContext& ctx) {
  return docforge::WriteOpenActionEntry(ctx);
}

void InteractiveSubsystem::FreePageRecords(DocumentContext&) {
  // Only the open page's state is reset; an index of -1 means no annotation or field is being
  // defined, and kept pages and document links are left as they are.
  doc.page_annots.clear();
  doc.current_index = -1;
  doc.current_field = -1;
  doc.page_links.Clear();
}

void InteractiveSubsystem::FreeKeptPageRecords(DocumentContext&) {
  // annot_page goes back to 0, so later annotations go to the open page.
  doc.kept_pages.clear();
  doc.annot_page = 0;
}

// Replacing the whole struct releases everything the document held, mem_pool included.
void InteractiveSubsystem::ReleaseDocumentRecords(DocumentContext&) { doc = InteractiveDocument{}; }

}  // namespace docforge

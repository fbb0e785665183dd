/*
 * Stores named destinations and writes them out at the document's close. pl_SetNames passes the
 * name and parameters to SetName, which rejects null pointers, duplicate names and bad parameters,
 * resolves page 0 to a real page, and adds the entry to the interactive document's map. At the
 * close, CheckNamedDestinationPages refuses any name whose page was never written, and
 * WriteNamesEntry writes the catalog's /Names reference. Behind that reference sit the /Dests
 * root, its leaves of up to 64 names in map order, and one destination object per name.
 */
#include "interactive/named_destinations.h"

#include <memory>
#include <vector>

#include "core/document_context.h"
#include "core/handle.h"
#include "core/output_sink.h"
#include "core/serializer.h"
#include "core/u16_string.h"
#include "interactive/destination.h"
#include "interactive/interactive_document.h"

namespace docforge {
namespace {

// Object kinds given to WriteObject for the dictionary behind /Dests, its leaves and each
// destination.
enum NameTreeObjectKind : int32_t {
  kKindNamedDestination = 1400,
  kKindNameTreeLeaf = 1401,
  kKindNameTreeRoot = 1402,
};

using NameEntry = std::pair<std::string, Destination>;

// A destination name as a message shows it: its first 80 bytes.
std::u16string NameText(std::string_view name) { return MbsToU16(name.substr(0, 80)); }
using NameLeaf = std::vector<NameEntry>;

// The stored page number is 1-based, so page 3 becomes a reference to the object of page index 2,
// generation 0, before the /D array is written.
ErrorCode WriteNamedDestination(DocumentContext& ctx, Destination dest) {
  dest.page = {PageObjectNumber(ctx, uint32_t(dest.page_number - 1)), 0};
  if (ErrorCode rc = OutPrintf(ctx, "<< /D ")) return rc;
  if (ErrorCode rc = WriteDestination(ctx, dest)) return rc;
  return OutPrintf(ctx, ">>\n");
}

// The leaf must hold at least one name, since /Limits reads its first and last entries; because
// the map is ordered, these are its smallest and largest names.
ErrorCode WriteLeaf(DocumentContext& ctx, const NameLeaf& leaf) {
  if (ErrorCode rc = OutPrintf(ctx, "<<\n/Limits [ ")) return rc;
  // ctx.column tracks the width already on the current line: "/Limits [ " is 10 characters after
  // the newline, and "/Names [" is 8.
  ctx.column = 10;
  if (ErrorCode rc = PutTextString(ctx, leaf.front().first)) return rc;
  if (ErrorCode rc = PutTextString(ctx, leaf.back().first)) return rc;
  if (ErrorCode rc = OutPrintf(ctx, " ]\n/Names [")) return rc;
  ctx.column = 8;
  for (const NameEntry& entry : leaf) {
    if (ErrorCode rc = PutTextString(ctx, entry.first)) return rc;
    // Each name gets its own object number, and the leaf refers to it with "n 0 R".
    uint32_t number = NewObjectNumber(ctx);
    if (ErrorCode rc = OutPrintf(ctx, " %u 0 R", number)) return rc;
    ctx.column += 10;
    Destination dest = entry.second;
    // The lambda holds its own copy of the destination, so it does not depend on the loop
    // variable.
    ErrorCode rc = WriteObject(ctx, kKindNamedDestination, number,
                               [dest](DocumentContext& c) { return WriteNamedDestination(c, dest); });
    if (rc) return rc;
  }
  if (ErrorCode rc = OutPrintf(ctx, " ]\n>>\n")) return rc;
  ctx.column = 0;
  return kOk;
}

// The root lists the leaves only; each leaf holds a run of names in key order.
ErrorCode WriteRoot(DocumentContext& ctx, const NamedDestinationMap& names) {
  std::vector<NameLeaf> leaves;
  for (const auto& entry : names) {
    // A new leaf starts whenever the last one is full; for example, 130 names give leaves of 64,
    // 64 and 2.
    if (leaves.empty() || leaves.back().size() == kNameTreeLeafSize) leaves.emplace_back();
    leaves.back().push_back(entry);
  }
  if (ErrorCode rc = OutPrintf(ctx, "<<\n/Kids [ ")) return rc;
  for (NameLeaf& leaf : leaves) {
    uint32_t number = NewObjectNumber(ctx);
    if (ErrorCode rc = OutPrintf(ctx, "%u 0 R ", number)) return rc;
    // The leaf is moved into a shared pointer so that the copied lambda owns it.
    auto shared = std::make_shared<NameLeaf>(std::move(leaf));
    ErrorCode rc = WriteObject(ctx, kKindNameTreeLeaf, number,
                               [shared](DocumentContext& c) { return WriteLeaf(c, *shared); });
    if (rc) return rc;
  }
  return OutPrintf(ctx, " ]\n>>\n");
}

// A name is accepted only once; a second call with the same bytes fails with kDuplicateDestName
// and leaves the first entry as it was.
ErrorCode SetName(DocumentContext& ctx, const char* name, const DestParams* params) {
  if (!name || !params) return RecordCodeError(ctx, kEmptyPointer);
  NamedDestinationMap& names = Interactive(ctx).named_destinations;
  if (names.count(name)) return RecordCodeError(ctx, kDuplicateDestName);
  if (ErrorCode rc = CheckDestination(ctx, *params)) return rc;
  Destination dest;
  MakeDestination(ctx, &dest, *params);
  // Page 0: the page being drawn, else the kept page being annotated.
  if (dest.page_number == 0) dest.page_number = ctx.page_open ? ctx.page_index + 1 : Interactive(ctx).annot_page;
  // A negative page, or page 0 with no page open and no annotated page, is refused with a message
  // that shows the name's first 80 bytes.
  if (dest.page_number <= 0) {
    return RecordError(ctx, kInvalidNamedDestPage,
                       dest.page_number == 0
                           ? u"%ls\nthe destination \"%ls\" leads to page 0, the page being drawn, and no page is open: "
                             u"give its page number from 1"
                           : u"%ls\nthe destination \"%ls\" leads to page %d: give a page number from 1, or 0 for the "
                             u"page open",
                       {ErrorMessage(MessageEntryForCode(kInvalidNamedDestPage)), NameText(name), dest.page_number});
  }
  names.emplace(name, dest);
  return kOk;
}

}  // namespace

// ctx.page_index is taken as the number of pages written, so with 5 pages a name leading to page 7
// fails. Only the first such name, in bytewise order, is reported.
ErrorCode CheckNamedDestinationPages(DocumentContext& ctx, const NamedDestinationMap& names) {
  for (const auto& [name, dest] : names) {
    if (dest.page_number <= ctx.page_index) continue;
    return RecordError(ctx, kInvalidNamedDestPage,
                       u"%ls\nthe destination \"%ls\" leads to page %d, and the document has %d page(s): give a page "
                       u"from 1 to the last, or 0 for the page open at the call",
                       {ErrorMessage(MessageEntryForCode(kInvalidNamedDestPage)), NameText(name), dest.page_number,
                        ctx.page_index});
  }
  return kOk;
}

ErrorCode WriteNamesEntry(DocumentContext& ctx, const NamedDestinationMap& names) {
  if (names.empty()) return kOk;
  uint32_t number = NewObjectNumber(ctx);
  if (ErrorCode rc = OutPrintf(ctx, "/Names %u 0 R\n", number)) return rc;
  // Copies the map so that the nested lambdas own the data they write.
  auto shared = std::make_shared<NamedDestinationMap>(names);
  return WriteObject(ctx, kKindNamesRoot, number, [shared](DocumentContext& c) -> ErrorCode {
    uint32_t root = NewObjectNumber(c);
    if (ErrorCode rc = OutPrintf(c, "<< /Dests %u 0 R >>\n", root)) return rc;
    return WriteObject(c, kKindNameTreeRoot, root,
                       [shared](DocumentContext& c2) { return WriteRoot(c2, *shared); });
  });
}

}  // namespace docforge

using namespace docforge;

extern "C" {

// The call is admitted in any state, and RunExport turns SetName's result into the returned code.
DOCFORGE_API int pl_SetNames(PL_HANDLE handle, const char* name, const DestParams* dest) {
  if (int refused = Admit(handle, CallClass::kAnywhere)) return refused;
  DocumentContext& ctx = Context(handle);
  return RunExport(ctx, [&] { return SetName(ctx, name, dest); });
}

}  // extern "C"

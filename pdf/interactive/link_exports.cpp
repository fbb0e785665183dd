// The link calls: what the annotation being defined links to.
#include <cstring>

#include "core/handle.h"
#include "core/u16_string.h"
#include "interactive/destination.h"
#include "interactive/interactive_document.h"

namespace docforge {
namespace {

// "LinkStr" and what was missing: the key or text `call` was given.
ErrorCode RecordLinkStrError(DocumentContext& ctx, std::u16string_view what) {
  // Every link parameter failure uses kInvalidAnnotParameter with the parameter-type message and
  // `what` as the detail.
  return RecordDetailError(ctx, kInvalidAnnotParameter, kMsgParameterType, what);
}

// A null pointer and an empty text, whose first unit is 0, are treated alike.
bool IsEmpty(const char16_t* text) { return !text || !*text; }

// At most the first 255 bytes of a byte text.
std::string LinkByteText(const char* text) { return std::string(text, strnlen(text, kLinkByteTextMax)); }

// The open page's link being defined; links on kept pages take only the local and
// remote link calls.
ErrorCode OpenPageLink(DocumentContext& ctx, LinkRecord** link) {
  AnnotRecord* record = nullptr;
  AnnotPlace place;
  if (ErrorCode rc = CurrentAnnotRecord(ctx, &record, &place)) return rc;
  // Keyed links and links with other actions can be defined only on the open page; a current
  // record on a kept page, or a record that is not a link, is out of order.
  if (place != AnnotPlace::kOpenPage || !record->link) return RecordCodeError(ctx, kAnnotOutOfOrder);
  *link = record->link;
  return kOk;
}

ErrorCode AnyPageLink(DocumentContext& ctx, LinkRecord** link) {
  AnnotRecord* record = nullptr;
  AnnotPlace place;
  if (ErrorCode rc = CurrentAnnotRecord(ctx, &record, &place)) return rc;
  // Unlike OpenPageLink, this accepts a link on a kept page and refuses only a record that has no
  // LinkRecord.
  if (!record->link) return RecordCodeError(ctx, kAnnotOutOfOrder);
  *link = record->link;
  return kOk;
}

ErrorCode SetLinkSource(DocumentContext& ctx, const char16_t* key) {
  // A null key is refused before the current link is even looked up.
  if (!key) return RecordLinkStrError(ctx, u"LinkStr: pl_Annot_SetLinkSrc was given no key: give the key of its destination end");
  LinkRecord* link = nullptr;
  if (ErrorCode rc = OpenPageLink(ctx, &link)) return rc;
  // An empty key is kept and refused when the page closes.
  link->type = kLinkKeyed;
  link->role = kLinkSource;
  link->source_key = key;
  return kOk;
}

ErrorCode SetLinkDestination(DocumentContext& ctx, const LinkDestParams* params) {
  // Unlike the source key, an empty destination key is refused at once, before the destination is
  // checked or the link is looked up.
  if (!params || IsEmpty(params->key))
    return RecordLinkStrError(ctx, u"LinkStr: pl_Annot_SetLinkDest was given no key: give the key its source ends have");
  // The destination is checked before the link is looked up, so a bad destination reports its
  // range error rather than an ordering error.
  if (ErrorCode rc = CheckDestination(ctx, params->dest)) return rc;
  LinkRecord* link = nullptr;
  if (ErrorCode rc = OpenPageLink(ctx, &link)) return rc;
  link->type = kLinkKeyed;
  link->role = kLinkDestination;
  link->dest_key = params->key;
  // key_dest's page number is overwritten when the page is written: it becomes the page that holds
  // this end.
  MakeDestination(ctx, &link->key_dest, params->dest);
  return kOk;
}

ErrorCode SetLinkOther(DocumentContext& ctx, const char16_t* text, int32_t kind, int32_t new_window) {
  if (IsEmpty(text))
    return RecordLinkStrError(ctx, u"LinkStr: pl_Annot_SetLinkOther was given no text: give the web address (kind 3) or the "
                                   u"file to launch (kind 2)");
  LinkRecord* link = nullptr;
  if (ErrorCode rc = OpenPageLink(ctx, &link)) return rc;
  // Kind 2 makes a launch action, and every other kind, not only 3, makes a URI action.
  link->type = kind == 2 ? kLinkLaunch : kLinkUri;
  link->text = text;
  // new_window is stored as given; the launch writer acts only on the values 1 and 2.
  link->launch_new_window = new_window;
  return kOk;
}

ErrorCode SetLocalLink(DocumentContext& ctx, const char* name, const DestParams* dest) {
  // The destination is checked only when it will be used, that is, when no name is given, because
  // a name takes precedence over dest.
  if (!(name && *name) && dest) {
    if (ErrorCode rc = CheckDestination(ctx, *dest)) return rc;
  }
  LinkRecord* link = nullptr;
  if (ErrorCode rc = AnyPageLink(ctx, &link)) return rc;
  // A non-empty name wins over dest, and at most its first kLinkByteTextMax bytes are kept.
  if (name && *name) {
    link->type = kLinkNamedDest;
    link->name = LinkByteText(name);
    return kOk;
  }
  if (!dest) {
    // With neither a name nor a destination, the link has no action.
    link->type = kLinkNoAction;
    return kOk;
  }
  Destination d;
  MakeDestination(ctx, &d, *dest);
  // Page 0 is the page being drawn: the open page, else the kept page being annotated.
  if (d.page_number == 0) d.page_number = ctx.page_open ? ctx.page_index + 1 : Interactive(ctx).annot_page;
  // Negative pages are refused, and so is page 0 when no page is open and no kept page is being
  // annotated (annot_page 0). For example, page 0 while a page is open and page_index is 4 becomes
  // 5.
  if (d.page_number <= 0) {
    return RecordError(ctx, kInvalidLinkDestPage,
                       d.page_number == 0
                           ? u"%ls\nthe link leads to page 0, the page being drawn, and no page is open: give its page "
                             u"number from 1"
                           : u"%ls\nthe link leads to page %d: give a page number from 1, or 0 for the page open",
                       {ErrorMessage(MessageEntryForCode(kInvalidLinkDestPage)), d.page_number});
  }
  // Pages past the document's end are accepted here; ReplayOutlines checks them against the final
  // page count.
  link->type = kLinkExplicitDest;
  link->dest = d;
  return kOk;
}

ErrorCode SetRemoteLink(DocumentContext& ctx, const char16_t* file, const char* name, const DestParams* dest,
                        int32_t new_window) {
  // The destination is checked only when a file is given and no name overrides the destination.
  if (!IsEmpty(file) && !(name && *name) && dest) {
    if (ErrorCode rc = CheckDestination(ctx, *dest)) return rc;
  }
  LinkRecord* link = nullptr;
  if (ErrorCode rc = AnyPageLink(ctx, &link)) return rc;
  // Without a file the link keeps kLinkRemoteFile, which WriteLinkDictionary writes with no
  // action; new_window is stored anyway.
  link->type = kLinkRemoteFile;
  link->remote_new_window = new_window;
  if (IsEmpty(file)) return kOk;
  link->remote_file = U16ToMbs(file);
  // With a file but neither a name nor a destination, the type stays kLinkRemoteFile.
  if (name && *name) {
    link->type = kLinkRemoteNamed;
    link->remote_name = LinkByteText(name);
  } else if (dest) {
    link->type = kLinkRemoteExplicit;
    MakeDestination(ctx, &link->remote_dest, *dest);
    // Remote pages below 1 become 1, and no upper bound is checked against this document.
    if (link->remote_dest.page_number < 1) link->remote_dest.page_number = 1;
    // remote makes WriteDestination print a page index instead of an object reference.
    link->remote_dest.remote = true;
  }
  return kOk;
}

}  // namespace
}  // namespace docforge

using namespace docforge;

extern "C" {

DOCFORGE_API int pl_Annot_SetLinkSrc(PL_HANDLE handle, const char16_t* key) {
  // Admit's nonzero refusal is returned unchanged; otherwise RunExport runs the body and returns
  // its error code, and the exports below follow the same pattern.
  if (int refused = Admit(handle, CallClass::kAnywhere)) return refused;
  DocumentContext& ctx = Context(handle);
  return RunExport(ctx, [&] { return SetLinkSource(ctx, key); });
}

DOCFORGE_API int pl_Annot_SetLinkDest(PL_HANDLE handle, const LinkDestParams* params) {
  if (int refused = Admit(handle, CallClass::kAnywhere)) return refused;
  DocumentContext& ctx = Context(handle);
  return RunExport(ctx, [&] { return SetLinkDestination(ctx, params); });
}

DOCFORGE_API int pl_Annot_SetLinkOther(PL_HANDLE handle, const char16_t* text, int32_t kind,
                                       int32_t newWindow) {
  if (int refused = Admit(handle, CallClass::kAnywhere)) return refused;
  DocumentContext& ctx = Context(handle);
  return RunExport(ctx, [&] { return SetLinkOther(ctx, text, kind, newWindow); });
}

DOCFORGE_API int pl_Annot_SetLocalLink(PL_HANDLE handle, const char* name, const DestParams* dest) {
  if (int refused = Admit(handle, CallClass::kAnywhere)) return refused;
  DocumentContext& ctx = Context(handle);
  return RunExport(ctx, [&] { return SetLocalLink(ctx, name, dest); });
}

DOCFORGE_API int pl_Annot_SetRemoteLink(PL_HANDLE handle, const char16_t* file, const char* name,
                                        const DestParams* dest, int32_t newWindow) {
  if (int refused = Admit(handle, CallClass::kAnywhere)) return refused;
  DocumentContext& ctx = Context(handle);
  return RunExport(ctx, [&] { return SetRemoteLink(ctx, file, name, dest, newWindow); });
}

}  // extern "C"

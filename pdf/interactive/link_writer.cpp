/*
 * Writes link annotations and their actions. WriteLinkAnnot takes one of two paths. Keyed links
 * pair source and destination ends through the document's KeyedLinkEnds and write a source's
 * object once its destination is known. Other links reserve an object and write a dictionary
 * holding a GoTo, GoToR, Launch or URI action. GoTo actions record the highest page and every name
 * they reach, so the checks at close can catch missing targets, and sources that never met a
 * destination are written by WriteUnresolvedLinkSources.
 */
#include "interactive/link_writer.h"

#include <algorithm>

#include "core/document_context.h"
#include "core/error_report.h"
#include "core/output_sink.h"
#include "core/serializer.h"
#include "core/text_encoding.h"
#include "core/u16_string.h"
#include "interactive/annot_common_writer.h"
#include "interactive/destination.h"
#include "interactive/interactive_document.h"

namespace docforge {
namespace {

ErrorCode RecordLinkParameterError(DocumentContext& ctx, std::u16string_view what) {
  return RecordDetailError(ctx, kInvalidAnnotParameter, kMsgParameterType, what);
}

// "<< /Type /Filespec /F (bytes) >>".
ErrorCode WriteFileSpec(DocumentContext& ctx, const std::string& bytes) {
  // The file specification is an object of its own; ctx.column is reset after each line break
  // printed here, before and after the name and text string.
  if (ErrorCode rc = OutPrintf(ctx, "<< \n/Type /Filespec \n")) return rc;
  ctx.column = 0;
  if (ErrorCode rc = PutName(ctx, "F")) return rc;
  if (ErrorCode rc = PutTextString(ctx, bytes)) return rc;
  ErrorCode rc = OutPrintf(ctx, " >>\n");
  ctx.column = 0;
  return rc;
}

// "/NewWindow true|false" for a flag that asks for one.
ErrorCode PutNewWindow(DocumentContext& ctx, bool value) {
  if (ErrorCode rc = PutName(ctx, "NewWindow")) return rc;
  return PutBoolean(ctx, value);
}

ErrorCode WriteGoToDest(DocumentContext& ctx, const Destination& dest) {
  // highest_link_page only grows; ReplayOutlines compares it with the final page count.
  int32_t& highest = Interactive(ctx).highest_link_page;
  highest = std::max(highest, dest.page_number);
  if (ErrorCode rc = OutPrintf(ctx, "/A << /S /GoTo /D ")) return rc;
  // LocalDestination fills in the page object reference only at writing time; the stored
  // destination keeps just the page number.
  if (ErrorCode rc = WriteDestination(ctx, LocalDestination(ctx, dest))) return rc;
  return OutPrintf(ctx, ">>\n");
}

ErrorCode WriteGoToName(DocumentContext& ctx, const std::string& name) {
  // Each name is collected, with duplicates merged by the set, for the definition check at close.
  Interactive(ctx).link_names.insert(name);
  if (ErrorCode rc = OutPrintf(ctx, "/A << /S /GoTo /D")) return rc;
  ctx.column = 18;
  if (ErrorCode rc = PutTextString(ctx, name)) return rc;
  return OutPrintf(ctx, " >>\n");
}

ErrorCode WriteGoToR(DocumentContext& ctx, const LinkRecord& link) {
  if (ErrorCode rc = OutPrintf(ctx, "/A << /S /GoToR\n")) return rc;
  ctx.column = 0;
  // remote_new_window 0 writes no /NewWindow; 1 writes false, and any other value writes true.
  if (link.remote_new_window != 0) {
    if (ErrorCode rc = PutNewWindow(ctx, link.remote_new_window != 1)) return rc;
    if (ErrorCode rc = PutNewline(ctx)) return rc;
  }
  // The file specification's number is reserved before /F refers to it, and its object is written
  // after the action is closed.
  uint32_t file = NewObjectNumber(ctx);
  if (ErrorCode rc = OutPrintf(ctx, "/F %u 0 R\n/D ", file)) return rc;
  ctx.column = 3;
  // Only explicit remote destinations write an array; kLinkRemoteNamed writes its name as a text
  // string.
  if (link.type == kLinkRemoteExplicit) {
    if (ErrorCode rc = WriteDestination(ctx, link.remote_dest)) return rc;
  } else if (ErrorCode rc = PutTextString(ctx, link.remote_name)) {
    return rc;
  }
  if (ErrorCode rc = OutPrintf(ctx, " >>\n")) return rc;
  // The path is copied for the capture, so the callback does not refer to link.
  std::string path = link.remote_file;
  return WriteObject(ctx, kKindPathFileSpec, file,
                     [path](DocumentContext& c) { return WritePathFileSpec(c, path); });
}

ErrorCode WriteLaunch(DocumentContext& ctx, const LinkRecord& link) {
  uint32_t file = NewObjectNumber(ctx);
  if (ErrorCode rc = OutPrintf(ctx, "/A << /S /Launch\n")) return rc;
  ctx.column = 0;
  // launch_new_window 1 writes false and 2 writes true; 0 and any other value write no /NewWindow.
  if (link.launch_new_window == 1 || link.launch_new_window == 2) {
    if (ErrorCode rc = PutNewWindow(ctx, link.launch_new_window == 2)) return rc;
  }
  if (ErrorCode rc = OutPrintf(ctx, "\n/F %u 0 R\n>>\n", file)) return rc;
  std::u16string text = link.text;
  return WriteObject(ctx, kKindUnicodeFileSpec, file,
                     [text](DocumentContext& c) { return WriteUnicodeFileSpec(c, text); });
}

ErrorCode WriteUri(DocumentContext& ctx, const LinkRecord& link) {
  if (ErrorCode rc = OutPrintf(ctx, "/A << /S /URI /URI")) return rc;
  ctx.column = 18;
  // The UTF-16 text is converted to multibyte and percent-encoded before it is written as a text
  // string.
  if (ErrorCode rc = PutTextString(ctx, PercentEncodeUri(U16ToMbs(link.text)))) return rc;
  return OutPrintf(ctx, " >>\n");
}

// The annotation dictionary of a link of types 2 to 9; the file specification a GoToR
// or Launch action refers to follows it.
ErrorCode WriteLinkDictionary(DocumentContext& ctx, const AnnotCommon& common, const LinkRecord& link) {
  if (ErrorCode rc = WriteAnnotCommon(ctx, common, kAnnotLink)) return rc;
  ErrorCode rc = kOk;
  switch (link.type) {
    case kLinkNamedDest: rc = WriteGoToName(ctx, link.name); break;
    case kLinkExplicitDest: rc = WriteGoToDest(ctx, link.dest); break;
    case kLinkRemoteNamed:
    case kLinkRemoteExplicit: rc = WriteGoToR(ctx, link); break;
    case kLinkLaunch: rc = WriteLaunch(ctx, link); break;
    case kLinkUri: rc = WriteUri(ctx, link); break;
    // kLinkNoAction and kLinkRemoteFile write the dictionary without /A.
    default: break;  // no action
  }
  if (rc) return rc;
  ErrorCode end = OutPrintf(ctx, ">>\n");
  ctx.column = 0;
  return end;
}

// Every remote type shares one object kind, and local, named and no-action links fall to
// kKindLinkAnnot.
int32_t ObjectKindOfLink(uint32_t type) {
  switch (type) {
    case kLinkLaunch: return kKindLaunchAnnot;
    case kLinkUri: return kKindUriAnnot;
    case kLinkRemoteFile:
    case kLinkRemoteNamed:
    case kLinkRemoteExplicit: return kKindRemoteLinkAnnot;
    default: return kKindLinkAnnot;
  }
}

// A keyed link's source annotation, leading to `dest`.
ErrorCode WriteKeyedLinkObject(DocumentContext& ctx, const ObjectRef& object, const AnnotCommon& common,
                               const Destination& dest) {
  // common and dest are captured by value.
  return WriteObject(
      ctx, kKindKeyedLinkAnnot, object.number,
      [common, dest](DocumentContext& c) -> ErrorCode {
        if (ErrorCode rc = WriteAnnotCommon(c, common, kAnnotLink)) return rc;
        if (ErrorCode rc = WriteGoToDest(c, dest)) return rc;
        ErrorCode rc = OutPrintf(c, ">>\n");
        c.column = 0;
        return rc;
      },
      object.generation);
}

// Keys match when they hold the same UTF-16 units.
ErrorCode WriteKeyedLink(DocumentContext& ctx, AnnotRecord& record) {
  KeyedLinkEnds& ends = Interactive(ctx).keyed_links;
  LinkRecord& link = *record.link;
  int32_t page = ctx.page_index + 1;
  // A source end gets its object number at once, so /Annots can list it even while its destination
  // is unknown.
  if (link.role == kLinkSource) {
    if (link.source_key.empty())
      return RecordLinkParameterError(ctx, u"LinkStr: a link's source key (pl_Annot_SetLinkSrc) is empty: give it "
                                           u"the key of its destination end");
    ObjectRef object{NewObjectNumber(ctx), 0};
    record.references.push_back(object);
    // If a destination is already stored for this key, the source is written now; otherwise its
    // index waits under the key.
    auto dest = ends.destinations.find(link.source_key);
    ends.sources.push_back({page, object, record.common, link.source_key, dest != ends.destinations.end()});
    if (dest != ends.destinations.end()) return WriteKeyedLinkObject(ctx, object, record.common, dest->second);
    // Indices rather than pointers are stored, because they stay valid when the sources vector
    // grows.
    ends.waiting[link.source_key].push_back(ends.sources.size() - 1);
    return kOk;
  }
  if (link.dest_key.empty())
    return RecordLinkParameterError(ctx, u"LinkStr: a link's destination key (pl_Annot_SetLinkDest) is empty: give "
                                         u"it the key of its source ends");
  // The destination end takes the page being written, whatever page the caller's params named.
  link.key_dest.page_number = page;
  auto waiting = ends.waiting.find(link.dest_key);
  if (waiting != ends.waiting.end()) {
    for (size_t i : waiting->second) {
      LinkSourceEntry& s = ends.sources[i];
      // A source that is already resolved is skipped, so no object is written twice.
      if (s.resolved) continue;
      s.resolved = true;
      if (ErrorCode rc = WriteKeyedLinkObject(ctx, s.object, s.common, link.key_dest)) return rc;
    }
    // The waiting list is dropped once it is served; later sources find the key in destinations
    // instead.
    ends.waiting.erase(waiting);
  }
  // try_emplace keeps the first destination stored for a key; a later destination end with the
  // same key changes nothing that is stored.
  ends.destinations.try_emplace(link.dest_key, link.key_dest);
  return kOk;
}

}  // namespace

ErrorCode WriteLinkAnnot(DocumentContext& ctx, AnnotRecord& record) {
  LinkRecord* link = record.link;
  uint32_t type = link ? link->type : kLinkNone;
  // A link begun without a link call has nothing to write.
  if (type != kLinkKeyed && (type < kLinkNoAction || type > kLinkUri)) {
    return RecordLinkParameterError(
        ctx, u"LinkType: a link was begun with pl_Annot_Bgn and given no action: call pl_Annot_SetLocalLink, "
             u"pl_Annot_SetRemoteLink, pl_Annot_SetLinkOther, pl_Annot_SetLinkSrc or pl_Annot_SetLinkDest "
             u"before pl_Annot_End");
  }
  // A destination end is no annotation of its own and needs no rectangle.
  if (!link->IsDestinationEnd() && !record.common.HasRect()) return RecordLinkParameterError(ctx, kLinkWithoutRect);
  if (type == kLinkKeyed) return WriteKeyedLink(ctx, record);
  // Each non-keyed link gets one object, and its reference is recorded before the object is
  // written.
  uint32_t number = NewObjectNumber(ctx);
  record.references.push_back({number, 0});
  AnnotCommon common = record.common;
  // The common part and the link are copied into the callback.
  LinkRecord copy = *link;
  return WriteObject(ctx, ObjectKindOfLink(type), number, [common, copy](DocumentContext& c) {
    return WriteLinkDictionary(c, common, copy);
  });
}

ErrorCode WriteUnresolvedLinkSources(DocumentContext& ctx) {
  KeyedLinkEnds& ends = Interactive(ctx).keyed_links;
  // Each source still unresolved gets an XYZ destination with null left, top and zoom on its own
  // page, so the reader keeps its position and zoom.
  for (size_t i = 0; i < ends.sources.size(); ++i) {
    LinkSourceEntry& s = ends.sources[i];
    if (s.resolved) continue;
    s.resolved = true;
    Destination dest;
    dest.kind = 1;
    dest.coords = {kNullCoordinate, kNullCoordinate, kNullCoordinate, 0};
    dest.page_number = s.page;
    if (ErrorCode rc = WriteKeyedLinkObject(ctx, s.object, s.common, dest)) return rc;
    // Later sources with this key meet the same destination.
    ends.destinations.try_emplace(s.key, dest);
  }
  return kOk;
}

ErrorCode WritePathFileSpec(DocumentContext& ctx, const std::string& path) {
  std::string slashed = path;
  // Backslashes become forward slashes; for example a\b.pdf is written as a/b.pdf.
  std::replace(slashed.begin(), slashed.end(), '\\', '/');
  return WriteFileSpec(ctx, slashed);
}

ErrorCode WriteUnicodeFileSpec(DocumentContext& ctx, const std::u16string& text) {
  // The Unicode text is converted to multibyte before the shared file-specification writer runs.
  return WriteFileSpec(ctx, U16ToMbs(text));
}

}  // namespace docforge

// Link annotations: the dictionary of each link kind with its inline action, the file
// specifications they refer to, and the keyed links whose two ends meet at page close
// or at the document's close.
#pragma once

#include "core/error_codes.h"
#include "interactive/annot_record.h"

namespace docforge {

struct DocumentContext;

// Object kinds of the link objects (group 2 of the object streams).
enum LinkObjectKind : int32_t {
  kKindLinkAnnot = 1200,        // no action, GoTo
  kKindLaunchAnnot = 1201,
  kKindUriAnnot = 1202,
  kKindRemoteLinkAnnot = 1203,  // other file
  kKindAnnotsArray = 1204,
  kKindPathFileSpec = 1205,
  kKindKeyedLinkAnnot = 1206,
  kKindUnicodeFileSpec = 1207,
};

// One link record at page close (or document close for kept pages): its annotation
// object, or for a keyed link its meeting with the other end. A record without a link
// call fails with 3015.
ErrorCode WriteLinkAnnot(DocumentContext& ctx, AnnotRecord& record);

// Sources whose destination never came lead to their own page.
ErrorCode WriteUnresolvedLinkSources(DocumentContext& ctx);

// File specification dictionaries: an 8-bit path with '\' turned into '/', and a
// UTF-16 text as given.
ErrorCode WritePathFileSpec(DocumentContext& ctx, const std::string& path);
ErrorCode WriteUnicodeFileSpec(DocumentContext& ctx, const std::u16string& text);

}  // namespace docforge
